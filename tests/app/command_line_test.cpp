// The game's command line: every option in each of its spellings, and every
// way one can be wrong, named in one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace gulpo {
namespace {

// One case of the parameterised test: `args` go to ReadGameCommand. When `error` is empty,
// `settings`, `help` and `version` must match; otherwise only the message is checked.
struct Line {
  const char* name;
  std::vector<std::string> args;
  SettingsOverride settings;  // when good
  std::string error;          // part of the one-line message, when bad
  // Set by position in the braces: the "Help" case gives true as the fifth value, and the
  // "Version" case gives false then true.
  bool help = false;
  bool version = false;
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const Line& l, std::ostream* os) { *os << l.name; }

// The speed numbers the cases expect: normal 1, turbo 2, expert 4.
SettingsOverride Speed(int s) {
  SettingsOverride o;
  o.speed = s;
  return o;
}

// Builds an override with only the fields the lambda sets, the rest left at their defaults, so
// each case states just what its arguments change.
SettingsOverride Make(std::function<void(SettingsOverride&)> f) {
  SettingsOverride o;
  f(o);
  return o;
}

// Compares the five fields that the good cases set, field by field, since the test defines no
// equality for SettingsOverride.
bool Same(const SettingsOverride& a, const SettingsOverride& b) {
  return a.enhanced == b.enhanced && a.speed == b.speed && a.scale == b.scale && a.fullscreen == b.fullscreen &&
         a.mute == b.mute;
}

class GameCommandLine : public ::testing::TestWithParam<Line> {};

TEST_P(GameCommandLine, ReadsAsGnuToolsDo) {
  const Line& l = GetParam();
  const GameCommand c = ReadGameCommand(l.args);
  if (l.error.empty()) {
    EXPECT_EQ(c.error, "");
    EXPECT_TRUE(Same(c.settings, l.settings));
    EXPECT_EQ(c.help, l.help);
    EXPECT_EQ(c.version, l.version);
  } else {
    // A substring match lets the message carry more words around the expected part. The second
    // check holds every error to a single line.
    EXPECT_NE(c.error.find(l.error), std::string::npos) << c.error;
    EXPECT_EQ(c.error.find('\n'), std::string::npos) << "more than one line: " << c.error;
  }
}

// Good cases: a later flag overrides an earlier one ("--fullscreen" then "--window" leaves
// fullscreen false), a value may be joined by '=' or given as the next word, and a value's case
// does not matter ("EXPERT").
INSTANTIATE_TEST_SUITE_P(
    Good, GameCommandLine,
    ::testing::Values(
        Line{"Nothing", {}, {}, ""},
        Line{"Help", {"--help"}, {}, "", true},
        Line{"Version", {"--version"}, {}, "", false, true},
        Line{"Fullscreen", {"--fullscreen"}, Make([](auto& o) { o.fullscreen = true; }), ""},
        Line{"Window", {"--window"}, Make([](auto& o) { o.fullscreen = false; }), ""},
        Line{"TheLastOfTwoWins", {"--fullscreen", "--window"}, Make([](auto& o) { o.fullscreen = false; }), ""},
        Line{"ScaleApart", {"--scale", "3"}, Make([](auto& o) { o.scale = 3; }), ""},
        Line{"ScaleJoined", {"--scale=16"}, Make([](auto& o) { o.scale = 16; }), ""},
        Line{"SpeedJoined", {"--speed=turbo"}, Speed(2), ""},
        Line{"SpeedApartAnyCase", {"--speed", "EXPERT"}, Speed(4), ""},
        Line{"SpeedNormal", {"--speed=normal"}, Speed(1), ""},
        Line{"Graphics", {"--graphics", "original"}, Make([](auto& o) { o.enhanced = false; }), ""},
        Line{"Mute", {"--mute"}, Make([](auto& o) { o.mute = true; }), ""},
        Line{"AnUnambiguousBeginning", {"--full", "--sp=expert", "--g", "enhanced"}, Make([](auto& o) {
               // "--full" and "--g" are taken as prefixes unique among the options, so they read
               // as --fullscreen and --graphics.
               o.fullscreen = true;
               // "--sp" is unique too, so "--sp=expert" sets speed 4.
               o.speed = 4;
               o.enhanced = true;
             }), ""},
        Line{"Everything", {"--mute", "--scale", "2", "--graphics=original", "--window", "--speed", "turbo"},
             Make([](auto& o) {
               // Every setting at once, mixing joined and separate values, shows the options do
               // not interfere with one another.
               o.mute = true;
               o.scale = 2;
               o.enhanced = false;
               o.fullscreen = false;
               o.speed = 2;
             }),
             ""}),
    [](const ::testing::TestParamInfo<Line>& named) { return std::string(named.param.name); });

// Bad cases: scale accepts 1 to 16 only (0, 17, -1 and "two" are refused), "--s" is ambiguous even
// with a value attached, single-dash options are unknown, and "--" ends the options, so a
// following "--mute" becomes a stray operand.
INSTANTIATE_TEST_SUITE_P(
    Bad, GameCommandLine,
    ::testing::Values(Line{"Unknown", {"--fast"}, {}, "unknown option '--fast'"},
                      Line{"UnknownAfterGoodOnes", {"--mute", "--loud"}, {}, "unknown option '--loud'"},
                      Line{"ShortOption", {"-f"}, {}, "unknown option '-f'"},
                      Line{"Ambiguous", {"--s=2"}, {}, "option '--s' is ambiguous (could be --scale or --speed)"},
                      Line{"BadSpeed", {"--speed=warp"}, {}, "bad value 'warp' for --speed"},
                      Line{"BadGraphics", {"--graphics", "new"}, {}, "bad value 'new' for --graphics"},
                      Line{"ScaleZero", {"--scale=0"}, {}, "bad value '0' for --scale"},
                      Line{"ScaleTooLarge", {"--scale", "17"}, {}, "bad value '17' for --scale"},
                      Line{"ScaleNotANumber", {"--scale=two"}, {}, "bad value 'two' for --scale"},
                      Line{"ScaleNegative", {"--scale=-1"}, {}, "bad value '-1' for --scale"},
                      Line{"ValueMissingAtTheEnd", {"--speed"}, {}, "option '--speed' needs a value"},
                      Line{"ValueGivenToAFlag", {"--mute=yes"}, {}, "option '--mute' takes no value"},
                      Line{"Operand", {"level2"}, {}, "unexpected argument 'level2'"},
                      Line{"OptionsEndAtTwoDashes", {"--", "--mute"}, {}, "unexpected argument '--mute'"},
                      Line{"NoName", {"--=x"}, {}, "unknown option '--=x'"}),
    [](const ::testing::TestParamInfo<Line>& named) { return std::string(named.param.name); });

// Recording, tracing and replaying: what is asked, and what does not go together.
TEST(GameCommandLine, ReadsRecordingTracingAndReplaying) {
  // `speed` is the expected replaySpeed, which is 1 when --replay-speed is not given. The string
  // fields stay empty when their option is absent.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string record, replay, trace;
    bool force;
    int speed;
    std::string error;  // part of the one-line message, when bad
  };
  // The replay speed accepts whole numbers 1 to 8 only. "--replay-s" is a unique prefix, but
  // "--re" is ambiguous. A trace must not name the recording under another spelling or as its
  // ".part" file, in either direction.
  const Case cases[] = {
      {"record", {"--record", "a.script"}, "a.script", "", "", false, 1, ""},
      {"record over a file", {"--record=a.script", "--force"}, "a.script", "", "", true, 1, ""},
      {"record and trace", {"--rec", "a.script", "--trace", "a.trace"}, "a.script", "", "a.trace", false, 1, ""},
      {"replay, not its speed", {"--replay", "a.script"}, "", "a.script", "", false, 1, ""},
      {"replay fast", {"--replay=a.script", "--replay-speed", "8"}, "", "a.script", "", false, 8, ""},
      {"replay traced", {"--replay-s=2", "--replay", "a.script", "--trace=b"}, "", "a.script", "b", false, 2, ""},
      {"speed zero", {"--replay", "a", "--replay-speed=0"}, "", "", "", false, 1, "bad value '0' for --replay-speed"},
      {"speed past eight", {"--replay", "a", "--replay-speed", "9"}, "", "", "", false, 1, "'9' for --replay-speed"},
      {"speed not whole", {"--replay", "a", "--replay-speed=1.5"}, "", "", "", false, 1, "'1.5' for --replay-speed"},
      {"record and replay", {"--record", "a", "--replay", "b"}, "", "", "", false, 1, "do not go together"},
      {"trace over a file", {"--trace", "t.json", "--force"}, "", "", "t.json", true, 1, ""},
      {"force alone", {"--force"}, "", "", "", false, 1, "--force goes with --record or --trace"},
      {"speed alone", {"--replay-speed=2"}, "", "", "", false, 1, "--replay-speed goes with --replay"},
      {"trace into the recording", {"--record", "a", "--trace", "a"}, "", "", "", false, 1, "the same file"},
      // Another spelling of one file, or the other's .part, is the same file.
      {"trace over the script", {"--replay", "mine.script", "--trace", "./mine.script"}, "", "", "", false, 1,
       "the same file"},
      {"trace into the recording's part", {"--record", "x.script", "--trace", "x.script.part"}, "", "", "", false, 1,
       "the same file"},
      {"recording's part is the trace", {"--record", "x.script.part", "--trace", "x.script"}, "", "", "", false, 1,
       "the same file"},
      {"trace into ./recording", {"--record", "a.script", "--trace", "./a.script"}, "", "", "", false, 1,
       "the same file"},
      {"an empty recording", {"--record", ""}, "", "", "", false, 1, "'--record' needs a file name"},
      {"an empty replay", {"--replay="}, "", "", "", false, 1, "'--replay' needs a file name"},
      {"an empty trace", {"--trace", ""}, "", "", "", false, 1, "'--trace' needs a file name"},
      {"re is ambiguous", {"--re", "a"}, "", "", "", false, 1, "'--re' is ambiguous"},
  };
  // Error cases check only the message and skip the field checks. Good cases check all five
  // fields, each failure tagged with the case name.
  for (const Case& c : cases) {
    const GameCommand command = ReadGameCommand(c.args);
    if (!c.error.empty()) {
      EXPECT_NE(command.error.find(c.error), std::string::npos) << c.name << ": " << command.error;
      continue;
    }
    EXPECT_EQ(command.error, "") << c.name;
    EXPECT_EQ(command.record, c.record) << c.name;
    EXPECT_EQ(command.replay, c.replay) << c.name;
    EXPECT_EQ(command.trace, c.trace) << c.name;
    EXPECT_EQ(command.force, c.force) << c.name;
    EXPECT_EQ(command.replaySpeed, c.speed) << c.name;
  }
}

