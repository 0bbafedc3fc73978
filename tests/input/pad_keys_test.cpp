// Pads as the cabinet's keys whatever reads them: the stick's dead zone,
// a pad's d-pad and stick holding an arrow together, and the arrows the
// keyboard and pads hold together.

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "input/pad_keys.h"
#include "frontend/keys.h"
#include "host/host.h"

namespace gulpo {
namespace {

using Keys = std::vector<PadKey>;
// Default bindings handed to every Button and Poll call. The poll cases below expect them to map
// Back to kKeyI, Start to kPadStart and the d-pad to the arrows.
const PadBindings kOwnButtons;

struct StickCase {
  // previous is the direction the stick already holds (-1, 0 or 1), and value is the raw axis
  // reading from -32768 to 32767.
  int previous, value;
  // The direction StickDirection must return for that pair.
  int direction;
  const char* what;
};

// From rest a press needs a magnitude of at least 16000. Once pressed, the same direction holds
// down to 12000, so previous 1 with value 11999 gives 0. The band only keeps the direction already
// held: previous -1 with value 12000 gives 0, not 1.
const StickCase kStickCases[] = {
    {0, 0, 0, "centred"},
    {0, 15999, 0, "inside the dead zone"},
    {0, 16000, 1, "at the edge of the dead zone"},
    {0, -16000, -1, "at the edge, the other way"},
    {0, 32767, 1, "all the way"},
    {0, -32768, -1, "all the way, the other way"},
    {0, 12000, 0, "not yet pressed: the release band presses nothing"},
    {1, 15000, 1, "pressed, eased back into the band: still pressed"},
    {1, 12000, 1, "pressed, at the band's inner edge"},
    {1, 11999, 0, "pressed, back past the band: released"},
    {-1, -12000, -1, "pressed the other way, in the band"},
    {-1, -11999, 0, "pressed the other way, back past the band"},
    {1, -16000, -1, "flicked across in one move"},
    {-1, 12000, 0, "pressed one way, now in the other way's band"},
};

TEST(GamepadMapper, StickHasADeadZoneAndHysteresis) {
  for (const StickCase& c : kStickCases) EXPECT_EQ(StickDirection(c.previous, c.value), c.direction) << c.what;
}

// 20000 presses right. Every wobble after it stays at or above 12000, so the press holds and
// nothing is emitted. 3000 releases it. 14000 from rest lies in the band and presses nothing.
TEST(GamepadMapper, StickWobblingAtTheEdgeDoesNotFlicker) {
  GamepadMapper pad;
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 20000), (Keys{{VK_RIGHT, true}}));
  for (const int wobble : {15000, 17000, 13000, 16500, 12500}) {
    EXPECT_EQ(pad.Axis(PadAxis::kLeftX, wobble), Keys{}) << wobble;
  }
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 3000), (Keys{{VK_RIGHT, false}}));
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 14000), Keys{});
}

// Negative Y is up. Crossing from one side to the other emits the old arrow's release before the
// new arrow's press, in that order in the vector.
TEST(GamepadMapper, StickAxesAreTheArrowsUpIsNegative) {
  GamepadMapper pad;
  EXPECT_EQ(pad.Axis(PadAxis::kLeftY, -30000), (Keys{{VK_UP, true}}));
  EXPECT_EQ(pad.Axis(PadAxis::kLeftY, 30000), (Keys{{VK_UP, false}, {VK_DOWN, true}}));
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, -30000), (Keys{{VK_LEFT, true}}));
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 30000), (Keys{{VK_LEFT, false}, {VK_RIGHT, true}}));
}

// The d-pad and the stick count as two holds on one arrow. Only the first hold emits a press, and
// only the last release emits a key-up.
TEST(GamepadMapper, DpadAndStickOfOnePadHoldAnArrowTogether) {
  GamepadMapper pad;
  EXPECT_EQ(pad.Button(PadButton::kDpadRight, true, kOwnButtons), (Keys{{VK_RIGHT, true}}));
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 30000), Keys{});
  EXPECT_EQ(pad.Button(PadButton::kDpadRight, false, kOwnButtons), Keys{}) << "the stick still holds it";
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, 0), (Keys{{VK_RIGHT, false}}));
}

// ReleaseAll lists the held arrows' releases, here left before up. A second call has nothing left
// to release. -13000 lies in the release band, which from rest presses nothing.
TEST(GamepadMapper, UnpluggingReleasesWhatThePadHeld) {
  GamepadMapper pad;
  pad.Button(PadButton::kDpadUp, true, kOwnButtons);
  pad.Axis(PadAxis::kLeftX, -30000);
  EXPECT_EQ(pad.ReleaseAll(), (Keys{{VK_LEFT, false}, {VK_UP, false}}));
  EXPECT_EQ(pad.ReleaseAll(), Keys{});
  EXPECT_EQ(pad.Axis(PadAxis::kLeftX, -13000), Keys{}) << "the stick's hold was forgotten too";
}

