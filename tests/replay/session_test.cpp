// A session played on an uneven real clock (late wake-ups, stalls, a sound
// that holds the program) is recorded and traced as it goes; gulpo-sim's run
// of the recording, and the window's replay of it at any pace, must write
// the very same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "frontend/attract.h"
#include "frontend/driver.h"
#include "replay/pilots.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/trace_writer.h"
#include "tests/support/fixture.h"

namespace gulpo::replay {
namespace {

// Text written to a stream, read back when the stream closes.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* get() { return file_; }
  std::string Close() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The real machine's sound device as the loop sees it: the catch's sound
// holds the whole program, its real clock included, while it plays.
class RealishSpeaker final : public Speaker {
 public:
  static constexpr std::int64_t kCatchMs = 1490;
  explicit RealishSpeaker(std::int64_t& wall) : wall_(&wall) {}
  std::int64_t Play(Sound, SoundWait wait) override {
    if (wait != SND_SYNC) return 0;
    *wall_ += kCatchMs;
    return kCatchMs;
  }
  void SetMuted(bool m) override { muted_ = m; }
  bool Muted() const override { return muted_; }

 private:
  std::int64_t* wall_;
  bool muted_ = false;
};

struct Recorded {
  std::string script;
  std::string trace;
};

// Plays `passes` turns of the window's loop, its live pilot starting from
// `start`, on a clock that wakes late by up to 15 ms and now and then
// stalls, while a restless player coins up, starts games, steers, pauses
// and turns the sound off and on. Returns the recording and the trace.
Recorded PlayLive(const Assets& assets, unsigned seed, int passes, StartSettings start = {true, 1, 10000},
                  Pixels pixels = Pixels::NotKept) {
  std::int64_t wall = 0;
  RealishSpeaker speaker(wall);
  // As the window runs a live game: its waiting sounds hold the clock as long as they play.
  gulpo::Session session(assets, speaker, {.pixels = pixels, .catchUpAfterMs = 0, .measureHolds = true});
  const Cabinet& game = session.State();
  Driver& driver = SessionParts::DriverOf(session);

  MemoryFile traceFile;
  TraceWriter trace(game, traceFile.get());
  ScriptRecorder recorder;
  driver.Watch(trace);
  driver.Watch(recorder);
  RunContext run{session, start};
  LivePilot pilot({});
  pilot.Start(run);

  std::mt19937 dice(seed);
  const auto oneIn = [&dice](unsigned n) { return dice() % n == 0; };
  constexpr int kArrows[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
  for (int i = 0; i < passes && !driver.Ended(); ++i) {
    wall += 1 + static_cast<std::int64_t>(dice() % 15);
    if (oneIn(150)) wall += 100 + static_cast<std::int64_t>(dice() % 900);  // a stall
    pilot.Advance(run, wall);
    if (!game.Game.Playing && oneIn(40)) {
      driver.Key(kKeyI);
      driver.Key(oneIn(3) ? kKey2 : kKey1);
    }
    if (oneIn(20)) driver.Press(kArrows[dice() % 4]);
    if (oneIn(25)) driver.Release(kArrows[dice() % 4]);
    if (oneIn(400)) driver.Key(oneIn(2) ? kKeyS : kKeyE);
    if (oneIn(300)) driver.Key(65);  // a key the cabinet has no use for
    if (oneIn(600)) driver.Key(kKeyP);
    if (oneIn(900)) driver.Key(kKeyM);
  }
  recorder.Finish();
  if (!driver.EndedByKey()) trace.State(driver.Now());  // the recording's last dump
  trace.State(driver.Now());
  return {recorder.Take(), traceFile.Close()};
}

std::string Simulate(const std::string& script, const Assets& assets) {
  const ParsedScript parsed = ParseScript(script);
  EXPECT_TRUE(parsed.Ok()) << parsed.error;
  MemoryFile out;
  const RunResult result = RunScript(parsed.steps, assets, out.get(), {});
  EXPECT_EQ(result.exitCode, 0) << result.error;
  return out.Close();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Session : ::testing::Test {
  Assets assets = testing::MakeTestAssets();
};

TEST_F(Session, ARecordingRunThroughTheSimulatorGivesTheLiveTrace) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const Recorded live = PlayLive(assets, seed, 12000);
    // The session met what the recording must carry, or it proves little.
    ASSERT_GT(Count(live.script, "\ncatchup "), 0) << "seed " << seed;
    ASSERT_GT(Count(live.script, "\nhold "), 0) << "seed " << seed;
    ASSERT_GT(Count(live.trace, "\"ev\":\"tick\""), 1000) << "seed " << seed;
    EXPECT_EQ(Simulate(live.script, assets), live.trace) << "seed " << seed;
  }
}

// A run that keeps no pixels (gulpo-sim, a verification) skips the drawing
// altogether; the window draws every sprite. Whatever the drawing also
// moves on (a flashing ghost's picture, the flash count) must move the same
// in both, or a window's recording would not replay.
TEST_F(Session, TheWindowsDrawnSessionTracesAsTheSimulatorsUndrawnOne) {
  for (const unsigned seed : {4u, 5u}) {
    const Recorded drawn = PlayLive(assets, seed, 12000, {true, 1, 10000}, Pixels::Kept);
    ASSERT_GT(Count(drawn.trace, "\"ev\":\"tick\""), 1000) << "seed " << seed;
    EXPECT_EQ(Simulate(drawn.script, assets), drawn.trace) << "seed " << seed;
  }
}

// Recordings made before an arrow reached a recording once hold it twice:
// a press and its key-down. The key-down still plays as it did then, so
// such a recording replays to the trace it was made with.
TEST_F(Session, AnOldRecordingsArrowKeyLinePlaysAsItDid) {
  const std::string trace =
      Simulate("key I\nkey 1\nwait 4600\npress LEFT\nkey CODE:37\nwait 20\nrelease LEFT\n", assets);
  EXPECT_NE(trace.find("{\"ev\":\"key\",\"t\":4600,\"code\":37,\"snd\":[]}\n"), std::string::npos);
  EXPECT_EQ(Count(trace, "\"ev\":\"key\""), 3);
}

TEST_F(Session, SavedSettingsAndHiScoreComeInAsTheRecordingSaysThem) {
  const Recorded live = PlayLive(assets, 6, 6000, {false, 4, 25000});
  EXPECT_EQ(live.script.rfind("hiscore 25000\nkey E\nkey S\nkey S\nwait ", 0), 0u) << live.script.substr(0, 80);
  EXPECT_EQ(live.trace.substr(0, live.trace.find("\n{\"ev\":\"key\",\"t\":0,\"code\":83")),
            "{\"ev\":\"key\",\"t\":0,\"code\":69,\"snd\":[]}")
      << "the settings come in as the keys at time 0";
  EXPECT_NE(live.trace.find("\"game\":{\"enhanced\":0,\"hi\":"), std::string::npos);
  EXPECT_EQ(Simulate(live.script, assets), live.trace);
  // Where the saved settings are the defaults, the recording says nothing of them.
  EXPECT_EQ(PlayLive(assets, 6, 10).script.rfind("wait ", 0), 0u);
}

TEST_F(Session, EveryCatchUpAndHoldOfTheRecordingCounts) {
  const Recorded live = PlayLive(assets, 4, 12000);
  ASSERT_EQ(Simulate(live.script, assets), live.trace);
  EXPECT_NE(Simulate(Replace(live.script, "\ncatchup ", "\nwait "), assets), live.trace)
      << "read as plain waits, the catch-ups fire the ticks the real clock let go";
  EXPECT_NE(Simulate(Replace(live.script, "\nhold ", "\n# hold "), assets), live.trace)
      << "without its holds, the game after a catch starts its intro too soon";
}

// The window's replay: the script played in pieces, as the real clock
// allows, at whatever pace, must take the very steps gulpo-sim takes.
std::string PlayInPieces(const std::string& script, const Assets& assets, unsigned seed) {
  const ParsedScript parsed = ParseScript(script);
  HeadlessProgram program(assets);
  MemoryFile out;
  TraceWriter trace(program.session().State(), out.get());
  program.session().Watch(trace);
  struct Outputs final : ScriptPlayer::Outputs {
    TraceWriter* trace;
    HeadlessProgram* program;
    bool Dump(const Step&) override {
      trace->State(program->Now());
      return true;
    }
    bool Shot(const Step&) override { return true; }
  } outputs;
  outputs.trace = &trace;
  outputs.program = &program;
  ScriptPlayer player(parsed.steps, program.session(), outputs);
  std::mt19937 dice(seed);
  std::int64_t target = 0;
  while (player.PlayUntil(target)) {
    const std::int64_t next = player.NextStop();
    EXPECT_GT(next, target) << "the player stopped with a line ready to run";
    target += 1 + static_cast<std::int64_t>(dice() % 40);
  }
  trace.State(program.Now());
  return out.Close();
}

// The trace's pause lines come from the one place the pause is kept: a
// pause a replay left behind (the attract screen resumes it outside any key)
// is not written as a resume at the next key.
TEST_F(Session, ATraceWritesNoPauseLeftOutsideAKey) {
  HeadlessProgram program(assets);
  gulpo::Session& session = program.session();
  MemoryFile out;
  TraceWriter trace(session.State(), out.get());
  session.Watch(trace);
  session.Key(kKeyI);
  session.Key(kKey1);
  program.Wait(5000);
  session.Key(kKeyP);
  ASSERT_TRUE(session.Paused());
  session.BackToAttract();
  session.Key(kKeyI);
  session.Key(kKey1);
  program.Wait(5000);
  session.Key(kKeyP);
  session.Unwatch(trace);
  trace.Flush();
  const std::string lines = out.Close();
  EXPECT_EQ(Count(lines, "\"pause\""), 2) << "one pause line for each P, none at the coin:\n" << lines;
}

TEST_F(Session, AReplayInPiecesTakesTheSimulatorsSteps) {
  const Recorded live = PlayLive(assets, 5, 12000);
  ASSERT_GT(Count(live.script, "\ncatchup "), 0);
  for (const unsigned seed : {1u, 2u}) {
    EXPECT_EQ(PlayInPieces(live.script, assets, seed), live.trace) << "seed " << seed;
  }
}

}  // namespace
}  // namespace gulpo::replay
