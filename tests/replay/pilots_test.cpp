// The window's replay pilot on a clock moved by hand: woken only when it
// asks, it plays the script the simulator plays, at the pace asked for,
// stands still while paused, and ends on the attract screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/sim_run.h"
#include "replay/pilots.h"
#include "replay/script.h"
#include "tests/support/fixture.h"
#include "tests/replay/watched_script.h"
#include "tests/support/sim_trace.h"

namespace gulpo::replay {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = testing::kWatchedScript;
constexpr std::int64_t kScriptMs = testing::kWatchedScriptMs;
std::string Read(const fs::path& p) { return testing::ReadBytes(p); }

struct ReplayPilotTest : ::testing::Test {
  Assets assets = testing::MakeTestAssets();
  fs::path dir = fs::temp_directory_path() / ("gulpo-pilot-" + std::to_string(getpid()));
  HeadlessProgram program{assets};
  RunContext run{program.session(), {}};

  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::string Simulated() { return testing::SimTrace(kScript, assets); }
};

TEST_F(ReplayPilotTest, WokenWhenItAsksItWritesTheSimulatorsTraceAtAnyPace) {
  const std::string expected = Simulated();
  for (const int speed : {1, 3, 8}) {
    HeadlessProgram fresh(assets);
    RunContext here{fresh.session(), {}};
    const fs::path trace = dir / ("x" + std::to_string(speed) + ".trace");
    ReplayPilot pilot({ParseScript(kScript).steps, speed, trace.string()});
    std::string error;
    ASSERT_EQ(pilot.Prepare(error), PartFile::Opened::kYes) << error;
    pilot.Start(here);
    std::int64_t wall = 0;
    int wakes = 0;
    while (fresh.session().State().frm.lblReplay.caption != "REPLAY ENDED" && wakes < 100000) {
      const auto wake = pilot.NextWake(here, wall);
      ASSERT_TRUE(wake.has_value()) << "a replay in play always has a next moment";
      ASSERT_GE(*wake, wall);
      wall = *wake;
      pilot.Advance(here, wall);
      ++wakes;
    }
    // Never a spin: a wake-up each tick at most, and the pace asked for.
    EXPECT_LT(wakes, kScriptMs / 10 + 100) << "speed " << speed;
    EXPECT_GE(wall * speed, kScriptMs - 1490) << "no faster than asked (the hold is the sound's own time)";
    EXPECT_LE(wall * speed, kScriptMs + 100 * speed) << "speed " << speed;
    EXPECT_EQ(Read(trace), expected) << "speed " << speed;
    // The recorded Esc ended its session, not the replay's window.
    EXPECT_FALSE(fresh.session().Ended());
    EXPECT_FALSE(fresh.session().State().Game.Playing);
    EXPECT_TRUE(fresh.session().State().frm.tmrLink.enabled) << "the attract screen runs on";
    std::string why;
    EXPECT_TRUE(pilot.Finish(here, why)) << why;
  }
}

TEST_F(ReplayPilotTest, APauseOrAStallIsNotMadeUpForInARush) {
  ReplayPilot pilot({ParseScript(kScript).steps, 1, ""});
  pilot.Start(run);
  EXPECT_EQ(program.session().State().frm.lblReplay.caption, "REPLAY");
  pilot.Advance(run, 50);
  pilot.Advance(run, 100);
  const std::int64_t before = program.Now();
  EXPECT_EQ(before, 100);
  pilot.TogglePause(run, 100);
  EXPECT_EQ(program.session().State().frm.lblReplay.caption, "REPLAY PAUSED");
  EXPECT_FALSE(pilot.NextWake(run, 100).has_value()) << "only the player can move a paused replay on";
  pilot.Advance(run, 60000);
  EXPECT_EQ(program.Now(), before);
  pilot.TogglePause(run, 60000);
  EXPECT_EQ(program.session().State().frm.lblReplay.caption, "REPLAY");
  pilot.Advance(run, 60050);
  EXPECT_EQ(program.Now(), before + 50) << "the time paused does not count";
  // The replaying machine stalls: woken 5 s late, the replay goes on from
  // where it stood, as if woken a little late only.
  const std::int64_t at = program.Now();
  const auto plan = pilot.NextWake(run, 60050);
  ASSERT_TRUE(plan.has_value());
  pilot.Advance(run, *plan + 5000);
  EXPECT_LE(program.Now(), at + (*plan - 60050) + 100);
}

// Someone watching pauses, steps, changes the pace and jumps at random
// moments: the replay shows the game at other moments, but the game it
// shows is the recording's, line for line.
TEST_F(ReplayPilotTest, TheWatchersControlsLeaveTheTraceAsRecorded) {
  const std::string expected = Simulated();
  for (const unsigned seed : {1u, 2u, 3u}) {
    HeadlessProgram fresh(assets);
    RunContext here{fresh.session(), {}};
    const fs::path trace = dir / ("c" + std::to_string(seed) + ".trace");
    ReplayPilot pilot({ParseScript(kScript).steps, 2, trace.string()});
    std::string error;
    ASSERT_EQ(pilot.Prepare(error), PartFile::Opened::kYes) << error;
    pilot.Start(here);
    std::mt19937 dice(seed);
    constexpr int kKeys[] = {kKeyP, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP, VK_DOWN, 'J'};
    std::int64_t wall = 0;
    int presses = 0;
    while (fresh.session().State().frm.lblReplay.caption != "REPLAY ENDED" && presses < 5000) {
      wall += 1 + static_cast<std::int64_t>(dice() % 40);
      pilot.Advance(here, wall);
      if (dice() % 4 != 0) continue;
      ++presses;
      pilot.WatcherKey(here, kKeys[dice() % std::size(kKeys)], dice() % 5 == 0, wall);
    }
    EXPECT_EQ(fresh.session().State().frm.lblReplay.caption, "REPLAY ENDED") << "seed " << seed;
    EXPECT_TRUE(pilot.Finish(here, error)) << error;
    EXPECT_EQ(Read(trace), expected) << "seed " << seed;
  }
}

TEST_F(ReplayPilotTest, EachControlDoesWhatItsCaptionSays) {
  ReplayPilot pilot({ParseScript(kScript).steps, 1, ""});
  pilot.Start(run);
  // The real clock reaches `wall`, the pilot woken whenever it asked.
  std::int64_t now = 0;
  const auto until = [&](std::int64_t wall) {
    for (auto wake = pilot.NextWake(run, now); wake && *wake < wall; wake = pilot.NextWake(run, now)) {
      now = std::max(now, *wake);
      pilot.Advance(run, now);
    }
    now = wall;
    pilot.Advance(run, wall);
  };
  until(4700);  // into the game: the game tick runs every 10 ms
  ASSERT_TRUE(program.session().State().frm.tmrKeyBoard.enabled);
  const Window& w = program.session().State().frm;
  const std::int64_t at = program.Now();
  pilot.WatcherKey(run, VK_RIGHT, false, 4700);
  EXPECT_EQ(w.lblReplay.caption, "REPLAY PAUSED") << "a step pauses";
  EXPECT_EQ(program.Now(), w.tmrKeyBoard.due - w.tmrKeyBoard.interval) << "to the next game tick";
  EXPECT_LE(program.Now() - at, 10);
  pilot.WatcherKey(run, VK_RIGHT, true, 4700);
  EXPECT_LE(program.Now() - at, 20) << "held down, it steps on";
  until(9000);
  EXPECT_LE(program.Now() - at, 20) << "and stays paused";
  pilot.WatcherKey(run, kKeyP, false, 9000);
  for (int i = 0; i < 9; ++i) pilot.WatcherKey(run, VK_UP, false, 9000);
  EXPECT_EQ(w.lblReplay.caption, "REPLAY 8X") << "up to 8 times the pace, no faster";
  const std::int64_t before = program.Now();
  until(9010);
  EXPECT_EQ(program.Now() - before, 80);
  pilot.WatcherKey(run, VK_DOWN, false, 9010);
  EXPECT_EQ(w.lblReplay.caption, "REPLAY 7X");
  pilot.WatcherKey(run, 'J', false, 9010);
  EXPECT_EQ(program.Now() - before, 80 + ReplayControls::kJumpMs);
  EXPECT_EQ(w.lblReplay.caption, "+10 SECONDS");
  until(10020);
  EXPECT_EQ(w.lblReplay.caption, "REPLAY 7X") << "the jump's caption lasts a second";
  // At the end the keys say how to watch again; no coin is invited.
  until(20000);
  EXPECT_EQ(w.lblReplay.caption, "REPLAY ENDED");
  EXPECT_EQ(w.lblInsert.caption.find("COIN"), std::string::npos) << w.lblInsert.caption;
  EXPECT_EQ(w.lblKeys.caption.find("Insert"), std::string::npos) << w.lblKeys.caption;
  EXPECT_FALSE(pilot.WatchAgain());
  pilot.WatcherKey(run, 'R', false, 20000);
  EXPECT_TRUE(pilot.WatchAgain());
  EXPECT_TRUE(program.session().Ended()) << "the window closes for the new replay";
}

// The window's replay parses a large script a piece at a time: the steps
// and the errors are ParseScript's, line numbers and all, across pieces.
TEST(ScriptPieces, GiveTheWholeScriptsStepsAndErrors) {
  std::string big = "\xEF\xBB\xBFkey I\r\n# a comment\n\n";
  for (int i = 0; big.size() < 3 * ScriptPieces::kPieceLines * 8; ++i) {
    big += i % 7 == 0 ? "shot x" + std::to_string(i) + ".bmp\n" : i % 5 == 0 ? "\n" : "wait " + std::to_string(i % 90) + "\n";
  }
  const auto lineAt = [&big](std::size_t lines) {  // where the line after `lines` lines begins
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n) at = big.find('\n', at) + 1;
    return at;
  };
  const std::size_t later = lineAt(2 * ScriptPieces::kPieceLines + 5);
  const std::size_t boundary = lineAt(ScriptPieces::kPieceLines);
  const std::string cases[] = {
      big,
      big + "press UP",                                                     // no newline at the end
      big.substr(0, later) + "wiat 5\n" + big.substr(later),               // a bad line in a later piece
      big.substr(0, boundary) + "\xEF\xBB\xBFwait 1\n" + big.substr(boundary),  // a mark where a piece begins
      "",
  };
  for (const std::string& text : cases) {
    const ParsedScript whole = ParseScript(text);
    EXPECT_EQ(ScriptPieces::Check(text), whole.error);
    if (!whole.Ok()) continue;
    const ScriptPieces pieces(text);
    std::size_t i = 0;
    for (; const Step* step = pieces.At(i); ++i) {
      ASSERT_LT(i, whole.steps.size());
      const Step& want = whole.steps[i];
      ASSERT_TRUE(step->command == want.command && step->value == want.value && step->line == want.line &&
                  step->path.str() == want.path.str())
          << "step " << i << " (line " << want.line << ")";
      EXPECT_EQ(pieces.At(i), step) << "asked again, the same step";
    }
    EXPECT_EQ(i, whole.steps.size());
  }
}

