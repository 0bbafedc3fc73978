// What a verdict puts on the board, and which names it takes.

#include <gtest/gtest.h>

#include "board/submission.h"

namespace gulpo::board {
namespace {

// Builds a verified game at the given speed, with one player for each (score, level) pair.
replay::VerifiedGame Game(const std::string& speed, std::vector<std::pair<std::int64_t, std::int64_t>> players) {
  replay::VerifiedGame g;
  g.speed = speed;
  for (auto [score, level] : players) g.players.push_back({score, level});
  return g;
}

TEST(EntryFromVerdictTest, TakesTheBestScoreOfAnyPlayerInAnyGame) {
  struct Case {
    const char* what;
    std::vector<replay::VerifiedGame> games;
    bool ok;
    std::int64_t score, level, players;
    const char* speed;
  };
  // The best score wins, and a tie keeps the first one seen: the earlier game, then player one.
  // Level, player count and speed all come from the game holding that score; for example, 900 in
  // the two-player expert game gives 4, 2 and "expert". Having no game, or an unknown speed, is
  // refused.
  const Case cases[] = {
      {"one game", {Game("turbo", {{300, 2}})}, true, 300, 2, 1, "turbo"},
      {"the second player's score in a later game",
       {Game("normal", {{500, 1}}), Game("expert", {{200, 1}, {900, 4}})}, true, 900, 4, 2, "expert"},
      {"a tie: the earlier game", {Game("normal", {{700, 3}}), Game("turbo", {{700, 5}})}, true, 700, 3, 1, "normal"},
      {"a tie in one game: player one", {Game("normal", {{40, 1}, {40, 2}})}, true, 40, 1, 2, "normal"},
      {"all zero still counts", {Game("expert", {{0, 1}})}, true, 0, 1, 1, "expert"},
      {"no game", {}, false, 0, 0, 0, ""},
      {"a speed with no table", {Game("ludicrous", {{10, 1}})}, false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // Every case is a verdict of kind Holds, with ticks copied through to the submission.
    replay::Verdict v;
    v.kind = replay::Verdict::Kind::Holds;
    v.games = c.games;
    v.ticks = 1234;
    v.version = "1.0.0";
    Submission s;
    std::string why;
    ASSERT_EQ(EntryFromVerdict(v, s, why), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(s.score, c.score) << c.what;
    EXPECT_EQ(s.level, c.level) << c.what;
    EXPECT_EQ(s.players, c.players) << c.what;
    EXPECT_EQ(s.speed, c.speed) << c.what;
    EXPECT_EQ(s.ticks, 1234) << c.what;
  }
}

TEST(CheckNameTest, TakesOneToSixteenPrintableCharactersTrimmed) {
  struct Case {
    std::string raw;
    bool ok;
    std::string name;
  };
  // Lengths are counted in characters and trimming removes spaces and tabs at both ends. Any
  // control character, bad UTF-8 or surrogate is refused, while markup and quotes are kept as they
  // are.
  const Case cases[] = {
      {"Ann", true, "Ann"},
      {"  \tAnn Lee \t", true, "Ann Lee"},
      {"<b>'; DROP--", true, "<b>'; DROP--"},
      {std::string(16, 'x'), true, std::string(16, 'x')},
      {std::string(17, 'x'), false, ""},
      // Sixteen characters of two bytes each are sixteen, not thirty-two.
      {[] { std::string s; for (int i = 0; i < 16; ++i) s += "\xc3\xa9"; return s; }(), true, ""},
      {"\xf0\x9f\x91\xbe" "x", true, "\xf0\x9f\x91\xbe" "x"},
      {"", false, ""},
      {"   ", false, ""},
      {"a\nb", false, ""},
      {"a\x7f", false, ""},
      {"a\xc2\x85", false, ""},          // a C1 control
      {"a\xc0\xaf", false, ""},          // an overlong '/'
      {"a\xed\xa0\x80", false, ""},      // a surrogate
      {"a\xff", false, ""},
      {"a\xe2\x82", false, ""},          // cut short
  };
  for (const Case& c : cases) {
    std::string name, why;
    EXPECT_EQ(CheckName(c.raw, name, why), c.ok) << '"' << c.raw << '"';
    // An empty expected name means the output is not compared, as in the case of sixteen two-byte
    // characters.
    if (c.ok && !c.name.empty()) {
      EXPECT_EQ(name, c.name);
    }
    // Every refusal must give a reason.
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(DigestTest, IsTheSha256OfTheBytes) {
  EXPECT_EQ(Digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Digest(std::string("a\0b", 3)).size(), 64u);
  EXPECT_NE(Digest(std::string("a\0b", 3)), Digest(std::string("a\0c", 3)));
}

}  // namespace
}  // namespace gulpo::board
