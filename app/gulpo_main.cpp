// gulpo: the game in its window. Reads its pictures and sounds from the
// folder its executable lives in (or the installed data folder), its hi
// score and settings from the user's data and config folders.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/sdl_app.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const gulpo::GameCommand command = gulpo::ReadGameCommand(args);
  if (!command.error.empty()) {
    // Nothing has opened yet: no window, no sound, no file touched.
    std::fprintf(stderr, "gulpo: %s\n%s", command.error.c_str(), gulpo::kGameUsage);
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
  return gulpo::RunGame(command.settings, font);
}
