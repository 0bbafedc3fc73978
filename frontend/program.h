#pragma once
// The program's events: the load event at start-up and the timer ticks, and
// the loop that fires the ticks that fall due. Both the real window and the
// headless simulator drive the game through these.

#include <cstdint>

#include "frontend/program_state.h"
#include "game/cabinet.h"

namespace gulpo {

// The window's load event: the records' defaults, Image1's picture and the
// attract screen.
void Load(Cabinet& g);

// Runs the handler of one timer's tick.
void OnTimer(Cabinet& g, TimerId id);

// Something that wants to know about each tick after its handler ran (the
// simulator's trace). May be empty.
class TickObserver {
 public:
  virtual ~TickObserver() = default;
  virtual void AfterTick(TimerId id, std::int64_t due) = 0;
};

// What one run of the due ticks did.
struct TickPass {
  int fired = 0;
  std::int64_t dropped = 0;  // ticks let go to catch up with the clock
};

// Fires, in time order, every tick that falls due at or before `until`.
// `setNow` is told each tick's moment before its handler runs (the game's
// clock moves there). With `coalesce` (the real clock after a stall) a timer
// that fell behind ticks once and its missed ticks are dropped. Stops early
// when the program has ended; a paused game's timers stand still.
template <typename SetNow>
TickPass RunDueTicks(Cabinet& g, const ProgramState& p, std::int64_t until, bool coalesce, SetNow&& setNow,
                     TickObserver* observer = nullptr);

}  // namespace gulpo

#include "game/form.h"

namespace gulpo {

template <typename SetNow>
TickPass RunDueTicks(Cabinet& g, const ProgramState& p, std::int64_t until, bool coalesce, SetNow&& setNow,
                     TickObserver* observer) {
  TickPass pass;
  while (!p.ended) {
    const auto id = NextDue(g.frm, until, p.pausedSince.has_value());
    if (!id) break;
    Timer& t = g.frm.TimerFor(*id);
    const std::int64_t due = t.due;
    setNow(due);
    pass.dropped += AdvanceTimer(t, until, coalesce);
    OnTimer(g, *id);
    ++pass.fired;
    if (observer != nullptr) observer->AfterTick(*id, due);
  }
  return pass;
}

}  // namespace gulpo
