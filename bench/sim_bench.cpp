// gulpo-sim's throughput: a long scripted game, its trace written to
// /dev/null, reported as game ticks a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/sim_run.h"
#include "bench/bench_game.h"
#include "replay/script.h"

namespace gulpo::bench {
namespace {

// Five minutes of play: the arrows change every 400 ms, and a coin and a
// start every five seconds begin a new game whenever the last one is over.
std::string LongGameScript() {
  constexpr const char* kArrows[] = {"UP", "LEFT", "DOWN", "RIGHT", "UP", "RIGHT", "DOWN", "LEFT"};
  constexpr int kMinutes = 5;
  std::string script = "key I\nkey 1\n";
  int arrow = 0;
  for (int ms = 0; ms < kMinutes * 60000; ms += 400) {
    if (ms % 5000 == 0) script += "key I\nkey 1\n";
    script += std::string("release ") + kArrows[arrow % 8] + "\n";
    ++arrow;
    script += std::string("press ") + kArrows[arrow % 8] + "\nwait 400\n";
  }
  return script;
}

void BM_SimLongGame(benchmark::State& state) {
  const Assets assets = BlankAssets();
  const replay::ParsedScript script = replay::ParseScript(LongGameScript());
  if (!script.Ok()) {
    state.SkipWithError(script.error.c_str());
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::int64_t ticks = 0;
  for (auto _ : state) {
    const replay::RunResult result = replay::RunScript(script.steps, assets, sink, {});
    if (result.exitCode != 0) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    ticks += result.gameTicks;
  }
  std::fclose(sink);
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_run"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SimLongGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gulpo::bench