// A pad read at every frame: each step is a reading (and whether the page
// has the focus), then the keys it gives.
struct PollStep {
  // One frame's full state of the pad: buttons, stick and connection.
  PadReading reading;
  // Without the focus, Poll lets releases through but holds back presses.
  bool focused;
  // What Poll must return for this step, in order.
  Keys keys;
};

// Builds a reading with the listed buttons down and the left stick at (x, y). Button(b) is
// assigned through, so it must return a reference into the reading.
PadReading Reading(std::initializer_list<PadButton> down, int x = 0, int y = 0, bool connected = true) {
  PadReading r;
  r.connected = connected;
  for (const PadButton b : down) r.Button(b) = true;
  r.x = x;
  r.y = y;
  return r;
}
// A disconnected reading with nothing held, for the unplug steps.
const PadReading kGone = Reading({}, 0, 0, false);

struct PollCase {
  const char* what;
  std::vector<PollStep> steps;
};

// Poll emits only changes since the previous reading, so an unchanged step gives nothing. In the
// unplug case the buttons' presses come before the stick's, and a disconnect releases the held
// arrows. In the focus case, steps 2 to 4 release left and down but press nothing. Step 5 then
// presses the Start and right that were held all along.
const PollCase kPollCases[] = {
    {"a button pressed and let go",
     {{Reading({PadButton::kBack}), true, {{kKeyI, true}}},
      {Reading({PadButton::kBack}), true, {}},
      {Reading({}), true, {{kKeyI, false}}}}},
    {"the d-pad and the stick",
     {{Reading({PadButton::kDpadUp}), true, {{VK_UP, true}}},
      {Reading({}, -30000), true, {{VK_UP, false}, {VK_LEFT, true}}},
      {Reading({}, -14000), true, {}},
      {Reading({}, -2000), true, {{VK_LEFT, false}}}}},
    {"unplugged while holding",
     {{Reading({PadButton::kDpadDown, PadButton::kStart}, 30000), true, {{kPadStart, true}, {VK_DOWN, true}, {VK_RIGHT, true}}},
      {kGone, true, {{VK_RIGHT, false}, {VK_DOWN, false}}},
      {kGone, true, {}},
      {Reading({PadButton::kDpadDown}), true, {{VK_DOWN, true}}}}},
    {"without the focus: no presses, but releases",
     {{Reading({PadButton::kDpadLeft}, 0, 30000), true, {{VK_LEFT, true}, {VK_DOWN, true}}},
      {Reading({PadButton::kStart}, 0, 30000), false, {{VK_LEFT, false}}},
      {Reading({PadButton::kStart}, 0, 2000), false, {{VK_DOWN, false}}},
      {Reading({PadButton::kStart}, 30000), false, {}},
      {Reading({PadButton::kStart}, 30000), true, {{kPadStart, true}, {VK_RIGHT, true}}}}},
};

TEST(PolledPad, ReadingsBecomeTheChangesSinceTheLastOne) {
  for (const PollCase& c : kPollCases) {
    // A fresh PolledPad for each case, so no case inherits another's last reading.
    PolledPad pad;
    int n = 0;
    for (const PollStep& step : c.steps) {
      ++n;
      EXPECT_EQ(pad.Poll(step.reading, step.focused, kOwnButtons), step.keys) << c.what << ", step " << n;
    }
  }
}

// Who holds the arrows: each step is one holder pressing or releasing an
// arrow (or letting go of all it holds), then which arrows the game sees down.
constexpr int kPad = 0;
// Any holder id other than kPad stands for a second pad.
constexpr int kOtherPad = 7;
constexpr int kKeyboard = ArrowHolds::kKeyboard;
// This works only because 0 is not one of the arrow codes.
constexpr int kAll = 0;  // as the vk of a step: everything the holder holds

struct HoldStep {
  enum { kPress, kRelease } op;
  int holder;
  int vk;
  // The arrows the latch must report down after this step.
  std::set<int> down;
};

struct HoldCase {
  const char* what;
  std::vector<HoldStep> steps;
};

