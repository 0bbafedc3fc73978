// Game controllers as the cabinet's keys: the button table, the stick's dead
// zone, the arrows a pad and the keyboard hold together, and a virtual pad
// plugged into SDL steering through to the key latch.

#include <gtest/gtest.h>

#include <SDL.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "frontend/attract.h"
#include "game/cabinet.h"
#include "platform/host.h"
#include "platform/sdl_gamepad.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

using Keys = std::vector<PadKey>;

struct ButtonCase {
  SDL_GameControllerButton button;
  // A zero vk means the button must emit nothing, neither on press nor on release.
  int vk;  // 0: the button does nothing
  const char* what;
};

// Both shoulders give the same key, and the four face buttons give none.
const ButtonCase kButtons[] = {
    {SDL_CONTROLLER_BUTTON_BACK, kKeyI, "Back inserts a coin"},
    {SDL_CONTROLLER_BUTTON_START, kKey1, "Start is 1"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kKey2, "left shoulder is 2"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kKey2, "right shoulder is 2"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT, "d-pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP, "d-pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT, "d-pad right"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN, "d-pad down"},
    {SDL_CONTROLLER_BUTTON_A, 0, "A"},
    {SDL_CONTROLLER_BUTTON_B, 0, "B"},
    {SDL_CONTROLLER_BUTTON_X, 0, "X"},
    {SDL_CONTROLLER_BUTTON_Y, 0, "Y"},
    // Guide often opens the system's own overlay; Esc from a pad would end
    // the game by accident.
    {SDL_CONTROLLER_BUTTON_GUIDE, 0, "Guide"},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0, "left stick click"},
};

// A fresh mapper for each button. Here Button takes no bindings, so the table above is the
// mapper's own.
TEST(GamepadMapper, ButtonsPressAndReleaseTheCabinetsKeys) {
  for (const ButtonCase& c : kButtons) {
    GamepadMapper pad;
    const Keys pressed = c.vk != 0 ? Keys{{c.vk, true}} : Keys{};
    const Keys released = c.vk != 0 ? Keys{{c.vk, false}} : Keys{};
    EXPECT_EQ(pad.Button(c.button, true), pressed) << c.what << " down";
    EXPECT_EQ(pad.Button(c.button, false), released) << c.what << " up";
  }
}

struct StickCase {
  int previous, value;
  int direction;
  const char* what;
};

// Each row is one step of StickDirection: from rest a press needs 16000, and a held direction
// lasts down to 12000. Previous 1 with 11999 releases. Previous -1 with 12000 also gives 0, since
// the band never starts the other direction.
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

// Every row is checked on its own, with no state carried between rows.
TEST(GamepadMapper, StickHasADeadZoneAndHysteresis) {
  for (const StickCase& c : kStickCases) EXPECT_EQ(StickDirection(c.previous, c.value), c.direction) << c.what;
}

TEST(GamepadMapper, StickWobblingAtTheEdgeDoesNotFlicker) {
  GamepadMapper pad;
  // Once 20000 presses right, each wobble stays at or above 12000 and so emits nothing. 3000 then
  // releases it, and 14000 from rest sits in the band and presses nothing.
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000), (Keys{{VK_RIGHT, true}}));
  for (const int wobble : {15000, 17000, 13000, 16500, 12500}) {
    EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, wobble), Keys{}) << wobble;
  }
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 3000), (Keys{{VK_RIGHT, false}}));
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 14000), Keys{});
}

TEST(GamepadMapper, StickAxesAreTheArrowsUpIsNegative) {
  GamepadMapper pad;
  // Negative Y is up. A crossing from one side to the other returns the old arrow's release first,
  // then the new arrow's press.
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -30000), (Keys{{VK_UP, true}}));
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000), (Keys{{VK_UP, false}, {VK_DOWN, true}}));
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000), (Keys{{VK_LEFT, true}}));
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000), (Keys{{VK_LEFT, false}, {VK_RIGHT, true}}));
  // The right stick and the triggers steer nothing.
  for (const auto axis : {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
                          SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
    // Full deflection either way on these axes emits no key.
    EXPECT_EQ(pad.Axis(axis, 32767), Keys{}) << axis;
    EXPECT_EQ(pad.Axis(axis, -32768), Keys{}) << axis;
  }
}

TEST(GamepadMapper, DpadAndStickOfOnePadHoldAnArrowTogether) {
  GamepadMapper pad;
  // The d-pad and the stick hold right together. The stick adds no second press, and letting go of
  // the d-pad emits nothing while the stick still holds the arrow.
  EXPECT_EQ(pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), (Keys{{VK_RIGHT, true}}));
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000), Keys{});
  EXPECT_EQ(pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), Keys{}) << "the stick still holds it";
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0), (Keys{{VK_RIGHT, false}}));
}

