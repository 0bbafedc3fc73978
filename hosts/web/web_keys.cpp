#include "hosts/web/web_keys.h"

#include "host/host.h"

namespace gulpo {
namespace {

int Letter(char c) {
  if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

// "KeyA".."KeyZ" and "Digit0".."Digit9": the key's place on a US keyboard.
int Place(std::string_view code, std::string_view prefix, char first, char last) {
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) return 0;
  const char c = code.back();
  return c >= first && c <= last ? c : 0;
}

int Arrow(std::string_view name) {
  if (name == "ArrowLeft") return VK_LEFT;
  if (name == "ArrowUp") return VK_UP;
  if (name == "ArrowRight") return VK_RIGHT;
  if (name == "ArrowDown") return VK_DOWN;
  return 0;
}

}  // namespace

int VirtualKeyForDom(const DomKey& k) {
  if (k.ctrl || k.alt || k.meta) return 0;
  // The keypad's 4, 8, 6 and 2 are arrows while Num Lock is off: `key` says
  // which, as on the desktop.
  if (const int arrow = Arrow(k.key)) return arrow;
  if (k.key.size() == 1) {
    if (const int letter = Letter(k.key[0])) return letter;
  }
  // The number row by position: a French keyboard types "&" on the 1 key.
  if (const int digit = Place(k.code, "Digit", '0', '9')) return digit;
  // A layout whose letters are not Latin (Cyrillic, Greek): the letter keys
  // act as the US letters in their places, so I, E and S still work.
  const bool typesALetter = !k.key.empty() && static_cast<unsigned char>(k.key[0]) >= 0x80;
  if (typesALetter) {
    if (const int letter = Place(k.code, "Key", 'A', 'Z')) return letter;
  }
  return 0;
}

}  // namespace gulpo
