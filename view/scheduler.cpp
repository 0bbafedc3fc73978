/*
 * Picks and advances ticks of timers on a millisecond clock.
 */
#include "view/scheduler.h"

namespace gulpo {
namespace {
// A timer counts only while enabled and not held in its slot.
bool Running(const TimerSlot& s) { return s.timer->enabled && !s.held; }
}  // namespace

std::optional<std::size_t> NextDue(std::span<const TimerSlot> timers, std::int64_t until) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < timers.size(); ++i) {
    const Timer& t = *timers[i].timer;
    if (!Running(timers[i]) || t.due > until) continue;
    // Strict less-than keeps the earlier-listed timer on a tie.
    if (!best || t.due < timers[*best].timer->due) best = i;
  }
  return best;
}

std::optional<std::int64_t> EarliestDue(std::span<const TimerSlot> timers) {
  std::optional<std::int64_t> earliest;
  for (const TimerSlot& s : timers) {
    if (Running(s) && (!earliest || s.timer->due < *earliest)) earliest = s.timer->due;
  }
  return earliest;
}

std::int64_t AdvanceTimer(Timer& t, std::int64_t now, bool coalesce) {
  t.due += t.interval;
  if (!coalesce || t.due > now) return 0;
  // Interval 10, due 20, now 45: dropped = 25/10 + 1 = 3, due becomes 50.
  const std::int64_t dropped = (now - t.due) / t.interval + 1;
  t.due += dropped * t.interval;
  return dropped;
}

void PostponeRunning(std::span<Timer* const> timers, std::int64_t by) {
  for (Timer* t : timers) {
    // Stopped timers are skipped; Start sets their due afresh.
    if (t->enabled) t->due += by;
  }
}

}  // namespace gulpo
