// The remembered settings: what the file may say, what the game makes of a
// broken one, and when the game writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/settings_file.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::ReadText;
using testing::TempFolder;
using testing::Warnings;
using testing::WriteText;

Settings With(std::function<void(Settings&)> change) {
  Settings s;
  change(s);
  return s;
}

struct SettingsText {
  const char* name;
  const char* text;
  Settings expected;
  std::vector<std::string> warnings;  // each expected warning contains this
};

void PrintTo(const SettingsText& c, std::ostream* os) { *os << c.name; }

class SettingsLines : public ::testing::TestWithParam<SettingsText> {};

TEST_P(SettingsLines, GiveTheirValuesAndOneWarningPerBadLine) {
  std::vector<std::string> warnings;
  EXPECT_EQ(ParseSettings(GetParam().text, Settings{}, warnings), GetParam().expected);
  ASSERT_EQ(warnings.size(), GetParam().warnings.size()) << (warnings.empty() ? "" : warnings.front());
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_NE(warnings[i].find(GetParam().warnings[i]), std::string::npos) << warnings[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLines,
    ::testing::Values(
        SettingsText{"Empty", "", Settings{}, {}},
        SettingsText{"Everything",
                     "# header\n; also a comment\n\ngraphics = original\nspeed=expert\n  scale =  3 \n"
                     "fullscreen = yes\nmute = on\nscaling = integer\nvolume = 40\n",
                     With([](Settings& s) {
                       s.enhanced = false;
                       s.speed = 4;
                       s.scale = 3;
                       s.fullscreen = true;
                       s.mute = true;
                       s.scaling = Scaling::kInteger;
                       s.volume = 40;
                     }),
                     {}},
        SettingsText{"LetterCaseAndWindowsLineEnds", "Graphics = ORIGINAL\r\nSPEED = Turbo\r\n", With([](Settings& s) {
                       s.enhanced = false;
                       s.speed = 2;
                     }),
                     {}},
        SettingsText{"TheLastOfTwoWins", "speed = turbo\nspeed = expert\n", With([](Settings& s) { s.speed = 4; }), {}},
        SettingsText{"UnknownKeysAndBadValuesAreSkipped",
                     "loudness = 11\nspeed = fast\nscale = 0\nscale = 17\nscale = 2x\nfullscreen = maybe\n"
                     "scaling = blurry\ngraphics =\nmute = no\nvolume = 101\nvolume = -5\nvolume = 50%\n",
                     Settings{},
                     {"line 1: unknown setting \"loudness\"", "line 2: bad value \"fast\" for speed",
                      "line 3: bad value \"0\" for scale", "line 4: bad value \"17\"", "line 5: bad value \"2x\"",
                      "line 6: bad value \"maybe\" for fullscreen", "line 7: bad value \"blurry\" for scaling",
                      "line 8: bad value \"\" for graphics", "line 10: bad value \"101\" for volume (expected a whole number from 0 to 100)",
                      "line 11: bad value \"-5\" for volume", "line 12: bad value \"50%\" for volume"}},
        SettingsText{"NotKeyValueLines", "[gulpo]\nspeed turbo\n", Settings{},
                     {"line 1: not a \"key = value\" line", "line 2: not a \"key = value\" line"}},
        SettingsText{"CalmAndPace", "calm = yes\npace = 70\n", With([](Settings& s) {
                       s.calm = true;
                       s.pace = 70;
                     }),
                     {}},
        // A pace between the offered ones, a share written with its sign,
        // or a full pace written as a fraction is no pace the game offers.
        SettingsText{"PacesTheGameDoesNotOffer",
                     "pace = 65\npace = 70%\npace = 0\npace = 1.0\npace = 110\npace =\ncalm = maybe\n", Settings{},
                     {"line 1: bad value \"65\" for pace (expected 100, 90, 80, 70, 60 or 50)",
                      "line 2: bad value \"70%\" for pace", "line 3: bad value \"0\" for pace",
                      "line 4: bad value \"1.0\" for pace", "line 5: bad value \"110\" for pace",
                      "line 6: bad value \"\" for pace", "line 7: bad value \"maybe\" for calm"}},
        SettingsText{"AGoodLineAfterBadOnesStillCounts", "speed = warp\nspeed = turbo\n",
                     With([](Settings& s) { s.speed = 2; }), {"line 1"}}),
    [](const ::testing::TestParamInfo<SettingsText>& named) { return std::string(named.param.name); });

TEST(SettingsFormat, ReadsBackAsWritten) {
  for (const Settings& s : {Settings{}, With([](Settings& x) {
                              x.enhanced = false;
                              x.speed = 4;
                              x.scale = 16;
                              x.fullscreen = true;
                              x.mute = true;
                              x.scaling = Scaling::kInteger;
                              x.volume = 0;
                            }),
                            With([](Settings& x) { x.speed = 2; x.scale = 1; }),
                            With([](Settings& x) { x.calm = true; x.pace = 50; })}) {
    const std::string text = FormatSettings(s);
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "no comment header";
    std::vector<std::string> warnings;
    EXPECT_EQ(ParseSettings(text, Settings{}, warnings), s) << text;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }
}

// The game changes its own keys and nothing else: the player's comments,
// keys it does not know (another version's) and even bad lines stay.
TEST(SettingsFile, SavingKeepsEveryLineTheGameDoesNotOwn) {
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"comments and unknown keys", "# mine\nspeed = turbo\ncolour = blue\n\n; old\n",
       "# mine\nspeed = expert\ncolour = blue\n\n; old\n"
       "graphics = enhanced\nfullscreen = no\nmute = no\nvolume = 100\nscaling = smooth\n"},
      {"a bad line and a repeat of a key", "Speed=turbo\nnot a setting\nspeed = normal\n",
       "speed = expert\nnot a setting\n"
       "graphics = enhanced\nfullscreen = no\nmute = no\nvolume = 100\nscaling = smooth\n"},
      {"a scale no longer set, no newline at the end", "scale = 3\n# end", "# end\n"
       "graphics = enhanced\nspeed = expert\nfullscreen = no\nmute = no\nvolume = 100\nscaling = smooth\n"},
      {"the volume changed where it stands", "volume = 30\n# mine\n",
       "volume = 100\n# mine\n"
       "graphics = enhanced\nspeed = expert\nfullscreen = no\nmute = no\nscaling = smooth\n"},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    fs::create_directories(tmp / "gulpo");
    WriteText(tmp / "gulpo/settings.ini", c.before);
    SettingsFile file(tmp / "gulpo", nullptr);
    file.Load();
    ASSERT_TRUE(file.Save(With([](Settings& s) { s.speed = 4; }))) << c.what;
    EXPECT_EQ(ReadText(tmp / "gulpo/settings.ini"), c.after) << c.what;
  }
}

