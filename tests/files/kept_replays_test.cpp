// The games kept without asking: the last one, and the best ones, bounded,
// the oldest best going first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

TEST_F(Kept, AFolderThatCannotBeMadeIsSaid) {
  std::ofstream(root / "file") << "in the way";
  const KeptReplays kept((root / "file/replays").string());
  std::string why;
  EXPECT_FALSE(kept.KeepLast("game\n", why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace gulpo
