#pragma once
// Timers on a clock of milliseconds, and which tick falls due next among a
// set of them. The set is given in the order its ticks fire when due at the
// same moment; a timer held in the set (say, one of a paused game) never
// falls due.

#include <cstdint>
#include <optional>
#include <span>

namespace gulpo {

// A timer ticks at start + k x interval while it stays enabled.
struct Timer {
  explicit Timer(int intervalMs, bool running = false) : interval(intervalMs), enabled(running) {
    due = interval;
  }
  int interval;
  bool enabled;
  std::int64_t due;  // when the next tick falls, while enabled

  // Starting a running timer changes nothing; a stopped one restarts its phase.
  void Start(std::int64_t now) {
    if (enabled) return;
    enabled = true;
    due = now + interval;
  }
  void Stop() { enabled = false; }
};

// One timer of a set, and whether it is held (stands still) just now.
struct TimerSlot {
  const Timer* timer;
  bool held = false;
};

// The index of the running timer whose tick falls first at or before
// `until`, if any; of two due at the same moment, the one listed first.
std::optional<std::size_t> NextDue(std::span<const TimerSlot> timers, std::int64_t until);

// The earliest tick of any running timer of the set, if one is running.
std::optional<std::int64_t> EarliestDue(std::span<const TimerSlot> timers);

// Takes the tick now falling due off the timer: its next one follows one
// interval later. With `coalesce`, ticks already missed by `now` (a stall of
// the real clock) are dropped, keeping the timer's phase: it ticks once and
// goes on, never in a burst. Returns how many ticks were dropped.
std::int64_t AdvanceTimer(Timer& t, std::int64_t now, bool coalesce);

// Moves each running timer's next tick `by` later: timers that stood still
// for that long take up their phases again as if they had not.
void PostponeRunning(std::span<Timer* const> timers, std::int64_t by);

}  // namespace gulpo
