#include "input/pad_keys.h"

#include <cstdlib>

namespace gulpo {
namespace {

std::size_t ArrowIndex(int vk) { return static_cast<std::size_t>(vk - VK_LEFT); }

int DpadArrow(PadButton button) {
  switch (button) {
    case PadButton::kDpadLeft: return VK_LEFT;
    case PadButton::kDpadUp: return VK_UP;
    case PadButton::kDpadRight: return VK_RIGHT;
    case PadButton::kDpadDown: return VK_DOWN;
    default: return 0;
  }
}

// The cabinet's buttons: the coin slot and the two start buttons (Start
// pauses during a game).
int CabinetKey(PadButton button) {
  switch (button) {
    case PadButton::kBack: return kKeyI;
    case PadButton::kStart: return kPadStart;
    case PadButton::kLeftShoulder:
    case PadButton::kRightShoulder: return kKey2;
    default: return 0;
  }
}

}  // namespace

int StickDirection(int previous, int value) {
  if (value >= GamepadMapper::kPressAt) return 1;
  if (value <= -GamepadMapper::kPressAt) return -1;
  if (previous > 0 && value >= GamepadMapper::kReleaseBelow) return 1;
  if (previous < 0 && value <= -GamepadMapper::kReleaseBelow) return -1;
  return 0;
}

std::vector<PadKey> GamepadMapper::Button(PadButton button, bool down) {
  if (const int arrow = DpadArrow(button)) {
    const Arrows before = Held();
    dpad_[ArrowIndex(arrow)] = down;
    return ChangesFrom(before);
  }
  if (const int key = CabinetKey(button)) return {{key, down}};
  return {};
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
  dpad_ = {};
  stickX_ = stickY_ = 0;
  return ChangesFrom(before);
}

GamepadMapper::Arrows GamepadMapper::Held() const {
  Arrows held = dpad_;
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
    if (after[i] != before[i]) keys.push_back({VK_LEFT + static_cast<int>(i), after[i]});
  }
  return keys;
}

std::vector<PadKey> PolledPad::Poll(const PadReading& now, bool focused) {
  std::vector<PadKey> keys;
  const auto add = [&keys](const std::vector<PadKey>& more) { keys.insert(keys.end(), more.begin(), more.end()); };
  if (!now.connected) {
    if (was_.connected) add(mapper_.ReleaseAll());
    was_ = PadReading{};
    return keys;
  }
  for (std::size_t i = 0; i < now.buttons.size(); ++i) {
    const bool down = now.buttons[i];
    if (down == was_.buttons[i] || (down && !focused)) continue;
    add(mapper_.Button(static_cast<PadButton>(i + 1), down));
    was_.buttons[i] = down;
  }
  // A stick leaning further is a press; coming back, a release.
  const auto lean = [&](PadAxis axis, int& old, int value) {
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
    if (holders->empty()) latch_->Release(vk);
  }
}

void ArrowHolds::ReleaseHolder(int holder) {
  for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) {
    auto* holders = Find(vk);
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
    if (key.down) keyDown(key.vk);
  }
}

}  // namespace gulpo