// A bad value or a repeated line of one of the game's keys is told at one
// start, and written back then as one good line; the player's own lines
// (even bad ones, told each time) stay.
TEST(SettingsFile, MendsItsOwnKeysAtTheFirstStart) {
  const std::string rest = "graphics = enhanced\nspeed = normal\nfullscreen = no\nmute = no\nscaling = smooth\n";
  struct Case {
    const char* what;
    std::string before, after;
    std::size_t warnedFirst, warnedThen;
  } cases[] = {
      {"a volume over the top", "volume = 101\n", "volume = 100\n" + rest, 1, 0},
      {"a volume that is no number", "# mine\nvolume = loud\n", "# mine\nvolume = 100\n" + rest, 1, 0},
      {"a key written twice", "volume = 40\nspeed = turbo\nvolume = 60\n# end\n",
       "volume = 60\nspeed = turbo\n# end\ngraphics = enhanced\nfullscreen = no\nmute = no\nscaling = smooth\n",
       0, 0},
      {"a bad speed beside a key of the player's", "speed = fast\ncolour = blue\n",
       "speed = normal\ncolour = blue\ngraphics = enhanced\nfullscreen = no\nmute = no\nvolume = 100\n"
       "scaling = smooth\n",
       2, 1},
      {"a good file is not written", "volume = 7\n", "volume = 7\n", 0, 0},
      // A bad pace goes back to full pace, which the file leaves out.
      {"a pace the game does not offer", "pace = 75\n# mine\n",
       "# mine\ngraphics = enhanced\nspeed = normal\nfullscreen = no\nmute = no\nvolume = 100\nscaling = smooth\n", 1, 0},
      {"a slower pace and the calm picture kept", "pace = 60\ncalm = yes\n", "pace = 60\ncalm = yes\n", 0, 0},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    fs::create_directories(tmp / "gulpo");
    WriteText(tmp / "gulpo/settings.ini", c.before);
    for (const std::size_t warned : {c.warnedFirst, c.warnedThen}) {
      Warnings warnings;
      SettingsFile(tmp / "gulpo", warnings.Sink()).Load();
      EXPECT_EQ(warnings.lines.size(), warned) << c.what << (warnings.lines.empty() ? "" : ": " + warnings.lines[0]);
      EXPECT_EQ(ReadText(tmp / "gulpo/settings.ini"), c.after) << c.what;
    }
  }
}

