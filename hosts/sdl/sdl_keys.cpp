#include "hosts/sdl/sdl_keys.h"

namespace gulpo {
namespace {

// Windows virtual-key codes beyond letters, digits and the game's own keys.
enum : int {
  kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkMenu = 18,
  kVkPause = 19, kVkCapital = 20, kVkSpace = 32, kVkPrior = 33, kVkNext = 34,
  kVkEnd = 35, kVkHome = 36,
  kVkSnapshot = 44, kVkInsert = 45, kVkDelete = 46, kVkClear = 12, kVkLWin = 91, kVkRWin = 92,
  kVkApps = 93, kVkNumpad0 = 96, kVkMultiply = 106, kVkAdd = 107, kVkSeparator = 108,
  kVkSubtract = 109, kVkDecimal = 110, kVkDivide = 111, kVkF1 = 112, kVkF13 = 124,
  kVkNumLock = 144, kVkScroll = 145,
  kVkOem1 = 186,       // ;:
  kVkOemPlus = 187,    // =+
  kVkOemComma = 188,   // ,<
  kVkOemMinus = 189,   // -_
  kVkOemPeriod = 190,  // .>
  kVkOem2 = 191,       // /?
  kVkOem3 = 192,       // `~
  kVkOem4 = 219,       // [{
  kVkOem5 = 220,       // \|
  kVkOem6 = 221,       // ]}
  kVkOem7 = 222,       // '"
  kVkOem102 = 226,     // the extra key of ISO keyboards, <>
};

int KeypadKey(SDL_Keycode key, bool numLock) {
  // With Num Lock off the keypad's digits are the navigation keys.
  switch (key) {
    case SDLK_KP_0: return numLock ? kVkNumpad0 + 0 : kVkInsert;
    case SDLK_KP_1: return numLock ? kVkNumpad0 + 1 : kVkEnd;
    case SDLK_KP_2: return numLock ? kVkNumpad0 + 2 : VK_DOWN;
    case SDLK_KP_3: return numLock ? kVkNumpad0 + 3 : kVkNext;
    case SDLK_KP_4: return numLock ? kVkNumpad0 + 4 : VK_LEFT;
    case SDLK_KP_5: return numLock ? kVkNumpad0 + 5 : kVkClear;
    case SDLK_KP_6: return numLock ? kVkNumpad0 + 6 : VK_RIGHT;
    case SDLK_KP_7: return numLock ? kVkNumpad0 + 7 : kVkHome;
    case SDLK_KP_8: return numLock ? kVkNumpad0 + 8 : VK_UP;
    case SDLK_KP_9: return numLock ? kVkNumpad0 + 9 : kVkPrior;
    case SDLK_KP_PERIOD: return numLock ? kVkDecimal : kVkDelete;
    case SDLK_KP_DIVIDE: return kVkDivide;
    case SDLK_KP_MULTIPLY: return kVkMultiply;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_KP_COMMA: return kVkSeparator;
    default: return 0;
  }
}

int SpecialKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + static_cast<int>(key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return kVkF13 + static_cast<int>(key - SDLK_F13);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: case SDLK_RETURN2: return kVkReturn;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_TAB: return kVkTab;
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    case SDLK_HOME: return kVkHome;
    case SDLK_END: return kVkEnd;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT: case SDLK_RALT: return kVkMenu;
    case SDLK_LGUI: return kVkLWin;
    case SDLK_RGUI: return kVkRWin;
    case SDLK_APPLICATION: case SDLK_MENU: return kVkApps;
    case SDLK_PAUSE: return kVkPause;
    case SDLK_CAPSLOCK: return kVkCapital;
    case SDLK_NUMLOCKCLEAR: return kVkNumLock;
    case SDLK_SCROLLLOCK: return kVkScroll;
    case SDLK_PRINTSCREEN: return kVkSnapshot;
    case SDLK_CLEAR: return kVkClear;
    case SDLK_SEMICOLON: return kVkOem1;
    case SDLK_EQUALS: case SDLK_PLUS: return kVkOemPlus;
    case SDLK_COMMA: case SDLK_LESS: return kVkOemComma;
    case SDLK_MINUS: case SDLK_UNDERSCORE: return kVkOemMinus;
    case SDLK_PERIOD: case SDLK_GREATER: return kVkOemPeriod;
    case SDLK_SLASH: case SDLK_QUESTION: return kVkOem2;
    case SDLK_BACKQUOTE: return kVkOem3;
    case SDLK_LEFTBRACKET: return kVkOem4;
    case SDLK_BACKSLASH: return kVkOem5;
    case SDLK_RIGHTBRACKET: return kVkOem6;
    case SDLK_QUOTE: return kVkOem7;
    default: return 0;
  }
}

}  // namespace

int VirtualKeyFor(SDL_Keycode key, SDL_Scancode scan, Uint16 mod) {
  // Letters by what the layout prints on the key (A on a French keyboard's
  // Q key is 'A', as the game expects).
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<int>(key - SDLK_a);
  // The number row by position: its keys are VK_0..VK_9 on every layout.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return '1' + static_cast<int>(scan - SDL_SCANCODE_1);
  if (scan == SDL_SCANCODE_0) return '0';
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<int>(key - SDLK_0);
  if (const int kp = KeypadKey(key, (mod & KMOD_NUM) != 0)) return kp;
  if (const int special = SpecialKey(key)) return special;
  // A layout whose letters are not Latin (Cyrillic, Greek): the letter keys
  // act as the US letters in their places, so I, E and S still work.
  const bool printable = (key & SDLK_SCANCODE_MASK) == 0;
  if (printable && key >= 0x80 && scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) {
    return 'A' + static_cast<int>(scan - SDL_SCANCODE_A);
  }
  if (scan == SDL_SCANCODE_NONUSBACKSLASH) return kVkOem102;
  return 0;
}

WindowCommand WindowCommandFor(SDL_Keycode key, Uint16 mod) {
  if (key == SDLK_F11) return WindowCommand::kToggleFullscreen;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool gui = (mod & KMOD_GUI) != 0;
  // Ctrl+Alt is AltGr on some systems, which types ordinary characters.
  if (ctrl && !alt && !gui) {
    // + needs Shift on a US keyboard, so its unshifted = counts too.
    if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) return WindowCommand::kZoomIn;
    if (key == SDLK_MINUS || key == SDLK_KP_MINUS) return WindowCommand::kZoomOut;
  }
  if (alt && !ctrl && !gui && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    return WindowCommand::kToggleFullscreen;
  }
  return WindowCommand::kNone;
}

KeyDownAction ActionForKeyDown(SDL_Keycode key, SDL_Scancode scan, Uint16 mod, bool repeat) {
  const WindowCommand command = WindowCommandFor(key, mod);
  if (command == WindowCommand::kToggleFullscreen && repeat) return {};
  if (command != WindowCommand::kNone) return {command, 0};
  return {WindowCommand::kNone, VirtualKeyFor(key, scan, mod)};
}

}  // namespace gulpo
