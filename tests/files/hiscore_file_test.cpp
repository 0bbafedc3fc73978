// The saved hi score against every way its file can be wrong: none crashes,
// none loses a score that was there, each problem is told once.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files/files.h"
#include "files/hiscore_file.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ReadText;
using testing::TempFolder;
using testing::Warnings;
using testing::WriteText;

constexpr std::int32_t kBuiltIn = 10000;

struct ScoreText {
  const char* text;
  std::optional<std::int32_t> score;
};

class HiScoreText : public ::testing::TestWithParam<ScoreText> {};

TEST_P(HiScoreText, IsOneDecimalNumberThatFitsAScore) {
  std::string why;
  EXPECT_EQ(ParseHiScore(GetParam().text, why), GetParam().score) << why;
  if (!GetParam().score) {
    EXPECT_FALSE(why.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HiScoreText,
    ::testing::Values(ScoreText{"12345\n", 12345}, ScoreText{" 007 \r\n", 7}, ScoreText{"0", 0},
                      ScoreText{"2147483647", 2147483647}, ScoreText{"2147483648", std::nullopt},
                      ScoreText{"99999999999999999999999", std::nullopt}, ScoreText{"", std::nullopt},
                      ScoreText{" \n", std::nullopt}, ScoreText{"-5", std::nullopt}, ScoreText{"+5", std::nullopt},
                      ScoreText{"1e5", std::nullopt}, ScoreText{"12 34", std::nullopt},
                      ScoreText{"12345\n67", std::nullopt}, ScoreText{"\x7f" "ELF", std::nullopt}));

void InFolder(const TempFolder& tmp, const std::string& name, const std::string& text) {
  fs::create_directories(tmp / "gulpo");
  WriteText(tmp / ("gulpo/" + name), text);
}

// A dotfiles user's link stays a link: the file it names is rewritten
// whole, beside itself.
TEST(HiScoreFile, ALinkElsewhereIsFollowedAndStaysALink) {
  TempFolder tmp;
  fs::create_directories(tmp / "gulpo");
  fs::create_directories(tmp / "elsewhere");
  WriteText(tmp / "elsewhere/score", "30000\n");
  fs::create_symlink(tmp / "elsewhere/score", tmp / "gulpo/hiscore");
  Warnings warnings;
  HiScoreFile file(tmp / "gulpo", warnings.Sink());
  EXPECT_EQ(file.Load(kBuiltIn), 30000);
  EXPECT_TRUE(file.Offer(31000));
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "31000\n");
  EXPECT_TRUE(fs::is_symlink(tmp / "gulpo/hiscore")) << "the link was replaced by a file";
  EXPECT_EQ(ReadText(tmp / "elsewhere/score"), "31000\n");
  EXPECT_EQ(testing::Names(tmp / "elsewhere"), std::vector<std::string>{"score"}) << "a temporary file was left";
  EXPECT_TRUE(warnings.lines.empty());
}

TEST(HiScoreFile, NoScoreAboveTheStartIsNoWrite) {
  TempFolder tmp;
  HiScoreFile file(tmp / "gulpo", nullptr);
  EXPECT_EQ(file.Load(kBuiltIn), kBuiltIn);
  EXPECT_FALSE(file.Offer(kBuiltIn));
  EXPECT_FALSE(fs::exists(tmp / "gulpo")) << "a game that beat nothing wrote a file";
}

TEST(HiScoreFile, TwoGamesAtOnceTheHigherScoreWins) {
  TempFolder tmp;
  HiScoreFile first(tmp / "gulpo", nullptr), second(tmp / "gulpo", nullptr);
  ASSERT_EQ(first.Load(kBuiltIn), kBuiltIn);
  ASSERT_EQ(second.Load(kBuiltIn), kBuiltIn);
  EXPECT_TRUE(second.Offer(30000));
  EXPECT_FALSE(first.Offer(20000)) << "overwrote the other game's higher score";
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "30000\n");
  EXPECT_TRUE(first.Offer(35000));
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "35000\n");
}

// Another program holding the lock never holds up the game: the lock is
// tried once per game end, and the score saved when it is free.
TEST(HiScoreFile, AHeldLockIsTriedNotWaitedFor) {
  TempFolder tmp;
  Warnings warnings;
  HiScoreFile file(tmp / "gulpo", warnings.Sink());
  file.Load(kBuiltIn);
  fs::create_directories(tmp / "gulpo");
  const int fd = open((tmp / "gulpo/hiscore.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(file.Offer(50000));
  EXPECT_FALSE(file.Offer(50000)) << "the next pass of the loop";
  // It once waited 2 s for each (4 s for the two); a try takes next to
  // nothing, and a busy machine is given most of the difference.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
  EXPECT_FALSE(fs::exists(tmp / "gulpo/hiscore")) << "written without the lock";
  flock(fd, LOCK_UN);
  EXPECT_FALSE(file.Offer(50000)) << "tried again before another game end";
  EXPECT_TRUE(file.Offer(50000, /*last=*/true)) << "the program's end tries again";
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "50000\n");
  // Still held at the end: one warning says the score is not saved.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(file.Offer(60000, /*last=*/true));
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("hiscore.lock"), std::string::npos) << warnings.lines[0];
  close(fd);
}

// Only a file read whole and found bad is set aside: one the system failed
// to read (here: too many open files) stays, and its score is not lost.
TEST(HiScoreFile, AReadErrorKeepsTheFile) {
  TempFolder tmp;
  InFolder(tmp, "hiscore", "52340\n");
  Warnings warnings;
  HiScoreFile file(tmp / "gulpo", warnings.Sink());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int next = dup(0);  // the lowest free descriptor: no open may go beyond it
  close(next);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const std::int32_t started = file.Load(kBuiltIn);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(started, kBuiltIn);
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("kept"), std::string::npos) << warnings.lines[0];
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "52340\n");
  EXPECT_FALSE(fs::exists(tmp / "gulpo/hiscore.bad"));
  // Read again before a save: the saved score still wins over a lower one.
  EXPECT_FALSE(file.Offer(20000));
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore"), "52340\n");
}

TEST(HiScoreFile, ASecondBadFileNeverOverwritesTheFirst) {
  TempFolder tmp;
  InFolder(tmp, "hiscore.bad", "the first\n");
  for (const char* bad : {"the second\n", "the third\n"}) {
    InFolder(tmp, "hiscore", bad);
    Warnings warnings;
    HiScoreFile file(tmp / "gulpo", warnings.Sink());
    file.Load(kBuiltIn);
  }
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore.bad"), "the first\n");
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore.bad.1"), "the second\n");
  EXPECT_EQ(ReadText(tmp / "gulpo/hiscore.bad.2"), "the third\n");
}

}  // namespace
}  // namespace gulpo
