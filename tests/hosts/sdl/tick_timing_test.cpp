// The benchmarks' record of how punctually the game tick ran.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "hosts/sdl/tick_timing.h"

namespace gulpo {
namespace {

// One replayed tick: the ms it fell due, the µs it ran past that, and whether ticking went on
// after it; false marks the last tick before the game stopped ticking.
struct Tick {
  std::int64_t dueMs;
  std::int64_t lateUs;
  bool stillRunning = true;
};

// Each tick reaches GameTick in the order given, as its due and actual moments in microseconds,
// and the summary covers all of them.
TickTiming::Summary Replay(const std::vector<Tick>& ticks) {
  TickTiming t;
  for (const Tick& k : ticks) t.GameTick(k.dueMs * 1000, k.dueMs * 1000 + k.lateUs, k.stillRunning);
  return t.Summarize();
}

// Gives n ticks 10 ms apart from fromMs, each lateUs late; OnTime(0, 3, 0) gives ticks due at 0,
// 10 and 20.
std::vector<Tick> OnTime(std::int64_t fromMs, int n, std::int64_t lateUs) {
  std::vector<Tick> out;
  for (int i = 0; i < n; ++i) out.push_back({fromMs + 10 * i, lateUs});
  return out;
}

TEST(TickTiming, SummarizesLatenessLetGoTicksAndRate) {
  struct Case {
    const char* what;
    std::vector<Tick> ticks;
    TickTiming::Summary expected;
  };
  std::vector<Tick> stall = OnTime(0, 3, 0);
  stall.push_back({60, 0});  // 30, 40 and 50 were let go after a stall
  std::vector<Tick> twoStretches = OnTime(0, 11, 0);
  twoStretches.back().stillRunning = false;  // the intro: the tick stops for 4.5 s
  for (const Tick& k : OnTime(4600, 11, 0)) twoStretches.push_back(k);
  std::vector<Tick> mixed = OnTime(0, 98, 20);
  mixed.push_back({980, 1500});
  mixed.push_back({990, 250000});  // beyond the histogram: counted in its last step

  // The rate is the gaps between the first and last runs over the time between them: mixed runs
  // from 20 µs to 990 ms + 250 ms, so 99 gaps over 1.23998 s. A percentile reads as the top of its
  // 10 µs step (55 gives 60, 1500 gives 1510), the maximum as it was.
  const Case cases[] = {
      {"nothing ran", {}, {0, 0, 0, 0, 0, 0}},
      {"punctual", OnTime(0, 101, 55), {101, 0, 100.0, 60, 60, 55}},
      {"a stall drops three ticks", stall, {4, 3, 3 / 0.06, 10, 10, 0}},
      {"the pause between stretches is no stall", twoStretches, {22, 0, 100.0, 10, 10, 0}},
      {"a few late ones move the 99th percentile only", mixed, {100, 0, 99 / 1.23998, 30, 1510, 250000}},
  };
  for (const Case& c : cases) {
    const TickTiming::Summary s = Replay(c.ticks);
    EXPECT_EQ(s.ticks, c.expected.ticks) << c.what;
    EXPECT_EQ(s.letGo, c.expected.letGo) << c.what;
    EXPECT_NEAR(s.perSecond, c.expected.perSecond, 0.01) << c.what;
    EXPECT_EQ(s.p50Us, c.expected.p50Us) << c.what;
    EXPECT_EQ(s.p99Us, c.expected.p99Us) << c.what;
    EXPECT_EQ(s.maxUs, c.expected.maxUs) << c.what;
  }
}

TEST(TickTiming, WritesTheReportWholeOrNotAtAll) {
  TickTiming t;
  for (const Tick& k : OnTime(0, 3, 120)) t.GameTick(k.dueMs * 1000, k.dueMs * 1000 + k.lateUs, true);
  const std::string dir = ::testing::TempDir();
  std::string error;
  ASSERT_TRUE(t.Write(dir + "/timing", error)) << error;
  std::ifstream in(dir + "/timing");
  std::stringstream text;
  text << in.rdbuf();
  // Three ticks over 20 ms make 2 gaps in 0.02 s, so 100.00 per second, and 120 µs late reads 130
  // as a percentile.
  EXPECT_EQ(text.str(),
            "game_ticks 3\nticks_let_go 0\nticks_per_second 100.00\n"
            "lateness_p50_us 130\nlateness_p99_us 130\nlateness_max_us 120\n");
  EXPECT_FALSE(t.Write(dir + "/no such folder/timing", error));
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace gulpo
