#include "hosts/sdl/sdl_gamepad.h"

#include <cstdio>
#include <utility>

namespace gulpo {

PadButton PadButtonFor(SDL_GameControllerButton button) {
  static_assert(SDL_CONTROLLER_BUTTON_MAX == kPadButtonCount && SDL_CONTROLLER_BUTTON_A == 0 &&
                    SDL_CONTROLLER_BUTTON_TOUCHPAD + 1 == static_cast<int>(PadButton::kTouchpad),
                "the game's buttons are SDL's, in its order");
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return PadButton::kNone;
  return static_cast<PadButton>(button + 1);
}

PadAxis PadAxisFor(SDL_GameControllerAxis axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::kLeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::kLeftY;
    default: return PadAxis::kOther;
  }
}

Gamepads::~Gamepads() = default;

// SDL drops a pad's presses while another window has the keyboard focus but
// still delivers its releases and its stick coming back to the centre (the
// default of SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS). So a pad, unlike the
// keyboard, needs no letting go when the window loses focus: its holds end
// when the player lets go, and it cannot steer a game the player left.
bool Gamepads::Handle(const SDL_Event& ev, const PadBindings& bindings, ArrowHolds& holds, const KeyDownFn& keyDown,
                      const TakeFn& take) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(ev.cdevice.which);  // a device index here
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(ev.cdevice.which, holds, keyDown);  // an instance id here
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(ev.cbutton.which);
      if (it != pads_.end()) {
        const PadButton button = PadButtonFor(static_cast<SDL_GameControllerButton>(ev.cbutton.button));
        const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        if (down && take && take(button)) return true;
        ApplyPadKeys(it->first, it->second.mapper.Button(button, down, bindings), holds, keyDown);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(ev.caxis.which);
      if (it != pads_.end()) {
        const auto axis = static_cast<SDL_GameControllerAxis>(ev.caxis.axis);
        ApplyPadKeys(it->first, it->second.mapper.Axis(PadAxisFor(axis), ev.caxis.value), holds, keyDown);
      }
      return true;
    }
    default: return false;
  }
}

void Gamepads::Open(int deviceIndex) {
  ControllerHandle controller(SDL_GameControllerOpen(deviceIndex));
  if (!controller) {
    std::fprintf(stderr, "gulpo: warning: cannot use game controller %d: %s\n", deviceIndex, SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
  // SDL may announce a pad present at start-up twice; the second handle is
  // let go at once.
  if (pads_.count(id) != 0) return;
  pads_[id].controller = std::move(controller);
}

void Gamepads::Close(SDL_JoystickID id, ArrowHolds& holds, const KeyDownFn& keyDown) {
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  ApplyPadKeys(id, it->second.mapper.ReleaseAll(), holds, keyDown);
  pads_.erase(it);  // closes the pad
}

}  // namespace gulpo
