#include "view/scheduler.h"

namespace gulpo {
namespace {
constexpr TimerId kOrder[] = {TimerId::tmrReady, TimerId::tmrLink, TimerId::tmrFlash,
                              TimerId::tmrKeyBoard};

const Timer& Get(const Window& w, TimerId id) { return const_cast<Window&>(w).TimerFor(id); }
}  // namespace

std::optional<TimerId> NextDue(const Window& w, std::int64_t until) {
  std::optional<TimerId> best;
  std::int64_t bestDue = 0;
  for (const TimerId id : kOrder) {
    const Timer& t = Get(w, id);
    if (!t.enabled || t.due > until) continue;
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
    if (t.enabled && (!earliest || t.due < *earliest)) earliest = t.due;
  }
  return earliest;
}

void AdvanceTimer(Timer& t, std::int64_t now, bool coalesce) {
  t.due += t.interval;
  if (coalesce && t.due <= now) t.due += ((now - t.due) / t.interval + 1) * t.interval;
}

}  // namespace gulpo
