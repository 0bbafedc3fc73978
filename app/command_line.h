#pragma once
// Command lines in the GNU manner: long options only, `--name=value` or
// `--name value`, any unambiguous beginning of a name (`--full`), `--` ends
// the options, and everything else is an operand. Each program lists its
// own options; a new one is one more line in its table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/settings_file.h"

namespace gulpo {

struct KnownOption {
  std::string_view name;  // without the dashes
  bool takesValue = false;
};

struct GivenOption {
  std::string_view name;  // the full name from the table
  std::string value;
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
  std::string error;  // one line naming the option at fault; empty when good
  bool Ok() const { return error.empty(); }
};

CommandLine ParseCommandLine(const std::vector<std::string>& args, std::span<const KnownOption> table);

// The game's own command line.
struct GameCommand {
  bool help = false;
  bool version = false;
  SettingsOverride settings;
  std::string font;   // --font: the labels' font file; empty: none named
  // Recording, tracing and replaying a session; empty paths: not asked for.
  std::string record;
  bool force = false;  // the recording and the trace may replace a file already there
  std::string replay;
  int replaySpeed = 1;  // 1 to kMaxReplaySpeed times the real clock's pace
  std::string trace;
  std::string error;  // one line; then the usage goes to stderr, exit 2
};

inline constexpr int kMaxReplaySpeed = 8;

GameCommand ReadGameCommand(const std::vector<std::string>& args);

// `gulpo --help`: the options and the keys.
extern const char* const kGameUsage;

// gulpo-sim's command line: what it is asked to do, read whole before
// anything runs.
struct SimCommand {
  enum class Mode { kRun, kHelp, kVersion, kVerify, kStamp };
  Mode mode = Mode::kRun;
  std::string script = "-";  // kRun, kStamp: the script; "-": standard input
  std::string dataDir;       // --data-dir: where the hi score is kept; empty: nowhere
  std::optional<std::string> font;  // --font: the shots' font file, as given
  std::string verify;        // kVerify: the recording
  std::string stamp;         // kStamp: the stamped recording to write
  std::optional<std::int64_t> maxGameMs;  // --max-hours, in game milliseconds
  std::string error;         // one line, as gulpo-sim says it; exit 2
};

SimCommand ReadSimCommand(const std::vector<std::string>& args);

}  // namespace gulpo
