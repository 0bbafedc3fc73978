#pragma once
// Which timer tick falls due next. Ticks due at the same moment fire in the
// order tmrReady, tmrLink, tmrFlash, tmrKeyBoard, tmrNotice. While the game
// is paused its timers (all but tmrNotice) never fall due.

#include <cstdint>
#include <optional>

#include "view/window.h"

namespace gulpo {

// The running timer whose tick falls first at or before `until`, if any.
std::optional<TimerId> NextDue(const Window& w, std::int64_t until);

// The earliest tick of any running timer, if one is running.
std::optional<std::int64_t> EarliestDue(const Window& w);

// Takes the tick now falling due off the timer: its next one follows one
// interval later. With `coalesce`, ticks already missed by `now` (a stall of
// the real clock) are dropped, keeping the timer's phase: it ticks once and
// goes on, never in a burst. Returns how many ticks were dropped.
std::int64_t AdvanceTimer(Timer& t, std::int64_t now, bool coalesce);

// The four timers of the game (not the window's notice timer).
bool IsGameTimer(TimerId id);

// Pausing: the game's timers stand still from `now` on. Resuming at `now`
// moves each running one's next tick on by the time it stood still, so the
// ticks after a pause come at the same distances as if there had been none.
void FreezeGameTimers(Window& w, std::int64_t now);
void ThawGameTimers(Window& w, std::int64_t now);

}  // namespace gulpo
