// gulpo-sim: the whole program without a window, a sound card or a real
// clock, driven by a script, writing what happened as JSON lines.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/picture_memory.h"
#include "host/printable.h"
#include "app/sim_run.h"
#include "game/assets.h"
#include "files/files.h"
#include "files/writer.h"
#include "text/baked_glyphs.h"
#include "text/freetype_glyphs.h"
#include "replay/script.h"
#include "replay/stamp.h"
#include "replay/verify.h"

namespace {

constexpr const char* kUsage = R"(Usage: gulpo-sim [--data-dir DIR] [--font FILE] [--] [SCRIPT]
       gulpo-sim --verify RECORDING [--max-hours H]
       gulpo-sim --stamp OUT [--] [SCRIPT]
       gulpo-sim --help | --version

Runs Gulpo without a window, sound or real clock, driven by SCRIPT (a file;
without it, or with "-", standard input), and writes what happened to
standard output as JSON lines: one per game tick, READY! tick and key, one
when a key pauses or resumes the game, and a state line for each dump and
at the end.

Options:
  --data-dir DIR  read and write the hi score in DIR (the file DIR/hiscore)
                  as the game does in its data folder; without it no file
                  is touched but the shots
  --font FILE     draw the labels of shots with the TrueType font in FILE
                  (also GULPO_FONT=FILE); without it the game's typeface,
                  Tahoma, is found through fontconfig or fonts-wine
  --verify FILE   replay the stamped recording FILE (gulpo keeps its games
                  as such, --record writes them, and so do the page's
                  "Save the last game" and --stamp) and say whether it
                  holds. When it holds, one line of what it holds
                  ("player 1 scored 12,340 at level 3 in 41,200 ticks"),
                  then one line for each game of the session (its
                  players' scores and levels, speed, graphics, the ticks
                  it began and ended at, and "game over" or "cut off"
                  when the session ended before the game did); status 0.
                  Otherwise one line on standard error: where it departs
                  from its stamp (the recording's own line, the time,
                  the game tick and the trace line, and the claim it
                  departs from) or why it is refused (no stamp or no
                  result, other rules, more game time than allowed, a
                  check missing or repeated: refused before anything
                  runs); status 1. Only a regular file is read.
  --max-hours H   with --verify: the most game time a recording may
                  claim, in hours (default 12; a decimal such as 0.5)
  --stamp OUT     play SCRIPT and write the session it plays to OUT as a
                  stamped recording, as the window would have kept it
                  (its inputs, header, checks and result; the script's
                  own dumps and shots are left out): it verifies. OUT "-"
                  is standard output; a file is written whole or not at
                  all. Nothing else is written.
  --              ends the options: a script whose name starts with "-"
                  follows it

Script commands, one a line (blank lines and lines starting with # are
skipped; names are case-insensitive; the script may be at most 64 MiB):
  wait MS         advance the virtual clock MS milliseconds, firing the
                  timer ticks that fall due on the way
  key NAME        one key press: ESC, E, S, I, 1, 2, P (pause and resume
                  a game), M (sound off and on), or CODE:N for any
                  virtual-key code N (0 to 255). ESC ends the run.
  press ARROW     UP, DOWN, LEFT or RIGHT goes down and stays down
  release ARROW   the arrow goes up
  dump            write a state line
  shot PATH       write the window as it shows now, 455 x 553, as a 24-bit
                  BMP file at PATH (whole or not at all: a file already
                  there stays as it was when the shot cannot be written)
  catchup MS      advance the clock MS milliseconds as the real clock does
                  after a stall: each running timer ticks at most once for
                  the ticks that fell due, and keeps its grid
  hold MS         the next sound the game waits for (the catch's) holds the
                  clock MS milliseconds; without it such a sound takes none
  hiscore N       the hi score is N from here on (a recording's saved one)

Recordings of the real game (gulpo --record FILE) are such scripts, with
catchup and hold lines where the real clock needed them and hiscore, key E
and key S lines for the saved hi score and settings the session began
with; run through gulpo-sim they write the very trace the game wrote
(gulpo --trace FILE).

The pictures are read from the program's folder.

Exit status: 0 the script ran to its end or to "key ESC" (with --verify:
the recording holds); 1 a picture could not be loaded, a shot, the trace
or the stamped recording could not be written (with --verify: the
recording departs from its stamp or is refused); 2 the command line is
wrong, the script or recording could not be read, or a line of the script
is wrong (nothing is run then, and nothing is written to standard output).
)";

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "gulpo-sim: %s\n", gulpo::Printable(message).c_str());
  return code;
}

