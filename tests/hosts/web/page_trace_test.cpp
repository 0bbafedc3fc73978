// The web page and gulpo-sim run the same session the same way: the same
// inputs give byte-identical traces whatever the page's frame rate, after a
// stall and around a sound the game waits for; and the page's recording
// plays in gulpo-sim to the page's very trace, and verifies against its
// own stamp wherever the player saves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "hosts/web/page_game.h"
#include "replay/script.h"
#include "replay/verify.h"
#include "tests/support/fixture.h"
#include "tests/support/sim_trace.h"
#include "tests/support/no_text.h"

namespace gulpo {
namespace {

class Silent final : public PageSpeaker {
 public:
  void Start(std::string_view) override {}
  void SetMuted(bool) override {}
};

using testing::NoText;  // text is not what these tests look at

std::string Simulate(const std::string& script, const Assets& assets) { return testing::SimTrace(script, assets); }

// Where two traces part, "" when they do not: a whole trace in a failure
// message would bury the line that matters.
std::string FirstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t line = 1, at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  const auto lineOf = [at](const std::string& text) {
    const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, std::min<std::size_t>(text.find('\n', from) - from, 160));
  };
  return "line " + std::to_string(line) + ": got " + lineOf(got) + "\n  want " + lineOf(want);
}

// A page on a clock moved by hand, its frames every `step` ms.
class Page {
 public:
  explicit Page(const Assets& assets)
      : game(assets, text_, speaker_, [this] { return real_; }, {{"killed", 1500}, {"fruiteat", 300}}) {}

  // Frames every `step` ms of real time until the page's clock reads
  // `until`, the last one just then (at a slower pace, the clock gains less
  // than a step each frame).
  void FramesUntil(std::int64_t until, double step) {
    for (;;) {
      const double before = real_;
      real_ += step;
      if (game.Now() >= until) {
        real_ = before;
        break;
      }
      game.AnimationFrame();
    }
    real_ += static_cast<double>(until - game.Now()) * 100.0 / game.Pace();
    game.AnimationFrame();
  }

  static constexpr double kOrigin = 5000;  // the page loaded a while after the browser started
  Silent speaker_;
  NoText text_;
  double real_ = kOrigin;
  PageGame game;
};

struct FrameCase {
  double step;
  const char* what;
};
const FrameCase kFrameRates[] = {{16, "60 frames a second"}, {16.7, "59.9 a second"}, {33.3, "30 a second"}};

TEST(PageTrace, TheSameInputsGiveGulpoSimsTraceAtAnyFrameRate) {
  const Assets assets = testing::MakeTestAssets();
  const std::string expected = Simulate("key I\nkey 1\nwait 6000\ndump\n", assets);
  for (const FrameCase& c : kFrameRates) {
    Page page(assets);
    page.game.KeyDown(kKeyI);
    page.game.KeyDown(kKey1);
    page.FramesUntil(6000, c.step);
    EXPECT_EQ(page.game.GameTicks(), 150) << c.what;
    EXPECT_EQ(page.game.session().State().frm.tmrKeyBoard.due, 6010) << c.what;
    EXPECT_EQ(FirstDifference(page.game.Trace(), expected), "") << c.what;
    EXPECT_EQ(FirstDifference(Simulate(page.game.Recording(), assets), expected), "") << c.what << ": the page's recording";
  }
}

// Keys and arrows between frames act at their own moments, after the ticks
// due before them, as in the window.
TEST(PageTrace, InputBetweenFramesActsAtItsOwnMoment) {
  const Assets assets = testing::MakeTestAssets();
  const std::string expected = Simulate(
      "key I\nwait 5\nkey 1\nwait 4700\npress RIGHT\nwait 333\nrelease RIGHT\nwait 20\npress DOWN\nwait 942\ndump\n",
      assets);
  for (const FrameCase& c : kFrameRates) {
    Page page(assets);
    page.game.KeyDown(kKeyI);
    page.real_ += 5;
    page.game.KeyDown(kKey1);
    page.FramesUntil(4705, c.step);
    page.game.KeyDown(VK_RIGHT);
    page.FramesUntil(5038 - 1, c.step);
    page.real_ = Page::kOrigin + 5038;
    page.game.KeyUp(VK_RIGHT);
    page.FramesUntil(5058 - 1, c.step);
    page.real_ = Page::kOrigin + 5058;
    page.game.KeyDown(VK_DOWN);
    page.FramesUntil(6000, c.step);
    EXPECT_EQ(FirstDifference(page.game.Trace(), expected), "") << c.what;
    const std::string recording = page.game.Recording();
    EXPECT_EQ(recording.find("key CODE:"), std::string::npos) << c.what << ": an arrow recorded as a key too";
    EXPECT_EQ(FirstDifference(Simulate(recording, assets), expected), "") << c.what << ": the page's recording";
  }
}

// A stall (the browser busy elsewhere) and the catch's sound, which holds
// the game 1.5 s: the page's recording says where, and gulpo-sim plays it
// to the page's trace.
TEST(PageTrace, AStallAndAWaitingSoundReplayInGulpoSim) {
  const Assets assets = testing::MakeTestAssets();
  for (const FrameCase& c : kFrameRates) {
    Page page(assets);
    page.game.KeyDown(kKeyI);
    page.game.KeyDown(kKey1);
    page.FramesUntil(5000, c.step);
    page.real_ += 250;  // no frame for a quarter of a second
    page.FramesUntil(11000, c.step);
    const std::string trace = page.game.Trace();
    const std::string recording = page.game.Recording();
    EXPECT_NE(recording.find("\ncatchup "), std::string::npos) << c.what << ": the stall";
    EXPECT_NE(recording.find("\nhold 1500\n"), std::string::npos) << c.what << ": the waiting sound";
    EXPECT_NE(trace.find("\"snd\":[\"killed\"]"), std::string::npos) << c.what;
    EXPECT_EQ(FirstDifference(Simulate(recording, assets), trace), "") << c.what;
  }
}

