#include "hosts/sdl/sdl_gamepad.h"

#include <cstdio>
#include <utility>

namespace gulpo {

PadButton PadButtonFor(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::kDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::kDpadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::kDpadDown;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::kBack;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::kStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::kLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::kRightShoulder;
    default: return PadButton::kOther;
  }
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
bool Gamepads::Handle(const SDL_Event& ev, ArrowHolds& holds, const KeyDownFn& keyDown) {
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
        const auto button = static_cast<SDL_GameControllerButton>(ev.cbutton.button);
        const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        ApplyPadKeys(it->first, it->second.mapper.Button(PadButtonFor(button), down), holds, keyDown);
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
