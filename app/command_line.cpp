/*
 * Reads command lines for the board, the game and gulpo-sim in one shared way, then gives each
 * program its own meaning for the options. ParseCommandLine walks the arguments once, matches each
 * long option against the caller's table by its exact name or a unique beginning, and collects the
 * options in order along with the operands, stopping at the first error. ReadGameCommand and
 * ReadSimCommand each parse with their own table and turn the options into a GameCommand or
 * SimCommand. They also stop at the first fault with a one-line message, and check last the
 * options that must or must not go together.
 */
#include "app/command_line.h"

#include "files/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "replay/script.h"

namespace gulpo {
namespace {

// The game's options. Whether an entry takes a value decides whether ParseCommandLine reads one
// after the name.
constexpr KnownOption kGameOptions[] = {
    {"help", false},   {"version", false}, {"fullscreen", false}, {"window", false},
    {"scale", true},   {"speed", true},    {"graphics", true},    {"mute", false},
    {"font", true},    {"record", true},   {"force", false},      {"replay", true},
    {"replay-speed", true}, {"trace", true},
};

// Takes a single digit from 1 to kMaxReplaySpeed only: "3" gives 3, while "0", "9", "10" and "03"
// are refused.
std::optional<int> ReplaySpeedFromText(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxReplaySpeed) return std::nullopt;
  return text[0] - '0';
}

// Options that make sense only together, or only apart.
std::string SessionProblem(const GameCommand& c, bool speedGiven) {
  if (!c.record.empty() && !c.replay.empty()) return "--record and --replay do not go together";
  if (c.force && c.record.empty() && c.trace.empty()) return "--force goes with --record or --trace";
  if (speedGiven && c.replay.empty()) return "--replay-speed goes with --replay";
  // Another spelling of one file (./x, a link, x.part) must not turn an
  // output over an input or another output.
  return SameFileClash({{"the recording", c.record}, {"the trace", c.trace}, {"the script", c.replay, false}});
}

// Finds `name` in the table: the exact name, or the only one it begins.
const KnownOption* Find(std::string_view name, std::span<const KnownOption> table, std::string& error) {
  std::vector<const KnownOption*> matches;
  for (const KnownOption& o : table) {
    if (o.name == name) return &o;
    if (o.name.substr(0, name.size()) == name) matches.push_back(&o);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    error = "unknown option '--" + std::string(name) + "'";
  } else {
    error = "option '--" + std::string(name) + "' is ambiguous (could be";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      error += (i == 0 ? " --" : i + 1 == matches.size() ? " or --" : ", --") + std::string(matches[i]->name);
    }
    error += ")";
  }
  return nullptr;
}

}  // namespace

// Arguments not starting with a dash, a lone "-" and empty arguments are operands, as is
// everything after "--". A single-dash option such as -x, and a bare "--=v", are unknown. A value
// given with = may be empty. Without =, the next argument is the value whatever it looks like, so
// --record --force records to a file named --force. The first error ends the reading and keeps
// what was read before it.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::span<const KnownOption> table) {
  CommandLine out;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      out.error = "unknown option '" + arg + "'";
      return out;
    }
    const std::size_t eq = arg.find('=');
    // The name runs from after the two dashes to the = or the end, so --scale=3 gives scale.
    const std::string_view name = std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (name.empty()) {
      out.error = "unknown option '" + arg + "'";
      return out;
    }
    const KnownOption* known = Find(name, table, out.error);
    if (known == nullptr) return out;
    // The table's full name is stored, so callers see --full as fullscreen.
    GivenOption given{known->name, {}};
    if (eq != std::string::npos) {
      if (!known->takesValue) {
        out.error = "option '--" + std::string(known->name) + "' takes no value";
        return out;
      }
      given.value = arg.substr(eq + 1);
    } else if (known->takesValue) {
      if (i + 1 >= args.size()) {
        out.error = "option '--" + std::string(known->name) + "' needs a value";
        return out;
      }
      given.value = args[++i];
    }
    out.options.push_back(std::move(given));
  }
  return out;
}

