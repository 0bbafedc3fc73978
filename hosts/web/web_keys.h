#pragma once
// The browser's key events as the game's virtual-key codes, from a
// KeyboardEvent's `key` (what the layout types) and `code` (where the key
// sits): letters by the letter the layout puts on the key, the number row by
// position, as the desktop reads them. Keys the game has no use for, Esc
// (a page has no program to quit) and anything held with Ctrl, Alt or the
// system key stay the browser's.

#include <string_view>

namespace gulpo {

struct DomKey {
  std::string_view key;   // KeyboardEvent.key: "a", "A", "ArrowUp", "&", ...
  std::string_view code;  // KeyboardEvent.code: "KeyA", "Digit1", "ArrowUp", ...
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The virtual-key code for the game, or 0 when the key is left to the
// browser (its default action then happens as usual).
int VirtualKeyForDom(const DomKey& k);

}  // namespace gulpo
