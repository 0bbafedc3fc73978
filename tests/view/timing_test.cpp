// The view kit's timers on a clock moved by hand, and the arrow-key latch.
#include <gtest/gtest.h>

#include <array>

#include "host/host.h"
#include "view/scheduler.h"

namespace gulpo {
namespace {

// Three timers listed in firing order; the middle one is held when asked.
struct Set {
  Timer first{50, true};
  Timer second{20, true};
  Timer third{50, true};
  // Only the middle slot gets the hold flag; first and third are built from their timer alone.
  std::array<TimerSlot, 3> Slots(bool holdSecond) const {
    return {{{&first}, {&second, holdSecond}, {&third}}};
  }
};

TEST(Timers, TheNextDueIsTheEarliestRunningOneAndTiesGoByTheList) {
  struct Case {
    const char* what;
    bool holdSecond, stopFirst;
    std::int64_t until;
    std::optional<std::size_t> next;
  };
  // Each case's next is the slot index expected, or none. With dues of 50, 20 and 50, an until of
  // 100 picks the middle one at 20 and 19 picks none. Holding the middle leaves two timers due at
  // 50, and the one listed first wins.
  const Case cases[] = {
      {"the earliest tick", false, false, 100, 1},
      {"nothing due yet", false, false, 19, std::nullopt},
      {"a held timer never falls due", true, false, 100, 0},
      {"of two due at once, the one listed first", true, false, 50, 0},
      {"a stopped timer never falls due", true, true, 50, 2},
  };
  for (const Case& c : cases) {
    Set s;
    if (c.stopFirst) s.first.Stop();
    const auto slots = s.Slots(c.holdSecond);
    EXPECT_EQ(NextDue(slots, c.until), c.next) << c.what;
  }
  // EarliestDue gives the earliest tick among the running, unheld slots: 20, then 50 with the
  // middle one held, and none once the other two are stopped.
  Set s;
  EXPECT_EQ(EarliestDue(s.Slots(false)), 20);
  EXPECT_EQ(EarliestDue(s.Slots(true)), 50) << "a held timer has no tick to come";
  s.first.Stop();
  s.third.Stop();
  EXPECT_EQ(EarliestDue(s.Slots(true)), std::nullopt);
}

TEST(Timers, PostponingMovesOnlyTheRunningOnes) {
  Set s;
  s.second.Stop();
  std::array<Timer*, 3> all{&s.first, &s.second, &s.third};
  PostponeRunning(all, 35);
  EXPECT_EQ(s.first.due, 85);
  EXPECT_EQ(s.second.due, 20) << "a stopped timer starts a new phase when started again";
  EXPECT_EQ(s.third.due, 85);
}

TEST(Timers, TheRealClockTicksOnceAfterAStallAndKeepsItsGrid) {
  struct Case {
    const char* what;
    std::int64_t due, now;
    bool coalesce;
    std::int64_t nextDue, dropped;
  };
  // With an interval of 10 and a due of 20, a call at 1523 finds 151 ticks due (20, 30, ... 1520).
  // One fires, 150 are dropped, and the next due stays on the grid at 1530. Without coalescing,
  // only the tick at 20 fires and the due moves to 30.
  const Case cases[] = {
      {"missed ticks are dropped, the phase is kept", 20, 1523, true, 1530, 150},
      {"the virtual clock fires every tick", 20, 1523, false, 30, 0},
      {"a tick one interval late drops the one now due", 20, 30, true, 40, 1},
      {"on time: nothing dropped", 20, 29, true, 30, 0},
  };
  for (const Case& c : cases) {
    Timer t(10, true);
    t.due = c.due;
    EXPECT_EQ(AdvanceTimer(t, c.now, c.coalesce), c.dropped) << c.what;
    EXPECT_EQ(t.due, c.nextDue) << c.what;
  }
}

}  // namespace
}  // namespace gulpo