TEST(GamepadMapper, UnpluggingReleasesWhatThePadHeld) {
  GamepadMapper pad;
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  // Releases come back left before up. A second call finds nothing held, and -13000 from rest is
  // in the band, so it presses nothing.
  EXPECT_EQ(pad.ReleaseAll(), (Keys{{VK_LEFT, false}, {VK_UP, false}}));
  EXPECT_EQ(pad.ReleaseAll(), Keys{});
  EXPECT_EQ(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -13000), Keys{}) << "the stick's hold was forgotten too";
}

// Who holds the arrows: each step is one holder pressing or releasing an
// arrow (or letting go of all it holds), then which arrows the game sees down.
constexpr int kPad = 0;
// Any holder id other than kPad stands for a second pad.
constexpr int kOtherPad = 7;
constexpr int kKeyboard = ArrowHolds::kKeyboard;
// Safe as a marker only while 0 is not an arrow code.
constexpr int kAll = 0;  // as the vk of a step: everything the holder holds

struct HoldStep {
  enum { kPress, kRelease } op;
  int holder;
  int vk;
  std::set<int> down;
};

struct HoldCase {
  const char* what;
  std::vector<HoldStep> steps;
};

// The latch reports an arrow down while any holder holds it. A release from a non-holder is
// ignored, a repeated press needs one release, and ReleaseHolder drops only that holder's arrows.
// Only arrows are checked, so the last case shows that kKey1 and Escape mark no arrow down.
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
      // Relies on the four arrow codes running consecutively from VK_LEFT to VK_DOWN.
      for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) {
        EXPECT_EQ(latch.Down(vk), step.down.count(vk) != 0) << c.what << ", step " << n << ", arrow " << vk;
      }
    }
  }
}

// Query reports any press since the previous query, even one already released, and then returns 0.
// The pad's tap must therefore latch although the keyboard had held up moments before.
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

// A pad SDL knows as a game controller, made in software: SDL's virtual
// joystick, with every standard button and axis in SDL's own order.
class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the game-controller subsystem is started; it brings the joystick subsystem with it.
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each axis or button, all set: with the six SDL axes this is binary 111111.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "Gulpo test pad";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    // Without SDL's mapping the device would be a plain joystick, and the game-controller events
    // Gamepads handles would not come.
    ASSERT_TRUE(SDL_IsGameController(device_)) << "SDL made no controller mapping for the virtual pad";
    joystick_ = SDL_JoystickOpen(device_);  // to move the pad's buttons and stick
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    // Delivers the device-added event, so Gamepads opens the pad before any test step.
    Pump();
  }

  void TearDown() override {
    // The test's own handle is closed first. Unplug may already have closed it and set it to null.
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    // Destroys Gamepads while SDL is still initialised, before SDL_Quit.
    pads_.reset();
    SDL_Quit();
  }

  // Lets SDL read the pad and hands its events on, as the game loop does.
  void Pump() {
    // SDL_PumpEvents makes SDL read the virtual device's new state. Each event then goes to
    // Gamepads. Its key-down callback records the code and, once PlayInto has run, forwards it to
    // the game.
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
      pads_->Handle(ev, *holds_, [this](int vk) {
        keyDowns_.push_back(vk);
        if (game_ != nullptr) game_->KeyDown(vk);
      });
    }
  }

  // From now on the pad plays a game: its holds go to that game's key latch
  // and its key-downs to that game's key handler.
  void PlayInto(HeadlessProgram& game) {
    // The game must outlive every later Pump, which keeps a pointer to it.
    game_ = &game;
    // Replaces the holds on latch_, so from here on the pad's arrows reach only the game's key
    // latch.
    holds_ = std::make_unique<ArrowHolds>(game.machine().keys);
  }

  void SetButton(SDL_GameControllerButton button, bool down) {
    // The change is pumped at once, so the next check sees its effect.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
    Pump();
  }

  void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, axis, value), 0);
    Pump();
  }

  void Unplug() {
    // The test's handle is closed before the device is detached, and the pointer is cleared so
    // TearDown does not close it again.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
    Pump();
  }

  // The device index SDL_JoystickAttachVirtualEx returned, and -1 until then.
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  KeyLatch latch_;
  // latch_ is declared before holds_, so it exists when holds_ is built around it.
  std::unique_ptr<ArrowHolds> holds_ = std::make_unique<ArrowHolds>(latch_);
  std::unique_ptr<Gamepads> pads_ = std::make_unique<Gamepads>();
  std::vector<int> keyDowns_;
  HeadlessProgram* game_ = nullptr;
};

