// Where the game reads its files from: installed, wherever the build put
// them; run from a build folder, beside the executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FollowsTheInstalledLayout) {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
  std::string pattern = (fs::temp_directory_path() / "gulpo-layout-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "usr/games");
  fs::create_directories(root / "usr/share/games/gulpo");
  fs::create_directories(root / "opt/bin");
  fs::create_directories(root / "opt/share/gulpo");
  fs::create_directories(root / "build/bin");
  fs::create_directories(root / "odd/bin");
  fs::create_directories(root / "odd/share");
  // A plain file sits where odd/bin's data folder would be, so the "file where the folder would
  // be" case cannot resolve to it.
  std::ofstream(root / "odd/share/gulpo") << "a file, not a folder";

  struct Case {
    const char* what;
    fs::path exe;
    const char* fromBin;
    fs::path expected;
  } cases[] = {
      {"a game's layout", root / "usr/games", "../share/games/gulpo", root / "usr/share/games/gulpo"},
      {"the usual one", root / "opt/bin", "../share/gulpo", root / "opt/share/gulpo"},
      {"a build folder", root / "build/bin", "../share/gulpo", root / "build/bin"},
      {"a file where the folder would be", root / "odd/bin", "../share/gulpo", root / "odd/bin"},
      {"installed elsewhere, run from a copy", root / "usr/games", "../share/gulpo", root / "usr/games"},
  };
  // Going by these cases, fromBin is taken relative to the executable's folder. When that does not
  // lead to an existing folder, the executable's folder itself comes back.
  for (const Case& c : cases) {
    EXPECT_EQ(fs::path(DataFolderFor(c.exe.string(), c.fromBin)), c.expected) << c.what;
  }
  // Reached even after EXPECT failures, since those do not return early.
  fs::remove_all(root);
}

}  // namespace
}  // namespace gulpo