// An arrow stays down while any holder holds it. A release from a holder that never pressed it
// changes nothing. A repeated press from one holder needs only one release. ReleaseHolder drops
// only that holder's arrows. The loop below checks only arrows, so the last case shows only that
// kKey1 and Escape mark no arrow down.
const HoldCase kHoldCases[] = {
    {"the pad lets go first",
     {{HoldStep::kPress, kKeyboard, VK_LEFT, {VK_LEFT}},
      {HoldStep::kPress, kPad, VK_LEFT, {VK_LEFT}},
      {HoldStep::kRelease, kPad, VK_LEFT, {VK_LEFT}},
      {HoldStep::kRelease, kKeyboard, VK_LEFT, {}}}},
    {"the keyboard lets go first",
     {{HoldStep::kPress, kPad, VK_UP, {VK_UP}},
      {HoldStep::kPress, kKeyboard, VK_UP, {VK_UP}},
      {HoldStep::kRelease, kKeyboard, VK_UP, {VK_UP}},
      {HoldStep::kRelease, kPad, VK_UP, {}}}},
    {"two pads",
     {{HoldStep::kPress, kPad, VK_DOWN, {VK_DOWN}},
      {HoldStep::kPress, kOtherPad, VK_DOWN, {VK_DOWN}},
      {HoldStep::kRelease, kPad, VK_DOWN, {VK_DOWN}},
      {HoldStep::kRelease, kOtherPad, VK_DOWN, {}}}},
    {"a release from a holder that never pressed it",
     {{HoldStep::kPress, kPad, VK_RIGHT, {VK_RIGHT}},
      {HoldStep::kRelease, kKeyboard, VK_RIGHT, {VK_RIGHT}}}},
    {"a key repeat, then one release",
     {{HoldStep::kPress, kKeyboard, VK_RIGHT, {VK_RIGHT}},
      {HoldStep::kPress, kKeyboard, VK_RIGHT, {VK_RIGHT}},
      {HoldStep::kRelease, kKeyboard, VK_RIGHT, {}}}},
    {"focus lost: the keyboard lets go of everything, the pad keeps its arrow",
     {{HoldStep::kPress, kKeyboard, VK_UP, {VK_UP}},
      {HoldStep::kPress, kKeyboard, VK_LEFT, {VK_UP, VK_LEFT}},
      {HoldStep::kPress, kPad, VK_LEFT, {VK_UP, VK_LEFT}},
      {HoldStep::kPress, kPad, VK_DOWN, {VK_UP, VK_LEFT, VK_DOWN}},
      {HoldStep::kRelease, kKeyboard, kAll, {VK_LEFT, VK_DOWN}},
      {HoldStep::kRelease, kPad, VK_LEFT, {VK_DOWN}}}},
    {"a pad unplugged while the keyboard holds the same arrow",
     {{HoldStep::kPress, kPad, VK_LEFT, {VK_LEFT}},
      {HoldStep::kPress, kKeyboard, VK_LEFT, {VK_LEFT}},
      {HoldStep::kRelease, kPad, kAll, {VK_LEFT}},
      {HoldStep::kRelease, kKeyboard, VK_LEFT, {}}}},
    {"keys other than arrows hold nothing",
     {{HoldStep::kPress, kPad, kKey1, {}},
      {HoldStep::kPress, kKeyboard, VK_ESCAPE, {}}}},
};

TEST(ArrowHolds, AnArrowIsUpOnlyWhenItsLastHolderLetsGo) {
  for (const HoldCase& c : kHoldCases) {
    KeyLatch latch;
    ArrowHolds holds(latch);
    int n = 0;
    for (const HoldStep& step : c.steps) {
      ++n;
      if (step.op == HoldStep::kPress) holds.Press(step.holder, step.vk);
      else if (step.vk == kAll) holds.ReleaseHolder(step.holder);
      else holds.Release(step.holder, step.vk);
      // The loop relies on the four arrow codes being consecutive, from VK_LEFT to VK_DOWN.
      for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) {
        EXPECT_EQ(latch.Down(vk), step.down.count(vk) != 0) << c.what << ", step " << n << ", arrow " << vk;
      }
    }
  }
}

// Query reports a press made since the previous query even if it has already been released, then
// reports 0. Press and release by the pad between two queries must therefore latch, although the
// keyboard had held the arrow just before.
TEST(ArrowHolds, APressLatchesEvenWhileAnotherHolderHoldsTheArrow) {
  // A tap on the d-pad while the keyboard holds the arrow is still a press
  // the game's next query sees, exactly as a second keyboard press would be.
  KeyLatch latch;
  ArrowHolds holds(latch);
  holds.Press(kKeyboard, VK_UP);
  EXPECT_NE(latch.Query(VK_UP), 0);
  holds.Release(kKeyboard, VK_UP);
  holds.Press(kPad, VK_UP);
  holds.Release(kPad, VK_UP);
  EXPECT_NE(latch.Query(VK_UP), 0) << "the tap between two queries was lost";
  EXPECT_EQ(latch.Query(VK_UP), 0);
}

}  // namespace
}  // namespace gulpo
