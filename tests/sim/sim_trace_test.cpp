// The trace's encodings that the end-to-end cases never meet: captions that
// need escaping, and maze cells outside the usual values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "replay/trace_lines.h"
#include "tests/support/fixture.h"

namespace gulpo::replay {
namespace {

struct Escape {
  const char* caption;
  const char* json;
};

// Shown by its letters and digits only: the test's name must stay plain.
void PrintTo(const Escape& e, std::ostream* os) {
  for (const char ch : std::string(e.caption)) {
    if (std::isalnum(static_cast<unsigned char>(ch))) *os << ch;
  }
}

class JsonStrings : public ::testing::TestWithParam<Escape> {};

TEST_P(JsonStrings, StayOneValidValue) {
  TraceText out;
  AppendJsonString(out, GetParam().caption);
  EXPECT_EQ(out.View(), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Table, JsonStrings,
                         ::testing::Values(Escape{"PLAYER 1", R"("PLAYER 1")"},
                                           Escape{"", R"("")"},
                                           Escape{"say \"hi\"", R"("say \"hi\"")"},
                                           Escape{"a\\b", R"("a\\b")"},
                                           Escape{"two\nlines\t", R"("two\u000alines\u0009")"},
                                           Escape{"\x1f", R"("\u001f")"}));

// The field `name` of a state line: a string up to the next field, an
// array of strings up to its closing bracket.
std::string FieldOf(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const std::size_t valueAt = at + key.size();
  if (line[valueAt] == '[') return line.substr(at, line.find(']', valueAt) + 1 - at);
  return line.substr(at, line.find(",\"", valueAt) - at);
}

TEST(StateLine, CaptionWithQuoteIsEscaped) {
  testing::Rig rig;
  rig.g().frm.lblPlayer.caption = "\"P\"";
  TraceText text;
  AppendStateLine(text, rig.g(), 0);
  const std::string line(text.View());
  EXPECT_EQ(FieldOf(line, "lblPlayer"), R"("lblPlayer":"\"P\"")");
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(StateLine, MazeRowsEncodeEveryCell) {
  testing::Rig rig;
  Cabinet& g = rig.g();
  // Row 0 is the top row: cells 0 to 5 hold each kind of content and of
  // opening, cell 6 a value the game never stores.
  const Integer contents[] = {kWall, kEmpty, kPill, kPowerPill, kEmpty, kEmpty, 7};
  for (int c = 0; c < 7; ++c) {
    g.Maze[c][0] = MazeCell{};
    g.Maze[c][0].Content = contents[c];
    g.Maze[c][0].Stored = contents[6 - c];
  }
  g.Maze[0][0].OpenUp = kTrue;
  g.Maze[1][0].OpenDown = kTrue;
  g.Maze[2][0].OpenLeft = kTrue;
  g.Maze[3][0].OpenRight = kTrue;
  g.Maze[4][0].OpenUp = g.Maze[4][0].OpenDown = g.Maze[4][0].OpenLeft = g.Maze[4][0].OpenRight = kTrue;
  g.Maze[5][0].Junction = kTrue;
  g.Maze[27][30].Content = kPill;  // the last cell of the last row shown

  TraceText text;
  AppendStateLine(text, g, 0);
  const std::string line(text.View());
  const std::string content = FieldOf(line, "content");
  const auto begins = [&line](const std::string& name, const std::string& start) {
    return FieldOf(line, name).substr(0, start.size()) == start;
  };
  EXPECT_TRUE(begins("content", R"("content":["W .o  ?  )")) << line;
  EXPECT_TRUE(begins("stored", R"("stored":["?  o. W  )")) << line;
  EXPECT_TRUE(begins("open", R"("open":["1248f000)")) << line;
  EXPECT_TRUE(begins("junction", R"("junction":[".....J..)")) << line;
  // 31 rows of 28 characters, the last ending on the bottom-right cell.
  EXPECT_EQ(content.size(), std::string(R"("content":[])").size() + 31 * 30 + 30);
  EXPECT_EQ(content.substr(content.size() - 3), ".\"]");
}

TEST(TraceText, KeepsEveryLineWholeAsItGrows) {
  // A caption whose every character needs escaping, a long list of sounds,
  // and enough lines to make the text grow many times over.
  testing::Rig rig;
  rig.g().frm.lblReady.caption = std::string(3000, '\x01');
  const Sounds sounds(500, "\"eatpill\"");
  TraceText text;
  AppendReadyLine(text, rig.g(), 7, sounds);
  const std::string first(text.View());
  for (int i = 0; i < 200; ++i) AppendTickLine(text, rig.g(), 10 * i, sounds);
  AppendStateLine(text, rig.g(), 2000);

  const std::string all(text.View());
  EXPECT_EQ(all.substr(0, first.size()), first) << "the first line survived the growth";
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 202);
  std::string escaped;
  for (int i = 0; i < 3000; ++i) escaped += "\\u0001";
  EXPECT_EQ(FieldOf(first, "ready"), "\"ready\":\"" + escaped + "\"");
  EXPECT_NE(first.find(R"("snd":["\"eatpill\"","\"eatpill\"",)"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 3), "]}\n");
}

}  // namespace
}  // namespace gulpo::replay
