#pragma once
// SDL's key events as the game's virtual-key codes: letters by the letter
// the layout puts on the key, the number row by position, the rest by kind.

#include <SDL_keyboard.h>

namespace gulpo {

// The virtual-key code of a key, or 0 when the key has none (the event is
// then ignored). Letters are their upper-case ASCII codes whatever the shift
// state; the main row's digits are 48..57 on any layout (as on a French
// keyboard, whose unshifted top row types symbols); keypad digits are
// VK_NUMPAD0..9 while Num Lock is on and the navigation keys otherwise.
int VirtualKeyFor(SDL_Keycode key, SDL_Scancode scan, Uint16 mod);

// The arrow keys the game polls (VK_LEFT..VK_DOWN).
inline bool IsArrowKey(int vk) { return vk >= 37 && vk <= 40; }

}  // namespace gulpo
