// The window's key events as the game's virtual-key codes.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "hosts/sdl/sdl_keys.h"
#include "input/key_bindings.h"

namespace gulpo {
namespace {

// One row of the mapping table: the keycode and scancode a key event carries, the modifiers held
// at the time, and the code VirtualKeyFor must return, where 0 means the key is ignored.
struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode scan;
  Uint16 mod;
  int vk;
  const char* what;
};

// The rows fix which part of the event decides. For a letter A on the key in the Q position, the
// keycode wins and gives 65. A digit follows its physical key, so & on the 1 key still gives 49. A
// letter outside A to Z falls back to its key's position. Shift and Caps Lock never change a
// letter's code, while Num Lock decides whether keypad 1 is 97 or 35.
const KeyCase kCases[] = {
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 27, "Esc"},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 37, "Left"},
    {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 38, "Up"},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 39, "Right"},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 40, "Down"},
    {SDLK_i, SDL_SCANCODE_I, KMOD_NONE, 73, "I"},
    {SDLK_i, SDL_SCANCODE_I, KMOD_LSHIFT, 73, "Shift+I"},
    {SDLK_i, SDL_SCANCODE_I, KMOD_CAPS, 73, "I with Caps Lock"},
    {SDLK_e, SDL_SCANCODE_E, KMOD_NONE, 69, "E"},
    {SDLK_s, SDL_SCANCODE_S, KMOD_NONE, 83, "S"},
    {SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, 65, "A on a French keyboard's Q key"},
    {SDLK_z, SDL_SCANCODE_W, KMOD_NONE, 90, "Z on a French keyboard's W key"},
    {SDLK_1, SDL_SCANCODE_1, KMOD_NONE, 49, "1"},
    {SDLK_2, SDL_SCANCODE_2, KMOD_NONE, 50, "2"},
    {SDLK_EXCLAIM, SDL_SCANCODE_1, KMOD_LSHIFT, 49, "Shift+1"},
    {SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, 49, "1 on a French keyboard"},
    {SDLK_0, SDL_SCANCODE_0, KMOD_NONE, 48, "0"},
    {SDLK_9, SDL_SCANCODE_9, KMOD_NONE, 57, "9"},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 13, "Enter"},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, 13, "keypad Enter"},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, 32, "Space"},
    {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, 9, "Tab"},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 8, "Backspace"},
    {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, 112, "F1"},
    {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, 123, "F12"},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_NONE, 16, "Shift"},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_NONE, 17, "Ctrl"},
    {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, 18, "Alt"},
    {SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, 36, "Home"},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, 46, "Delete"},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 34, "Page Down"},
    {SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NUM, 97, "keypad 1, Num Lock on"},
    {SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, 35, "keypad 1, Num Lock off: End"},
    {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, 38, "keypad 8, Num Lock off: Up"},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, 107, "keypad +"},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, 189, "-"},
    {SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, 190, "."},
    {0x0448, SDL_SCANCODE_I, KMOD_NONE, 73, "a Cyrillic letter on the I key"},
    {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, 0, "a media key: ignored"},
    {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, 0, "an unknown key: ignored"},
};

// Each row is checked on its own, and its description names it when it fails.
TEST(SdlKeys, MapsToVirtualKeys) {
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(VirtualKeyFor(c.key, c.scan, c.mod), c.vk) << c.what;
  }
}

// Steps through SDLK_a and SDL_SCANCODE_A together, relying on SDL numbering both the letter
// keycodes and the letter scancodes consecutively; i = 25 is Z and must give 'Z', 90, with or
// without Shift.
TEST(SdlKeys, EveryLetterIsItsUpperCaseCode) {
  for (int i = 0; i < 26; ++i) {
    const auto key = static_cast<SDL_Keycode>(SDLK_a + i);
    const auto scan = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    EXPECT_EQ(VirtualKeyFor(key, scan, KMOD_NONE), 'A' + i);
    EXPECT_EQ(VirtualKeyFor(key, scan, KMOD_SHIFT), 'A' + i);
  }
}

