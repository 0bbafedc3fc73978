// The verifier's speed: an hour of scripted play, stamped as the window
// stamps it, verified whole (reading its stamp and script, replaying it
// against its checks) beside the same session replayed by the rules alone
// (no trace, no digest, nothing watching). Both report game ticks a second;
// the goal is 10 M a second for the verifier, an hour (360,000 ticks of
// play) in under 40 ms. The older formats are shown too, for scale.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"
#include "frontend/session.h"
#include "replay/player.h"
#include "replay/script.h"
#include "replay/verify.h"

namespace gulpo::bench {
namespace {

// An hour: the arrows change every 400 ms, and a coin and a start every
// five seconds begin a new game whenever the last one is over.
std::string HourScript() {
  constexpr const char* kArrows[] = {"UP", "LEFT", "DOWN", "RIGHT", "UP", "RIGHT", "DOWN", "LEFT"};
  std::string script = "key I\nkey 1\n";
  int arrow = 0;
  for (int ms = 0; ms < 60 * 60000; ms += 400) {
    if (ms % 5000 == 0) script += "key I\nkey 1\n";
    script += std::string("release ") + kArrows[arrow % 8] + "\n";
    ++arrow;
    script += std::string("press ") + kArrows[arrow % 8] + "\nwait 400\n";
  }
  return script;
}

const Assets& TheAssets() {
  static const Assets assets = BlankAssets();
  return assets;
}

const std::string& Recording(int format) {
  const auto stamped = [](int f) {
    return replay::StampScript(replay::ParseScript(HourScript()).steps, TheAssets(), {"1.0.0", "", "", "now"}, f);
  };
  static const std::string kFormats[3] = {stamped(1), stamped(2), stamped(3)};
  return kFormats[format - 1];
}

void Rate(benchmark::State& state, std::int64_t ticks) {
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_run"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}

void VerifyHour(benchmark::State& state, int format) {
  const std::string& recording = Recording(format);
  std::int64_t ticks = 0;
  for (auto _ : state) {
    const replay::Verdict verdict = replay::Verify(recording, TheAssets());
    if (!verdict.Holds()) {
      state.SkipWithError(verdict.message.c_str());
      return;
    }
    ticks += verdict.ticks;
  }
  Rate(state, ticks);
}

void BM_VerifyHour(benchmark::State& state) { VerifyHour(state, replay::kRecordingFormat); }
void BM_VerifyHourFormat1(benchmark::State& state) { VerifyHour(state, 1); }
void BM_VerifyHourFormat2(benchmark::State& state) { VerifyHour(state, 2); }

// Counts the game ticks and nothing else.
class TickCount final : public DriverObserver {
 public:
  void OnTick(TimerId id, std::int64_t) override { ticks += id == TimerId::tmrKeyBoard ? 1 : 0; }
  std::int64_t ticks = 0;
};

class NoOutputs final : public replay::ScriptPlayer::Outputs {
 public:
  bool Dump(const replay::Step&) override { return true; }
  bool Shot(const replay::Step&) override { return true; }
};

class Quiet final : public Speaker {
 public:
  std::int64_t Play(Sound, SoundWait) override { return 0; }
  void SetMuted(bool) override {}
  bool Muted() const override { return false; }
};

// The same session by the rules alone: the script parsed once, outside the timing.
void BM_ReplayHourRulesAlone(benchmark::State& state) {
  const replay::ParsedScript script = replay::ParseScript(Recording(replay::kRecordingFormat));
  std::int64_t ticks = 0;
  for (auto _ : state) {
    Quiet speaker;
    Session session(TheAssets(), speaker, SessionOptions{.pixels = Pixels::NotKept});
    TickCount count;
    session.Watch(count);
    NoOutputs outputs;
    replay::ScriptPlayer player(script.steps, session, outputs);
    player.PlayUntil(replay::ScriptPlayer::kNoLimit);
    ticks += count.ticks;
  }
  Rate(state, ticks);
}

BENCHMARK(BM_VerifyHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayHourRulesAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyHourFormat1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyHourFormat2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gulpo::bench
