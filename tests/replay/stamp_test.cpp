// Stamped recordings: a session played through the window's live pilot is
// kept with its checks and result; replaying it against its stamp holds, and
// any changed line is caught at the first trace line it changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "files/kept_replays.h"
#include "hosts/headless/headless.h"
#include "replay/pilots.h"
#include "replay/script.h"
#include "replay/stamp.h"
#include "replay/verify.h"
#include "tests/files/file_faults.h"
#include "tests/support/fixture.h"
#include "tests/support/sim_trace.h"

namespace gulpo::replay {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

class Stamped : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/gulpo-stamp-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A one-player game played to its end through the live pilot, steered at
  // random, on a clock that wakes every 10 to 30 ms; the session is kept.
  // Returns the kept last game. The window's clock runs at `paceBefore`
  // on the attract screen, and at `pace` from the coin on.
  std::string PlayOneGame(unsigned seed, std::int32_t savedHiScore, int paceBefore = 100, int pace = 100) {
    HeadlessProgram program(assets);
    LiveOptions options;
    options.recordPath = (dir / "game.script").string();
    options.replaceRecording = true;
    options.header = {"1.0.0", "", "", "today"};
    options.keptFolder = (dir / "replays").string();
    options.startedAt = 1800000000 + seed;
    LivePilot pilot(options);
    std::string error;
    EXPECT_EQ(pilot.Prepare(error), PartFile::Opened::kYes) << error;
    RunContext run{program.session(), {true, 1, savedHiScore}};
    pilot.Start(run);
    pilot.PaceIs(paceBefore);
    std::mt19937 dice(seed);
    constexpr int kArrows[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    std::int64_t wall = 0;
    bool started = false;
    bool coined = false;
    while (wall < 600000) {
      wall += 10 + static_cast<std::int64_t>(dice() % 21);
      pilot.Advance(run, wall);
      // A while on the attract screen first: its ticks write no trace line.
      if (!coined && wall > 700) {
        pilot.PaceIs(pace);
        program.Key(kKeyI);
        program.Key(kKey1);
        coined = true;
      }
      started = started || program.session().State().Game.Playing != 0;
      if (started && program.session().State().Game.Playing == 0) break;  // game over
      if (dice() % 30 == 0) program.Press(kArrows[dice() % 4]);
      if (dice() % 40 == 0) program.Release(kArrows[dice() % 4]);
    }
    EXPECT_TRUE(started && program.session().State().Game.Playing == 0) << "the game did not end";
    players = PlayersOf(program.session().State());
    EXPECT_TRUE(pilot.Finish(run, error)) << error;
    const std::string recorded = ReadText(dir / "game.script");
    EXPECT_EQ(ReadText(dir / "replays" / "last.script"), recorded) << "the last game is kept as recorded";
    return recorded;
  }

  // The trace gulpo-sim writes for `script`, line by line.
  std::vector<std::string> TraceLines(const std::string& script) {
    std::vector<std::string> lines;
    std::stringstream text(testing::SimTrace(script, assets));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // Through the library call every host and the board use.
  Verdict Verify(const std::string& script) { return replay::Verify(script, assets); }

  Assets assets = testing::MakeTestAssets();
  fs::path dir;
  std::vector<PlayerResult> players;  // as the played game left them
};

// The n-th line (from 1) that starts with `start`.
std::size_t NthLine(const std::string& text, const std::string& start, int n) {
  std::size_t at = 0;
  for (int seen = 0;; at = text.find('\n', at) + 1) {
    if (at == 0 && seen > 0) return std::string::npos;
    if (text.compare(at, start.size(), start) == 0 && ++seen == n) return at;
    if (text.find('\n', at) == std::string::npos) return std::string::npos;
  }
}

std::string ReplaceLineAt(std::string text, std::size_t at, const std::string& line) {
  return text.replace(at, text.find('\n', at) - at, line);
}

std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

TEST_F(Stamped, AKeptGameHoldsAndSaysWhatItScored) {
  const std::string recorded = PlayOneGame(1, 10000);
  ASSERT_EQ(recorded.rfind("# gulpo-recording: " + std::to_string(kRecordingFormat) + "\n", 0), 0u) << recorded.substr(0, 200);
  EXPECT_NE(recorded.find("\n# version: 1.0.0\n"), std::string::npos);
  EXPECT_NE(recorded.find("\n# check "), std::string::npos);
  ASSERT_EQ(players.size(), 1u);
  const Verdict verdict = Verify(recorded);
  EXPECT_TRUE(verdict.Holds()) << verdict.message;
  const std::string claim = "player 1 scored " + Grouped(players[0].score) + " at level " +
                            std::to_string(players[0].level) + " in ";
  EXPECT_EQ(verdict.message.rfind(claim, 0), 0u) << verdict.message;
  EXPECT_NE(verdict.message.find(" ticks"), std::string::npos) << verdict.message;
}

TEST_F(Stamped, AChangedInputLineDepartsAtTheFirstTraceLineItChanges) {
  const std::string recorded = PlayOneGame(2, 10000);
  const std::vector<std::string> original = TraceLines(recorded);
  struct Change {
    const char* what;
    std::string lineStart;
    int nth;
    std::string becomes;
  };
  const Change changes[] = {
      {"an arrow pressed", "press ", 3, "press LEFT"},
      {"an arrow pressed", "press ", 3, "press RIGHT"},
      {"a wait made longer", "wait ", 20, "wait 97"},
      {"the start's key", "key 1", 1, "key 2"},
      {"an arrow let go early", "press ", 5, "release UP"},
      {"the sound turned off", "key I", 1, "key M"},
  };
  int caught = 0;
  for (const Change& change : changes) {
    const std::size_t at = NthLine(recorded, change.lineStart, change.nth);
    ASSERT_NE(at, std::string::npos) << change.what;
    const std::string tampered = ReplaceLineAt(recorded, at, change.becomes);
    if (tampered == recorded) continue;  // it was that line already
    const std::vector<std::string> trace = TraceLines(tampered);
    std::size_t first = 0;
    while (first < trace.size() && first < original.size() && trace[first] == original[first]) ++first;
    // A change the game never noticed (an arrow against a wall) leaves nothing to catch.
    if (first == std::max(trace.size(), original.size())) continue;
    const Verdict verdict = Verify(tampered);
    EXPECT_FALSE(verdict.Holds()) << change.what;
    EXPECT_NE(verdict.message.find("(trace line " + Grouped(static_cast<std::int64_t>(first) + 1) + ")"),
              std::string::npos)
        << change.what << ": " << verdict.message << "\nfirst differing line: " << trace[first];
    ++caught;
  }
  EXPECT_GE(caught, 3);
}

TEST_F(Stamped, AClaimThatIsNotTheReplaysIsCaught) {
  const std::string recorded = PlayOneGame(3, 10000);
  const std::size_t at = NthLine(recorded, "# result: ", 1);
  ASSERT_NE(at, std::string::npos);
  const std::string line = recorded.substr(at, recorded.find('\n', at) - at);
  const std::size_t score = line.find(" score ") + 7;
  const std::string boasted = ReplaceLineAt(recorded, at, line.substr(0, score) + "9" + line.substr(score));
  const Verdict verdict = Verify(boasted);
  EXPECT_FALSE(verdict.Holds());
  EXPECT_NE(verdict.message.find("in its result (line "), std::string::npos) << verdict.message;
  // A stamp cut off before its result never held anything.
  EXPECT_EQ(Verify(recorded.substr(0, at)).message.find("has no result"), 0u);
}

// The window claims the slowest pace a game of the session was played at,
// once the session ends; a pace tried on the attract screen and left is no
// game's.
TEST_F(Stamped, APacedGameClaimsItsPace) {
  const struct {
    int before, during;
    const char* claim;  // empty: none
    int pace;
  } cases[] = {{100, 70, "\n# pace: 70\n# result: ", 70}, {50, 100, "", 100}};
  unsigned seed = 40;
  for (const auto& c : cases) {
    const std::string recorded = PlayOneGame(++seed, 10000, c.before, c.during);
    if (*c.claim == '\0') {
      EXPECT_EQ(recorded.find("# pace:"), std::string::npos) << "at " << c.before << " then " << c.during;
    } else {
      EXPECT_NE(recorded.find(c.claim), std::string::npos) << "at " << c.before << " then " << c.during;
    }
    const Verdict verdict = Verify(recorded);
    EXPECT_TRUE(verdict.Holds()) << verdict.message;
    EXPECT_EQ(verdict.pace, c.pace) << verdict.message;
  }
}

TEST_F(Stamped, ScriptsWithoutAStampAreNotVerified) {
  const Verdict verdict = Verify("# check 1 2 3\nwait 100\ndump\n");
  EXPECT_FALSE(verdict.Holds());
  EXPECT_EQ(verdict.message, "carries no stamp: it is not a stamped recording");
}

TEST(StampReader, NamesTheLineOfABadStamp) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"# gulpo-recording: 1\n# check 64 0123 abcd\n", "line 2: bad check line"},
      {"# gulpo-recording: 1\nwait 5\n# check 1 0123456789abcdef abcdx\n", "line 3: bad check line"},
      {"# gulpo-recording: 1\n# result: ticks 5, lines 6\n", "line 2: bad result line"},
      {"# gulpo-recording: 1\n# result: ticks 5, lines 6, digest 0123456789abcdef, player 2 score 1 level 1\n",
       "line 2: bad result line"},
      {"# gulpo-recording: 9\n", "line 1: recording format 9 is newer than this program's (3)"},
      {"# gulpo-recording: 2\n# pace: 75\n", "line 2: bad pace line"},
      {"# gulpo-recording: 2\n# pace: 70\n# pace: 70\n", "line 3: a second pace line"},
  };
  for (const auto& c : cases) {
    Stamp stamp;
    std::string error;
    EXPECT_FALSE(ReadStamp(c.text, stamp, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A check's short digests are read eight digits at a time, an odd one last:
// every byte in every place is taken as the digit it is, or refused.
TEST(StampReader, ReadsEveryDigitOfACheckAndRefusesAnyOtherByte) {
  const std::string digits = "0123456789ab";  // three short digests
  const std::string_view kHex = "0123456789abcdef";
  for (std::size_t place = 0; place < digits.size(); ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == '\n') continue;  // another line
      std::string edited = digits;
      edited[place] = static_cast<char>(byte);
      Stamp stamp;
      std::string error;
      const bool read = ReadStamp("# gulpo-recording: 3\n# check 3 0123456789abcdef " + edited + "\n", stamp, error);
      const std::size_t value = kHex.find(static_cast<char>(byte));
      ASSERT_EQ(read, value != std::string_view::npos) << "byte " << byte << " at " << place << ": " << error;
      if (!read) continue;
      ASSERT_EQ(stamp.checks.size(), 1u);
      std::vector<std::uint16_t> wanted;
      for (std::size_t at = 0; at < edited.size(); at += 4) {
        wanted.push_back(static_cast<std::uint16_t>(std::stoul(edited.substr(at, 4), nullptr, 16)));
      }
      EXPECT_EQ(stamp.checks[0].shorts, wanted) << "byte " << byte << " at " << place;
    }
  }
}

TEST_F(Stamped, ANewHiScoreKeepsTheGameAmongTheBest) {
  PlayOneGame(4, 10);
  ASSERT_EQ(players.size(), 1u);
  ASSERT_GT(players[0].score, 10) << "the game scored nothing: a poor test";
  const std::vector<KeptBest> bests = KeptReplays((dir / "replays").string()).Bests();
  ASSERT_EQ(bests.size(), 1u);
  EXPECT_EQ(bests[0].score, players[0].score);
  EXPECT_EQ(ReadText(bests[0].path), ReadText(dir / "game.script"));
  // No new hi score, no new best.
  PlayOneGame(5, 2000000000);
  EXPECT_EQ(KeptReplays((dir / "replays").string()).Bests().size(), 1u);
}

}  // namespace
}  // namespace gulpo::replay