// A slower pace slows the page's clock against the real one and changes
// nothing of the game: the same inputs at the same game times give the
// same trace at any pace. A recording whose game was played below full pace
// claims the slowest pace a game was played at, not the attract screen's,
// and verifies, naming it.
TEST(PageTrace, ASlowerPaceSlowsTheClockAndNoTick) {
  const Assets assets = testing::MakeTestAssets();
  const std::string expected = Simulate("key I\nwait 1000\nkey 1\nwait 5000\ndump\n", assets);
  const struct {
    int before, during;  // the pace on the attract screen, and in the game
    int claimed;
  } kCases[] = {{100, 100, 100}, {100, 70, 70}, {50, 50, 50}, {50, 100, 100}, {80, 60, 60}};
  for (const auto& c : kCases) {
    const std::string what = "at " + std::to_string(c.before) + " then " + std::to_string(c.during);
    Page page(assets);
    page.game.SetPace(c.before);
    page.game.KeyDown(kKeyI);
    page.FramesUntil(1000, 16);
    EXPECT_NEAR(page.real_ - Page::kOrigin, 1000.0 * 100 / c.before, 1) << what;
    page.game.SetPace(c.during);
    page.game.KeyDown(kKey1);
    const double gameStarted = page.real_;
    page.FramesUntil(6000, 16);
    EXPECT_NEAR(page.real_ - gameStarted, 5000.0 * 100 / c.during, 1) << what << ": the game's real time";
    EXPECT_EQ(FirstDifference(page.game.Trace(), expected), "") << what;
    const std::string recording = page.game.Recording();
    EXPECT_EQ(FirstDifference(Simulate(recording, assets), expected), "") << what << ": the page's recording";
    const std::size_t claim = recording.find("\n# pace: ");
    if (c.claimed == 100) {
      EXPECT_EQ(claim, std::string::npos) << what << ": full pace is said by saying nothing";
    } else {
      EXPECT_NE(recording.find("\n# pace: " + std::to_string(c.claimed) + "\n"), std::string::npos) << what;
    }
    const replay::Verdict verdict = replay::Verify(recording, assets);
    EXPECT_TRUE(verdict.Holds()) << what << ": " << verdict.message;
    EXPECT_EQ(verdict.pace, c.claimed) << what;
    if (c.claimed != 100) {
      EXPECT_NE(verdict.message.find(std::to_string(c.claimed) + "% pace"), std::string::npos) << verdict.message;
    }
  }
}

// A recording saved from the page holds against its stamp, whenever it is
// saved: it ends at the save as a quit would, and the session goes on to be
// saved again, longer.
TEST(PageTrace, ASavedRecordingHoldsWheneverItIsSaved) {
  const Assets assets = testing::MakeTestAssets();
  Page page(assets);
  const std::string onTheAttractScreen = page.game.Recording();
  page.game.KeyDown(kKeyI);
  page.game.KeyDown(kKey1);
  page.FramesUntil(6000, 16);
  const std::string inTheGame = page.game.Recording();
  page.game.KeyDown(VK_LEFT);
  page.FramesUntil(9000, 16.7);
  const std::string later = page.game.Recording();
  // Left alone, Gulpo is caught until the game is over.
  std::int64_t until = 9000;
  while (page.game.session().State().Game.Playing != 0 && until < 600000) page.FramesUntil(until += 1000, 16);
  ASSERT_EQ(page.game.session().State().Game.Playing, 0) << "the game did not end";
  const std::string gameOver = page.game.Recording();

  const struct {
    const std::string& recording;
    const char* what;
  } kSaves[] = {{onTheAttractScreen, "before any game"},
                {inTheGame, "in the game"},
                {later, "saved again later"},
                {gameOver, "after game over"}};
  for (const auto& save : kSaves) {
    const replay::Verdict verdict = replay::Verify(save.recording, assets);
    EXPECT_TRUE(verdict.Holds()) << save.what << ": " << verdict.message;
  }
  // Each save names the games played so far, the last one cut off by the
  // save unless it was over.
  const struct {
    const std::string& recording;
    std::size_t games;
    bool lastOver;
  } kGames[] = {{onTheAttractScreen, 0, false}, {inTheGame, 1, false}, {gameOver, 1, true}};
  for (const auto& save : kGames) {
    const replay::Verdict verdict = replay::Verify(save.recording, assets);
    ASSERT_EQ(verdict.games.size(), save.games) << verdict.message;
    if (save.games > 0) {
      EXPECT_EQ(verdict.games.back().gameOver, save.lastOver) << verdict.message;
    }
  }
}

// The kept settings are pressed in as keys: the header names those the
// session begins with, not the defaults it was made with, and the verifier
// holds the first game to them.
TEST(PageTrace, TheHeaderNamesTheSettingsInPlace) {
  const Assets assets = testing::MakeTestAssets();
  Page page(assets);
  page.game.KeyDown('S');
  page.game.KeyDown('E');
  page.game.SettingsInPlace();
  page.game.KeyDown(kKeyI);
  page.game.KeyDown(kKey1);
  page.FramesUntil(6000, 16);
  const std::string recording = page.game.Recording();
  EXPECT_NE(recording.find("\n# speed: turbo\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("\n# graphics: original\n"), std::string::npos) << recording;
  const replay::Verdict verdict = replay::Verify(recording, assets);
  EXPECT_TRUE(verdict.Holds()) << verdict.message;
}

}  // namespace
}  // namespace gulpo
