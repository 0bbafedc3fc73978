// Game controllers through SDL: SDL's buttons and axes as the cabinet's
// keys, and a virtual pad plugged into SDL steering through to the key latch.

#include <gtest/gtest.h>

#include <SDL.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "frontend/attract.h"
#include "frontend/keys_screen.h"
#include "game/cabinet.h"
#include "host/host.h"
#include "hosts/sdl/sdl_gamepad.h"
#include "tests/support/fixture.h"
#include "tests/support/no_text.h"

namespace gulpo {
namespace {

using Keys = std::vector<PadKey>;

struct ButtonCase {
  SDL_GameControllerButton button;
  int vk;  // 0: the button does nothing
  const char* what;
};

const ButtonCase kButtons[] = {
    {SDL_CONTROLLER_BUTTON_BACK, kKeyI, "Back inserts a coin"},
    {SDL_CONTROLLER_BUTTON_START, kPadStart, "Start is 1 or pause"},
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

TEST(GamepadMapper, ButtonsPressAndReleaseTheCabinetsKeys) {
  for (const ButtonCase& c : kButtons) {
    GamepadMapper pad;
    const Keys pressed = c.vk != 0 ? Keys{{c.vk, true}} : Keys{};
    const Keys released = c.vk != 0 ? Keys{{c.vk, false}} : Keys{};
    EXPECT_EQ(pad.Button(PadButtonFor(c.button), true, PadBindings()), pressed) << c.what << " down";
    EXPECT_EQ(pad.Button(PadButtonFor(c.button), false, PadBindings()), released) << c.what << " up";
  }
}

// The names a settings file gives the buttons are SDL's, button by button.
TEST(GamepadMapper, EveryButtonNameOfTheBindingsIsSdlsForThatButton) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    const char* sdlName = SDL_GameControllerGetStringForButton(button);
    ASSERT_NE(sdlName, nullptr) << b;
    EXPECT_EQ(PadButtonName(PadButtonFor(button)), sdlName);
    EXPECT_EQ(PadButtonNamed(sdlName), PadButtonFor(button)) << sdlName;
  }
  EXPECT_EQ(PadButtonFor(SDL_CONTROLLER_BUTTON_INVALID), PadButton::kNone);
  EXPECT_EQ(PadButtonFor(SDL_CONTROLLER_BUTTON_MAX), PadButton::kNone);
}

TEST(GamepadMapper, OnlyTheLeftStickSteers) {
  GamepadMapper pad;
  EXPECT_EQ(pad.Axis(PadAxisFor(SDL_CONTROLLER_AXIS_LEFTX), 30000), (Keys{{VK_RIGHT, true}}));
  EXPECT_EQ(pad.Axis(PadAxisFor(SDL_CONTROLLER_AXIS_LEFTY), 30000), (Keys{{VK_DOWN, true}}));
  // The right stick and the triggers steer nothing.
  for (const auto axis : {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
                          SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
    EXPECT_EQ(pad.Axis(PadAxisFor(axis), 32767), Keys{}) << axis;
    EXPECT_EQ(pad.Axis(PadAxisFor(axis), -32768), Keys{}) << axis;
  }
}

// A pad SDL knows as a game controller, made in software: SDL's virtual
// joystick, with every standard button and axis in SDL's own order.
class VirtualPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = static_cast<Uint16>(Buttons());
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << Buttons()) - 1;
    desc.name = "Gulpo test pad";
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device_)) << "SDL made no controller mapping for the virtual pad";
    joystick_ = SDL_JoystickOpen(device_);  // to move the pad's buttons and stick
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    Pump();
  }

  void TearDown() override {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    pads_.reset();
    SDL_Quit();
  }

  // How many of SDL's buttons the pad has, in SDL's order.
  virtual int Buttons() const { return SDL_CONTROLLER_BUTTON_MAX; }

  // Lets SDL read the pad and hands its events on, as the game loop does.
  void Pump() {
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
      pads_->Handle(
          ev, buttons_, *holds_,
          [this](int vk) {
            keyDowns_.push_back(vk);
            if (game_ != nullptr) game_->session().Key(vk);
          },
          [this](PadButton b) {
            if (screen_ == nullptr) return false;
            screen_->Button(b);
            return true;
          });
    }
  }

  // From now on the pad plays a game: its holds go to that game's key latch
  // and its key-downs to that game's key handler.
  void PlayInto(HeadlessProgram& game) {
    game_ = &game;
    holds_ = std::make_unique<ArrowHolds>(game.session().Arrows());
  }

  void SetButton(SDL_GameControllerButton button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
    Pump();
  }

  void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, axis, value), 0);
    Pump();
  }

  void Unplug() {
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
    Pump();
  }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  KeyLatch latch_;
  std::unique_ptr<ArrowHolds> holds_ = std::make_unique<ArrowHolds>(latch_);
  std::unique_ptr<Gamepads> pads_ = std::make_unique<Gamepads>();
  std::vector<int> keyDowns_;
  HeadlessProgram* game_ = nullptr;
  KeyBindings keys_;
  PadBindings buttons_;
  KeysScreen* screen_ = nullptr;  // open: the pad's presses are its own
};

TEST_F(VirtualPad, PluggedInPadIsOpened) { EXPECT_EQ(pads_->Count(), 1u); }