// The usage on standard output; a help that cannot be written is a failure.
int Help() {
  std::fputs(kUsage, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return Fail(1, std::string("cannot write the help: ") + std::strerror(errno));
  }
  return 0;
}

// The glyphs a shot's labels are drawn with. With no font named, those the
// build baked from the default font: the same pixels FreeType would draw,
// without finding and opening the font through fontconfig on every run,
// which is most of what one shot costs. A named font, or no baked file, is
// FreeType's to draw.
std::unique_ptr<gulpo::GlyphSource> LabelGlyphs(const std::string& fontFile) {
  if (fontFile.empty()) {
    auto baked = std::make_unique<gulpo::BakedGlyphs>();
    std::string error;
    if (gulpo::ReadBakedGlyphs(gulpo::ProgramFolder() + "/" + gulpo::kBakedGlyphsFile, *baked, error)) return baked;
  }
  gulpo::FontSearch font;
  font.requested = fontFile;
  return std::make_unique<gulpo::FreeTypeGlyphs>(font);
}

// A shot over the script it comes from, or over the hi score kept in
// --data-dir, would lose that file: it is refused, with its line, before
// anything runs. Shots over one another are only pictures taken again.
std::string ShotClash(const std::vector<gulpo::replay::Step>& steps, const std::string& scriptPath,
                      const std::string& dataDir) {
  std::set<std::string_view> tried;
  for (const gulpo::replay::Step& step : steps) {
    if (step.command != gulpo::replay::Command::Shot || !tried.insert(step.path.str()).second) continue;
    const std::string clash = gulpo::SameFileClash({
        {"the script", scriptPath == "-" ? std::string() : scriptPath, false},
        {"the hi score", dataDir.empty() ? std::string() : dataDir + "/hiscore"},
        {"the shot", step.path.str()},
    });
    if (!clash.empty()) return "line " + std::to_string(step.line) + ": " + clash;
  }
  return {};
}


std::string UtcDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc) > 0 ? text : "";
}

bool LoadAssetsQuietly(gulpo::Assets& assets, std::string& error) {
  gulpo::FolderPictures pictures(gulpo::ProgramFolder(), gulpo::Pixels::NotKept);
  return gulpo::LoadAssets(pictures, assets, error);
}

