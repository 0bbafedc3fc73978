// Each of the game's five pictures missing, empty, cut short, not a picture
// at all, too small, too large for what it is for, or something other than a
// file in its place: loading stops with a message that names the file and
// the problem, never blocks, and keeps nothing of what it had read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/assets.h"
#include "files/files.h"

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

Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// A run-length encoded BMP (RLE8 or RLE4) of w x h whose data ends at once:
// a few bytes that decode to a whole picture of colour 0.
Bytes RleBmp(int w, int h, int bits) {
  Bytes b{'B', 'M'};
  const std::uint32_t size = 14 + 40 + 4 + 2;
  PutLe(b, size, 4);
  PutLe(b, 0, 4);
  PutLe(b, 14 + 40 + 4, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<std::uint32_t>(w), 4);
  PutLe(b, static_cast<std::uint32_t>(h), 4);
  PutLe(b, 1, 2);
  PutLe(b, static_cast<std::uint32_t>(bits), 2);
  PutLe(b, bits == 8 ? 1 : 2, 4);  // BI_RLE8, BI_RLE4
  PutLe(b, 2, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 1, 4);  // one colour in the palette
  PutLe(b, 0, 4);
  PutLe(b, 0x00202020, 4);
  b.push_back(0);  // end of picture
  b.push_back(1);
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

enum class Problem { Missing, Empty, Truncated, NotBmp, TooSmall, Folder, Huge, Fifo, Device, Loop };

struct Breakage {
  Problem problem;
  const char* name;
  const char* message;  // what the reason must say
};

constexpr Breakage kBreakages[] = {
    {Problem::Missing, "missing", "missing"},
    {Problem::Empty, "empty", "the file is empty"},
    {Problem::Truncated, "cut in half", "truncated"},
    {Problem::NotBmp, "a PNG under a BMP name", "not a BMP picture"},
    {Problem::TooSmall, "one pixel too small", "smaller than the"},
    {Problem::Folder, "a folder in its place", "a folder"},
    {Problem::Huge, "far larger than any picture", "too large"},
    // Neither may block: a pipe without a writer waits for ever when opened
    // plainly, and a device can give bytes without end.
    {Problem::Fifo, "a named pipe in its place", "a named pipe (FIFO), not a file"},
    {Problem::Device, "a link to a device", "a device, not a file"},
    {Problem::Loop, "a loop of symbolic links", "a loop of symbolic links"},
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
      case Problem::Fifo:
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Problem::Device:
        fs::remove(path);
        fs::create_symlink("/dev/zero", path);
        break;
      case Problem::Loop:
        fs::remove(path);
        fs::create_symlink(path.filename().string() + ".other", path);
        fs::create_symlink(path.filename(), path.string() + ".other");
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
      fs::remove(dir_ / (std::string(f.name) + ".other"));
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

// Run-length encoded data can claim any size in a few bytes; each picture
// is bounded by what it is for before a pixel is decoded.
TEST_F(BadPictures, ClaimsBeyondWhatThePictureIsForAreRefusedBeforeDecoding) {
  struct Case {
    const File& file;
    int w, h, bits;
    bool accepted;
  } cases[] = {
      {kFiles[0], 4096, 4096, 8, false},
      {kFiles[0], 2 * kSheetWidth + 1, kSheetHeight, 8, false},
      {kFiles[0], 2 * kSheetWidth, 2 * kSheetHeight, 8, true},
      {kFiles[2], 4096, 4096, 4, false},
      {kFiles[2], kMazeWidth, 2 * kMazeHeight + 1, 4, false},
      {kFiles[2], 2 * kMazeWidth, 2 * kMazeHeight, 4, true},
      {kFiles[4], 4096, 4096, 8, false},
      {kFiles[4], 2 * 139 + 1, 120, 8, false},
      {kFiles[4], 2 * 139, 2 * 120, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file.name) + " claiming " + std::to_string(c.w) + " x " +
                 std::to_string(c.h) + " in RLE" + std::to_string(c.bits));
    WriteGoodSet();
    Write(c.file.name, RleBmp(c.w, c.h, c.bits));
    Assets assets;
    FolderPictures pictures(Dir());
    std::string error;
    EXPECT_EQ(LoadAssets(pictures, assets, error), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find("larger than the"), std::string::npos) << error;
    }
  }
}

TEST_F(BadPictures, PixelDataThatWouldStartInsideTheHeadersIsRefused) {
  struct Case {
    const char* what;
    std::uint32_t offset;
    int bits;
  } cases[] = {
      {"in the file header", 2, 24},
      {"in the picture header", 14, 24},
      {"at the end of the picture header, in a palette's place", 54, 8},
      {"in the palette", 54 + 4 * 100, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteGoodSet();
    Bytes b = Bmp24(kMazeWidth, kMazeHeight);
    if (c.bits == 8) {  // the same size of picture with 256 colours
      b[28] = 8;
      b.insert(b.begin() + 54, 256 * 4, 0);
    }
    for (int i = 0; i < 4; ++i) b[10 + i] = static_cast<std::uint8_t>(c.offset >> (8 * i));
    Write(kMazeEnhancedFile, b);
    Assets assets;
    FolderPictures pictures(Dir());
    std::string error;
    EXPECT_FALSE(LoadAssets(pictures, assets, error));
    EXPECT_NE(error.find("inside the headers"), std::string::npos) << error;
  }
}

// The window's icon is read like the pictures, with a small limit; it is
// optional, so a bad one is a warning naming the file.
TEST_F(BadPictures, TheIconIsCheckedAndOptional) {
  struct Case {
    const char* what;
    Bytes bytes;       // empty: no icon at all
    bool fifo;
    bool loads;
    const char* warning;  // what the warning must say; "" for none
  } cases[] = {
      {"none", {}, false, false, ""},
      {"a good 64 x 64 one", Bmp24(64, 64), false, true, ""},
      {"256 x 256, the largest", Bmp24(256, 256), false, true, ""},
      {"257 x 16", Bmp24(257, 16), false, false, "larger than the 256 x 256"},
      {"64 bytes claiming 4096 x 4096", RleBmp(4096, 4096, 8), false, false, "larger than the 256 x 256"},
      {"cut short", Cut(Bmp24(64, 64), 300), false, false, "truncated"},
      {"a named pipe", {}, true, false, "a named pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / kIconFile);
    if (c.fifo) {
      ASSERT_EQ(mkfifo((dir_ / kIconFile).c_str(), 0600), 0);
    } else if (!c.bytes.empty()) {
      Write(kIconFile, c.bytes);
    }
    Picture icon;
    std::string warning;
    EXPECT_EQ(LoadOptionalPicture(Dir(), kIconFile, kIconSize, icon, warning), c.loads);
    if (*c.warning == '\0') {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_EQ(warning.rfind((dir_ / kIconFile).string() + ": ", 0), 0u) << warning;
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
    EXPECT_EQ(icon.pixels.empty(), !c.loads);
  }
}

}  // namespace
}  // namespace gulpo