// When the game writes: only what the player changed, not what the command
// line set; at most once a second; and at the end whatever is left.
TEST(SettingsKeeper, SavesWhatThePlayerChangedAtMostOnceASecond) {
  const Settings saved = With([](Settings& s) { s.scale = 2; });
  // The command line asked for turbo and fullscreen this run.
  const Settings start = With([](Settings& s) {
    s.scale = 2;
    s.speed = 2;
    s.fullscreen = true;
  });
  SettingsKeeper keeper(saved, start);

  EXPECT_FALSE(keeper.Due(start, 0, false)) << "the command line's settings were saved";
  EXPECT_FALSE(keeper.Due(start, 0, true));
  EXPECT_FALSE(keeper.NextDueMs(start));

  // The player switches the graphics: saved at once, without the options.
  Settings now = start;
  now.enhanced = false;
  auto due = keeper.Due(now, 100, false);
  ASSERT_TRUE(due);
  EXPECT_EQ(*due, With([](Settings& s) {
              s.scale = 2;
              s.enhanced = false;
            }));
  keeper.Written(*due, 100, true);
  EXPECT_FALSE(keeper.Due(now, 150, false));

  // Then the speed, within the second: written once the second is up.
  now.speed = 4;
  EXPECT_FALSE(keeper.Due(now, 600, false));
  EXPECT_EQ(keeper.NextDueMs(now), 1100);
  due = keeper.Due(now, 1100, false);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->speed, 4);
  keeper.Written(*due, 1100, true);
  // Back to turbo, as the command line had it: the player chose it now.
  now.speed = 2;
  due = keeper.Due(now, 3000, false);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->speed, 2);
  keeper.Written(*due, 3000, true);

  // A zoom just before the end is written at the end.
  now.scale = 3;
  EXPECT_FALSE(keeper.Due(now, 3200, false));
  due = keeper.Due(now, 3200, true);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->scale, 3);
  EXPECT_FALSE(due->fullscreen);
}

TEST(SettingsKeeper, AFailedWriteIsTriedAgainAfterTheGap) {
  SettingsKeeper keeper(Settings{}, Settings{});
  const Settings muted = With([](Settings& s) { s.mute = true; });
  ASSERT_TRUE(keeper.Due(muted, 0, false));
  keeper.Written(muted, 0, false);
  EXPECT_FALSE(keeper.Due(muted, 500, false));
  EXPECT_TRUE(keeper.Due(muted, 1000, false));
  EXPECT_TRUE(keeper.Due(muted, 500, true)) << "not tried at the end";
}

TEST(SettingsOverride, EachGivenOptionWinsTheRestStaySaved) {
  const Settings saved = With([](Settings& s) {
    s.enhanced = false;
    s.speed = 4;
    s.scale = 3;
    s.mute = true;
    s.scaling = Scaling::kInteger;
  });
  SettingsOverride o;
  EXPECT_EQ(Overridden(saved, o), saved);
  o.speed = 1;
  o.fullscreen = true;
  Settings want = saved;
  want.speed = 1;
  want.fullscreen = true;
  EXPECT_EQ(Overridden(saved, o), want);
}

}  // namespace
}  // namespace gulpo