// R at the end: the next window replays at the pace chosen last, and
// writes the trace this one wrote anew (it is the viewer's own, no longer
// "already there"), the same trace again.
TEST_F(ReplayPilotTest, WatchedAgainItKeepsThePaceAndWritesItsTraceAnew) {
  const std::string expected = Simulated();
  const fs::path trace = dir / "again.trace";
  ReplayOptions options{{}, 2, trace.string(), false, kScript};  // played from its text, as the window does
  for (const char* pace : {"REPLAY 4X", "REPLAY 6X"}) {
    HeadlessProgram fresh(assets);
    RunContext here{fresh.session(), {}};
    ReplayPilot pilot(std::move(options));
    std::string error;
    ASSERT_EQ(pilot.Prepare(error), PartFile::Opened::kYes) << error;
    pilot.Start(here);
    pilot.WatcherKey(here, VK_UP, false, 0);
    pilot.WatcherKey(here, VK_UP, false, 0);
    EXPECT_EQ(fresh.session().State().frm.lblReplay.caption, pace) << "the pace chosen before goes on";
    for (std::int64_t wall = 0; fresh.session().State().frm.lblReplay.caption != "REPLAY ENDED" && wall < kScriptMs; wall += 50) {
      pilot.Advance(here, wall);
    }
    pilot.WatcherKey(here, 'R', false, kScriptMs);
    ASSERT_TRUE(pilot.WatchAgain());
    EXPECT_TRUE(pilot.Finish(here, error)) << error;
    EXPECT_EQ(Read(trace), expected);
    options = pilot.OptionsToWatchAgain();
    EXPECT_EQ(options.scriptText, kScript);
  }
}

}  // namespace
}  // namespace gulpo::replay
