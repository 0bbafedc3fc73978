#pragma once
// What the replay tests watch: about 28 s of play (a start, steering, a
// stall the real clock let go, a hold, a long wait, a pause, and the Esc that
// ended the recorded session), and a file's bytes read back.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gulpo::testing {

inline constexpr const char* kWatchedScript =
    "key I\nkey 1\nwait 4600\npress LEFT\nwait 300\nrelease LEFT\ncatchup 250\nwait 2000\n"
    "hold 1490\npress UP\nwait 20000\nkey P\nwait 500\nkey P\nwait 600\nkey ESC\ndump\n";
inline constexpr std::int64_t kWatchedScriptMs = 4600 + 300 + 250 + 2000 + 20000 + 500 + 600;

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace gulpo::testing
