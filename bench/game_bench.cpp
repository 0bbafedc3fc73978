// One game tick with its drawing, and the three model steps without it.
//
// Each runs a stretch of play from the first game tick of a game and then
// rewinds (outside the timing): 250 ticks keep it in plain play, eating pills
// with the ghosts out, before the first catch.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include "game/game.h"
#include "game/movement.h"

namespace gulpo::bench {
namespace {

constexpr int kStretch = 250;

template <typename Step>
void RunStretches(benchmark::State& state, Step step) {
  GameInProgress play;
  Cabinet& g = play.game();
  int n = 0;
  for (auto _ : state) {
    step(g);
    play.TakeDamage();
    benchmark::ClobberMemory();
    if (++n == kStretch) {
      state.PauseTiming();
      play.Rewind();
      n = 0;
      state.ResumeTiming();
    }
  }
}

void BM_GameTick(benchmark::State& state) { RunStretches(state, [](Cabinet& g) { GameTick(g); }); }

void BM_ModelSteps(benchmark::State& state) {
  RunStretches(state, [](Cabinet& g) {
    MoveGulpo(g);
    MoveGhosts(g);
    CheckCollisions(g);
  });
}

void BM_MoveGulpo(benchmark::State& state) { RunStretches(state, [](Cabinet& g) { MoveGulpo(g); }); }
void BM_MoveGhosts(benchmark::State& state) { RunStretches(state, [](Cabinet& g) { MoveGhosts(g); }); }
void BM_CheckCollisions(benchmark::State& state) {
  RunStretches(state, [](Cabinet& g) { CheckCollisions(g); });
}

BENCHMARK(BM_GameTick);
BENCHMARK(BM_ModelSteps);
BENCHMARK(BM_MoveGulpo);
BENCHMARK(BM_MoveGhosts);
BENCHMARK(BM_CheckCollisions);

}  // namespace
}  // namespace gulpo::bench