// Only "record" takes a value, so "--quiet" is consumed as that value, not read as an option. The
// lone "-" and "x" then become operands, leaving one option in all.
TEST(CommandLine, AValueMayLookLikeAnOption) {
  // As getopt does: the word after an option that takes a value is its value.
  const KnownOption table[] = {{"record", true}, {"quiet", false}};
  const CommandLine line = ParseCommandLine({"--record", "--quiet", "-", "x"}, table);
  ASSERT_TRUE(line.Ok()) << line.error;
  ASSERT_EQ(line.options.size(), 1u);
  EXPECT_EQ(line.options[0].value, "--quiet");
  EXPECT_EQ(line.operands, (std::vector<std::string>{"-", "x"}));
}

// --font names the labels' font file for the run; it is no setting.
TEST(CommandLine, TheFontIsAFileForThisRun) {
  // A prefix ("--fon") still reaches --font. "--f" is ambiguous among three options, and the
  // message lists them in the table's order.
  struct Case {
    std::vector<std::string> args;
    std::string font, error;
  } cases[] = {
      {{"--font", "/fonts/x.ttf"}, "/fonts/x.ttf", ""},
      {{"--font=/fonts/y.ttf", "--mute"}, "/fonts/y.ttf", ""},
      {{"--fon", "z.ttf"}, "z.ttf", ""},
      {{"--font"}, "", "option '--font' needs a value"},
      {{"--f=x.ttf"}, "", "is ambiguous (could be --fullscreen, --font or --force)"},
  };
  for (const Case& c : cases) {
    const GameCommand command = ReadGameCommand(c.args);
    // The font is compared in every case, so a failing line must also leave `font` empty. A
    // failure is tagged with its first argument.
    EXPECT_EQ(command.font, c.font) << c.args.front();
    if (c.error.empty()) {
      EXPECT_EQ(command.error, "");
    } else {
      EXPECT_NE(command.error.find(c.error), std::string::npos) << command.error;
    }
  }
}

// Each word must appear somewhere in the usage text. "\n  P " and "\n  M " require the key lines
// to begin a line with a two-space indent.
TEST(CommandLine, UsageDescribesEveryOptionAndTheNewKeys) {
  const std::string usage = kGameUsage;
  for (const char* word : {"--help", "--version", "--fullscreen", "--window", "--scale", "--speed", "--graphics",
                           "--mute", "--font FILE", "GULPO_FONT", "--record", "--force", "--replay",
                           "--replay-speed", "--trace", "\n  P ", "\n  M ", "settings.ini", "hiscore"}) {
    // Each missing word is reported on its own, not just the first.
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace gulpo
