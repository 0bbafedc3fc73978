/*
 * Turns pad events into virtual-key presses and releases and merges the arrows of every holder.
 * GamepadMapper keeps which buttons are down and which way the stick points, and after each event
 * compares the arrows held before and after so that only changes come out. PolledPad compares
 * whole readings with the last one and feeds the buttons and axes that changed to its mapper.
 * ArrowHolds keeps a set of holders per arrow and passes presses, and only the last release, to
 * the latch; ApplyPadKeys routes a mapper's output into it.
 */
#include "input/pad_keys.h"

#include <cstdlib>

namespace gulpo {
namespace {

// Arrow codes are taken as consecutive from VK_LEFT in the order left, up, right, down;
// ChangesFrom and ReleaseHolder rely on the same order.
std::size_t ArrowIndex(int vk) { return static_cast<std::size_t>(vk - VK_LEFT); }

}  // namespace

// A centred stick (previous 0) at 13000 stays centred, but once pressed (previous 1) it stays
// pressed down to 12000 and is let go at 11000.
int StickDirection(int previous, int value) {
  if (value >= GamepadMapper::kPressAt) return 1;
  if (value <= -GamepadMapper::kPressAt) return -1;
  if (previous > 0 && value >= GamepadMapper::kReleaseBelow) return 1;
  if (previous < 0 && value <= -GamepadMapper::kReleaseBelow) return -1;
  return 0;
}

std::vector<PadKey> GamepadMapper::Button(PadButton button, bool down, const PadBindings& bindings) {
  // Codes outside the pad's buttons return nothing and change nothing.
  if (button <= PadButton::kNone || static_cast<int>(button) > kPadButtonCount) return {};
  const Arrows before = Held();
  down_[static_cast<std::size_t>(button) - 1] = down;
  // Rebuilt from every button still down, read through the current bindings, so an arrow whose
  // button was rebound while held is dropped here.
  byButtons_ = {};
  for (int b = 1; b <= kPadButtonCount; ++b) {
    const int vk = down_[static_cast<std::size_t>(b) - 1] ? bindings.Translate(static_cast<PadButton>(b)) : 0;
    if (IsArrowKey(vk)) byButtons_[ArrowIndex(vk)] = true;
  }
  // Arrows come out only as changes in the union of buttons and stick, so a second button on an
  // arrow already held produces nothing.
  std::vector<PadKey> keys = ChangesFrom(before);
  const int key = bindings.Translate(button);
  // A button's non-arrow key is sent on both press and release.
  if (key != 0 && !IsArrowKey(key)) keys.push_back({key, down});
  return keys;
}

std::vector<PadKey> GamepadMapper::Axis(PadAxis axis, int value) {
  const Arrows before = Held();
  if (axis == PadAxis::kLeftX) stickX_ = StickDirection(stickX_, value);
  else if (axis == PadAxis::kLeftY) stickY_ = StickDirection(stickY_, value);
  else return {};
  return ChangesFrom(before);
}

std::vector<PadKey> GamepadMapper::ReleaseAll() {
  const Arrows before = Held();
  down_ = {};
  byButtons_ = {};
  stickX_ = stickY_ = 0;
  return ChangesFrom(before);
}

GamepadMapper::Arrows GamepadMapper::Held() const {
  Arrows held = byButtons_;
  if (stickX_ < 0) held[ArrowIndex(VK_LEFT)] = true;
  if (stickX_ > 0) held[ArrowIndex(VK_RIGHT)] = true;
  if (stickY_ < 0) held[ArrowIndex(VK_UP)] = true;  // the y axis points down
  if (stickY_ > 0) held[ArrowIndex(VK_DOWN)] = true;
  return held;
}

std::vector<PadKey> GamepadMapper::ChangesFrom(const Arrows& before) const {
  const Arrows after = Held();
  std::vector<PadKey> keys;
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Changes are listed in left, up, right, down order.
    if (after[i] != before[i]) keys.push_back({VK_LEFT + static_cast<int>(i), after[i]});
  }
  return keys;
}

std::vector<PadKey> PolledPad::Poll(const PadReading& now, bool focused, const PadBindings& bindings,
                                    const TakeFn& take) {
  std::vector<PadKey> keys;
  const auto add = [&keys](const std::vector<PadKey>& more) { keys.insert(keys.end(), more.begin(), more.end()); };
  // On unplugging, the arrows held are let go once; the reading is reset, so a reconnected pad
  // starts with nothing down.
  if (!now.connected) {
    if (was_.connected) add(mapper_.ReleaseAll());
    was_ = PadReading{};
    return keys;
  }
  for (std::size_t i = 0; i < now.buttons.size(); ++i) {
    const bool down = now.buttons[i];
    // A press while unfocused is neither sent nor recorded, so a button still held when focus
    // returns counts as a press then; releases always pass.
    if (down == was_.buttons[i] || (down && !focused)) continue;
    was_.buttons[i] = down;
    const auto button = static_cast<PadButton>(i + 1);
    // A taken button is recorded as down but never reaches the mapper.
    if (down && take && take(button)) continue;
    add(mapper_.Button(button, down, bindings));
  }
  // A stick leaning further is a press; coming back, a release.
  const auto lean = [&](PadAxis axis, int& old, int value) {
    // A stick leaning further while unfocused is ignored and old is not updated, so the lean is
    // seen again once focus returns.
    if (value == old || (std::abs(value) > std::abs(old) && !focused)) return;
    add(mapper_.Axis(axis, value));
    old = value;
  };
  lean(PadAxis::kLeftX, was_.x, now.x);
  lean(PadAxis::kLeftY, was_.y, now.y);
  was_.connected = true;
  return keys;
}

std::set<int>* ArrowHolds::Find(int vk) {
  return IsArrowKey(vk) ? &holders_[ArrowIndex(vk)] : nullptr;
}

void ArrowHolds::Press(int holder, int vk) {
  if (auto* holders = Find(vk)) {
    holders->insert(holder);
    latch_->Press(vk);  // again while held too: a key repeat latches as it always did
  }
}

void ArrowHolds::Release(int holder, int vk) {
  if (auto* holders = Find(vk)) {
    holders->erase(holder);
    // The latch hears a release only when no holder is left on that arrow.
    if (holders->empty()) latch_->Release(vk);
  }
}

void ArrowHolds::ReleaseHolder(int holder) {
  for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) {
    auto* holders = Find(vk);
    // Find never returns null here, because the loop stays within the arrow codes.
    if (holders->erase(holder) != 0 && holders->empty()) latch_->Release(vk);
  }
}

void ApplyPadKeys(int pad, const std::vector<PadKey>& keys, ArrowHolds& holds,
                  const std::function<void(int vk)>& keyDown) {
  for (const PadKey& key : keys) {
    if (IsArrowKey(key.vk)) {
      if (key.down) holds.Press(pad, key.vk);
      else holds.Release(pad, key.vk);
    }
    // Releases of non-arrow keys are dropped; the keyDown callback hears only presses.
    if (key.down) keyDown(key.vk);
  }
}

}  // namespace gulpo
