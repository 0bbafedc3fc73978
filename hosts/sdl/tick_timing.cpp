/*
 * Records how late each game tick starts against its due time in a fixed histogram, and keeps
 * running totals for each stretch of play. GameTick opens a stretch on the first tick after one
 * ended, and EndStretch folds it into the finished totals once the game tick stops. Summarize adds
 * the open stretch to those totals and turns them into counts, a rate and percentiles, which Write
 * saves as text.
 */
#include "hosts/sdl/tick_timing.h"

#include <algorithm>
#include <cstdio>

#include "files/files.h"

namespace gulpo {

void TickTiming::GameTick(std::int64_t dueUs, std::int64_t startUs, bool stillRunning) {
  const std::int64_t late = std::max<std::int64_t>(0, startUs - dueUs);
  // Each bucket is 10 us wide, so a tick 25 us late goes to step 2; anything 199990 us late or
  // more shares the last step.
  const auto step = std::min<std::size_t>(static_cast<std::size_t>(late / kStepUs), kSteps - 1);
  ++histogram_[step];
  maxUs_ = std::max(maxUs_, late);
  ++ticks_;
  if (!inStretch_) {
    inStretch_ = true;
    firstDueUs_ = dueUs;
    firstStartUs_ = startUs;
    stretchTicks_ = 0;
  }
  lastDueUs_ = dueUs;
  lastStartUs_ = startUs;
  ++stretchTicks_;
  if (!stillRunning) EndStretch();
}

std::int64_t TickTiming::OpenLetGo() const {
  if (!inStretch_ || stretchTicks_ == 0) return 0;
  // Due times are taken to sit on the interval's grid: first due 0 and last due 50000 at 10000 us
  // give 6 slots, and with 4 ticks run, 2 were let go.
  const std::int64_t onGrid = (lastDueUs_ - firstDueUs_) / intervalUs_ + 1;
  return onGrid - stretchTicks_;
}

void TickTiming::EndStretch() {
  doneIntervals_ += OpenIntervals();
  doneUs_ += lastStartUs_ - firstStartUs_;
  doneLetGo_ += OpenLetGo();
  inStretch_ = false;
  stretchTicks_ = 0;
}

TickTiming::Summary TickTiming::Summarize() const {
  Summary s;
  s.ticks = ticks_;
  s.maxUs = maxUs_;
  const std::int64_t intervals = doneIntervals_ + (inStretch_ ? OpenIntervals() : 0);
  const std::int64_t spanUs = doneUs_ + (inStretch_ ? lastStartUs_ - firstStartUs_ : 0);
  s.letGo = doneLetGo_ + OpenLetGo();
  // Intervals between started ticks over the time they spanned, so 99 intervals over 990000 us
  // gives 100 per second; the gaps between stretches are left out.
  s.perSecond = spanUs > 0 ? static_cast<double>(intervals) * 1e6 / static_cast<double>(spanUs) : 0;
  // The smallest step that holds the wanted share of the ticks, by its upper edge.
  const auto percentile = [this](double share) -> std::int64_t {
    if (ticks_ == 0) return 0;
    // Rounds the share up to a whole count: 3 ticks at 0.50 want 2.
    const auto wanted = static_cast<std::int64_t>(share * static_cast<double>(ticks_) + 0.999999);
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < kSteps; ++i) {
      seen += histogram_[i];
      if (seen >= wanted) return static_cast<std::int64_t>(i + 1) * kStepUs;
    }
    return static_cast<std::int64_t>(kSteps) * kStepUs;
  };
  s.p50Us = percentile(0.50);
  s.p99Us = percentile(0.99);
  return s;
}

bool TickTiming::Write(const std::string& path, std::string& error) const {
  const Summary s = Summarize();
  char text[512];
  const int n = std::snprintf(text, sizeof text,
                              "game_ticks %lld\nticks_let_go %lld\nticks_per_second %.2f\n"
                              "lateness_p50_us %lld\nlateness_p99_us %lld\nlateness_max_us %lld\n",
                              static_cast<long long>(s.ticks), static_cast<long long>(s.letGo),
                              s.perSecond, static_cast<long long>(s.p50Us),
                              static_cast<long long>(s.p99Us), static_cast<long long>(s.maxUs));
  // Whole or not at all: a reader never sees half a report.
  std::string why;
  if (WriteWholeFile(path, text, static_cast<std::size_t>(n), why)) return true;
  error = path + ": " + why;
  return false;
}

}  // namespace gulpo
