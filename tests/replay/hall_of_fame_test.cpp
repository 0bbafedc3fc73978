// The hall of fame as the window lists it: the kept bests read from their
// stamps, best first, a file that cannot be read listed with why, and
// nothing in the folder changed by a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/hall_of_fame.h"
#include "replay/script.h"
#include "replay/verify.h"
#include "tests/files/file_faults.h"
#include "tests/support/fixture.h"

namespace gulpo::replay {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

std::string StampedGame(const Assets& assets, int pace) {
  // One game at turbo speed, cut off 20 s after the start.
  const ParsedScript parsed = ParseScript("key S\nkey I\nkey 1\nwait 20000\n");
  EXPECT_TRUE(parsed.Ok()) << parsed.error;
  RecordingHeader header{"1.0.0", "", "", "today"};
  header.pace = pace;
  return StampScript(parsed.steps, assets, header);
}

TEST(HallOfFame, ListsTheKeptBestsBestFirstAndTellsWhatCannotBeRead) {
  const Assets assets = testing::MakeTestAssets();
  TempFolder tmp;
  const std::string full = StampedGame(assets, 100), paced = StampedGame(assets, 70);
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"best-20261101-100000-500.script", full},
      {"best-20261102-100000-900.script", paced},
      {"best-20261103-100000-500.script", full},  // a tie: the newer first
      {"best-20261104-100000-700.script", "# gulpo-recording: 2\n# speed: normal\n# speed: turbo\n"},
      {"last.script", full},                     // not a best
      {"best-notadate-800.script", full},        // not a kept name
  };
  for (const auto& f : files) WriteText(tmp / f.name, f.text);

  const std::vector<FameEntry> list = ReadHallOfFame(tmp.path().string());
  ASSERT_EQ(list.size(), 4u);
  const struct {
    std::int64_t score;
    const char* date;
    int pace;
    bool readable;
  } expected[] = {{900, "2026-11-02", 70, true},
                  {700, "2026-11-04", 100, false},
                  {500, "2026-11-03", 100, true},
                  {500, "2026-11-01", 100, true}};
  for (std::size_t i = 0; i < list.size(); ++i) {
    const FameEntry& e = list[i];
    EXPECT_EQ(e.score, expected[i].score) << i;
    EXPECT_EQ(e.date, expected[i].date) << i;
    EXPECT_EQ(e.problem.empty(), expected[i].readable) << i << ": " << e.problem;
    if (!expected[i].readable) {
      EXPECT_NE(e.problem.find("a second speed line"), std::string::npos) << e.problem;
      continue;
    }
    EXPECT_EQ(e.pace, expected[i].pace) << i;
    EXPECT_EQ(e.speed, "turbo") << i;
    EXPECT_EQ(e.level, 1) << i;
    EXPECT_EQ(e.lengthMs, 20000) << i;
  }
  for (const auto& f : files) EXPECT_EQ(ReadText(tmp / f.name), f.text) << f.name << " changed";
  EXPECT_TRUE(ReadHallOfFame((tmp / "none").c_str()).empty());
}

TEST(HallOfFame, SaysASessionsLengthInMinutesAndHours) {
  const struct {
    std::int64_t ms;
    const char* shown;
  } cases[] = {{0, "0:00"}, {59999, "0:59"}, {61000, "1:01"}, {3599000, "59:59"}, {3600000, "1:00:00"},
               {37230000, "10:20:30"}, {-5, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(SessionLength(c.ms), c.shown) << c.ms;
}

}  // namespace
}  // namespace gulpo::replay