// Operands are refused, and options are taken in order, a later one winning: --window after
// --fullscreen starts in a window. The first bad value ends the reading, and the pairing rules are
// checked last, once every option is known.
GameCommand ReadGameCommand(const std::vector<std::string>& args) {
  GameCommand out;
  const CommandLine line = ParseCommandLine(args, kGameOptions);
  if (!line.Ok()) {
    out.error = line.error;
    return out;
  }
  if (!line.operands.empty()) {
    out.error = "unexpected argument '" + line.operands.front() + "'";
    return out;
  }
  SettingsOverride& s = out.settings;
  bool speedGiven = false;
  for (const GivenOption& o : line.options) {
    // Sets the error with the value and the option's full name, e.g. bad value 'huge' for --speed
    // (expected normal, turbo or expert).
    const auto bad = [&](const char* expected) {
      out.error = "bad value '" + o.value + "' for --" + std::string(o.name) + " (expected " + expected + ")";
    };
    if (o.name == "help") {
      out.help = true;
    } else if (o.name == "version") {
      out.version = true;
    } else if (o.name == "fullscreen" || o.name == "window") {
      s.fullscreen = o.name == "fullscreen";
    } else if (o.name == "mute") {
      s.mute = true;
    } else if (o.name == "font") {
      out.font = o.value;
    } else if (o.name == "scale") {
      s.scale = ScaleFromText(o.value);
      if (!s.scale) bad(("a whole number from 1 to " + std::to_string(Settings::kMaxScale)).c_str());
    } else if (o.name == "speed") {
      s.speed = SpeedFromName(o.value);
      if (!s.speed) bad("normal, turbo or expert");
    } else if (o.name == "graphics") {
      s.enhanced = GraphicsFromName(o.value);
      if (!s.enhanced) bad("enhanced or original");
    } else if ((o.name == "record" || o.name == "replay" || o.name == "trace" || o.name == "font") &&
               o.value.empty()) {
      out.error = "option '--" + std::string(o.name) + "' needs a file name, not an empty one";
    } else if (o.name == "record") {
      out.record = o.value;
    } else if (o.name == "force") {
      out.force = true;
    } else if (o.name == "replay") {
      out.replay = o.value;
    } else if (o.name == "replay-speed") {
      // speedGiven is set even for a bad value, though that value ends the reading first.
      // SessionProblem uses it to refuse --replay-speed without --replay.
      speedGiven = true;
      if (const auto speed = ReplaySpeedFromText(o.value)) {
        out.replaySpeed = *speed;
      } else {
        bad(("a whole number from 1 to " + std::to_string(kMaxReplaySpeed)).c_str());
      }
    } else if (o.name == "trace") {
      out.trace = o.value;
    }
    if (!out.error.empty()) return out;
  }
  // Runs only after all the options are read, so the order on the line does not matter to the
  // pairing rules.
  out.error = SessionProblem(out, speedGiven);
  return out;
}

const char* const kGameUsage = R"(Usage: gulpo [OPTION]...
Play Gulpo, a maze-chase arcade game, in a window of its own.

Options (each wins over the saved setting for this run and is not saved):
  --fullscreen         start fullscreen
  --window             start in a window
  --scale N            the window's size in whole steps, 1 to 16 (as far as
                       the screen holds)
  --speed SPEED        normal, turbo or expert
  --graphics SET       enhanced or original
  --mute               start with the sound off
  --font FILE          draw the labels with the TrueType font in FILE (also
                       GULPO_FONT=FILE); without it the game's typeface,
                       Tahoma, is found through fontconfig or fonts-wine
  --help               show this help and exit
  --version            show the version and exit

Recording and replaying (a recording is a gulpo-sim script):
  --record FILE        write the session to FILE as it is played (FILE.part
                       until the game ends)
  --force              with --record or --trace: replace FILE if it is
                       already there
  --replay FILE        play the script FILE back in the window, from the
                       game's defaults, leaving the saved hi score and
                       settings alone; P pauses, the right arrow steps one
                       tick, up and down go faster and slower (1x to 8x),
                       J jumps 10 seconds on, R at the end watches again,
                       Esc quits. FILE "last" or "best": the last game or
                       the best one, kept by the game in
                       $XDG_DATA_HOME/gulpo/replays
  --replay-speed N     with --replay: N times as fast, 1 to 8
  --trace FILE         write what happened as gulpo-sim's JSON lines to FILE

Keys:
  I                    insert a coin
  1, 2                 start a one- or two-player game
  arrow keys           steer Gulpo
  P                    pause and resume a game (losing the focus pauses too)
  M                    sound off and on
  9, 0                 sound quieter, louder
  E                    enhanced or original graphics (between games)
  S                    normal, turbo or expert speed (between games)
  Ctrl and +, Ctrl and -   a bigger or smaller window
  F11, Alt+Enter       fullscreen and back
  Esc                  quit
A game controller plays too: d-pad or stick to steer, Back a coin, Start is 1
between games and pauses during one, a shoulder button is 2 (K sets them too).

Files:
  $XDG_DATA_HOME/gulpo/hiscore         the hi score (~/.local/share/gulpo/)
  $XDG_CONFIG_HOME/gulpo/settings.ini  the settings (~/.config/gulpo/)
  $XDG_DATA_HOME/gulpo/replays/        the last game and the ten best, as
                                       stamped recordings
)";