// Only 37 to 40 count as arrows: 36 and 41 sit just either side of that range, and 0, the code of
// an ignored key, is never one.
TEST(SdlKeys, ArrowKeysAreTheOnesThePlayerHolds) {
  EXPECT_FALSE(IsArrowKey(36));
  for (int vk = 37; vk <= 40; ++vk) EXPECT_TRUE(IsArrowKey(vk));
  EXPECT_FALSE(IsArrowKey(41));
  EXPECT_FALSE(IsArrowKey(0));
}

// A keycode and modifier state with the window command WindowCommandFor must return, where kNone
// leaves the key to the game; there is no scancode because the command is judged from these two
// alone.
struct CommandCase {
  SDL_Keycode key;
  Uint16 mod;
  WindowCommand command;
  const char* what;
};

// Zoom takes Ctrl, with Shift allowed since typing + may need it, but Ctrl with Alt or with Super
// is no zoom. Fullscreen is F11 with or without Shift, or Alt with either Enter; Ctrl+Enter is
// not.
const CommandCase kCommandCases[] = {
    {SDLK_EQUALS, KMOD_LCTRL, WindowCommand::kZoomIn, "Ctrl+= (the + key unshifted)"},
    {SDLK_PLUS, KMOD_LCTRL | KMOD_LSHIFT, WindowCommand::kZoomIn, "Ctrl+Shift+= typing +"},
    {SDLK_PLUS, KMOD_RCTRL, WindowCommand::kZoomIn, "Ctrl and a layout's own + key"},
    {SDLK_KP_PLUS, KMOD_LCTRL | KMOD_NUM, WindowCommand::kZoomIn, "Ctrl+keypad +"},
    {SDLK_MINUS, KMOD_LCTRL, WindowCommand::kZoomOut, "Ctrl+-"},
    {SDLK_KP_MINUS, KMOD_RCTRL, WindowCommand::kZoomOut, "Ctrl+keypad -"},
    {SDLK_F11, KMOD_NONE, WindowCommand::kToggleFullscreen, "F11"},
    {SDLK_F11, KMOD_LSHIFT, WindowCommand::kToggleFullscreen, "Shift+F11"},
    {SDLK_RETURN, KMOD_LALT, WindowCommand::kToggleFullscreen, "Alt+Enter"},
    {SDLK_KP_ENTER, KMOD_RALT, WindowCommand::kToggleFullscreen, "Alt+keypad Enter"},
    {SDLK_EQUALS, KMOD_NONE, WindowCommand::kNone, "= alone"},
    {SDLK_MINUS, KMOD_NONE, WindowCommand::kNone, "- alone"},
    {SDLK_KP_PLUS, KMOD_NUM, WindowCommand::kNone, "keypad + alone"},
    {SDLK_RETURN, KMOD_NONE, WindowCommand::kNone, "Enter alone"},
    {SDLK_RETURN, KMOD_LCTRL, WindowCommand::kNone, "Ctrl+Enter"},
    {SDLK_EQUALS, KMOD_LCTRL | KMOD_RALT, WindowCommand::kNone, "AltGr (Ctrl+Alt) and =, a typed character"},
    {SDLK_MINUS, KMOD_LCTRL | KMOD_LGUI, WindowCommand::kNone, "Ctrl+Super+-, the desktop's"},
    {SDLK_F10, KMOD_NONE, WindowCommand::kNone, "F10"},
    // The game's keys keep their meaning whatever else is held.
    {SDLK_i, KMOD_LCTRL, WindowCommand::kNone, "Ctrl+I"},
    {SDLK_1, KMOD_LALT, WindowCommand::kNone, "Alt+1"},
    {SDLK_2, KMOD_LCTRL, WindowCommand::kNone, "Ctrl+2"},
    {SDLK_ESCAPE, KMOD_LALT, WindowCommand::kNone, "Alt+Esc"},
    {SDLK_UP, KMOD_LCTRL, WindowCommand::kNone, "Ctrl+Up"},
    {SDLK_e, KMOD_LCTRL, WindowCommand::kNone, "Ctrl+E"},
    {SDLK_s, KMOD_LALT, WindowCommand::kNone, "Alt+S"},
};

