#pragma once
// What the platform layer offers the entry points: finding and loading the
// program's files, and rendering text. The rest lives in headless.h (tests
// and the simulator) and sdl_app.h (the real window).

#include <cstddef>
#include <string>
#include <vector>

#include "game/assets.h"

namespace gulpo {

// The folder the game reads its files from: PREFIX/share/gulpo for a game
// installed as PREFIX/bin/gulpo, else the executable's own folder (a build).
std::string ProgramFolder();

// Loads and checks every picture of both graphics sets and Image1's. On
// failure, `error` names the file and the problem, and nothing is kept.
bool LoadAssets(const std::string& folder, Assets& out, std::string& error);

// Decodes a BMP held in memory into a picture (used by LoadAssets and by the
// picture-loading fuzzer). `minW` x `minH` is the least size the game needs.
bool DecodeBmp(const void* data, std::size_t size, int minW, int minH, Picture& out,
               std::string& error);

// Reads a whole file of at most kMaxFileBytes, without exceptions. On
// failure, `why` says what is wrong (a folder, missing, too large, a read
// error).
inline constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why);

// Finds a file in `folder` whose name matches `name` without regard to case.
// Returns the full path, or an empty string.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

}  // namespace gulpo
