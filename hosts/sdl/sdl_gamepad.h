#pragma once
// Game controllers through SDL: its buttons and axes as pad_keys.h's, and
// the pads opened and closed as they come and go while the game runs.
// SDL's buttons are the player's bindings' (input/pad_bindings.h) in the
// same order and by the same names.

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <functional>
#include <map>
#include <vector>

#include "hosts/sdl/sdl_handles.h"
#include "input/pad_keys.h"

namespace gulpo {

// SDL's buttons and axes as the game knows them.
PadButton PadButtonFor(SDL_GameControllerButton button);
PadAxis PadAxisFor(SDL_GameControllerAxis axis);

// The pads plugged in, opened as SDL sees them arrive and closed as they
// leave, their events turned into arrow holds and the game's key-downs.
class Gamepads {
 public:
  using KeyDownFn = std::function<void(int vk)>;
  // Offered each button pressed first (the keys screen asking for one):
  // true takes it, and the game hears nothing of it.
  using TakeFn = std::function<bool(PadButton)>;

  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Handles a game-controller event through `bindings`; returns false for
  // any other event.
  bool Handle(const SDL_Event& ev, const PadBindings& bindings, ArrowHolds& holds, const KeyDownFn& keyDown,
              const TakeFn& take = nullptr);
  std::size_t Count() const { return pads_.size(); }

 private:
  struct Pad {
    ControllerHandle controller;
    GamepadMapper mapper;
  };
  void Open(int deviceIndex);
  void Close(SDL_JoystickID id, ArrowHolds& holds, const KeyDownFn& keyDown);

  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace gulpo
