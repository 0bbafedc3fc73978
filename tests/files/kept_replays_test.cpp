// The games kept without asking: the last one, and the best ones, bounded,
// the oldest best going first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "files/kept_replays.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

class Kept : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gulpo-kept-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(Kept, TheLastGameReplacesTheOneBefore) {
  const KeptReplays kept((root / "data/replays").string());
  EXPECT_EQ(kept.LastPath(), "");
  std::string why;
  ASSERT_TRUE(kept.KeepLast("first\n", why)) << why;
  ASSERT_TRUE(kept.KeepLast("second\n", why)) << why;
  EXPECT_EQ(ReadText(kept.LastPath()), "second\n");
  EXPECT_EQ(kept.BestPath(), "") << "the last game is no best";
}

// A session's end, as the window and the page keep it: always the last
// game; a best only above the hi score the session began with; a folder
// that cannot be written is a warning per file, never a stop.
TEST_F(Kept, ASessionIsTheLastGameAndABestOnlyAboveTheHiScoreItBeganWith) {
  struct Case {
    const char* what;
    std::int64_t hiScore, startHiScore;
    bool best;
  };
  const Case cases[] = {
      {"no new hi score", 10000, 10000, false},
      {"a new hi score", 12340, 10000, true},
      {"a lower one (another tab's was kept)", 9000, 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root / c.what;
    const KeptReplays kept(folder.string());
    std::vector<std::string> warnings;
    const std::string best = kept.KeepSession("game\n", c.hiScore, c.startHiScore, KeptReplays::When(1800000000),
                                              [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(ReadText(kept.LastPath()), "game\n");
    EXPECT_EQ(kept.Bests().size(), c.best ? 1u : 0u);
    EXPECT_EQ(best, c.best ? kept.BestPath() : "");
  }
  // The folder is a file: both are tried, each said once.
  std::ofstream(root / "taken") << "x";
  std::vector<std::string> warnings;
  EXPECT_EQ(KeptReplays((root / "taken").string())
                .KeepSession("game\n", 20000, 10000, KeptReplays::When(1800000000),
                             [&](const std::string& w) { warnings.push_back(w); }),
            "");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("cannot keep the last game in"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("cannot keep the hi score's game in"), std::string::npos) << warnings[1];
}

TEST_F(Kept, TheOldestBestGoesWhenTheListIsFull) {
  const KeptReplays kept(root.string());
  std::ofstream(root / "notes.txt") << "the player's own";
  std::string why;
  // Eleven new hi scores a day apart; the fifth the highest.
  for (int day = 1; day <= 11; ++day) {
    const std::int64_t score = day == 5 ? 90000 : 10000 + day * 100;
    ASSERT_TRUE(kept.KeepBest("game " + std::to_string(day) + "\n", score,
                              KeptReplays::When(1800000000 + day * 86400), why))
        << why;
  }
  const std::vector<KeptBest> bests = kept.Bests();
  ASSERT_EQ(bests.size(), KeptReplays::kBestKept);
  EXPECT_EQ(ReadText(bests.front().path), "game 2\n") << "the first day's went";
  EXPECT_EQ(ReadText(bests.back().path), "game 11\n");
  EXPECT_EQ(ReadText(kept.BestPath()), "game 5\n") << "the highest score is the best";
  EXPECT_TRUE(fs::exists(root / "notes.txt")) << "files of other names stay";
}

// Only the names the game writes are bests: a look-alike is never counted,
// picked by --replay best, or made room for.
TEST_F(Kept, OnlyNamesTheGameWritesAreBests) {
  const KeptReplays kept(root.string());
  const std::string real = "best-20261213-180231-12340.script";
  const char* const lookAlikes[] = {
      "best-+2026121-180231-99999.script",                 // a signed "date"
      "best-20261213-180231-99999999999999999999999999999999999999999999999999999999999.script",
      "best-20261213-180231-2147483648.script",            // past any hi score
      "best-20261213-180231-099999.script",                // a leading zero
      "best-20261313-180231-99999.script",                 // the thirteenth month
      "best-20261213-250231-99999.script",                 // the twenty-fifth hour
      "best-20261213-180231-99999.script.part",
      "best-20261213-180231-.script",
      "best-20261213 180231-99999.script",
  };
  std::ofstream(root / real) << "real\n";
  for (const char* name : lookAlikes) std::ofstream(root / name) << "not a game\n";
  const std::vector<KeptBest> bests = kept.Bests();
  ASSERT_EQ(bests.size(), 1u) << bests.back().path;
  EXPECT_EQ(bests[0].score, 12340);
  EXPECT_EQ(bests[0].when, "20261213-180231");
  EXPECT_EQ(kept.BestPath(), (root / real).string());

  // A full list of real ones: the look-alikes neither push one out nor go.
  std::string why;
  for (int day = 1; day <= 10; ++day) {
    ASSERT_TRUE(kept.KeepBest("game\n", 20000 + day, KeptReplays::When(1900000000 + day * 86400), why)) << why;
  }
  EXPECT_EQ(kept.Bests().size(), KeptReplays::kBestKept);
  EXPECT_FALSE(fs::exists(root / real)) << "the oldest real one stays";
  for (const char* name : lookAlikes) EXPECT_TRUE(fs::exists(root / name)) << name;
}

// Games ending at the same moment, each with a new hi score, over a full
// list: exactly kBestKept stay, however their cuts interleave.
TEST_F(Kept, GamesEndingAtOnceKeepExactlyTheKeptNumber) {
  const KeptReplays kept(root.string());
  std::string why;
  std::int64_t second = 1800000000;
  for (std::size_t i = 0; i < KeptReplays::kBestKept; ++i) {
    ASSERT_TRUE(kept.KeepBest("old\n", 1000, KeptReplays::When(second++), why)) << why;
  }
  constexpr int kRounds = 30, kGames = 4;
  for (int round = 0; round < kRounds; ++round) {
    std::latch start(kGames);
    std::vector<std::thread> games;
    for (int g = 0; g < kGames; ++g) {
      games.emplace_back([&kept, &start, when = KeptReplays::When(second++)] {
        std::string ignored;
        start.arrive_and_wait();
        kept.KeepBest("game\n", 5000, when, ignored);
      });
    }
    for (std::thread& t : games) t.join();
    ASSERT_EQ(kept.Bests().size(), KeptReplays::kBestKept) << "round " << round;
  }
}

TEST_F(Kept, AFolderThatCannotBeMadeIsSaid) {
  std::ofstream(root / "file") << "in the way";
  const KeptReplays kept((root / "file/replays").string());
  std::string why;
  EXPECT_FALSE(kept.KeepLast("game\n", why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace gulpo
