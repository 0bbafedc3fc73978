// The simulator's script reader: what it accepts, and that every refusal
// names the line it stopped at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "frontend/attract.h"
#include "host/host.h"
#include "replay/script.h"

namespace gulpo::replay {
namespace {

using namespace std::literals;

// One script the reader must refuse. `text` is a string_view so that a case built with the sv
// suffix keeps an embedded NUL byte; a plain C string would end at it. `line` is the 1-based line
// the refusal must name.
struct BadScript {
  const char* what;
  std::string_view text;
  int line;
  const char* mentions;  // a word the message must contain
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's description in
// failure output in place of the struct's raw bytes.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.what; }

class ScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptErrors, NameTheLineAndKeepNoSteps) {
  const BadScript& c = GetParam();
  const ParsedScript parsed = ParseScript(c.text);
  EXPECT_FALSE(parsed.Ok());
  EXPECT_EQ(parsed.errorLine, c.line);
  // rfind starting at position 0 can only match at the start, so this checks for a prefix rather
  // than an occurrence anywhere in the message.
  EXPECT_EQ(parsed.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << parsed.error;
  EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
  EXPECT_TRUE(parsed.steps.empty());
}

// Offending words are quoted, with unprintable bytes shown as '?'. Blank lines, comment lines and
// CR LF endings all count toward the line number. 2147483647 is accepted (see the good lines),
// while 2147483648 is already "too long".
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        BadScript{"unknown command", "wait 10\njump 3\n", 2, "\"jump\""},
        BadScript{"missing MS", "key I\nwait\n", 2, "milliseconds"},
        BadScript{"negative MS", "wait -5", 1, "\"-5\""},
        BadScript{"fractional MS", "wait 1.5", 1, "\"1.5\""},
        BadScript{"MS with a sign", "wait +5", 1, "\"+5\""},
        BadScript{"MS in hex", "wait 0x10", 1, "\"0x10\""},
        BadScript{"MS past the limit", "wait 2147483648", 1, "too long"},
        BadScript{"MS far past the limit", "wait 99999999999999999999999", 1, "too long"},
        BadScript{"bad key name", "key F", 1, "\"F\""},
        BadScript{"missing key name", "key", 1, "key name"},
        BadScript{"code without a number", "key CODE:", 1, "CODE:"},
        BadScript{"code not a number", "key CODE:x1", 1, "\"CODE:x1\""},
        BadScript{"code negative", "key CODE:-1", 1, "\"CODE:-1\""},
        BadScript{"code too large", "key CODE:256", 1, "\"CODE:256\""},
        BadScript{"bad arrow", "press SPACE", 1, "\"SPACE\""},
        BadScript{"release of a non-arrow", "release ESC", 1, "\"ESC\""},
        BadScript{"missing arrow", "press", 1, "arrow"},
        BadScript{"missing shot path", "shot", 1, "path"},
        BadScript{"extra word after wait", "wait 10 20", 1, "\"20\""},
        BadScript{"extra word after key", "key I I", 1, "unexpected"},
        BadScript{"extra word after dump", "dump now", 1, "\"now\""},
        BadScript{"extra word after shot", "shot a.bmp b.bmp", 1, "\"b.bmp\""},
        BadScript{"a trailing comment is not a comment", "wait 10 # go", 1, "\"#\""},
        BadScript{"counts blank and comment lines", "\n# start\n\n  \nkey I\nkye 1\n", 6, "\"kye\""},
        BadScript{"counts lines ended with CR LF", "key I\r\nwait 10\r\nwiat 5\r\n", 3, "\"wiat\""},
        BadScript{"the first bad line wins", "dump x\nwait -1\n", 1, "\"x\""},
        BadScript{"unprintable bytes are not echoed", "wa\x01it 5", 1, "\"wa?it\""},
        // Only a to z have another case: the byte a case bit away from "1" is no key.
        BadScript{"a byte a case bit from a digit", "key \x11", 1, "unknown key \"?\""},
        BadScript{"only spaces and tabs part words", "wait\v10", 1, "\"wait?10\""},
        // The system would write to the path cut at the NUL.
        BadScript{"a NUL in a shot's path", "dump\nshot a.bmp\0.txt\n"sv, 2, "\"a.bmp?.txt\" holds a NUL byte"},
        BadScript{"a byte order mark inside the script", "dump\n\xEF\xBB\xBFkey I\n", 2, "unknown command"},
        BadScript{"catchup without MS", "catchup", 1, "catchup needs a time"},
        BadScript{"catchup backwards", "CATCHUP -16", 1, "catchup cannot go back"},
        BadScript{"hold not whole", "hold 1.5", 1, "hold takes whole milliseconds"},
        BadScript{"hold past the limit", "hold 2147483648", 1, "too long"},
        BadScript{"a line cut short", "key I\nwait 40\ncatchu", 3, "\"catchu\""},
        BadScript{"hiscore without a score", "hiscore", 1, "hiscore needs a score"},
        BadScript{"hiscore below zero", "hiscore -1", 1, "\"-1\""},
        BadScript{"hiscore past the file's", "hiscore 2147483648", 1, "\"2147483648\""}),
    [](const ::testing::TestParamInfo<BadScript>& param) {
      // GoogleTest accepts only letters, digits and underscores in parameter names and wants each
      // name unique, so "MS past the limit" becomes "MS_past_the_limit". Descriptions must stay
      // distinct after this mapping.
      std::string name = param.param.what;
      for (char& ch : name) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127, which are negative
        // in a signed char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// One accepted line and the single step it must become. `value` holds the milliseconds, the key or
// arrow code, or the score; it is 0 for dump.
struct GoodLine {
  const char* text;
  Command command;
  std::int64_t value;
};

// Shown as the command's words, so a failure names the line it read.
void PrintTo(const GoodLine& c, std::ostream* os) {
  // Whitespace is printed as '_' so that lines such as "\t dump  " stay visible in a test name or
  // a failure.
  for (const char ch : std::string(c.text)) *os << (std::isspace(static_cast<unsigned char>(ch)) ? '_' : ch);
}

class ScriptCommands : public ::testing::TestWithParam<GoodLine> {};

// Command words, key names and the CODE: prefix are read in any letter case. Numbers may carry
// leading zeros: "Wait 007" gives 7.
TEST_P(ScriptCommands, ReadWithAnyLetterCase) {
  const GoodLine& c = GetParam();
  const ParsedScript parsed = ParseScript(c.text);
  ASSERT_TRUE(parsed.Ok()) << parsed.error;
  ASSERT_EQ(parsed.steps.size(), 1u);
  EXPECT_EQ(parsed.steps[0].command, c.command);
  EXPECT_EQ(parsed.steps[0].value, c.value);
}

// code:0 and Code:255 are the two ends of the accepted key-code range; the refused cases CODE:-1
// and CODE:256 lie just outside it.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptCommands,
    ::testing::Values(GoodLine{"wait 0", Command::Wait, 0},
                      GoodLine{"WAIT 2147483647", Command::Wait, 2147483647},
                      GoodLine{"Wait 007", Command::Wait, 7},
                      GoodLine{"key esc", Command::Key, VK_ESCAPE},
                      GoodLine{"KEY e", Command::Key, kKeyE},
                      GoodLine{"key s", Command::Key, kKeyS},
                      GoodLine{"key I", Command::Key, kKeyI},
                      GoodLine{"key 1", Command::Key, kKey1},
                      GoodLine{"key 2", Command::Key, kKey2},
                      GoodLine{"key p", Command::Key, kKeyP},
                      GoodLine{"key M", Command::Key, kKeyM},
                      GoodLine{"key code:0", Command::Key, 0},
                      GoodLine{"key Code:255", Command::Key, 255},
                      GoodLine{"press up", Command::Press, VK_UP},
                      GoodLine{"press Down", Command::Press, VK_DOWN},
                      GoodLine{"PRESS LEFT", Command::Press, VK_LEFT},
                      GoodLine{"release right", Command::Release, VK_RIGHT},
                      GoodLine{"\t dump  ", Command::Dump, 0},
                      GoodLine{"catchup 0", Command::CatchUp, 0},
                      GoodLine{"CatchUp 1523", Command::CatchUp, 1523},
                      GoodLine{"hold 1490", Command::Hold, 1490},
                      GoodLine{"HiScore 25000", Command::HiScore, 25000}));

// A recording writes keys and arrows by these names; each must read back.
TEST(Script, EveryKeyAndArrowNameReadsBackToItsCode) {
  // Every code from 0 to 255, the whole range CODE: accepts, must survive a round trip: the name
  // KeyName gives it must parse back to the same code.
  for (int code = 0; code <= 255; ++code) {
    const ParsedScript parsed = ParseScript("key " + KeyName(code));
    ASSERT_TRUE(parsed.Ok()) << KeyName(code) << ": " << parsed.error;
    EXPECT_EQ(parsed.steps[0].value, code) << KeyName(code);
  }
  // The loop relies on the four arrow codes running consecutively from VK_LEFT to VK_DOWN. Press
  // and release are parsed in one script, so steps[0] and steps[1] both come from the same arrow.
  for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) {
    const ParsedScript parsed = ParseScript("press " + ArrowName(vk) + "\nrelease " + ArrowName(vk));
    ASSERT_TRUE(parsed.Ok()) << ArrowName(vk) << ": " << parsed.error;
    EXPECT_EQ(parsed.steps[0].value, vk);
    EXPECT_EQ(parsed.steps[1].value, vk);
  }
}

TEST(Script, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
  const ParsedScript parsed = ParseScript("# a start\n\nkey I\n   \n  # indented\nwait 20\n");
  ASSERT_TRUE(parsed.Ok()) << parsed.error;
  ASSERT_EQ(parsed.steps.size(), 2u);
  EXPECT_EQ(parsed.steps[0].line, 3);
  EXPECT_EQ(parsed.steps[1].line, 6);
  EXPECT_EQ(parsed.steps[1].value, 20);
}

// The command word is matched in any case, but the path keeps its own letter case.
TEST(Script, ShotKeepsThePathAsWritten) {
  const ParsedScript parsed = ParseScript("SHOT /tmp/Shots/A.bmp");
  ASSERT_TRUE(parsed.Ok()) << parsed.error;
  EXPECT_EQ(parsed.steps[0].command, Command::Shot);
  EXPECT_EQ(parsed.steps[0].path, "/tmp/Shots/A.bmp");
}

// Empty input is a valid script with no steps, not an error.
TEST(Script, EmptyTextIsAnEmptyScript) {
  const ParsedScript parsed = ParseScript("");
  EXPECT_TRUE(parsed.Ok());
  EXPECT_TRUE(parsed.steps.empty());
}

// Some editors start a UTF-8 file with a byte order mark; it is no command.
TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  // The mark is skipped only at the very start, and the first line is still numbered 1. The same
  // bytes later in a script are refused as an unknown command.
  const ParsedScript parsed = ParseScript("\xEF\xBB\xBFkey I\nwait 10\n");
  ASSERT_TRUE(parsed.Ok()) << parsed.error;
  ASSERT_EQ(parsed.steps.size(), 2u);
  EXPECT_EQ(parsed.steps[0].command, Command::Key);
  EXPECT_EQ(parsed.steps[0].line, 1);
}

