#pragma once
// The player's own buttons on a game controller: which button does each of
// the game's actions, by the rules the keys follow (input/key_bindings.h).
// A button is named in files as SDL's game controllers name it ("a",
// "back", "leftshoulder", "dpup"); the page's pads in the browser's
// standard layout have the same buttons. As with keys, a host turns a
// press into the game's own key here, so a recording never holds a button.
//
// As they come: the d-pad is the four directions, Back inserts a coin,
// Start is one player (and pauses during a game, see Translate), the left
// shoulder is two players; the other actions have no button. The right
// shoulder does what the left one does while no action has it of its own,
// and the left stick always steers (input/pad_keys.h), whatever the
// d-pad's buttons were given to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_bindings.h"

namespace gulpo {

// A standard pad's buttons, in SDL's order, numbered from 1 (0: none).
enum class PadButton {
  kNone, kA, kB, kX, kY, kBack, kGuide, kStart, kLeftStick, kRightStick, kLeftShoulder, kRightShoulder,
  kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kMisc1, kPaddle1, kPaddle2, kPaddle3, kPaddle4, kTouchpad,
};
inline constexpr int kPadButtonCount = 21;

// A button's name as in files ("" for none), and the button of a name
// (kNone for none; letter case ignored).
std::string_view PadButtonName(PadButton b);
PadButton PadButtonNamed(std::string_view name);

// What PadBindings binds: a pad's buttons, in `bind.pad.ACTION` lines.
const BindingKind& PadButtonKind();

class PadBindings : public Bindings {
 public:
  PadBindings();  // every action on its own button, if it has one

  PadButton ButtonOf(Action a) const { return static_cast<PadButton>(CodeOf(a)); }
  Outcome Bind(Action a, PadButton b) { return Bindings::Bind(a, static_cast<int>(b)); }
  // The game's key for a press of `b` (0: nothing). One player's button is
  // the pad's start key, which pauses a game too: 1 does nothing during one.
  int Translate(PadButton b) const;

  friend bool operator==(const PadBindings&, const PadBindings&) = default;
  friend PadBindings ResolvePadBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings);
};

// `bind.pad.ACTION = BUTTON` lines as ResolveBindings reads `bind.` lines.
PadBindings ResolvePadBindings(const std::vector<BindLine>& lines, std::vector<std::string>& warnings);

}  // namespace gulpo
