// The timers on the virtual clock, and the arrow-key latch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "view/scheduler.h"

namespace gulpo {
namespace {

struct Fired {
  TimerId id;
  std::int64_t at;
  friend bool operator==(const Fired&, const Fired&) = default;
};

// Runs every tick due up to `until`, as the headless loop does, letting
// `handler` act inside each tick.
template <typename Handler>
std::vector<Fired> RunTimers(Window& w, std::int64_t& now, std::int64_t until, Handler handler) {
  std::vector<Fired> out;
  while (auto id = NextDue(w, until)) {
    Timer& t = w.TimerFor(*id);
    now = t.due;
    AdvanceTimer(t, until, false);
    out.push_back({*id, now});
    handler(*id, now);
  }
  now = until;
  return out;
}

TEST(Timers, AttractTimersTickOnTheirPhaseInOrder) {
  Window w;
  std::int64_t now = 0;
  const auto fired = RunTimers(w, now, 1000, [](TimerId, std::int64_t) {});
  int link = 0, flash = 0;
  for (const Fired& f : fired) {
    if (f.id == TimerId::tmrLink) {
      EXPECT_EQ(f.at, 100 * ++link);
    }
    if (f.id == TimerId::tmrFlash) {
      EXPECT_EQ(f.at, 500 * ++flash);
    }
  }
  EXPECT_EQ(link, 10);
  EXPECT_EQ(flash, 2);
  // At 500 both fall due: tmrLink fires before tmrFlash.
  const auto at500 = std::find(fired.begin(), fired.end(), Fired{TimerId::tmrFlash, 500});
  ASSERT_NE(at500, fired.begin());
  EXPECT_EQ(*(at500 - 1), (Fired{TimerId::tmrLink, 500}));
}

TEST(Timers, StopDiscardsThePhaseAndRestartBeginsANewOne) {
  Window w;
  w.tmrLink.Stop();
  w.tmrFlash.Stop();
  std::int64_t now = 0;
  w.tmrReady.Start(130);
  w.tmrReady.Start(200);  // already running: no change
  auto fired = RunTimers(w, now, 1130, [](TimerId, std::int64_t) {});
  ASSERT_EQ(fired, (std::vector<Fired>{{TimerId::tmrReady, 630}, {TimerId::tmrReady, 1130}}));
  w.tmrReady.Stop();
  w.tmrReady.Start(1200);
  fired = RunTimers(w, now, 1700, [](TimerId, std::int64_t) {});
  EXPECT_EQ(fired, (std::vector<Fired>{{TimerId::tmrReady, 1700}}));
}

TEST(Timers, AHandlerThatStopsATimerCancelsItsTicksDueAtTheSameMoment) {
  Window w;
  std::int64_t now = 0;
  w.tmrReady.Start(0);  // ticks at 500 like tmrFlash, and before it
  const auto fired = RunTimers(w, now, 500, [&w](TimerId id, std::int64_t) {
    if (id == TimerId::tmrReady) {
      w.tmrFlash.Stop();
      w.tmrKeyBoard.Start(500);  // started inside a handler: first tick one interval later
    }
  });
  for (const Fired& f : fired) EXPECT_NE(f.id, TimerId::tmrFlash);
  EXPECT_EQ(w.tmrKeyBoard.due, 510);
}

TEST(Timers, TheRealClockTicksOnceAfterAStallAndKeepsItsGrid) {
  struct Case {
    const char* what;
    std::int64_t due, now;
    bool coalesce;
    std::int64_t nextDue, dropped;
  };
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

TEST(KeyLatch, PressedWhenDownOrPressedSinceTheLastQuery) {
  KeyLatch keys;
  EXPECT_EQ(keys.Query(VK_UP), 0);
  keys.Press(VK_UP);
  keys.Release(VK_UP);
  EXPECT_NE(keys.Query(VK_UP), 0) << "a tap between two queries counts once";
  EXPECT_EQ(keys.Query(VK_UP), 0);
  keys.Press(VK_LEFT);
  EXPECT_NE(keys.Query(VK_LEFT), 0);
  EXPECT_NE(keys.Query(VK_LEFT), 0) << "held down";
  EXPECT_EQ(keys.Query(VK_RIGHT), 0) << "keys are independent";
  keys.ReleaseAll();
  EXPECT_EQ(keys.Query(VK_LEFT), 0);
  keys.Press(65);  // not an arrow: ignored
  EXPECT_EQ(keys.Query(65), 0);
}

}  // namespace
}  // namespace gulpo
