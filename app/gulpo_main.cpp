// gulpo: the game in its window. Reads its pictures and sounds from the
// folder its executable lives in (or the installed data folder), its hi
// score and settings from the user's data and config folders. Can record
// the session as a gulpo-sim script, write its trace, or replay a script.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "files/files.h"
#include "files/kept_replays.h"
#include "files/writer.h"
#include "host/printable.h"
#include "hosts/sdl/sdl_app.h"
#include "replay/pilots.h"
#include "replay/viewer.h"
#include "replay/script.h"

namespace {

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local) > 0 ? text : "";
}

// A file to write could not be opened: one already there is the command
// line's fault (status 2), anything else the system's (1).
int OpenFailure(gulpo::replay::PartFile::Opened opened, const std::string& error) {
  std::fprintf(stderr, "gulpo: %s\n", gulpo::Printable(error).c_str());
  return opened == gulpo::replay::PartFile::Opened::kRefused ? 2 : 1;
}

// A script that cannot be read gets gulpo-sim's message, and no window opens.
std::string KeptFolder() {
  const std::string data = gulpo::DataFolder();
  return data.empty() ? "" : data + "/replays";
}

// "best" and "last" are the games kept without asking (a file of that name
// is ./best); empty with `error` when none is kept yet. The command line's
// check that the trace is not the script saw only the word: it is made
// again on the kept file the word stands for.
std::string ReplayPath(const gulpo::GameCommand& command, std::string& error) {
  const std::string& asked = command.replay;
  if (asked != "best" && asked != "last") return asked;
  const gulpo::KeptReplays kept(KeptFolder());
  const std::string path = asked == "best" ? kept.BestPath() : kept.LastPath();
  if (path.empty()) {
    error = "no " + asked + " game is kept yet (in " + KeptFolder() + ")";
  } else {
    error = gulpo::SameFileClash({{"the trace", command.trace}, {"the script", path, false}});
  }
  return error.empty() ? path : "";
}

// Watches the recording at `path` in the window until the watcher closes it.
int Watch(const gulpo::GameCommand& command, const std::string& path, const std::string& font,
          gulpo::RunMemory& memory) {
  std::string text, error;
  if (!gulpo::replay::ReadScript(path, text, error)) {
    std::fprintf(stderr, "gulpo: %s\n", gulpo::Printable(error).c_str());
    return 2;
  }
  // The window holds the script's text and parses it a piece at a time as
  // it plays: a large script costs it less than it costs gulpo-sim, which
  // holds every step at once.
  std::optional<gulpo::replay::ReplayOptions> watched = gulpo::replay::Watch(std::move(text), command.replaySpeed, error);
  if (!watched) {
    std::fprintf(stderr, "gulpo: %s, %s\n", gulpo::replay::QuotePath(path).c_str(), gulpo::Printable(error).c_str());
    return 2;
  }
  gulpo::replay::ReplayOptions options = std::move(*watched);
  options.tracePath = command.trace;
  options.replaceTrace = command.force;
  // R at the end watches it again: a new window, from the start, at the
  // pace chosen last, its warnings told once.
  for (;;) {
    gulpo::replay::ReplayPilot pilot(std::move(options));
    if (const auto opened = pilot.Prepare(error); opened != gulpo::replay::PartFile::Opened::kYes) {
      return OpenFailure(opened, error);
    }
    const int status = gulpo::RunGame(command.settings, pilot, font, &memory);
    if (status != 0 || !pilot.WatchAgain()) return status;
    options = pilot.OptionsToWatchAgain();
  }
}

int Replay(const gulpo::GameCommand& command, const std::string& font) {
  std::string error;
  const std::string path = ReplayPath(command, error);
  if (path.empty()) {
    std::fprintf(stderr, "gulpo: %s\n", gulpo::Printable(error).c_str());
    return 2;
  }
  gulpo::RunMemory memory;
  return Watch(command, path, font, memory);
}

int Play(const gulpo::GameCommand& command, const std::string& font) {
  gulpo::RunMemory memory;
  for (bool first = true;; first = false) {
    gulpo::replay::LiveOptions live;
    // The files the command line named are the first session's: a session
    // after a game watched from the hall of fame is kept without asking only.
    if (first) {
      live.recordPath = command.record;
      live.replaceRecording = command.force;
      live.tracePath = command.trace;
      live.replaceTrace = command.force;
    }
    live.header.version = GULPO_VERSION;
    live.header.date = LocalDate();
    live.keptFolder = KeptFolder();
    live.startedAt = static_cast<std::int64_t>(std::time(nullptr));
    gulpo::replay::LivePilot pilot(std::move(live));
    std::string error;
    if (const auto opened = pilot.Prepare(error); opened != gulpo::replay::PartFile::Opened::kYes) {
      return OpenFailure(opened, error);
    }
    const int status = gulpo::RunGame(command.settings, pilot, font, &memory);
    if (status != 0 || memory.watchNext.empty()) return status;
    // The replay's own trace is not asked for: the command line's was the session's.
    gulpo::GameCommand watching = command;
    watching.trace.clear();
    watching.replaySpeed = 1;
    const std::string path = std::move(memory.watchNext);
    memory.watchNext.clear();
    if (const int watched = Watch(watching, path, font, memory); watched == 1) return watched;
  }
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with "File too large",
  // which is reported and leaves the old file; the signal would end the
  // program with no word and a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const gulpo::GameCommand command = gulpo::ReadGameCommand(args);
  if (!command.error.empty()) {
    // Nothing has opened yet: no window, no sound, no file touched. One
    // line says what is wrong, in the GNU manner; --help has the rest.
    std::fprintf(stderr, "gulpo: %s\nTry 'gulpo --help' for more information.\n",
                 gulpo::Printable(command.error).c_str());
    return 2;
  }
  if (command.help) {
    std::fputs(gulpo::kGameUsage, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      std::fprintf(stderr, "gulpo: cannot write the help: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (command.version) {
    std::printf("gulpo %s\n", GULPO_VERSION);
    return 0;
  }
  // The option wins over the variable.
  const char* fontFromEnv = std::getenv("GULPO_FONT");
  const std::string font = !command.font.empty() ? command.font : fontFromEnv != nullptr ? fontFromEnv : "";
  return command.replay.empty() ? Play(command, font) : Replay(command, font);
}

}  // namespace

int main(int argc, char** argv) {
  // Out of memory (a huge script under a memory limit) is said in one line
  // with a status, never an abort; what is on disk stays as it was.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("gulpo: out of memory\n", stderr);
    return 1;
  }
}
