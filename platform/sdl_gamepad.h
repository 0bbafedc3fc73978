#pragma once
// Game controllers as the cabinet's keys: the d-pad and the left stick are
// the arrow keys, Back inserts a coin, Start is the 1 key and either
// shoulder button the 2 key. Pads come and go while the game runs.

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/host.h"

namespace gulpo {

// A key the pad presses or lets go of, as a virtual-key code.
struct PadKey {
  int vk = 0;
  bool down = false;
  friend bool operator==(const PadKey&, const PadKey&) = default;
};

// One pad's buttons and stick as key presses and releases. The pad holds an
// arrow while its d-pad or its stick points that way; the key goes up only
// when neither does.
class GamepadMapper {
 public:
  // The stick must lean this far (of 32767) to press an arrow, and come back
  // inside kReleaseBelow to let it go: a stick resting near the edge of the
  // dead zone does not flicker the arrow on and off.
  static constexpr int kPressAt = 16000;
  static constexpr int kReleaseBelow = 12000;

  std::vector<PadKey> Button(SDL_GameControllerButton button, bool down);
  std::vector<PadKey> Axis(SDL_GameControllerAxis axis, int value);
  // The pad went away: every arrow it held goes up.
  std::vector<PadKey> ReleaseAll();

 private:
  using Arrows = std::array<bool, 4>;  // left, up, right, down, as VK_LEFT..VK_DOWN
  Arrows Held() const;
  std::vector<PadKey> ChangesFrom(const Arrows& before) const;

  Arrows dpad_{};
  int stickX_ = 0;  // -1 left, 0 centred, +1 right
  int stickY_ = 0;  // -1 up, 0 centred, +1 down
};

// The stick's direction on one axis after a move to `value`, given the
// direction it had (-1, 0, +1): GamepadMapper's dead zone and hysteresis.
int StickDirection(int previous, int value);

// Who holds each arrow key: the keyboard and every pad hold them apart, and
// the game sees an arrow up only when the last of its holders lets go, so a
// player steering with the d-pad and the keyboard at once is never cut off.
class ArrowHolds {
 public:
  // Pads are known by their SDL instance ids, which are never negative.
  static constexpr int kKeyboard = -1;

  explicit ArrowHolds(KeyLatch& latch) : latch_(&latch) {}

  void Press(int holder, int vk);
  void Release(int holder, int vk);
  // Lets go of everything `holder` holds (the keyboard when the window loses
  // focus, a pad when it is unplugged).
  void ReleaseHolder(int holder);

 private:
  std::set<int>* Find(int vk);

  KeyLatch* latch_;
  std::array<std::set<int>, 4> holders_{};
};

// The pads plugged in, opened as SDL sees them arrive and closed as they
// leave, their events turned into arrow holds and the game's key-downs.
class Gamepads {
 public:
  using KeyDownFn = std::function<void(int vk)>;

  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Handles a game-controller event; returns false for any other event.
  bool Handle(const SDL_Event& ev, ArrowHolds& holds, const KeyDownFn& keyDown);
  std::size_t Count() const { return pads_.size(); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    GamepadMapper mapper;
  };
  void Open(int deviceIndex);
  void Close(SDL_JoystickID id, ArrowHolds& holds, const KeyDownFn& keyDown);
  static void Apply(SDL_JoystickID id, const std::vector<PadKey>& keys, ArrowHolds& holds,
                    const KeyDownFn& keyDown);

  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace gulpo
