#pragma once
// The player's own keys: which physical key does each of the game's actions.
// A host turns each key it hears into the game's own key through these
// bindings before the session sees it, so a recording, a trace and a verdict
// hold the game's keys whatever the player pressed: rebinding never changes
// them. Every action has exactly one key and no key has two actions; a key
// no action uses and that is no action's own key (H, C, K...) passes as it is.
//
// Keys are virtual-key codes as the hosts read them (hosts/sdl/sdl_keys.h,
// hosts/web/web_keys.h), named in files as the desktop toolkit names them
// ("A", "Left", "Keypad 4", "Escape"). A pad's buttons are bound by the same
// rules (Bindings, below; input/pad_bindings.h).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gulpo {

enum class Action {
  kMoveLeft, kMoveUp, kMoveRight, kMoveDown, kCoin, kOnePlayer, kTwoPlayers, kPause, kSound, kQuieter, kLouder,
  kGraphics, kSpeed, kQuit, kJump, kAgain,
};
inline constexpr std::size_t kActionCount = 16;

struct ActionInfo {
  Action action;
  std::string_view word;     // in settings.ini: bind.WORD
  std::string_view caption;  // on the keys screen and the page's panel
  int gameKey;               // the game's own key for it, as recordings hold it
};

// Every action, in the order the keys screen asks for them.
const std::array<ActionInfo, kActionCount>& Actions();
const ActionInfo& InfoOf(Action a);
std::optional<Action> ActionNamed(std::string_view word);  // letter case ignored

// The keys the toolkit names: a key's name ("" for one without) and the key
// of a name (0 for none; letter case ignored).
std::string_view KeyName(int vk);
int KeyFromName(std::string_view name);

// The code from 1 to `last` that `nameOf` names `name`, letter case
// ignored; 0 for none.
int CodeNamed(std::string_view (*nameOf)(int code), int last, std::string_view name);

// K opens the keys screen: it is never an action's key.
inline constexpr int kKeysScreenKey = 'K';

// One `bind.ACTION = KEY` (or `bind.pad.ACTION = BUTTON`) line of a
// settings file (see ResolveBindings).
struct BindLine {
  std::string action;
  std::string key;
  int line = 0;  // for the warning; 0: none
};

// What the actions are bound to: the keyboard's keys or a pad's buttons,
// each known by a code (never 0) and a name.
struct BindingKind {
  std::string_view thing;                   // "key", "button": in messages
  std::string_view prefix;                  // of its lines in a file: "bind."
  std::string_view (*nameOf)(int code);     // "" for no such code
  int (*codeNamed)(std::string_view name);  // 0 for none; letter case ignored
  std::string (*captionOf)(int code);       // as the game's captions show it
  int (*defaultOf)(Action a);               // 0: the action has none
  int reserved;                             // no action's, ever (K); 0: none
};

// Each action's code, one at most; no code is two actions'. The actions
// start on their own codes; an action that had one always keeps one, as a
// binding only ever moves it.
class Bindings {
 public:
  // Why a code cannot be bound.
  enum class Refusal { kNone, kNoKey, kInUse, kReserved };
  struct Outcome {
    Refusal refusal = Refusal::kNone;
    std::optional<Action> holder;  // kInUse: the action that has it
  };

  int CodeOf(Action a) const { return codes_[static_cast<std::size_t>(a)]; }
  // The action on `code`, if any.
  std::optional<Action> ActionOn(int code) const;
  // Puts `a` on `code`, or says why not and changes nothing.
  Outcome Bind(Action a, int code);
  void Reset();
  bool IsDefault() const;
  const BindingKind& Kind() const { return *kind_; }

  friend bool operator==(const Bindings&, const Bindings&) = default;

 protected:
  explicit Bindings(const BindingKind& kind);
  // Bindings as a settings file lists them (see ResolveBindings).
  void Resolve(const std::vector<BindLine>& lines, std::vector<std::string>& warnings);

 private:
  const BindingKind* kind_;
  std::array<int, kActionCount> codes_{};
};

// The keyboard's keys.
class KeyBindings : public Bindings {
 public:
  KeyBindings();  // every action on its own key

  int KeyOf(Action a) const { return CodeOf(a); }
  // The game's key for the physical key `vk`: its action's own key; 0 for a
  // key that is some action's own but now belongs to none (its action moved);
  // any other key as it is.
  int Translate(int vk) const;

  friend bool operator==(const KeyBindings&, const KeyBindings&) = default;
  friend KeyBindings ResolveBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings);
};

// What KeyBindings binds: the keyboard's keys, in `bind.ACTION` lines.
const BindingKind& KeyKind();

// The sentence for a refusal: "K OPENS THE KEYS SCREEN", "F IS ALREADY THE
// KEY FOR SPEED".
std::string RefusalText(const BindingKind& kind, int code, const Bindings::Outcome& o);

// Bindings as a settings file lists them (action word, key name), in the
// file's order, applied over the defaults. Each pair that cannot be used
// (an unknown action, a key with no such name, a key another action keeps,
// K) adds one warning and leaves its action on its own key; an action whose
// binding is refused gives its own key back, which may refuse one more.
KeyBindings ResolveBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings);

}  // namespace gulpo
