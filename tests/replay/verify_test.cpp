// The verifier as the board and the page call it: what it holds, each claim
// of a stamp it holds a recording to, what it refuses before anything runs,
// and that any edit of a recording's inputs departs at its line or later.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "replay/script.h"
#include "replay/verify.h"
#include "tests/support/fixture.h"

namespace gulpo::replay {
namespace {

// Three games: two played to game over by a player who never steers, and a
// third the recording ends in.
constexpr const char* kThreeGames =
    "key I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 20000\n";

class Verifier : public ::testing::Test {
 protected:
  std::string Stamped(const std::string& script, int format = kRecordingFormat) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_TRUE(parsed.Ok()) << parsed.error;
    return StampScript(parsed.steps, assets, {"1.0.0", "", "", "today"}, format);
  }

  Assets assets = testing::MakeTestAssets();
};

// The line (from 1) of `text` that starts with `start`.
std::int64_t LineOf(const std::string& text, const std::string& start) {
  std::int64_t n = 1;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++n) {
    if (text.compare(at, start.size(), start) == 0) return n;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return 0;
}

std::string ReplaceLine(std::string text, const std::string& start, const std::string& by) {
  const std::size_t at = text.find("\n" + start) + 1;
  return text.replace(at, text.find('\n', at) - at, by);
}

TEST_F(Verifier, ListsEveryGameOfTheSessionAndWhetherItEnded) {
  for (const int format : {1, 2, kRecordingFormat}) {
    const Verdict v = Verify(Stamped(kThreeGames, format), assets);
    ASSERT_TRUE(v.Holds()) << "format " << format << ": " << v.message;
    ASSERT_EQ(v.games.size(), 3u) << "format " << format;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const VerifiedGame& g = v.games[i];
      EXPECT_EQ(g.gameOver, i < 2) << "game " << i + 1;
      EXPECT_EQ(g.speed, "normal");
      EXPECT_EQ(g.startTick, before) << "game " << i + 1 << " begins where the last ended";
      EXPECT_GT(g.endTick, g.startTick);
      ASSERT_EQ(g.players.size(), 1u);
      before = g.endTick;
    }
    EXPECT_EQ(v.games.back().endTick, v.ticks);
    EXPECT_EQ(DescribeGame(v.games.back(), 3).substr(DescribeGame(v.games.back(), 3).size() - 7), "cut off");
  }
}

TEST_F(Verifier, HoldsARecordingToEachOfItsClaims) {
  const std::string good = Stamped(kThreeGames);
  ASSERT_TRUE(Verify(good, assets).Holds());
  const std::string result = good.substr(good.find("# result: "));
  const std::string firstCheck = good.substr(good.find("# check "), good.find('\n', good.find("# check ")) -
                                                                        good.find("# check ") + 1);
  const std::string onePlayer = result.substr(result.find(", player 1"));
  // The first check with its last line's short digest changed, the group's digest left as it was.
  std::string editedCheck = firstCheck.substr(0, firstCheck.size() - 1);
  editedCheck.back() = editedCheck.back() == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string recording;
    Verdict::Kind kind;
    std::string claim;
    std::int64_t line;  // the recording's line named; -1: not checked
  };
  const Case cases[] = {
      {"the speed changed in the header", ReplaceLine(good, "# speed:", "# speed: expert"), Verdict::Kind::Departs,
       "speed", LineOf(good, "# speed:")},
      {"the graphics changed", ReplaceLine(good, "# graphics:", "# graphics: original"), Verdict::Kind::Departs,
       "graphics", LineOf(good, "# graphics:")},
      {"the version changed", ReplaceLine(good, "# version:", "# version: 9.9.9"), Verdict::Kind::Departs, "header",
       LineOf(good, "# version:")},
      {"the date changed", ReplaceLine(good, "# date:", "# date: yesterday"), Verdict::Kind::Departs, "header", -1},
      {"other rules", ReplaceLine(good, "# rules:", "# rules: 2"), Verdict::Kind::Refused, "rules",
       LineOf(good, "# rules:")},
      {"no rules in format 2", ReplaceLine(good, "# rules:", "# no rules"), Verdict::Kind::Refused, "rules", -1},
      {"a score raised", ReplaceLine(good, "# result:", result.substr(0, result.find(", player 1")) +
                                                            ", player 1 score 9" + onePlayer.substr(onePlayer.find(" score ") + 7)),
       Verdict::Kind::Departs, "result", LineOf(good, "# result:")},
      {"no result", good.substr(0, good.find("# result: ")), Verdict::Kind::Refused, "result", -1},
      {"a second result", good + result, Verdict::Kind::Refused, "stamp", -1},
      {"a check removed", ReplaceLine(good, "# check ", "# (gone)"), Verdict::Kind::Refused, "check",
       LineOf(good, "# check ") + 1},
      {"a line's short digest edited", ReplaceLine(good, "# check ", editedCheck), Verdict::Kind::Departs, "check",
       -1},
      {"a check repeated", ReplaceLine(good, "# check ", firstCheck + firstCheck.substr(0, firstCheck.size() - 1)),
       Verdict::Kind::Refused, "check", LineOf(good, "# check ") + 1},
      {"a claim over the limit", ReplaceLine(good, "# result:", "# result: ticks 99999999, lines 99999999, digest 0123456789abcdef"),
       Verdict::Kind::Refused, "time", -1},
      {"no stamp", std::string(kThreeGames), Verdict::Kind::Refused, "stamp", -1},
      {"a byte order mark first", "\xEF\xBB\xBF" + good, Verdict::Kind::Holds, "", -1},
      {"a bad line", ReplaceLine(good, "key 1", "key 7"), Verdict::Kind::Refused, "script", LineOf(good, "key 1")},
  };
  for (const Case& c : cases) {
    const Verdict v = Verify(c.recording, assets);
    EXPECT_EQ(static_cast<int>(v.kind), static_cast<int>(c.kind)) << c.what << ": " << v.message;
    EXPECT_EQ(v.claim, c.claim) << c.what << ": " << v.message;
    if (c.line >= 0) {
      EXPECT_EQ(v.line, c.line) << c.what << ": " << v.message;
    }
    EXPECT_FALSE(v.message.empty()) << c.what;
  }
}

