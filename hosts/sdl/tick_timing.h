#pragma once
// How punctually the real loop runs the game tick, for the benchmarks: how
// late each tick starts after the moment it fell due, how many ticks the
// loop let go after a stall, and the rate over each stretch of play (a
// stretch ends when the game tick stops: an intro, a lost life, game over).
// Lateness goes into a histogram of 10 us steps, so a session of any length
// costs the same memory and no allocation per tick.

#include <array>
#include <cstdint>
#include <string>

namespace gulpo {

class TickTiming {
 public:
  // `intervalUs`: the game tick's period.
  explicit TickTiming(std::int64_t intervalUs = 10000) : intervalUs_(intervalUs) {}

  // A game tick that fell due at `dueUs` started at `startUs` (both on the
  // loop's clock, in microseconds). `stillRunning` says whether the game tick
  // was still running once its handler ended.
  void GameTick(std::int64_t dueUs, std::int64_t startUs, bool stillRunning);

  struct Summary {
    std::int64_t ticks = 0;
    std::int64_t letGo = 0;      // ticks the grid had but the loop dropped
    double perSecond = 0;        // over the stretches of play, by the clock
    std::int64_t p50Us = 0;      // lateness: median and 99th percentile, each
    std::int64_t p99Us = 0;      // rounded up to the histogram's step,
    std::int64_t maxUs = 0;      // and the worst, exactly
  };
  Summary Summarize() const;

  // "name value" lines, written whole or not at all.
  bool Write(const std::string& path, std::string& error) const;

  static constexpr std::int64_t kStepUs = 10;
  static constexpr std::size_t kSteps = 20000;  // up to 200 ms; later ones count in the last

 private:
  std::array<std::uint32_t, kSteps> histogram_{};
  std::int64_t ticks_ = 0;
  std::int64_t maxUs_ = 0;
  // The stretch of play under way, and the ones done.
  bool inStretch_ = false;
  std::int64_t firstDueUs_ = 0, lastDueUs_ = 0, firstStartUs_ = 0, lastStartUs_ = 0;
  std::int64_t stretchTicks_ = 0;
  std::int64_t doneIntervals_ = 0, doneUs_ = 0, doneLetGo_ = 0;
  std::int64_t intervalUs_;

  void EndStretch();
  std::int64_t OpenIntervals() const { return stretchTicks_ > 0 ? stretchTicks_ - 1 : 0; }
  std::int64_t OpenLetGo() const;
};

}  // namespace gulpo
