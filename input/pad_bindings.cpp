/*
 * Names a standard pad's buttons and gives each action its default button, supplying the shared
 * Bindings rules with a BindingKind for buttons. A button's code is its PadButton value, counted
 * from 1, so its name and caption sit at that place minus one in kButtons, and CodeNamed reads the
 * same table backwards. PadBindings::Translate turns a press into the game's own key: an unbound
 * right shoulder stands in for the left shoulder, and one player's button gives the pad's start
 * key.
 */
#include "input/pad_bindings.h"

#include <array>

#include "host/host.h"

namespace gulpo {
namespace {

struct ButtonWords {
  std::string_view name;
  std::string_view caption;
};

// By PadButton, from kA.
constexpr std::array<ButtonWords, kPadButtonCount> kButtons{{
    {"a", "PAD A"}, {"b", "PAD B"}, {"x", "PAD X"}, {"y", "PAD Y"}, {"back", "BACK"}, {"guide", "GUIDE"},
    {"start", "START"}, {"leftstick", "LEFT STICK"}, {"rightstick", "RIGHT STICK"},
    {"leftshoulder", "LEFT SHOULDER"}, {"rightshoulder", "RIGHT SHOULDER"}, {"dpup", "D-PAD UP"},
    {"dpdown", "D-PAD DOWN"}, {"dpleft", "D-PAD LEFT"}, {"dpright", "D-PAD RIGHT"}, {"misc1", "MISC"},
    {"paddle1", "PADDLE 1"}, {"paddle2", "PADDLE 2"}, {"paddle3", "PADDLE 3"}, {"paddle4", "PADDLE 4"},
    {"touchpad", "TOUCHPAD"},
}};

// Codes outside 1 to kPadButtonCount, including 0, give null, so their name and caption come out
// empty.
const ButtonWords* WordsOf(int code) {
  return code >= 1 && code <= kPadButtonCount ? &kButtons[static_cast<std::size_t>(code - 1)] : nullptr;
}

std::string_view NameOf(int code) {
  const ButtonWords* w = WordsOf(code);
  return w != nullptr ? w->name : std::string_view();
}

int CodeOfName(std::string_view name) { return CodeNamed(NameOf, kPadButtonCount, name); }

std::string CaptionOf(int code) {
  const ButtonWords* w = WordsOf(code);
  return std::string(w != nullptr ? w->caption : std::string_view());
}

int OwnButton(Action a) {
  switch (a) {
    case Action::kMoveLeft: return static_cast<int>(PadButton::kDpadLeft);
    case Action::kMoveUp: return static_cast<int>(PadButton::kDpadUp);
    case Action::kMoveRight: return static_cast<int>(PadButton::kDpadRight);
    case Action::kMoveDown: return static_cast<int>(PadButton::kDpadDown);
    case Action::kCoin: return static_cast<int>(PadButton::kBack);
    case Action::kOnePlayer: return static_cast<int>(PadButton::kStart);
    case Action::kTwoPlayers: return static_cast<int>(PadButton::kLeftShoulder);
    // Every other action gets 0, so Reset leaves it unbound and IsDefault expects it unbound.
    default: return 0;
  }
}

// A reserved code of 0 means no button is ever barred.
const BindingKind kPadButtons{"button", "bind.pad.", NameOf, CodeOfName, CaptionOf, OwnButton, 0};

}  // namespace

std::string_view PadButtonName(PadButton b) { return NameOf(static_cast<int>(b)); }

// An unknown name gives 0, which is kNone.
PadButton PadButtonNamed(std::string_view name) { return static_cast<PadButton>(CodeOfName(name)); }

const BindingKind& PadButtonKind() { return kPadButtons; }

PadBindings::PadBindings() : Bindings(kPadButtons) {}

int PadBindings::Translate(PadButton b) const {
  const auto action = ActionOn(static_cast<int>(b));
  // An unbound right shoulder answers as the left shoulder does; this recurses only once, since an
  // unbound left shoulder gives 0.
  if (!action) return b == PadButton::kRightShoulder ? Translate(PadButton::kLeftShoulder) : 0;
  // kPadStart takes the place of the action's gameKey.
  return *action == Action::kOnePlayer ? kPadStart : InfoOf(*action).gameKey;
}

PadBindings ResolvePadBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings) {
  PadBindings out;
  out.Resolve(lines, warnings);
  return out;
}

}  // namespace gulpo