// The pace is the stamp's claim of how fast the player's clock ran: a
// paced session holds and names it, no line is full pace, and an edited
// pace departs as an edited header does, so a game cannot pass to another
// list of the board by its pace line.
TEST_F(Verifier, HoldsARecordingToItsPace) {
  const ParsedScript parsed = ParseScript(kThreeGames);
  ASSERT_TRUE(parsed.Ok());
  RecordingHeader header{"1.0.0", "", "", "today"};
  header.pace = 70;
  const std::string paced = StampScript(parsed.steps, assets, header);
  const std::string full = Stamped(kThreeGames);
  ASSERT_NE(paced.find("\n# pace: 70\n"), std::string::npos);
  ASSERT_EQ(full.find("# pace:"), std::string::npos) << "full pace is said by saying nothing";
  struct Case {
    const char* what;
    std::string recording;
    Verdict::Kind kind;
    std::string claim;
    int pace;
  };
  const Case cases[] = {
      {"played at 70%", paced, Verdict::Kind::Holds, "", 70},
      {"played at full pace", full, Verdict::Kind::Holds, "", 100},
      {"the pace line taken out", ReplaceLine(paced, "# pace:", "# (no pace)"), Verdict::Kind::Departs, "header", 100},
      {"the pace said to be full", ReplaceLine(paced, "# pace:", "# pace: 100"), Verdict::Kind::Departs, "header",
       100},
      {"another pace", ReplaceLine(paced, "# pace:", "# pace: 50"), Verdict::Kind::Departs, "header", 50},
      {"a pace added to a full-pace game", ReplaceLine(full, "# speed:", "# speed: normal\n# pace: 50"),
       Verdict::Kind::Departs, "header", 50},
      {"a pace the game does not offer", ReplaceLine(paced, "# pace:", "# pace: 65"), Verdict::Kind::Refused,
       "stamp", 100},
      {"two pace lines", ReplaceLine(paced, "# pace:", "# pace: 70\n# pace: 70"), Verdict::Kind::Refused, "stamp",
       100},
  };
  for (const Case& c : cases) {
    const Verdict v = Verify(c.recording, assets);
    EXPECT_EQ(static_cast<int>(v.kind), static_cast<int>(c.kind)) << c.what << ": " << v.message;
    EXPECT_EQ(v.claim, c.claim) << c.what << ": " << v.message;
    if (c.kind == Verdict::Kind::Refused) continue;
    EXPECT_EQ(v.pace, c.pace) << c.what;
    if (c.kind == Verdict::Kind::Departs) {
      EXPECT_NE(v.message.find("pace"), std::string::npos) << c.what << ": " << v.message;
    }
  }
  EXPECT_NE(Verify(paced, assets).message.find(", played at 70% pace"), std::string::npos);
  EXPECT_EQ(Verify(full, assets).message.find("pace"), std::string::npos);
}

TEST_F(Verifier, RefusesMoreGameTimeThanTheLimitBeforeItRuns) {
  std::string bomb = Stamped("key I\nwait 100\n");
  for (int i = 0; i < 40; ++i) bomb.insert(bomb.find("key I\n"), "wait 2147483647\n");
  const Verdict v = Verify(bomb, assets);
  EXPECT_EQ(v.kind, Verdict::Kind::Refused) << v.message;
  EXPECT_EQ(v.claim, "time");
  EXPECT_EQ(v.ticks, 0) << "nothing ran";
  VerifyLimits tight;
  tight.maxGameMs = 60000;
  EXPECT_EQ(Verify(Stamped(kThreeGames), assets, tight).claim, "time") << "the limit is the caller's";
}

