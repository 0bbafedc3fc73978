/*
 * Maps the game's actions to keyboard keys or pad buttons, and maps keys and names back. A table
 * indexed by Action gives each action its settings word, its caption and the game's own key. Name
 * tables turn virtual-key codes into names and names back into codes. Bindings keeps one code per
 * action in an array indexed by Action and reads names, defaults and a reserved code through a
 * BindingKind, so keys and pad buttons share Bind, ActionOn and Resolve. Resolve lays a settings
 * file's lines over the defaults and refuses clashes one at a time, and KeyBindings::Translate
 * turns a pressed key into the game's own key.
 */
#include "input/key_bindings.h"

#include <algorithm>

#include "host/host.h"

namespace gulpo {
namespace {

// Lowercases ASCII letters only, without a locale, so every case-insensitive match below compares
// the same bytes on every platform.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Entries must stay in the Action enum's order, because InfoOf indexes this array by the enum's
// value, so entry i has to describe action i.
const std::array<ActionInfo, kActionCount> kActions{{
    {Action::kMoveLeft, "left", "LEFT", VK_LEFT},
    {Action::kMoveUp, "up", "UP", VK_UP},
    {Action::kMoveRight, "right", "RIGHT", VK_RIGHT},
    {Action::kMoveDown, "down", "DOWN", VK_DOWN},
    {Action::kCoin, "coin", "INSERT COIN", kKeyI},
    {Action::kOnePlayer, "one", "ONE PLAYER", kKey1},
    {Action::kTwoPlayers, "two", "TWO PLAYERS", kKey2},
    {Action::kPause, "pause", "PAUSE", kKeyP},
    {Action::kSound, "sound", "SOUND ON OR OFF", kKeyM},
    {Action::kQuieter, "quieter", "QUIETER", '9'},
    {Action::kLouder, "louder", "LOUDER", '0'},
    {Action::kGraphics, "graphics", "GRAPHICS", kKeyE},
    {Action::kSpeed, "speed", "SPEED", kKeyS},
    {Action::kQuit, "quit", "QUIT", VK_ESCAPE},
    {Action::kJump, "jump", "REPLAY: JUMP ON", 'J'},
    {Action::kAgain, "again", "REPLAY: WATCH AGAIN", 'R'},
}};

struct KeyNameEntry {
  int vk;
  std::string_view name;
};

// The toolkit's names of the keys the hosts read beyond letters, digits and
// function keys, by their virtual-key codes (see hosts/sdl/sdl_keys.cpp).
constexpr KeyNameEntry kNamedKeys[] = {
    {VK_ESCAPE, "Escape"}, {13, "Return"}, {32, "Space"}, {9, "Tab"}, {8, "Backspace"},
    {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},
    {45, "Insert"}, {46, "Delete"}, {36, "Home"}, {35, "End"}, {33, "PageUp"}, {34, "PageDown"},
    {16, "Left Shift"}, {17, "Left Ctrl"}, {18, "Left Alt"}, {91, "Left GUI"}, {92, "Right GUI"},
    {93, "Application"}, {19, "Pause"}, {20, "CapsLock"}, {144, "Numlock"}, {145, "ScrollLock"},
    {44, "PrintScreen"}, {12, "Clear"},
    {96, "Keypad 0"}, {97, "Keypad 1"}, {98, "Keypad 2"}, {99, "Keypad 3"}, {100, "Keypad 4"},
    {101, "Keypad 5"}, {102, "Keypad 6"}, {103, "Keypad 7"}, {104, "Keypad 8"}, {105, "Keypad 9"},
    {106, "Keypad *"}, {107, "Keypad +"}, {108, "Keypad ,"}, {109, "Keypad -"}, {110, "Keypad ."},
    {111, "Keypad /"},
    {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"}, {192, "`"},
    {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
};

constexpr int kVkF1 = 112;
constexpr int kFunctionKeys = 24;
// "F1".."F24", letters and digits are their own names.
const std::array<std::string, kFunctionKeys> kFunctionNames = [] {
  std::array<std::string, kFunctionKeys> names;
  for (int i = 0; i < kFunctionKeys; ++i) names[static_cast<std::size_t>(i)] = "F" + std::to_string(i + 1);
  return names;
}();
// Letters fill places 0 to 25 and digits 26 to 35, the offsets KeyName computes; the strings are
// built once so KeyName can hand out views that outlive each call.
const std::array<std::string, 36> kCharNames = [] {
  std::array<std::string, 36> names;
  for (int i = 0; i < 26; ++i) names[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>('A' + i));
  for (int i = 0; i < 10; ++i) names[static_cast<std::size_t>(26 + i)] = std::string(1, static_cast<char>('0' + i));
  return names;
}();

}  // namespace

const std::array<ActionInfo, kActionCount>& Actions() { return kActions; }

// There is no range check, so a must be one of the enum's values.
const ActionInfo& InfoOf(Action a) { return kActions[static_cast<std::size_t>(a)]; }

// The word is lowercased before the comparison, so "Pause" and "PAUSE" both give kPause; an
// unknown word gives nullopt.
std::optional<Action> ActionNamed(std::string_view word) {
  const std::string w = Lower(word);
  for (const ActionInfo& info : kActions) {
    if (info.word == w) return info.action;
  }
  return std::nullopt;
}

// Letters, digits and the kFunctionKeys codes from kVkF1 are named by arithmetic, and any other
// code by a linear search of kNamedKeys. A code found in none of them gets an empty view, which
// the bindings read as "no such key".
std::string_view KeyName(int vk) {
  if (vk >= 'A' && vk <= 'Z') return kCharNames[static_cast<std::size_t>(vk - 'A')];
  if (vk >= '0' && vk <= '9') return kCharNames[static_cast<std::size_t>(26 + vk - '0')];
  if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys) return kFunctionNames[static_cast<std::size_t>(vk - kVkF1)];
  for (const KeyNameEntry& k : kNamedKeys) {
    if (k.vk == vk) return k.name;
  }
  return {};
}

// Asks nameOf for every code from 1 to last and compares lowercased names, so the first code whose
// name matches wins and a code above last is never found; for example "q" matches the name "Q" and
// returns 'Q'.
int CodeNamed(std::string_view (*nameOf)(int code), int last, std::string_view name) {
  const std::string n = Lower(name);
  // Codes with no name are skipped in the loop below, so an empty name could never match one; it
  // is answered with 0 at once.
  if (n.empty()) return 0;
  for (int code = 1; code <= last; ++code) {
    const std::string_view known = nameOf(code);
    if (!known.empty() && Lower(known) == n) return code;
  }
  return 0;
}

// Only codes up to 255 are searched, so a key above that can never be named in a file.
int KeyFromName(std::string_view name) { return CodeNamed(KeyName, 255, name); }

// The kind is held by pointer and must outlive the bindings; the kinds passed here are static
// objects. Reset puts every action on its default.
Bindings::Bindings(const BindingKind& kind) : kind_(&kind) { Reset(); }

void Bindings::Reset() {
  // An action whose kind gives no default gets 0, meaning unbound.
  for (const ActionInfo& info : kActions) codes_[static_cast<std::size_t>(info.action)] = kind_->defaultOf(info.action);
}

std::optional<Action> Bindings::ActionOn(int code) const {
  const auto at = std::find(codes_.begin(), codes_.end(), code);
  // Unbound actions hold 0 in codes_, so without the zero test a code of 0 would find one of them;
  // the array position found is the Action value.
  if (code == 0 || at == codes_.end()) return std::nullopt;
  return static_cast<Action>(at - codes_.begin());
}

// The checks run in order: the code has no name, the code is reserved, the code is held by another
// action. Rebinding an action to the code it already has succeeds, and a default Outcome means
// kNone.
Bindings::Outcome Bindings::Bind(Action a, int code) {
  if (code == 0 || kind_->nameOf(code).empty()) return {Refusal::kNoKey, std::nullopt};
  if (code == kind_->reserved) return {Refusal::kReserved, std::nullopt};
  const auto holder = ActionOn(code);
  // The holder keeps its code; nothing is swapped and nothing changes.
  if (holder && *holder != a) return {Refusal::kInUse, holder};
  codes_[static_cast<std::size_t>(a)] = code;
  return {};
}

bool Bindings::IsDefault() const {
  for (const ActionInfo& info : kActions) {
    if (CodeOf(info.action) != kind_->defaultOf(info.action)) return false;
  }
  return true;
}

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A key action's default is the game's own key for it.
int OwnKey(Action a) { return InfoOf(a).gameKey; }
std::string KeyCaption(int vk) { return Upper(KeyName(vk)); }

// The reserved code is kKeysScreenKey, so Bind and Resolve both refuse K for any action.
const BindingKind kKeys{"key", "bind.", KeyName, KeyFromName, KeyCaption, OwnKey, kKeysScreenKey};

}  // namespace

const BindingKind& KeyKind() { return kKeys; }

KeyBindings::KeyBindings() : Bindings(kKeys) {}

// If speed is moved to F, pressing F yields kKeyS, while S, taken by no other action, yields 0
// because it is speed's own key; H is no action's and passes unchanged.
int KeyBindings::Translate(int vk) const {
  if (const auto a = ActionOn(vk)) return InfoOf(*a).gameKey;
  for (const ActionInfo& info : kActions) {
    if (info.gameKey == vk) return 0;  // its action has another key now
  }
  return vk;
}

// kInUse leaves the switch and reaches the last line, which reads o.holder, so an Outcome marked
// kInUse must carry its holder, as Bind's does.
std::string RefusalText(const BindingKind& kind, int code, const Bindings::Outcome& o) {
  const std::string name = kind.captionOf(code);
  const std::string thing = Upper(kind.thing);
  switch (o.refusal) {
    case Bindings::Refusal::kNone: return {};
    case Bindings::Refusal::kNoKey: return "THAT " + thing + " CANNOT BE USED";
    case Bindings::Refusal::kReserved: return name + " OPENS THE KEYS SCREEN";
    case Bindings::Refusal::kInUse: break;
  }
  return name + " IS ALREADY THE " + thing + " FOR " + std::string(InfoOf(*o.holder).caption);
}

namespace {

// One usable line of the file. The pointer points into the caller's vector of lines and is valid
// only while Resolve runs.
struct Wanted {
  Action action;
  int code;
  const BindLine* line;
};

std::string Where(const BindingKind& kind, const BindLine& l) {
  return (l.line > 0 ? "line " + std::to_string(l.line) + ": " : std::string()) + std::string(kind.prefix) + l.action;
}

// What an action whose wish is refused is left with.
std::string Kept(const BindingKind& kind, Action a) {
  // A refused action falls back to its default, so the warning names that default, or "none" when
  // the kind gives the action none.
  const int own = kind.defaultOf(a);
  return own != 0 ? std::string(kind.nameOf(own)) + " kept" : "none kept";
}

// The wishes whose action and code exist; the last of one action's wins, as
// with every other setting.
std::vector<Wanted> UsableWishes(const BindingKind& kind, const std::vector<BindLine>& lines,
                                 std::vector<std::string>& warnings) {
  std::vector<Wanted> wishes;
  for (const BindLine& l : lines) {
    const auto action = ActionNamed(l.action);
    const int code = kind.codeNamed(l.key);
    // Each unusable line adds exactly one warning and no wish; a usable line adds no warning here.
    if (!action) {
      warnings.push_back(Where(kind, l) + ": no such action (the actions are left, up, right, down, coin, one, two, "
                                          "pause, sound, quieter, louder, graphics, speed, quit, jump, again)");
    } else if (code == 0) {
      warnings.push_back(Where(kind, l) + ": no " + std::string(kind.thing) + " is named \"" + l.key + "\"; " +
                         Kept(kind, *action));
    } else if (code == kind.reserved) {
      warnings.push_back(Where(kind, l) + ": " + std::string(kind.nameOf(code)) + " opens the keys screen; " +
                         Kept(kind, *action));
    } else {
      // Drops any earlier wish for the same action and appends the new one, so the last line wins
      // and its place in the list is that of its last line, which decides later which wish gives
      // way in a clash.
      std::erase_if(wishes, [&](const Wanted& w) { return w.action == *action; });
      wishes.push_back({*action, code, &l});
    }
  }
  return wishes;
}

}  // namespace

void Bindings::Resolve(const std::vector<BindLine>& lines, std::vector<std::string>& warnings) {
  const BindingKind& kind = *kind_;
  std::vector<Wanted> wishes = UsableWishes(kind, lines, warnings);
  // Defaults first, then every surviving wish over them; this is rebuilt each round, so a refused
  // action is back on its default for the next check.
  const auto codesOf = [&wishes, &kind] {
    std::array<int, kActionCount> codes{};
    for (const ActionInfo& info : Actions()) codes[static_cast<std::size_t>(info.action)] = kind.defaultOf(info.action);
    for (const Wanted& w : wishes) codes[static_cast<std::size_t>(w.action)] = w.code;
    return codes;
  };
  // Two actions on one code: the later wish gives way, and its action keeps
  // its own, which may make one more give way; go round until every code
  // has one action. Applied all at once, a swap of two codes is no clash.
  for (bool refused = true; refused;) {
    refused = false;
    const auto codes = codesOf();
    // Checks wishes from the last one back, so in a clash the later wish is refused. With
    // "bind.pause = M" then "bind.sound = S", sound is refused because S is speed's and keeps M,
    // and in the next round pause's M is sound's, so pause is refused too.
    for (auto w = wishes.rbegin(); w != wishes.rend() && !refused; ++w) {
      for (const ActionInfo& other : Actions()) {
        if (other.action == w->action || codes[static_cast<std::size_t>(other.action)] != w->code) continue;
        warnings.push_back(Where(kind, *w->line) + ": " + std::string(kind.nameOf(w->code)) + " is the " +
                           std::string(kind.thing) + " for " + std::string(other.word) + "; " +
                           Kept(kind, w->action));
        // The base of the next reverse iterator is the element w refers to; refused ends this
        // round and a new one starts from the changed codes.
        wishes.erase(std::next(w).base());
        refused = true;
        break;
      }
    }
  }
  // No two actions share a code once the loop ends, so the final map is safe to store.
  codes_ = codesOf();
}

// Starts from every action on its own key; as a friend it may call the protected Resolve.
KeyBindings ResolveBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings) {
  KeyBindings out;
  out.Resolve(lines, warnings);
  return out;
}

}  // namespace gulpo