// A script is read whole before anything runs, so one without end (a
// device, a pipe that keeps writing) must be cut off at a size.
TEST(Script, ReadsAtMost64MiB) {
  // A folder of this run's own: another run of the tests at the same time
  // (a second clone, a second build) must not remove it under this one.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gulpo-script-size-" + std::to_string(getpid()));
  // The folder carries this process's id, so another test run going on at the same time uses a
  // different folder.
  std::filesystem::create_directories(dir);
  // When `size` is nonzero, the file is created empty and then grown to that size, so the test
  // needs no 64 MiB buffer. /dev/zero never reports an end, so only the size limit can stop
  // reading it.
  struct Case {
    const char* what;
    std::string path;
    std::uintmax_t size;  // of a sparse file at `path`; 0: the path as it is
    bool read;
  } cases[] = {
      {"a device that never ends", "/dev/zero", 0, false},
      {"one byte too many", (dir / "large.script").string(), kMaxScriptBytes + 1, false},
      {"just at the limit", (dir / "limit.script").string(), kMaxScriptBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.size != 0) {
      // Opening and closing an ofstream creates the file, or truncates it if it exists, before
      // resize_file fills it with zeros up to the case's size.
      std::ofstream(c.path).close();
      std::filesystem::resize_file(c.path, c.size);
    }
    // `text` starts out non-empty, so the checks below can see that a refused read clears it and
    // an accepted read replaces it.
    std::string text = "left over", error;
    EXPECT_EQ(ReadScript(c.path, text, error), c.read) << error;
    // A file of exactly kMaxScriptBytes is accepted and read in full; one byte more is refused
    // with nothing kept.
    if (c.read) {
      EXPECT_EQ(text.size(), kMaxScriptBytes);
    } else {
      EXPECT_NE(error.find("larger than 64 MiB"), std::string::npos) << error;
      EXPECT_TRUE(text.empty());
    }
  }
  // The loop contains only EXPECT checks, so it never returns early and this cleanup is always
  // reached.
  std::filesystem::remove_all(dir);
}

// A file that cannot be opened is refused, and the message names the path so the user can see
// which file it was.
TEST(Script, MissingFileIsNamed) {
  std::string text, error;
  EXPECT_FALSE(ReadScript("/nonexistent/gulpo/play.script", text, error));
  EXPECT_NE(error.find("/nonexistent/gulpo/play.script"), std::string::npos) << error;
}

}  // namespace
}  // namespace gulpo::replay
