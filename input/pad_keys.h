#pragma once
// Game controllers as the cabinet's keys, whatever reads the pad (SDL on the
// desktop, the browser's Gamepad API on the page): each button as the
// player's pad bindings say (input/pad_bindings.h: as they come, the d-pad
// is the arrow keys, Back inserts a coin, Start is the 1 key between games
// and pauses during one, either shoulder button is the 2 key), and the left
// stick always the arrow keys. Who holds each arrow is kept apart, so the
// keyboard and any number of pads steer together.

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "host/host.h"
#include "input/pad_bindings.h"

namespace gulpo {

// The axes the game reads, by their place on a standard pad.
enum class PadAxis { kOther, kLeftX, kLeftY };  // -32768 left/up to 32767 right/down

// A key the pad presses or lets go of, as a virtual-key code.
struct PadKey {
  int vk = 0;
  bool down = false;
  friend bool operator==(const PadKey&, const PadKey&) = default;
};

// One pad's buttons and stick as key presses and releases. The pad holds an
// arrow while a button on that direction is down or its stick points that
// way; the key goes up only when none does. Each button is read through
// the bindings of the moment: one bound elsewhere while held lets its old
// arrow go at the pad's next button.
class GamepadMapper {
 public:
  // The stick must lean this far (of 32767) to press an arrow, and come back
  // inside kReleaseBelow to let it go: a stick resting near the edge of the
  // dead zone does not flicker the arrow on and off.
  static constexpr int kPressAt = 16000;
  static constexpr int kReleaseBelow = 12000;

  std::vector<PadKey> Button(PadButton button, bool down, const PadBindings& bindings);
  std::vector<PadKey> Axis(PadAxis axis, int value);
  // The pad went away: every arrow it held goes up.
  std::vector<PadKey> ReleaseAll();

 private:
  using Arrows = std::array<bool, 4>;  // left, up, right, down, as VK_LEFT..VK_DOWN
  Arrows Held() const;
  std::vector<PadKey> ChangesFrom(const Arrows& before) const;

  std::array<bool, kPadButtonCount> down_{};  // by PadButton, kA first
  Arrows byButtons_{};  // the arrows the buttons down held at the last button
  int stickX_ = 0;  // -1 left, 0 centred, +1 right
  int stickY_ = 0;  // -1 up, 0 centred, +1 down
};

// The stick's direction on one axis after a move to `value`, given the
// direction it had (-1, 0, +1): GamepadMapper's dead zone and hysteresis.
int StickDirection(int previous, int value);

// A pad read whole at every frame, as the browser's Gamepad API gives it.
struct PadReading {
  bool connected = false;
  std::array<bool, kPadButtonCount> buttons{};  // by PadButton, kA first
  int x = 0, y = 0;                             // the left stick, -32767 to 32767
  bool& Button(PadButton b) { return buttons[static_cast<std::size_t>(b) - 1]; }
};

// A pad that is read rather than heard from: each reading as the key
// presses and releases since the last one. A pad that goes away lets go of
// what it held. While the player is elsewhere (`focused` false) the pad
// presses nothing but lets go as the player does, as a desktop window
// hears a pad. A button pressed is offered to `take` first (a keys panel
// asking for a button), when given: a button it takes is nothing to the
// game.
class PolledPad {
 public:
  using TakeFn = std::function<bool(PadButton)>;
  std::vector<PadKey> Poll(const PadReading& now, bool focused, const PadBindings& bindings,
                           const TakeFn& take = nullptr);

 private:
  PadReading was_;
  GamepadMapper mapper_;
};

// Who holds each arrow key: the keyboard and every pad hold them apart, and
// the game sees an arrow up only when the last of its holders lets go, so a
// player steering with the d-pad and the keyboard at once is never cut off.
class ArrowHolds {
 public:
  // Pads are known by ids that are never negative.
  static constexpr int kKeyboard = -1;

  explicit ArrowHolds(ArrowSink& latch) : latch_(&latch) {}

  void Press(int holder, int vk);
  void Release(int holder, int vk);
  // Lets go of everything `holder` holds (the keyboard when the window loses
  // focus, a pad when it is unplugged).
  void ReleaseHolder(int holder);

 private:
  std::set<int>* Find(int vk);

  ArrowSink* latch_;
  std::array<std::set<int>, 4> holders_{};
};

// Hands one pad's changes on: its arrows to `holds` under the pad's id, and,
// as from the keyboard, every key-down (arrows too) to `keyDown`.
void ApplyPadKeys(int pad, const std::vector<PadKey>& keys, ArrowHolds& holds,
                  const std::function<void(int vk)>& keyDown);

}  // namespace gulpo