TEST_F(VirtualPad, DpadBecomesAHeldArrowAndAKeyDown) {
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  EXPECT_TRUE(latch_.Down(VK_UP));
  EXPECT_EQ(keyDowns_, std::vector<int>{VK_UP});
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_FALSE(latch_.Down(VK_UP));
  EXPECT_EQ(keyDowns_, std::vector<int>{VK_UP}) << "a release is no key-down";
}

TEST_F(VirtualPad, StickSteersPastItsDeadZone) {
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
  EXPECT_EQ(keyDowns_, (std::vector<int>{kKeyI, kPadStart, kKey2}));
  for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) EXPECT_FALSE(latch_.Down(vk));
}

TEST_F(VirtualPad, UnpluggingReleasesItsArrowsButNotTheKeyboards) {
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
  EXPECT_TRUE(pads_->Handle(removed, buttons_, *holds_, [](int) {}));
  EXPECT_EQ(pads_->Count(), 0u);
  EXPECT_FALSE(latch_.Down(VK_LEFT));
}

// The keys screen open: the pad's buttons are the screen's, a clash is
// refused and the button taken then steers in the d-pad's place.
TEST_F(VirtualPad, AButtonChosenOnTheKeysScreenSteers) {
  testing::NoText text;
  KeysScreen screen(keys_, buttons_, text);
  screen_ = &screen;
  SetButton(SDL_CONTROLLER_BUTTON_BACK, true);
  SetButton(SDL_CONTROLLER_BUTTON_BACK, false);
  EXPECT_EQ(screen.Caption(), "BACK IS ALREADY THE BUTTON FOR INSERT COIN");
  SetButton(SDL_CONTROLLER_BUTTON_X, true);
  SetButton(SDL_CONTROLLER_BUTTON_X, false);
  EXPECT_EQ(screen.Asking(), Action::kMoveUp);
  while (screen.Asking()) screen.Key(VK_ESCAPE);
  screen.Key(13);
  ASSERT_TRUE(screen.Closed());
  screen_ = nullptr;
  EXPECT_TRUE(keyDowns_.empty()) << "the game heard a button the screen took";

  SetButton(SDL_CONTROLLER_BUTTON_X, true);
  EXPECT_TRUE(latch_.Down(VK_LEFT));
  SetButton(SDL_CONTROLLER_BUTTON_X, false);
  EXPECT_FALSE(latch_.Down(VK_LEFT));
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_FALSE(latch_.Down(VK_LEFT)) << "the d-pad's left is no action's now";
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  EXPECT_TRUE(latch_.Down(VK_LEFT)) << "the stick steers whatever the buttons do";
  EXPECT_EQ(keyDowns_, (std::vector<int>{VK_LEFT, VK_LEFT}));
}

// A button bound elsewhere while it is held lets go of its old arrow.
TEST_F(VirtualPad, AHeldButtonBoundElsewhereLetsGo) {
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  ASSERT_TRUE(latch_.Down(VK_UP));
  ASSERT_EQ(buttons_.Bind(Action::kMoveUp, PadButton::kY).refusal, Bindings::Refusal::kNone);
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_FALSE(latch_.Down(VK_UP));
}

// A pad with a stick and no buttons at all: opened, steering, and its
// buttons on the keys screen as they were.
class ButtonlessPad : public VirtualPad {
  int Buttons() const override { return 0; }
};

TEST_F(ButtonlessPad, SteersWithItsStick) {
  EXPECT_EQ(pads_->Count(), 1u);
  SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
  EXPECT_TRUE(latch_.Down(VK_DOWN));
  SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  EXPECT_FALSE(latch_.Down(VK_DOWN));
  EXPECT_TRUE(buttons_.IsDefault());
}

TEST_F(VirtualPad, PlaysAGameFromCoinToSteering) {
  testing::Rig rig;
  PlayInto(*rig.program);
  Cabinet& g = rig.g();
  SetButton(SDL_CONTROLLER_BUTTON_BACK, true);
  SetButton(SDL_CONTROLLER_BUTTON_BACK, false);
  EXPECT_EQ(g.Game.Credits, 1);
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  ASSERT_EQ(g.Game.Playing, kTrue);
  EXPECT_EQ(g.Game.Credits, 0);
  rig.Ticks(450);  // the intro

  const Integer startX = g.Player.X;
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  rig.Ticks(30);
  EXPECT_GT(g.Player.X, startX) << "the d-pad did not steer Gulpo right";
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  EXPECT_FALSE(rig.program->session().ArrowDown(VK_RIGHT));

  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  const Integer turnX = g.Player.X;
  rig.Ticks(30);
  EXPECT_LT(g.Player.X, turnX) << "the stick did not steer Gulpo left";

  // Start during the game pauses it and resumes it; it starts nothing.
  SetButton(SDL_CONTROLLER_BUTTON_BACK, true);
  SetButton(SDL_CONTROLLER_BUTTON_BACK, false);
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_TRUE(rig.program->session().Paused());
  EXPECT_EQ(g.Game.Credits, 1);
  const Integer pausedX = g.Player.X;
  rig.Ticks(30);
  EXPECT_EQ(g.Player.X, pausedX) << "Gulpo moved while paused";
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_FALSE(rig.program->session().Paused());
  rig.Ticks(30);
  EXPECT_LT(g.Player.X, pausedX) << "the game did not go on after the pause";
}

}  // namespace
}  // namespace gulpo
