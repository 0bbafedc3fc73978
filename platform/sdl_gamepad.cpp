#include "platform/sdl_gamepad.h"

#include <cstdio>

#include "platform/host.h"
#include "platform/sdl_keys.h"

namespace gulpo {
namespace {

std::size_t ArrowIndex(int vk) { return static_cast<std::size_t>(vk - VK_LEFT); }

int DpadArrow(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return VK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return VK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return VK_RIGHT;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return VK_DOWN;
    default: return 0;
  }
}

// The cabinet's buttons: the coin slot and the two start buttons.
int CabinetKey(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_BACK: return kKeyI;
    case SDL_CONTROLLER_BUTTON_START: return kKey1;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kKey2;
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

std::vector<PadKey> GamepadMapper::Button(SDL_GameControllerButton button, bool down) {
  if (const int arrow = DpadArrow(button)) {
    const Arrows before = Held();
    dpad_[ArrowIndex(arrow)] = down;
    return ChangesFrom(before);
  }
  if (const int key = CabinetKey(button)) return {{key, down}};
  return {};
}

std::vector<PadKey> GamepadMapper::Axis(SDL_GameControllerAxis axis, int value) {
  const Arrows before = Held();
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) stickX_ = StickDirection(stickX_, value);
  else if (axis == SDL_CONTROLLER_AXIS_LEFTY) stickY_ = StickDirection(stickY_, value);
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
  if (stickY_ < 0) held[ArrowIndex(VK_UP)] = true;  // SDL's y axis points down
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

Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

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
        Apply(it->first, it->second.mapper.Button(button, ev.type == SDL_CONTROLLERBUTTONDOWN), holds, keyDown);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(ev.caxis.which);
      if (it != pads_.end()) {
        const auto axis = static_cast<SDL_GameControllerAxis>(ev.caxis.axis);
        Apply(it->first, it->second.mapper.Axis(axis, ev.caxis.value), holds, keyDown);
      }
      return true;
    }
    default: return false;
  }
}

void Gamepads::Open(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    std::fprintf(stderr, "gulpo: warning: cannot use game controller %d: %s\n", deviceIndex, SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  // SDL may announce a pad present at start-up twice; a second handle would
  // only need a second close.
  if (pads_.count(id) != 0) {
    SDL_GameControllerClose(controller);
    return;
  }
  pads_[id].controller = controller;
}

void Gamepads::Close(SDL_JoystickID id, ArrowHolds& holds, const KeyDownFn& keyDown) {
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  Apply(id, it->second.mapper.ReleaseAll(), holds, keyDown);
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
}

void Gamepads::Apply(SDL_JoystickID id, const std::vector<PadKey>& keys, ArrowHolds& holds,
                     const KeyDownFn& keyDown) {
  for (const PadKey& key : keys) {
    if (IsArrowKey(key.vk)) {
      if (key.down) holds.Press(id, key.vk);
      else holds.Release(id, key.vk);
    }
    // As from the keyboard: every key-down reaches the game, arrows too.
    if (key.down) keyDown(key.vk);
  }
}

}  // namespace gulpo