TEST(SdlKeys, WindowCommandsAreTakenOnlyWithTheirModifiers) {
  for (const CommandCase& c : kCommandCases) {
    EXPECT_EQ(WindowCommandFor(c.key, c.mod), c.command) << c.what;
  }
}

// One key-down with its repeat flag, and the two results ActionForKeyDown must give together: the
// window command and the code passed to the game, 0 meaning the game hears nothing.
struct ActionCase {
  SDL_Keycode key;
  SDL_Scancode scan;
  Uint16 mod;
  bool repeat;
  WindowCommand command;
  int vk;
  const char* what;
};

const ActionCase kActionCases[] = {
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LCTRL, false, WindowCommand::kZoomIn, 0, "Ctrl+= stays out of the game"},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_LCTRL, false, WindowCommand::kZoomIn, 0,
     "Ctrl+keypad + (alone, keypad + is a game key code)"},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LCTRL, true, WindowCommand::kZoomIn, 0, "Ctrl+= held keeps zooming"},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_RCTRL, false, WindowCommand::kZoomOut, 0, "Ctrl+-"},
    {SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, false, WindowCommand::kToggleFullscreen, 0, "F11"},
    {SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, true, WindowCommand::kNone, 0, "F11 held: no flicker, nothing to the game"},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false, WindowCommand::kToggleFullscreen, 0, "Alt+Enter"},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, WindowCommand::kNone, 0, "Alt+Enter held"},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, false, WindowCommand::kNone, 13, "Enter is the game's"},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, false, WindowCommand::kNone, 107, "keypad + alone"},
    {SDLK_i, SDL_SCANCODE_I, KMOD_LCTRL, false, WindowCommand::kNone, 73, "Ctrl+I still inserts a coin"},
    {SDLK_i, SDL_SCANCODE_I, KMOD_NONE, true, WindowCommand::kNone, 73, "I held keeps adding credits"},
    {SDLK_1, SDL_SCANCODE_1, KMOD_LALT, false, WindowCommand::kNone, 49, "Alt+1 still starts a game"},
    {SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL, true, WindowCommand::kNone, 38, "Ctrl+Up held"},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, false, WindowCommand::kNone, 27, "Esc"},
};

// Both fields are checked for every row, so a row with a command and code 0 shows the key is not
// also handed to the game.
TEST(SdlKeys, KeyDownGoesToTheWindowOrToTheGameNeverBoth) {
  for (const ActionCase& c : kActionCases) {
    const KeyDownAction action = ActionForKeyDown(c.key, c.scan, c.mod, c.repeat);
    EXPECT_EQ(action.command, c.command) << c.what;
    EXPECT_EQ(action.vk, c.vk) << c.what;
  }
}

// settings.ini names keys as SDL does: every name the bindings know is
// SDL's own for its key, and that key, pressed, is the code it names.
TEST(SdlKeys, EveryKeyNameOfTheBindingsIsSdlsForThatKey) {
  // Counts the codes that have a name, so the loop cannot pass by finding none.
  int named = 0;
  for (int vk = 1; vk < 256; ++vk) {
    const std::string name(KeyName(vk));
    if (name.empty()) continue;
    ++named;
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    const SDL_Scancode scan = SDL_GetScancodeFromName(name.c_str());
    ASSERT_NE(key, SDLK_UNKNOWN) << name;
    EXPECT_EQ(std::string(SDL_GetKeyName(key)), name) << "SDL names it otherwise";
    // KMOD_NUM makes keypad digits come back as their number codes, such as 97 for keypad 1,
    // rather than the navigation codes they give with Num Lock off.
    EXPECT_EQ(VirtualKeyFor(key, scan, KMOD_NUM), vk) << name;
    EXPECT_EQ(KeyFromName(name), vk) << name;
  }
  // The count must exceed 60, the 26 letters, 10 digits and 24 function keys together.
  EXPECT_GT(named, 26 + 10 + 24) << "letters, digits and function keys at least";
}

}  // namespace
}  // namespace gulpo
