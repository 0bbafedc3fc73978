// The game's window: which element shows where surfaces overlap, and the
// order its timers tick in.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/form.h"
#include "tests/support/no_text.h"

namespace gulpo {
namespace {

using testing::NoText;  // text is not what these tests look at

// The play field reaches 7 rows into the status bar (down to row 526); the
// maze's bottom wall lies there, so the play field lies on top.
TEST(Compose, ThePlayFieldLiesOverTheStatusBarWhereTheyMeet) {
  Window w;
  // A maze whose every row has a colour of its own, and a status bar in
  // another, so that neither can pass for the other.
  Picture maze;
  maze.width = 448;
  maze.height = 496;
  for (int y = 0; y < maze.height; ++y) maze.pixels.insert(maze.pixels.end(), 448, static_cast<Pixel>(0x010000 * y + 7));
  w.pctScreen.SetPicture(&maze);
  constexpr Pixel kBar = 0x123456;
  w.pctStats.backColor = kBar;
  w.pctStats.Clear();
  w.lblKeys.visible = false;  // as in play: only the surfaces show

  struct Case {
    const char* what;
    bool playing;
  } cases[] = {{"in play", true}, {"on the attract screen", false}};
  for (const Case& c : cases) {
    if (c.playing) {
      w.pctScreen.Show();
    } else {
      w.pctScreen.Hide();
    }
    NoText text;
    Composer composer(text);
    Frame frame;
    composer.Update(w, frame);
    const int fieldBottom = w.pctScreen.top + w.pctScreen.height;
    ASSERT_GT(fieldBottom, w.pctStats.top);
    for (int y = w.pctStats.top; y < w.pctStats.top + w.pctStats.height; ++y) {
      for (const int x : {0, 100, 224, 447}) {
        const bool field = c.playing && y < fieldBottom;
        const Pixel want = field ? maze.At(x, y - w.pctScreen.top) : kBar;
        ASSERT_EQ(frame.At(x, y), want) << c.what << ": window pixel (" << x << ", " << y << ")";
      }
    }
  }
}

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
  while (auto id = NextDue(w, until, false)) {
    Timer& t = w.TimerFor(*id);
    now = t.due;
    AdvanceTimer(t, until, false);
    out.push_back({*id, now});
    handler(*id, now);
  }
  now = until;
  return out;
}

TEST(FormTimers, AttractTimersTickOnTheirPhaseInOrder) {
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

TEST(FormTimers, StopDiscardsThePhaseAndRestartBeginsANewOne) {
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

TEST(FormTimers, AHandlerThatStopsATimerCancelsItsTicksDueAtTheSameMoment) {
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

}  // namespace
}  // namespace gulpo
