// Each of the game's five pictures missing, empty, cut short, not a picture
// at all or too small: loading stops with a message that names the file and
// the problem, and keeps nothing of what it had read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/files.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void PutLe(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP of w x h in one colour: the plainest picture the game reads.
Bytes Bmp24(int w, int h, std::uint8_t shade = 0x40) {
  const int stride = (w * 3 + 3) / 4 * 4;
  const auto pixelBytes = static_cast<std::uint32_t>(stride * h);
  Bytes b{'B', 'M'};
  PutLe(b, 54 + pixelBytes, 4);
  PutLe(b, 0, 4);
  PutLe(b, 54, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<std::uint32_t>(w), 4);
  PutLe(b, static_cast<std::uint32_t>(h), 4);
  PutLe(b, 1, 2);
  PutLe(b, 24, 2);
  PutLe(b, 0, 4);
  PutLe(b, pixelBytes, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 0, 4);
  PutLe(b, 0, 4);
  b.resize(b.size() + pixelBytes, shade);
  return b;
}

struct File {
  const char* name;
  int w, h;        // a good size for it
  int smallW, smallH;  // one pixel short of what the game needs
};

constexpr File kFiles[] = {
    {kSheetEnhancedFile, kSheetWidth, kSheetHeight, kSheetWidth - 1, kSheetHeight},
    {kSheetOldFile, kSheetWidth, kSheetHeight, kSheetWidth, kSheetHeight - 1},
    {kMazeEnhancedFile, kMazeWidth, kMazeHeight, kMazeWidth, kMazeHeight - 1},
    {kMazeOldFile, kMazeWidth, kMazeHeight, kMazeWidth - 1, kMazeHeight},
    {kTitleFile, 139, 120, 0, 0},  // any size will do for the title
};

enum class Problem { Missing, Empty, Truncated, NotBmp, TooSmall, Folder, Huge };

struct Breakage {
  Problem problem;
  const char* name;
  const char* message;  // what the reason must say
};

constexpr Breakage kBreakages[] = {
    {Problem::Missing, "missing", "missing or unreadable"},
    {Problem::Empty, "empty", "the file is empty"},
    {Problem::Truncated, "cut in half", "truncated"},
    {Problem::NotBmp, "a PNG under a BMP name", "not a BMP picture"},
    {Problem::TooSmall, "one pixel too small", "smaller than the"},
    {Problem::Folder, "a folder in its place", "a folder"},
    {Problem::Huge, "far larger than any picture", "too large"},
};

class BadPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gulpo-pictures-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteGoodSet() {
    for (const File& f : kFiles) Write(f.name, Bmp24(f.w, f.h));
  }
  void Break(const File& f, Problem p) {
    const fs::path path = dir_ / f.name;
    switch (p) {
      case Problem::Missing: fs::remove(path); break;
      case Problem::Empty: Write(f.name, {}); break;
      case Problem::Truncated: {
        Bytes b = Bmp24(f.w, f.h);
        b.resize(b.size() / 2);
        Write(f.name, b);
        break;
      }
      case Problem::NotBmp: Write(f.name, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}); break;
      case Problem::TooSmall: Write(f.name, Bmp24(f.smallW, f.smallH)); break;
      case Problem::Folder:
        fs::remove(path);
        fs::create_directory(path);
        break;
      case Problem::Huge:  // a sparse file: refused by its size before it is read
        fs::resize_file(path, kMaxFileBytes + 1);
        break;
    }
  }
  std::string Dir() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(BadPictures, AGoodSetLoads) {
  WriteGoodSet();
  Assets assets;
  FolderPictures pictures(Dir());
  std::string error;
  ASSERT_TRUE(LoadAssets(pictures, assets, error)) << error;
  EXPECT_EQ(assets.mazeOld.width, kMazeWidth);
  EXPECT_EQ(assets.sheetEnhanced.height, kSheetHeight);
  EXPECT_EQ(assets.title.pixels.size(), 139u * 120u);
  EXPECT_EQ(assets.title.At(0, 0), 0x404040u);
}

TEST_F(BadPictures, EachFileEachProblemStopsWithItsNameAndReason) {
  for (const File& f : kFiles) {
    for (const Breakage& b : kBreakages) {
      if (b.problem == Problem::TooSmall && f.smallW == 0) continue;
      SCOPED_TRACE(std::string(f.name) + " " + b.name);
      WriteGoodSet();
      Break(f, b.problem);
      Assets assets;
      FolderPictures pictures(Dir());
      assets.title.width = 7;  // what was there before must stay untouched
      std::string error;
      EXPECT_FALSE(LoadAssets(pictures, assets, error));
      const std::string path = (dir_ / f.name).string();
      EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << "the message starts with the path: " << error;
      EXPECT_GT(error.size(), path.size() + 2) << "a reason follows the path";
      EXPECT_NE(error.find(b.message), std::string::npos) << error;
      EXPECT_EQ(assets.title.width, 7) << "a failed load kept part of its pictures";
      EXPECT_TRUE(assets.sheetEnhanced.pixels.empty());
      fs::remove_all(dir_ / f.name);
    }
  }
}

TEST_F(BadPictures, TheFirstBrokenFileIsTheOneNamed) {
  WriteGoodSet();
  Break(kFiles[2], Problem::Empty);
  Break(kFiles[4], Problem::NotBmp);
  Assets assets;
  FolderPictures pictures(Dir());
  std::string error;
  ASSERT_FALSE(LoadAssets(pictures, assets, error));
  EXPECT_NE(error.find(kMazeEnhancedFile), std::string::npos) << error;
  EXPECT_EQ(error.find(kTitleFile), std::string::npos) << error;
}

TEST_F(BadPictures, AHeaderThatPromisesMoreThanTheFileHoldsIsRefused) {
  // The size field is honest, but the picture's own size says 30000 x 30000
  // pixels: a loader that believed it would reserve gigabytes for nothing.
  WriteGoodSet();
  Bytes b = Bmp24(2, 2);
  for (int i = 0; i < 4; ++i) {
    b[18 + i] = static_cast<std::uint8_t>(30000 >> (8 * i));
    b[22 + i] = static_cast<std::uint8_t>(30000 >> (8 * i));
  }
  Write(kMazeOldFile, b);
  Assets assets;
  FolderPictures pictures(Dir());
  std::string error;
  EXPECT_FALSE(LoadAssets(pictures, assets, error));
  EXPECT_NE(error.find(kMazeOldFile), std::string::npos) << error;
  EXPECT_NE(error.find("30000 x 30000"), std::string::npos) << error;
}

}  // namespace
}  // namespace gulpo