TEST_F(Verifier, StopsAsSoonAsTheReplayPassesWhatTheStampClaims) {
  const std::string shortGame = Stamped("key I\nkey 1\nwait 6000\n");  // still playing at its end
  const Verdict held = Verify(shortGame, assets);
  ASSERT_TRUE(held.Holds()) << held.message;
  // Eleven more hours of play after the stamped end: the replay stops one tick past the claim.
  std::string longer = shortGame;
  longer.insert(longer.find("dump\n"), std::string(20, '\n') + "wait 39600000\n");
  VerifyLimits limits;
  const Verdict v = Verify(longer, assets, limits);
  EXPECT_EQ(v.kind, Verdict::Kind::Departs) << v.message;
  EXPECT_LE(v.ticks, held.ticks + 1) << v.message;
  EXPECT_EQ(v.line, LineOf(longer, "wait 39600000")) << v.message;
}

TEST_F(Verifier, AnOlderFormatStillHolds) {
  const std::string old = Stamped(kThreeGames, 1);
  ASSERT_EQ(old.rfind("# gulpo-recording: 1\n", 0), 0u);
  EXPECT_EQ(old.find("# rules:"), std::string::npos) << "format 1 named no rules";
  const Verdict v = Verify(old, assets);
  EXPECT_TRUE(v.Holds()) << v.message;
  EXPECT_EQ(v.rules, std::to_string(kRulesVersion));
  // Its digests leave out the header, but no newer program wrote it.
  const Verdict newer = Verify(ReplaceLine(old, "# version:", "# version: 99.0.0"), assets);
  EXPECT_EQ(newer.claim, "version") << newer.message;
  EXPECT_EQ(newer.line, LineOf(old, "# version:"));
}

// Play as bots do (the arrows in a fixed round) and at random (arrows,
// pauses, the sound, settings, one or two players).
std::string PlayScript(std::mt19937& dice, bool bot) {
  constexpr const char* kArrows[] = {"UP", "LEFT", "DOWN", "RIGHT"};
  constexpr const char* kKeys[] = {"I", "1", "2", "P", "M", "E", "S"};
  std::string s = dice() % 2 ? "key I\nkey 1\n" : "key S\nkey I\nkey I\nkey 2\n";
  const int steps = 40 + static_cast<int>(dice() % 60);
  for (int i = 0; i < steps; ++i) {
    if (bot) {
      s += std::string("press ") + kArrows[i % 4] + "\nwait " + std::to_string(300 + dice() % 200) + "\n";
      continue;
    }
    switch (dice() % 6) {
      case 0: s += std::string("release ") + kArrows[dice() % 4] + "\n"; break;
      case 1: s += std::string("key ") + kKeys[dice() % 7] + "\n"; break;
      default: s += std::string("press ") + kArrows[dice() % 4] + "\n"; break;
    }
    s += "wait " + std::to_string(dice() % 900) + "\n";
  }
  return s;
}

// One edit of the inputs that always shows in the trace: a wait made
// longer or shorter (the session ends at another time), a key changed or
// dropped, a key added. Returns the edited text and the line it edited.
std::pair<std::string, std::int64_t> EditOnce(const std::string& recording, std::mt19937& dice) {
  std::vector<std::pair<std::size_t, std::string>> inputs;  // where each input line starts, and it
  for (std::size_t at = 0; at < recording.size(); at = recording.find('\n', at) + 1) {
    const std::string line = recording.substr(at, recording.find('\n', at) - at);
    if (line.rfind("wait ", 0) == 0 || line.rfind("key ", 0) == 0) inputs.emplace_back(at, line);
  }
  while (true) {
    const auto& [at, line] = inputs[dice() % inputs.size()];
    const auto number = static_cast<std::int64_t>(std::count(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    std::string edited = recording;
    const std::size_t end = recording.find('\n', at);
    if (line.rfind("wait ", 0) == 0) {
      const long ms = std::stol(line.substr(5));
      const long by = dice() % 2 ? 1 + static_cast<long>(dice() % 400) : -1 - static_cast<long>(dice() % 400);
      if (ms + by < 0) continue;
      edited.replace(at, end - at, "wait " + std::to_string(ms + by));
    } else {
      switch (dice() % 3) {
        case 0: edited.replace(at, end - at, line == "key M" ? "key P" : "key M"); break;
        case 1: edited.erase(at, end - at + 1); break;
        default: edited.insert(at, "key M\n"); break;
      }
    }
    return {edited, number};
  }
}

TEST_F(Verifier, EveryEditOfTheInputsDepartsAtItsLineOrLater) {
  std::mt19937 dice(2026);
  for (int i = 0; i < 100; ++i) {
    const bool bot = i % 2 == 0;
    // Mostly the current format, whose ticks are glanced at, and some of the last.
    const int format = i % 4 == 3 ? 2 : kRecordingFormat;
    const std::string recording = Stamped(PlayScript(dice, bot), format);
    const Verdict untouched = Verify(recording, assets);
    ASSERT_TRUE(untouched.Holds()) << "recording " << i << ", format " << format << ": " << untouched.message;
    const auto [edited, line] = EditOnce(recording, dice);
    const Verdict v = Verify(edited, assets);
    EXPECT_EQ(v.kind, Verdict::Kind::Departs) << "recording " << i << ", format " << format << ", line " << line << ": " << v.message;
    EXPECT_GE(v.line, line) << "recording " << i << ": " << v.message;
  }
}

}  // namespace
}  // namespace gulpo::replay