namespace {

// gulpo-sim's options; every one except help and version takes a value.
constexpr KnownOption kSimOptions[] = {
    {"help", false}, {"version", false}, {"data-dir", true}, {"font", true},
    {"verify", true}, {"stamp", true},    {"max-hours", true}};

// Appended to each gulpo-sim error so that its one line points at the help.
constexpr const char* kSeeHelp = "; see gulpo-sim --help";

// The value of an option given at most once; empty when not given. Given
// empty or twice, it is the command line's fault.
bool OnlyValue(const CommandLine& line, std::string_view name, std::string& value, std::string& error) {
  int given = 0;
  for (const GivenOption& o : line.options) {
    if (o.name != name) continue;
    // The comma expressions set error and return false in one statement. A second --verify is
    // refused even when it repeats the same value.
    if (++given > 1) return error = "--" + std::string(name) + " given twice; it takes one", false;
    if (o.value.empty()) return error = "--" + std::string(name) + " needs a value", false;
    value = o.value;
  }
  return true;
}

// --max-hours H: a positive number of hours, as game milliseconds.
std::optional<std::int64_t> MaxHoursAsMs(const std::string& text) {
  char* end = nullptr;
  const double hours = std::strtod(text.c_str(), &end);
  // Refuses empty text, trailing characters such as "2h", inf and nan, zero or less, and more than
  // 100000 hours.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(hours) || hours <= 0 || hours > 100000) {
    return std::nullopt;
  }
  // 1.5 hours gives 1.5 x 3600 x 1000 = 5,400,000 ms. A tiny positive value such as 1e-9 truncates
  // to 0 and is raised to 1 ms, so the limit stays above zero.
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(hours * 3600.0 * 1000.0));
}

// The options that end the reading where they stand (help, version, a
// data folder with no name), in the order given.
bool ReadSimOptionsInOrder(const CommandLine& line, SimCommand& c) {
  // help and version return where they stand: --help before an empty --data-dir shows the help,
  // and after it gives the error. A repeated --font keeps the last value, and --font= gives an
  // empty font that still counts as given.
  for (const GivenOption& o : line.options) {
    if (o.name == "help") return c.mode = SimCommand::Mode::kHelp, false;
    if (o.name == "version") return c.mode = SimCommand::Mode::kVersion, false;
    if (o.name == "font") c.font = o.value;
    if (o.name == "data-dir") {
      if (o.value.empty()) return c.error = std::string("--data-dir needs a folder") + kSeeHelp, false;
      c.dataDir = o.value;
    }
  }
  return true;
}

// What --verify, --stamp and --max-hours ask for, and what may not go with them.
void ReadSimMode(const CommandLine& line, const std::string& maxHours, SimCommand& c) {
  // --verify excludes a script operand, --data-dir and --stamp, and --max-hours is read only
  // alongside it. --stamp with --data-dir sets the error but still sets the mode to kStamp.
  if (!c.verify.empty()) {
    if (!line.operands.empty() || !c.dataDir.empty() || !c.stamp.empty()) {
      c.error = std::string("--verify takes the recording alone") + kSeeHelp;
      return;
    }
    c.mode = SimCommand::Mode::kVerify;
    if (!maxHours.empty() && !(c.maxGameMs = MaxHoursAsMs(maxHours))) {
      c.error = "--max-hours takes a number of hours above 0, not " + replay::Quote(maxHours);
    }
    return;
  }
  if (!maxHours.empty()) {
    c.error = std::string("--max-hours goes with --verify") + kSeeHelp;
    return;
  }
  if (!c.stamp.empty()) {
    if (!c.dataDir.empty()) c.error = std::string("--stamp takes no --data-dir") + kSeeHelp;
    c.mode = SimCommand::Mode::kStamp;
  }
}

}  // namespace

// The checks run in a fixed order. -h alone is help; then come parse errors and more than one
// operand, then help, version and --data-dir in the order given, then the once-only values, then
// the mode. So --help wins over a twice-given --verify, but not over an unknown option.
SimCommand ReadSimCommand(const std::vector<std::string>& args) {
  SimCommand c;
  if (args.size() == 1 && args[0] == "-h") {  // as ever, besides --help
    c.mode = SimCommand::Mode::kHelp;
    return c;
  }
  const CommandLine line = ParseCommandLine(args, kSimOptions);
  if (!line.Ok()) return c.error = line.error + kSeeHelp, c;
  if (line.operands.size() > 1) return c.error = std::string("expected at most one script") + kSeeHelp, c;
  if (!ReadSimOptionsInOrder(line, c)) return c;
  std::string maxHours;
  if (!OnlyValue(line, "verify", c.verify, c.error) || !OnlyValue(line, "stamp", c.stamp, c.error) ||
      !OnlyValue(line, "max-hours", maxHours, c.error)) {
    c.error += kSeeHelp;
    return c;
  }
  // Without an operand, script keeps its default of "-", standard input.
  if (!line.operands.empty()) c.script = line.operands.front();
  ReadSimMode(line, maxHours, c);
  return c;
}

}  // namespace gulpo
