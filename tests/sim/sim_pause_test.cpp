// Pausing stops the game's clock and nothing else: a game paused and resumed
// writes the very trace of the game never paused, but for the times.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "frontend/attract.h"
#include "replay/script.h"
#include "tests/support/fixture.h"
#include "tests/support/sim_trace.h"
#include "game/form.h"

namespace gulpo::replay {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The trace of `script` over the test pictures.
std::string Trace(const std::string& script, const Assets& assets) { return testing::SimTrace(script, assets); }

// The script without its pauses: every "key P" gone, and every wait made
// while paused (between a pausing P and the resuming one). All the cases
// pause only during a game, so each P toggles.
std::string WithoutPauses(const std::string& script) {
  std::string out;
  bool paused = false;
  for (const std::string& line : Lines(script)) {
    if (line == "key P") {
      paused = !paused;
      continue;
    }
    if (paused && line.rfind("wait ", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

const std::regex kTime(R"("t":-?[0-9]+)");

// A trace without the P keys, the pause lines and the times.
std::vector<std::string> Untimed(const std::string& trace) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(trace)) {
    if (line.find(R"("ev":"pause")") != std::string::npos) continue;
    if (line.find(R"("ev":"key")") != std::string::npos &&
        line.find(R"("code":80,)") != std::string::npos) {
      continue;
    }
    out.push_back(std::regex_replace(line, kTime, R"("t":_)"));
  }
  return out;
}

std::vector<std::string> LinesWith(const std::string& trace, const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(trace)) {
    if (line.find(what) != std::string::npos) out.push_back(line);
  }
  return out;
}

long long TimeOf(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, kTime)) return -1;
  return std::stoll(m.str().substr(4));
}

struct PauseCase {
  const char* name;
  std::string script;  // with its pauses
  long long pausedMs;  // the waits made while paused
  int ticksAfter;      // game ticks the run must reach after its first pause
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PausedGame : public ::testing::TestWithParam<PauseCase> {
 protected:
  Assets assets_ = testing::MakeTestAssets();
};

TEST_P(PausedGame, PlaysTickForTickAsTheGameNeverPaused) {
  const PauseCase& c = GetParam();
  const std::string paused = Trace(c.script, assets_);
  const std::string plain = Trace(WithoutPauses(c.script), assets_);

  EXPECT_EQ(Untimed(paused), Untimed(plain));

  // It did pause: a pause line for each P, on and off in turn, and the last
  // tick came later by just the time spent paused.
  const auto pauses = LinesWith(paused, R"("ev":"pause")");
  ASSERT_FALSE(pauses.empty());
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    EXPECT_NE(pauses[i].find(i % 2 == 0 ? R"("paused":-1})" : R"("paused":0})"), std::string::npos)
        << pauses[i];
  }
  const auto ticks = LinesWith(paused, R"("ev":"tick")");
  const auto plainTicks = LinesWith(plain, R"("ev":"tick")");
  ASSERT_FALSE(ticks.empty());
  ASSERT_EQ(ticks.size(), plainTicks.size());
  EXPECT_EQ(TimeOf(ticks.back()) - TimeOf(plainTicks.back()), c.pausedMs);
  const long long firstPause = TimeOf(pauses.front());
  int after = 0;
  for (const auto& t : ticks) after += TimeOf(t) > firstPause ? 1 : 0;
  EXPECT_GE(after, c.ticksAfter) << "the case must play on after its pause";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PausedGame,
    ::testing::Values(
        PauseCase{"InPlay",
                  "key I\nkey 1\nwait 4500\npress UP\nwait 305\nkey P\nwait 5000\nkey P\nwait 700\n"
                  "release UP\npress LEFT\nwait 900\n",
                  5000, 150},
        PauseCase{"WhileReadyShows", "key I\nkey 1\nwait 1700\nkey P\nwait 2345\nkey P\nwait 3300\n", 2345, 30},
        PauseCase{"WhileReadyIsOff", "key I\nkey 1\nwait 1200\nkey P\nwait 777\nkey P\nwait 3800\n", 777, 40},
        // The pause comes at the very moment a game tick falls due: the
        // tick runs first, then the key.
        PauseCase{"OnATicksMoment", "key I\nkey 1\nwait 4510\nkey P\nwait 90\nkey P\nwait 500\n", 90, 50},
        PauseCase{"PausedTwiceWithKeysWhilePaused",
                  "key I\nkey 1\nwait 4800\nkey P\nwait 300\npress DOWN\nkey I\nwait 1\nkey P\nwait 420\n"
                  "key P\nrelease DOWN\npress RIGHT\nwait 1500\nkey P\nwait 600\n",
                  1801, 60},
        // Gulpo waits at the end of its row and ghost 1 catches it at 7470:
        // the short intro after the lost life is paused on its way.
        PauseCase{"InTheIntroAfterALostLife",
                  "key I\nkey 1\nwait 4500\nwait 3000\nwait 1000\nkey P\nwait 4000\nkey P\nwait 3000\n",
                  4000, 50},
        // Player 1 is caught at 7470; player 2's first intro is paused.
        PauseCase{"InTheSecondPlayersFirstIntro",
                  "key I\nkey I\nkey 2\nwait 4500\nwait 6100\nkey P\nwait 999\nkey P\nwait 6000\n", 999,
                  100}),
    [](const ::testing::TestParamInfo<PauseCase>& named) { return std::string(named.param.name); });

TEST(Pause, BetweenGamesPDoesNothing) {
  testing::Rig rig;
  rig.program->Key(kKeyP);
  EXPECT_FALSE(rig.program->session().Paused());
  rig.program->Wait(1000);
  EXPECT_FALSE(rig.g().frm.lblPaused.visible);
  EXPECT_EQ(rig.g().frm.FlashOn, 0) << "the attract screen's flash stood still";

  // After a game over too.
  rig.StartPlaying();
  rig.g().Player.Lives = 1;
  rig.g().Player.Dying = kTrue;
  rig.Ticks(1);
  ASSERT_FALSE(rig.g().Game.Playing);
  rig.program->Key(kKeyP);
  EXPECT_FALSE(rig.program->session().Paused());
}

TEST(Pause, ShowsPausedInsteadOfReadyAndGivesItBack) {
  testing::Rig rig;
  rig.program->Key(kKeyI);
  rig.program->Key(kKey2);
  rig.program->Key(kKeyI);
  rig.program->Key(kKey2);
  rig.program->Wait(600);  // READY! and PLAYER 1 show
  Window& w = rig.g().frm;
  ASSERT_EQ(w.lblReady.caption, "READY!");

  rig.program->Key(kKeyP);
  EXPECT_TRUE(w.lblPaused.visible);
  EXPECT_FALSE(w.lblReady.visible);
  EXPECT_FALSE(w.lblPlayer.visible);
  rig.program->Wait(10000);
  EXPECT_EQ(w.ReadyCount, 1) << "the intro stood still";
  EXPECT_EQ(w.lblReady.caption, "READY!");

  rig.program->Key(kKeyP);
  EXPECT_FALSE(w.lblPaused.visible);
  EXPECT_TRUE(w.lblReady.visible);
  EXPECT_TRUE(w.lblPlayer.visible);
  EXPECT_EQ(w.lblPlayer.caption, "PLAYER 1");
}

TEST(Pause, EscStillQuitsAPausedGame) {
  testing::Rig rig;
  rig.StartPlaying();
  rig.program->Key(kKeyP);
  ASSERT_TRUE(rig.program->session().Paused());
  rig.program->Key(VK_ESCAPE);
  EXPECT_TRUE(rig.program->Ended());
}

}  // namespace
}  // namespace gulpo::replay