// --verify: the verdict line, then a line for each game; or why not, on
// standard error.
int VerifyRecording(const std::string& path, const gulpo::replay::VerifyLimits& limits) {
  std::string text, error;
  if (!gulpo::replay::ReadRecordingFile(path, limits.maxBytes, text, error)) return Fail(2, error);
  gulpo::Assets assets;
  if (!LoadAssetsQuietly(assets, error)) return Fail(1, "cannot load the pictures: " + error);
  const gulpo::replay::Verdict verdict = gulpo::replay::Verify(text, assets, limits);
  if (!verdict.Holds()) return Fail(1, gulpo::replay::QuotePath(path) + " " + verdict.message);
  std::string out = verdict.message + "\n";
  for (std::size_t i = 0; i < verdict.games.size(); ++i) {
    out += gulpo::replay::DescribeGame(verdict.games[i], i + 1) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Fail(1, std::string("cannot write the verdict: ") + std::strerror(errno));
}

// --stamp: the session the script plays, as a stamped recording.
int StampRecording(const std::string& scriptPath, const std::string& outPath) {
  std::string text, error;
  if (!gulpo::replay::ReadScript(scriptPath, text, error)) return Fail(2, error);
  const std::string shownName =
      scriptPath == "-" ? std::string("standard input") : gulpo::replay::QuotePath(scriptPath);
  const gulpo::replay::ParsedScript script = gulpo::replay::ParseScript(text);
  if (!script.Ok()) return Fail(2, shownName + ", " + script.error);
  std::string().swap(text);
  if (outPath != "-") {
    const std::string clash = gulpo::SameFileClash({
        {"the script", scriptPath == "-" ? std::string() : scriptPath, false},
        {"the stamped recording", outPath},
    });
    if (!clash.empty()) return Fail(2, clash);
  }
  gulpo::Assets assets;
  if (!LoadAssetsQuietly(assets, error)) return Fail(1, "cannot load the pictures: " + error);
  const std::string recording = gulpo::replay::StampScript(script.steps, assets, {GULPO_VERSION, "", "", UtcDate()});
  if (outPath == "-") {
    std::fwrite(recording.data(), 1, recording.size(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0
               ? 0
               : Fail(1, std::string("cannot write the stamped recording: ") + std::strerror(errno));
  }
  std::string why;
  if (!gulpo::WriteWholeFile(outPath, recording, why)) {
    return Fail(1, "cannot write the stamped recording " + gulpo::replay::QuotePath(outPath) + ": " + why);
  }
  return 0;
}

}  // namespace

namespace {

// The script at `path` read and parsed whole, its shots checked against the
// files it must not overwrite; false with `status` when it cannot run.
bool ReadRunnableScript(const std::string& path, const std::string& dataDir, std::vector<gulpo::replay::Step>& steps,
                        int& status) {
  std::string text, error;
  if (!gulpo::replay::ReadScript(path, text, error)) return status = Fail(2, error), false;
  gulpo::replay::ParsedScript script = gulpo::replay::ParseScript(text);
  const std::string shownName = path == "-" ? std::string("standard input") : gulpo::replay::QuotePath(path);
  if (!script.Ok()) return status = Fail(2, shownName + ", " + script.error), false;
  // The text is done with: a large script keeps only its parsed steps.
  std::string().swap(text);
  steps = std::move(script.steps);
  if (const std::string clash = ShotClash(steps, path, dataDir); !clash.empty()) {
    return status = Fail(2, shownName + ", " + clash), false;
  }
  return true;
}

// Runs the script at `path`, its trace on standard output.
int RunScriptFile(const gulpo::SimCommand& command) {
  std::vector<gulpo::replay::Step> steps;
  int status = 0;
  if (!ReadRunnableScript(command.script, command.dataDir, steps, status)) return status;
  const bool shots = std::any_of(steps.begin(), steps.end(),
                                 [](const gulpo::replay::Step& s) { return s.command == gulpo::replay::Command::Shot; });
  // A script without a shot never needs a pixel: its pictures are checked
  // as thoroughly, but keep only their sizes.
  if (shots) gulpo::PreferLargePagesForPictures();
  gulpo::Assets assets;
  std::string error;
  // Every picture is checked now; with a shot, a graphics set's pixels are
  // decoded only when the game first shows that set.
  gulpo::FolderPictures pictures(gulpo::ProgramFolder(), gulpo::Pixels::NotKept);
  const bool loaded =
      shots ? gulpo::LoadAssetsOnDemand(pictures, std::make_unique<gulpo::FolderPictures>(gulpo::ProgramFolder()),
                                        assets, error)
            : gulpo::LoadAssets(pictures, assets, error);
  if (!loaded) return Fail(1, "cannot load the pictures: " + error);
  const char* fontFromEnv = std::getenv("GULPO_FONT");
  const std::string fontFile = command.font.value_or(fontFromEnv != nullptr ? fontFromEnv : "");
  gulpo::replay::RunOptions options;
  options.dataDir = command.dataDir;
  // The trace is written in large blocks; each line is whole before it goes.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  const gulpo::replay::RunResult result = gulpo::replay::RunScript(
      steps, assets, stdout, [&fontFile] { return LabelGlyphs(fontFile); }, options);
  if (result.exitCode != 0) return Fail(result.exitCode, result.error);
  return 0;
}

int Run(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with "File too large",
  // which is reported and leaves the old file; the signal would end the
  // program with no word and a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const gulpo::SimCommand command = gulpo::ReadSimCommand({argv + 1, argv + argc});
  if (!command.error.empty()) return Fail(2, command.error);
  switch (command.mode) {
    case gulpo::SimCommand::Mode::kHelp: return Help();
    case gulpo::SimCommand::Mode::kVersion: std::printf("gulpo-sim %s\n", GULPO_VERSION); return 0;
    case gulpo::SimCommand::Mode::kVerify: {
      gulpo::replay::VerifyLimits limits;
      if (command.maxGameMs) limits.maxGameMs = *command.maxGameMs;
      return VerifyRecording(command.verify, limits);
    }
    case gulpo::SimCommand::Mode::kStamp: return StampRecording(command.script, command.stamp);
    case gulpo::SimCommand::Mode::kRun: break;
  }
  return RunScriptFile(command);
}

}  // namespace

int main(int argc, char** argv) {
  // Out of memory (a huge script under a memory limit) is said in one line
  // with a status, never an abort; what is on disk stays as it was.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("gulpo-sim: out of memory\n", stderr);
    return 1;
  }
}
