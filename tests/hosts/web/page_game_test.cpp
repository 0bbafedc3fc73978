// The game as the web page runs it, on a clock moved by hand: the page's
// clock while hidden, one tick after a stall, a sound the game waits for,
// and the browser's keys and pads as the game's keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "hosts/web/page_game.h"
#include "hosts/web/web_keys.h"
#include "tests/support/fixture.h"
#include "tests/support/no_text.h"

namespace gulpo {
namespace {

// Each step applies its op at real time real, then reads the clock at that same moment; kRead
// applies nothing first.
struct ClockStep {
  enum { kHide, kShow, kRead, kPace } op;
  double real;
  std::int64_t game;  // what the clock reads after the step
  // The percent of real time the game's clock gains, which only kPace steps pass to SetPace.
  int pace = 100;     // kPace's
};

struct ClockCase {
  const char* what;
  std::vector<ClockStep> steps;
};

// Every clock starts at real time 1000, and readings are floored: 1250.7 reads 250. At 70 % from
// 1500 (game 500), 2500 reads 500 + 0.7 × 1000 = 1200; at 50 % the hide at 1200 reads 100, and
// 9200 reads 100 + 0.5 × 200 = 200.
const ClockCase kClockCases[] = {
    {"runs with real time from its start", {{ClockStep::kRead, 1000, 0}, {ClockStep::kRead, 1250.7, 250}}},
    {"stands still while hidden",
     {{ClockStep::kHide, 1400, 400}, {ClockStep::kRead, 9000, 400}, {ClockStep::kShow, 9000, 400},
      {ClockStep::kRead, 9100, 500}}},
    {"a second hide or show changes nothing",
     {{ClockStep::kHide, 1100, 100}, {ClockStep::kHide, 1500, 100}, {ClockStep::kShow, 2000, 100},
      {ClockStep::kShow, 2050, 150}, {ClockStep::kRead, 2060, 160}}},
    {"hidden twice", {{ClockStep::kHide, 1100, 100}, {ClockStep::kShow, 2100, 100}, {ClockStep::kHide, 2200, 200},
                      {ClockStep::kShow, 5200, 200}, {ClockStep::kRead, 5250, 250}}},
    {"a real clock that steps back reads no time before the start", {{ClockStep::kRead, 900, 0}}},
    {"at 70 % it gains 70 ms for each 100 real ones, from the change on",
     {{ClockStep::kPace, 1500, 500, 70}, {ClockStep::kRead, 1600, 570}, {ClockStep::kRead, 2500, 1200}}},
    {"a fraction of a millisecond at a slower pace is no millisecond yet",
     {{ClockStep::kPace, 1000, 0, 70}, {ClockStep::kRead, 1001, 0}, {ClockStep::kRead, 1002, 1}}},
    {"back to full pace goes on from the reading then",
     {{ClockStep::kPace, 1000, 0, 50}, {ClockStep::kPace, 1300, 150, 100}, {ClockStep::kRead, 1400, 250}}},
    {"the time hidden counts at no pace",
     {{ClockStep::kPace, 1000, 0, 50}, {ClockStep::kHide, 1200, 100}, {ClockStep::kShow, 9000, 100},
      {ClockStep::kRead, 9200, 200}}},
};

TEST(PageClock, CountsOnlyTheTimeThePageShows) {
  for (const ClockCase& c : kClockCases) {
    // Each case gets a fresh clock, so no hide or pace carries over into the next case.
    PageClock clock(1000);
    int n = 0;
    for (const ClockStep& s : c.steps) {
      ++n;
      if (s.op == ClockStep::kHide) clock.Hide(s.real);
      if (s.op == ClockStep::kShow) clock.Show(s.real);
      if (s.op == ClockStep::kPace) clock.SetPace(s.pace, s.real);
      // The reading follows every step, hides and shows included, so a clock that moved while
      // hidden fails at that step's number.
      EXPECT_EQ(clock.At(s.real), s.game) << c.what << ", step " << n;
    }
  }
}

// A vk of 0 means the page leaves the key to the browser.
struct KeyCase {
  DomKey key;
  int vk;
  const char* what;
};

// A typed Latin letter decides the key, so a French A on KeyQ gives A; otherwise the position
// does, as with the Cyrillic letter on KeyI. The number row goes by position whatever it types,
// and the keypad's 8 counts only when it types ArrowUp. The flags after the code are Ctrl, Alt and
// the system key, in that order.
const KeyCase kKeyCases[] = {
    {{"i", "KeyI"}, kKeyI, "a letter"},
    {{"I", "KeyI"}, kKeyI, "a letter with Shift or Caps Lock"},
    {{"e", "KeyE"}, kKeyE, "E"},
    {{"s", "KeyS"}, kKeyS, "S"},
    {{"a", "KeyQ"}, 'A', "a French keyboard's A, where a US one has Q"},
    {{"1", "Digit1"}, kKey1, "the number row"},
    {{"&", "Digit1"}, kKey1, "a French keyboard's 1 key, unshifted"},
    {{"\xC3\xA9", "Digit2"}, kKey2, "a French keyboard's 2 key, typing an accented letter"},
    {{"\xD1\x88", "KeyI"}, kKeyI, "a Cyrillic layout's letter on the I key"},
    {{"ArrowLeft", "ArrowLeft"}, VK_LEFT, "left"},
    {{"ArrowUp", "ArrowUp"}, VK_UP, "up"},
    {{"ArrowRight", "ArrowRight"}, VK_RIGHT, "right"},
    {{"ArrowDown", "ArrowDown"}, VK_DOWN, "down"},
    {{"ArrowUp", "Numpad8"}, VK_UP, "the keypad's 8 with Num Lock off"},
    {{"8", "Numpad8"}, 0, "the keypad's 8 with Num Lock on"},
    {{"Escape", "Escape"}, 0, "Esc: the page has no program to quit"},
    {{"F5", "F5"}, 0, "the browser's reload"},
    {{"Tab", "Tab"}, 0, "Tab"},
    {{" ", "Space"}, 0, "Space"},
    {{"r", "KeyR", true}, 0, "Ctrl+R stays the browser's"},
    {{"1", "Digit1", false, true}, 0, "Alt+1 stays the browser's"},
    {{"i", "KeyI", false, false, true}, 0, "the system key and I"},
    {{"", ""}, 0, "an empty event"},
    {{"Dead", "Quote"}, 0, "a dead key"},
};

TEST(WebKeys, KeysMapAsOnTheDesktopOrStayTheBrowsers) {
  for (const KeyCase& c : kKeyCases) EXPECT_EQ(VirtualKeyForDom(c.key), c.vk) << c.what;
}

TEST(CopyToRgba, CopiesOnlyTheRegionAsOpaqueCanvasBytes) {
  Frame frame;
  frame.pixels[static_cast<std::size_t>(10) * Frame::width + 20] = 0x123456;
  frame.pixels[static_cast<std::size_t>(552) * Frame::width + 454] = 0xABCDEF;
  // Every byte starts at 7, so a byte the copy did not write still reads 7.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(Frame::width) * Frame::height * 4, 7);
  const auto at = [&](int x, int y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * Frame::width + x);
    return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  };
  // In a 1 × 1 region, 0x123456 becomes bytes 0x12, 0x34, 0x56 with alpha 0xFF, and the neighbours
  // stay untouched.
  CopyToRgba(frame, {20, 10, 1, 1}, rgba.data());
  EXPECT_EQ(at(20, 10), (std::vector<int>{0x12, 0x34, 0x56, 0xFF}));
  EXPECT_EQ(at(21, 10), (std::vector<int>{7, 7, 7, 7})) << "outside the region";
  EXPECT_EQ(at(20, 11), (std::vector<int>{7, 7, 7, 7})) << "outside the region";
  // A region that reaches past the frame is cut to it.
  CopyToRgba(frame, {450, 550, 100, 100}, rgba.data());
  // The frame is 455 × 553, so only the 5 × 3 corner of this region is copied.
  EXPECT_EQ(at(454, 552), (std::vector<int>{0xAB, 0xCD, 0xEF, 0xFF}));
  // This pixel was never set, so it copies as opaque black.
  EXPECT_EQ(at(450, 550), (std::vector<int>{0, 0, 0, 0xFF}));
}

struct RegionsCase {
  const char* what;
  std::vector<Rect> given, sent;
};

// The frame is 455 × 553, so the cut leaves a 5 × 3 region, and regions left empty, such as
// {-50,-50,10,10} or {0,0,0,5}, are dropped. Side by side, one 200-pixel box covers exactly the
// two 10 × 10 regions. Diagonal neighbours would need a 400-pixel box for 200 changed pixels, so
// they stay apart.
const RegionsCase kRegionsCases[] = {
    {"none", {}, {}},
    {"one stays as it is", {{4, 248, 441, 29}}, {{4, 248, 441, 29}}},
    {"the same region twice is sent once", {{4, 248, 441, 29}, {4, 248, 441, 29}}, {{4, 248, 441, 29}}},
    {"one inside another", {{10, 10, 100, 100}, {20, 20, 8, 8}}, {{10, 10, 100, 100}}},
    {"a sprite's old and new places, overlapping", {{100, 100, 32, 32}, {102, 100, 32, 32}}, {{100, 100, 34, 32}}},
    {"side by side, one box", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
    {"far apart stay apart", {{0, 0, 32, 32}, {400, 500, 32, 32}}, {{0, 0, 32, 32}, {400, 500, 32, 32}}},
    {"diagonal neighbours: one box would send more than both", {{0, 0, 10, 10}, {10, 10, 10, 10}},
     {{0, 0, 10, 10}, {10, 10, 10, 10}}},
    {"a box that grew takes in one kept before it",
     {{0, 0, 10, 10}, {20, 0, 10, 10}, {5, 0, 20, 10}}, {{0, 0, 30, 10}}},
    {"cut to the frame, and nothing of what lies outside it",
     {{450, 550, 100, 100}, {-50, -50, 10, 10}, {0, 0, 0, 5}}, {{450, 550, 5, 3}}},
};

TEST(FewerRegions, SendsEachChangedPixelInFewRegions) {
  for (const RegionsCase& c : kRegionsCases) {
    const std::vector<Rect> sent = FewerRegions(c.given);
    EXPECT_EQ(sent, c.sent) << c.what;
    // Whatever the merging, no changed pixel is left out.
    for (const Rect& g : c.given) {
      // Only the part of a given region inside the frame has to be sent.
      const Rect in = Intersect(g, {0, 0, Frame::width, Frame::height});
      for (int y = in.y; y < in.y + in.h; ++y) {
        for (int x = in.x; x < in.x + in.w; ++x) {
          // A pixel counts as sent when some sent region meets its 1 × 1 box.
          const bool covered = std::any_of(sent.begin(), sent.end(),
                                           [&](const Rect& r) { return !Intersect(r, {x, y, 1, 1}).Empty(); });
          ASSERT_TRUE(covered) << c.what << ": pixel " << x << ", " << y << " not sent";
        }
      }
    }
  }
}

// The sounds started, by name, and whether they are muted.
class Speaker final : public PageSpeaker {
 public:
  // Records every started name in order, muted or not, so a test can see what a muted page still
  // starts.
  void Start(std::string_view name) override { started.emplace_back(name); }
  void SetMuted(bool m) override { muted = m; }
  std::vector<std::string> started;
  bool muted = false;
};

using testing::NoText;  // text is not what these tests look at

// The length the rig gives the killed sound; the hold test waits 100 ms short of it, then past it.
constexpr std::int64_t kKilledMs = 1500;

class PageRig : public ::testing::Test {
 protected:
  // The page reads real time through the lambda, so time moves only when a test adds to real_.
  // page_ is declared last, so assets_, text_, speaker_ and real_ are built before it. The sound
  // lengths are in ms, keyed by lower-case name.
  PageRig()
      : page_(assets_, text_, speaker_, [this] { return real_; },
              {{"killed", kKilledMs}, {"startmusic", 4000}, {"fruiteat", 300}}) {}

  // Real time moves on by `ms`, one animation frame every `step` ms.
  void Frames(double ms, double step = 16) {
    // Whole steps run until ms is reached or passed: Frames(1000, 16) gives 63 frames and 1008 ms,
    // and Frames(4600) gives 288 frames and 4608 ms.
    for (double t = 0; t < ms; t += step) {
      // Real time moves before each frame, so every frame sees a later moment than the one before.
      real_ += step;
      page_.AnimationFrame();
    }
  }
  void StartGame() {
    page_.KeyDown(kKeyI);
    page_.KeyDown(kKey1);
    ASSERT_EQ(page_.session().State().Game.Playing, kTrue);
    Frames(4600);  // the intro
    // The tests after StartGame rely on the keyboard timer running by now, to steer and to count
    // ticks.
    ASSERT_TRUE(page_.session().State().frm.tmrKeyBoard.enabled);
  }

  Assets assets_ = testing::MakeTestAssets();
  NoText text_;
  Speaker speaker_;
  double real_ = 5000;  // the page loaded a while after the browser started
  PageGame page_;
};

TEST_F(PageRig, TicksFallEveryTenMillisecondsOfThePagesClock) {
  StartGame();
  const std::int64_t before = page_.GameTicks();
  Frames(1000, 16);
  // Frames(1000, 16) moves real time 1008 ms, about 100 ticks at 10 ms, hence the margin of 2.
  EXPECT_NEAR(static_cast<double>(page_.GameTicks() - before), 100, 2);
}

// The page may sleep until the next tick: woken then, the tick runs and
// the next is a whole period away; woken a hair before, nothing was due.
// The attract screen's address changes colour every 100 ms of game time.
TEST_F(PageRig, TheWaitForTheNextTickIsRealTimeAtThePace) {
  for (const int pace : {100, 70, 50}) {
    double real = 5000;
    // Each pace gets a page of its own, reading the local real and given no sound lengths.
    PageGame page(assets_, text_, speaker_, [&real] { return real; }, {});
    page.SetPace(pace);
    page.AnimationFrame();
    // At 70 %, 100 ms of game time is 100 × 100 / 70 ≈ 142.9 ms of real time.
    const double period = 100.0 * 100.0 / pace;
    const double wait = page.RealMsToNextTick();
    EXPECT_GT(wait, 0) << "at " << pace << " %";
    EXPECT_LE(wait, period) << "at " << pace << " %";
    // The page wakes 1 ms early, so the wait left must be under one game millisecond of real time:
    // 100 / 70 ≈ 1.43 ms at 70 %.
    real += wait - 1;
    page.AnimationFrame();
    EXPECT_GT(page.RealMsToNextTick(), 0) << "at " << pace << " %: a tick was due before the wait ended";
    EXPECT_LE(page.RealMsToNextTick(), 100.0 / pace) << "at " << pace << " %: more than a ms of the game's clock";
    real += page.RealMsToNextTick();
    page.AnimationFrame();
    EXPECT_GT(page.RealMsToNextTick(), period / 2) << "at " << pace << " %: the tick due did not run";
  }
}

TEST_F(PageRig, AfterAStallOneTickNeverABurst) {
  StartGame();
  const std::int64_t before = page_.GameTicks();
  real_ += 3000;  // the browser was busy elsewhere
  page_.AnimationFrame();
  // 3000 ms fell due at once, yet only one tick runs for it.
  EXPECT_EQ(page_.GameTicks() - before, 1);
  Frames(100, 10);
  EXPECT_EQ(page_.GameTicks() - before, 11) << "the ticks go on at their pace";
}

TEST_F(PageRig, AHiddenPageStandsStillAndResumesWhereItWas) {
  StartGame();
  const std::int64_t ticks = page_.GameTicks();
  const std::int64_t clock = page_.Now();
  const Integer x = page_.session().State().Player.X;
  page_.Hide();
  Frames(60000, 1000);  // a browser may still give a hidden page a frame now and then
  EXPECT_EQ(page_.GameTicks(), ticks);
  // Now is the game's clock, so it stands still too.
  EXPECT_EQ(page_.Now(), clock);
  page_.Show();
  page_.AnimationFrame();
  EXPECT_EQ(page_.GameTicks(), ticks) << "no tick fell due while the page was hidden";
  EXPECT_EQ(page_.session().State().Player.X, x);
  Frames(50, 10);
  // Five frames 10 ms apart give five ticks, so the clock goes on from where Hide left it.
  EXPECT_EQ(page_.GameTicks(), ticks + 5);
}

// Standing still at the start, Gulpo is caught some 2.9 s into play.
TEST_F(PageRig, ASoundTheGameWaitsForHoldsItAndItsKeys) {
  StartGame();
  // The loop allows up to 400 frames of 16 ms, 6.4 s, and stops as soon as the game holds.
  for (int i = 0; i < 400 && !page_.Holding(); ++i) Frames(16);
  ASSERT_TRUE(page_.Holding()) << "never caught";
  EXPECT_EQ(page_.RealMsToNextTick(), 0) << "the page would sleep through the hold's end";
  EXPECT_EQ(speaker_.started.back(), "killed");
  const std::int64_t ticks = page_.GameTicks();
  page_.KeyDown(kKeyI);
  // 1400 ms are asked and 1408 run (88 frames), still inside the 1500 ms hold.
  Frames(kKilledMs - 100);
  EXPECT_EQ(page_.GameTicks(), ticks) << "a tick while the sound held the game";
  EXPECT_EQ(page_.session().State().Game.Credits, 0) << "the coin went in while the game stood still";
  // 13 more frames reach 1616 ms, past the hold's end, where the coin from I, held back until
  // then, goes in.
  Frames(200);
  EXPECT_FALSE(page_.Holding());
  EXPECT_EQ(page_.session().State().Game.Credits, 1) << "the coin is lost";
}

// What the page's sound device does with the game's sounds: a waiting one
// holds the game as long as it lasts, and no longer than any host holds it.
TEST(PageSounds, PlayKnownSoundsAndHoldOnlyForThoseTheGameWaitsFor) {
  Speaker speaker;
  PageSounds sounds(speaker, {{"killed", 20000}, {"startmusic", 4000}});
  // SND_SYNC marks a sound the game waits for; killed lasts 20000 ms here, but the hold is capped
  // at kLongestHoldMs.
  EXPECT_EQ(sounds.Play(Sound::Killed, SND_SYNC), kLongestHoldMs) << "a long waiting sound";
  EXPECT_EQ(sounds.Play(Sound::StartMusic, SND_ASYNC), 0) << "a sound the game does not wait for";
  // EatPill has no length in the table, so it gets no hold and is not started.
  EXPECT_EQ(sounds.Play(Sound::EatPill, SND_SYNC), 0) << "unknown or broken: no hold";
  EXPECT_EQ(speaker.started, (std::vector<std::string>{"killed", "startmusic"}))
      << "started by their lower-case names, the unknown one not at all";
}

TEST_F(PageRig, KeyboardStartsAGameAndSteers) {
  StartGame();
  const Cabinet& g = page_.session().State();
  const Integer x = g.Player.X;
  page_.KeyDown(VK_RIGHT);
  Frames(300);
  EXPECT_GT(g.Player.X, x);
  page_.KeyUp(VK_RIGHT);
  // The held arrow clears at KeyUp itself, with no frame in between.
  EXPECT_FALSE(page_.session().ArrowDown(VK_RIGHT));

  page_.KeyDown(VK_LEFT);
  // No KeyUp will come for Left once the page loses focus, so Blur must let it go.
  page_.Blur();
  EXPECT_FALSE(page_.session().ArrowDown(VK_LEFT)) << "the page lost the keyboard with Left held";
}

TEST_F(PageRig, PStopsTheTicksAndTheGameGoesOnAtItsPaceAfter) {
  StartGame();
  const std::int64_t ticks = page_.GameTicks();
  // P pauses, so frames pass without ticks and the wait for the next tick is infinite.
  page_.KeyDown(kKeyP);
  Frames(3000);
  EXPECT_EQ(page_.GameTicks(), ticks) << "a tick while paused";
  EXPECT_EQ(page_.RealMsToNextTick(), std::numeric_limits<double>::infinity()) << "a paused game waits for a key";
  page_.KeyDown(kKeyP);
  Frames(100, 10);
  // Ten frames 10 ms apart after the second P must give exactly ten ticks, so the 3 s paused count
  // neither as a stall nor as ticks owed.
  EXPECT_EQ(page_.GameTicks(), ticks + 10) << "the pause was taken for a stall, or its ticks came in a burst";
}

TEST_F(PageRig, MTurnsThePagesSoundOffAndOn) {
  // M sets both the speaker's mute and the page's own flag.
  page_.KeyDown(kKeyM);
  EXPECT_TRUE(speaker_.muted);
  EXPECT_TRUE(page_.Muted());
  page_.KeyDown(kKeyI);
  EXPECT_EQ(speaker_.started, std::vector<std::string>{"fruiteat"}) << "muted sounds still start, unheard";
  page_.KeyDown(kKeyM);
  EXPECT_FALSE(speaker_.muted);
  EXPECT_FALSE(page_.Muted());
}

TEST_F(PageRig, APadHoldsArrowsApartFromTheKeyboard) {
  GamepadMapper pad;
  // Pressing and releasing Back on pad 0 counts as a coin, giving one credit.
  page_.PadKeys(0, pad.Button(PadButton::kBack, true, PadBindings()));
  page_.PadKeys(0, pad.Button(PadButton::kBack, false, PadBindings()));
  EXPECT_EQ(page_.session().State().Game.Credits, 1);
  page_.KeyDown(VK_UP);
  // The left stick fully up, at -32768, holds Up alongside the keyboard's Up.
  page_.PadKeys(0, pad.Axis(PadAxis::kLeftY, -32768));
  // The keyboard lets go of Up, but the stick still holds it.
  page_.KeyUp(VK_UP);
  EXPECT_TRUE(page_.session().ArrowDown(VK_UP)) << "the stick still holds it";
  page_.Blur();
  EXPECT_TRUE(page_.session().ArrowDown(VK_UP)) << "losing the keyboard is no reason to let go of the pad";
  // ReleaseAll is what lets go of the pad's arrows.
  page_.PadKeys(0, pad.ReleaseAll());
  EXPECT_FALSE(page_.session().ArrowDown(VK_UP));
}

}  // namespace
}  // namespace gulpo
