#include "view/scheduler.h"

namespace gulpo {
namespace {
constexpr TimerId kOrder[] = {TimerId::tmrReady, TimerId::tmrLink, TimerId::tmrFlash,
                              TimerId::tmrKeyBoard, TimerId::tmrNotice};

const Timer& Get(const Window& w, TimerId id) { return const_cast<Window&>(w).TimerFor(id); }

// A timer that may fall due now: a paused game's timers may not.
bool Running(const Window& w, TimerId id) {
  return Get(w, id).enabled && (!w.pausedSince || !IsGameTimer(id));
}
}  // namespace

bool IsGameTimer(TimerId id) { return id != TimerId::tmrNotice; }

void FreezeGameTimers(Window& w, std::int64_t now) {
  if (!w.pausedSince) w.pausedSince = now;
}

void ThawGameTimers(Window& w, std::int64_t now) {
  if (!w.pausedSince) return;
  const std::int64_t stood = now - *w.pausedSince;
  for (const TimerId id : kOrder) {
    Timer& t = w.TimerFor(id);
    if (IsGameTimer(id) && t.enabled) t.due += stood;
  }
  w.pausedSince.reset();
}

std::optional<TimerId> NextDue(const Window& w, std::int64_t until) {
  std::optional<TimerId> best;
  std::int64_t bestDue = 0;
  for (const TimerId id : kOrder) {
    const Timer& t = Get(w, id);
    if (!Running(w, id) || t.due > until) continue;
    if (!best || t.due < bestDue) {
      best = id;
      bestDue = t.due;
    }
  }
  return best;
}

std::optional<std::int64_t> EarliestDue(const Window& w) {
  std::optional<std::int64_t> earliest;
  for (const TimerId id : kOrder) {
    const Timer& t = Get(w, id);
    if (Running(w, id) && (!earliest || t.due < *earliest)) earliest = t.due;
  }
  return earliest;
}

std::int64_t AdvanceTimer(Timer& t, std::int64_t now, bool coalesce) {
  t.due += t.interval;
  if (!coalesce || t.due > now) return 0;
  const std::int64_t dropped = (now - t.due) / t.interval + 1;
  t.due += dropped * t.interval;
  return dropped;
}

}  // namespace gulpo
