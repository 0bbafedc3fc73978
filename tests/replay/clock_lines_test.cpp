// What the two script lines for the real clock do in gulpo-sim: a catch-up
// lets missed ticks go as the real clock does after a stall, and a hold
// gives the next waiting sound its length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "replay/script.h"
#include "tests/support/fixture.h"
#include "tests/support/sim_trace.h"

namespace gulpo::replay {
namespace {

struct Event {
  std::string kind;  // "tick", "ready", ...
  std::int64_t t;
  bool caught;  // the catch's sound played in it
};

std::vector<Event> Simulate(const std::string& script) {
  const Assets assets = testing::MakeTestAssets();
  const std::string trace = testing::SimTrace(script, assets);

  std::vector<Event> events;
  for (std::size_t at = 0; at < trace.size();) {
    const std::size_t end = trace.find('\n', at);
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    const std::size_t kind = line.find("\"ev\":\"") + 6;
    const std::size_t t = line.find("\"t\":") + 4;
    events.push_back({line.substr(kind, line.find('"', kind) - kind), std::stoll(line.substr(t)),
                      line.find("\"killed\"") != std::string::npos});
  }
  return events;
}

std::vector<std::int64_t> TickTimes(const std::vector<Event>& events) {
  std::vector<std::int64_t> times;
  for (const Event& e : events) {
    if (e.kind == "tick") times.push_back(e.t);
  }
  return times;
}

TEST(CatchUp, TicksOnceForWhatFellDueAndKeepsTheGrid) {
  // The game tick runs every 10 ms from 4510, once the intro is over.
  const std::string start = "key I\nkey 1\nwait 4600\n";
  std::vector<std::int64_t> played;
  for (std::int64_t t = 4510; t <= 4600; t += 10) played.push_back(t);

  struct Case {
    const char* what;
    const char* lines;
    std::vector<std::int64_t> after;  // tick times after 4600
  };
  const Case cases[] = {
      {"a stall of a second: the late tick, then on the grid", "catchup 1000\nwait 30\n", {4610, 5610, 5620, 5630}},
      {"no tick missed: as a wait", "catchup 5\nwait 20\n", {4610, 4620}},
      {"a wait fires every tick", "wait 40\n", {4610, 4620, 4630, 4640}},
      {"one tick missed", "catchup 20\nwait 10\n", {4610, 4630}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> want = played;
    want.insert(want.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(TickTimes(Simulate(start + c.lines)), want) << c.what;
  }
}

// The first READY! tick after each catch.
std::vector<std::int64_t> IntroAfterCatches(const std::vector<Event>& events, std::vector<std::int64_t>& catches) {
  std::vector<std::int64_t> readies;
  bool waiting = false;
  for (const Event& e : events) {
    if (e.kind == "tick" && e.caught) {
      catches.push_back(e.t);
      waiting = true;
    } else if (e.kind == "ready" && waiting) {
      readies.push_back(e.t);
      waiting = false;
    }
  }
  return readies;
}

TEST(Hold, TheNextWaitingSoundHoldsTheClockItsLength) {
  const std::string play = "key I\nkey 1\nwait 120000\n";
  std::vector<std::int64_t> catches, heldCatches;
  const auto plain = IntroAfterCatches(Simulate(play), catches);
  const auto held = IntroAfterCatches(Simulate("hold 1500\n" + play), heldCatches);
  ASSERT_GE(catches.size(), 2u) << "Gulpo, never steered, is caught again and again";
  ASSERT_EQ(heldCatches.front(), catches.front()) << "nothing changes before the catch";
  EXPECT_EQ(plain.front(), catches.front() + 500) << "a waiting sound takes no time of its own";
  EXPECT_EQ(held.front(), catches.front() + 1500 + 500);
  ASSERT_GE(heldCatches.size(), 2u);
  EXPECT_EQ(held[1], heldCatches[1] + 500) << "a hold is for the next waiting sound only";
}

TEST(Hold, TheClockNeverGoesBackToBeforeTheSoundsEnd) {
  // A recording's waits go on from where the real loop stood when the sound
  // began, so the wait holding the catch may end before the sound does. A
  // line that comes sooner acts at the sound's end, as nothing can act
  // while the sound plays; the waits after it still end where they say.
  const std::string start = "key I\nkey 1\n";
  std::vector<std::int64_t> catches;
  IntroAfterCatches(Simulate(start + "wait 120000\n"), catches);
  ASSERT_FALSE(catches.empty());
  const std::int64_t caught = catches.front();
  // The catch falls in this wait, 20 ms before its end; the sound holds 1500.
  const std::string held = "hold 1500\n" + start + "wait " + std::to_string(caught + 20) + "\n";

  struct Case {
    const char* what;
    const char* lines;  // after the wait holding the catch; a P pauses, a P resumes
    std::int64_t paused, resumed, ready;  // after the catch
  };
  const Case cases[] = {
      {"a pause before the sound's end", "key P\nwait 3000\nkey P\nwait 3000\n", 1500, 3020, 3520},
      {"a pause just at its end", "wait 1480\nkey P\nwait 3000\nkey P\nwait 3000\n", 1500, 4500, 5000},
      {"a pause after it", "wait 1490\nkey P\nwait 3000\nkey P\nwait 3000\n", 1510, 4510, 5000},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> keys;
    std::vector<std::int64_t> readies;
    for (const Event& e : Simulate(held + c.lines)) {
      if (e.kind == "key" && e.t > caught) keys.push_back(e.t - caught);
      if (e.kind == "ready" && e.t > caught) readies.push_back(e.t - caught);
    }
    ASSERT_EQ(keys.size(), 2u) << c.what;
    EXPECT_EQ(keys[0], c.paused) << c.what;
    EXPECT_EQ(keys[1], c.resumed) << c.what;
    // The intro's first READY! comes 500 ms after the sound, the pause left
    // out: a pause never holds it longer than that.
    ASSERT_FALSE(readies.empty()) << c.what;
    EXPECT_EQ(readies.front(), c.ready) << c.what;
  }
}

}  // namespace
}  // namespace gulpo::replay