TEST_F(VirtualPad, PluggedInPadIsOpened) { EXPECT_EQ(pads_->Count(), 1u); }

// Pressing both holds the arrow in the latch and reports one key-down. Releasing lets the arrow go
// without a second key-down.
TEST_F(VirtualPad, DpadBecomesAHeldArrowAndAKeyDown) {
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  EXPECT_TRUE(latch_.Down(VK_UP));
  EXPECT_EQ(keyDowns_, std::vector<int>{VK_UP});
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_FALSE(latch_.Down(VK_UP));
  EXPECT_EQ(keyDowns_, std::vector<int>{VK_UP}) << "a release is no key-down";
}

TEST_F(VirtualPad, StickSteersPastItsDeadZone) {
  // -8000 is inside the dead zone, -30000 is well past it, and 0 releases the arrow.
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -8000);
  EXPECT_FALSE(latch_.Down(VK_LEFT));
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_TRUE(latch_.Down(VK_LEFT));
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_FALSE(latch_.Down(VK_LEFT));
}

TEST_F(VirtualPad, StartBackAndShoulderAreTheCabinetsKeys) {
  SetButton(SDL_CONTROLLER_BUTTON_BACK, true);
  SetButton(SDL_CONTROLLER_BUTTON_BACK, false);
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  SetButton(SDL_CONTROLLER_BUTTON_A, true);
  // A is mapped to nothing, and the shoulder gives kKey2. None of these buttons holds an arrow.
  EXPECT_EQ(keyDowns_, (std::vector<int>{kKeyI, kKey1, kKey2}));
  for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) EXPECT_FALSE(latch_.Down(vk));
}

TEST_F(VirtualPad, UnpluggingReleasesItsArrowsButNotTheKeyboards) {
  // The keyboard holds right before the pad presses right and down, so right has two holders.
  holds_->Press(ArrowHolds::kKeyboard, VK_RIGHT);
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  ASSERT_TRUE(latch_.Down(VK_DOWN));
  Unplug();
  EXPECT_EQ(pads_->Count(), 0u);
  EXPECT_FALSE(latch_.Down(VK_DOWN));
  EXPECT_TRUE(latch_.Down(VK_RIGHT)) << "the keyboard still holds it";
}

TEST_F(VirtualPad, ARemovalWithoutReleasesStillLetsGo) {
  // SDL usually lets go of an unplugged pad's buttons first, but a removal
  // that comes alone must not leave an arrow held for ever.
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  ASSERT_TRUE(latch_.Down(VK_LEFT));
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = SDL_JoystickInstanceID(joystick_);
  // A removal event built by hand, with no button releases before it. Handle returns true for it.
  EXPECT_TRUE(pads_->Handle(removed, *holds_, [](int) {}));
  EXPECT_EQ(pads_->Count(), 0u);
  EXPECT_FALSE(latch_.Down(VK_LEFT));
}

TEST_F(VirtualPad, PlaysAGameFromCoinToSteering) {
  testing::Rig rig;
  // From here on the pad's holds and key-downs go to the rig's game instead of latch_.
  PlayInto(*rig.program);
  Cabinet& g = rig.g();
  SetButton(SDL_CONTROLLER_BUTTON_BACK, true);
  SetButton(SDL_CONTROLLER_BUTTON_BACK, false);
  // Back, pressed and released, adds one credit, and Start then spends it to begin play.
  EXPECT_EQ(g.Game.Credits, 1);
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  ASSERT_EQ(g.Game.Playing, kTrue);
  EXPECT_EQ(g.Game.Credits, 0);
  // 450 ticks let the intro pass before steering is checked.
  rig.Ticks(450);  // the intro

  const Integer startX = g.Player.X;
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  rig.Ticks(30);
  EXPECT_GT(g.Player.X, startX) << "the d-pad did not steer Gulpo right";
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  // Releasing the d-pad lets go of right in the game's own latch.
  EXPECT_FALSE(rig.machine().keys.Down(VK_RIGHT));

  // Full left on the stick turns Gulpo around from where the d-pad left it.
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  const Integer turnX = g.Player.X;
  rig.Ticks(30);
  EXPECT_LT(g.Player.X, turnX) << "the stick did not steer Gulpo left";
}

}  // namespace
}  // namespace gulpo
