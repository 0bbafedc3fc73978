#pragma once
// Game controllers through SDL: its buttons and axes as pad_keys.h's, and
// the pads opened and closed as they come and go while the game runs.

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <functional>
#include <map>
#include <vector>

#include "hosts/sdl/sdl_handles.h"
#include "input/pad_keys.h"

namespace gulpo {

// SDL's names for the buttons and axes the game uses.
PadButton PadButtonFor(SDL_GameControllerButton button);
PadAxis PadAxisFor(SDL_GameControllerAxis axis);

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
    ControllerHandle controller;
    GamepadMapper mapper;
  };
  void Open(int deviceIndex);
  void Close(SDL_JoystickID id, ArrowHolds& holds, const KeyDownFn& keyDown);

  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace gulpo
