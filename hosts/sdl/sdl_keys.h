#pragma once
// SDL's key events as the game's virtual-key codes: letters by the letter
// the layout puts on the key, the number row by position, the rest by kind.

#include <SDL_keyboard.h>

#include "host/host.h"

namespace gulpo {

// The virtual-key code of a key, or 0 when the key has none (the event is
// then ignored). Letters are their upper-case ASCII codes whatever the shift
// state; the main row's digits are 48..57 on any layout (as on a French
// keyboard, whose unshifted top row types symbols); keypad digits are
// VK_NUMPAD0..9 while Num Lock is on and the navigation keys otherwise.
int VirtualKeyFor(SDL_Keycode key, SDL_Scancode scan, Uint16 mod);

// The window's own keys, taken before the game sees a key: the cabinet had
// none of them, and none of the game's keys is among them.
enum class WindowCommand { kNone, kZoomIn, kZoomOut, kToggleFullscreen };

// Ctrl and + (or =, or keypad +) zooms in, Ctrl and - (or keypad -) zooms
// out, F11 or Alt+Enter switches fullscreen. Everything else, Ctrl+I and
// Alt+1 included, is the game's.
WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 mod);

// What one key-down does: a window command or a key for the game, never
// both. A held F11 switches once; a held Ctrl+ keeps zooming.
struct KeyDownAction {
  WindowCommand command = WindowCommand::kNone;
  int vk = 0;  // 0: nothing for the game
};
KeyDownAction ActionForKeyDown(SDL_Keycode key, SDL_Scancode scan, Uint16 mod, bool repeat);

}  // namespace gulpo
