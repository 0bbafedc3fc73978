// Checks the committed pictures and sounds the way the game uses them, and
// that the generator still reproduces them exactly.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/layout.h"
#include "tests/tools/asset_readers.h"

namespace gulpo::testing {
namespace {

namespace fs = std::filesystem;

// Every test reads the committed files from this directory, which comes from the GULPO_ASSETS_DIR
// macro; the generator test compares it with a fresh output directory.
const fs::path kAssets = GULPO_ASSETS_DIR;

// Uses EXPECT rather than ASSERT, so a parse error marks the test as failed but still hands back
// what ParseBmp returned, and the caller's own checks run on it.
Bitmap LoadBmp(const std::string& name) {
  std::string error;
  Bitmap bmp = ParseBmp(ReadBytes(kAssets / name), error);
  EXPECT_EQ(error, "") << name;
  return bmp;
}

Wave LoadWav(const std::string& name) {
  std::string error;
  Wave wav = ParseWav(ReadBytes(kAssets / name), error);
  EXPECT_EQ(error, "") << name;
  return wav;
}

// ---- Files -------------------------------------------------------------------

TEST(AssetFiles, PicturesHaveTheirSizes) {
  struct Case {
    const char* file;
    int width, height;
  };
  const Case cases[] = {
      {"gulpopics.bmp", 256, 352}, {"gulpopicsold.bmp", 256, 352}, {"level1.bmp", 448, 496},
      {"levelold.bmp", 448, 496},  {"title.bmp", 139, 120},        {"icon.bmp", 64, 64},
  };
  for (const Case& c : cases) {
    const Bitmap bmp = LoadBmp(c.file);
    EXPECT_EQ(bmp.width, c.width) << c.file;
    EXPECT_EQ(bmp.height, c.height) << c.file;
  }
}

// Runs the generator into a temporary directory named after this process, then requires the same
// set of file names as assets/ and byte-for-byte equal contents.
TEST(AssetFiles, GeneratorReproducesTheCommittedFilesExactly) {
  const fs::path out =
      fs::temp_directory_path() / ("gulpo-assets-test-" + std::to_string(getpid()));
  // Removes anything left from an earlier run under the same name, so a stale file cannot pass for
  // a freshly generated one.
  fs::remove_all(out);
  fs::create_directories(out);
  // Quotes both the tool path and the output path, so spaces in them survive the shell.
  const std::string command = std::string("\"") + GULPO_ASSETS_TOOL + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::set<std::string> committed, generated;
  for (const auto& e : fs::directory_iterator(kAssets))
    committed.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(out)) generated.insert(e.path().filename().string());
  EXPECT_EQ(committed, generated) << "assets/ and the generator disagree on the list of files";
  for (const std::string& name : generated) {
    // A name the generator wrote but assets/ lacks is already reported by the set comparison
    // above; skipping it avoids reading a committed file that does not exist.
    if (!committed.count(name)) continue;
    EXPECT_TRUE(ReadBytes(kAssets / name) == ReadBytes(out / name))
        << name << " differs from a fresh run of gulpo-assets; run the regen-assets target";
  }
  fs::remove_all(out);
}

// ---- Sprite sheets -----------------------------------------------------------

struct Cell {
  // Names the cell in failure messages.
  std::string what;
  int px, py;  // picture
  int mx, my;  // its mask
  // Side of the square cell in pixels: 32 for actors and fruit, 16 for the two pills.
  int size;
};

// The order matches the direction index used throughout: a ghost's direction selects its row (y =
// 32 * dir), and Gulpo's selects its column.
const char* const kDirNames[4] = {"up", "down", "left", "right"};

// Lists each picture and mask pair on the 256x352 sheet. Ghosts 1 to 4 sit at x 0 to 96 in row
// dir, with the frightened ghost at 128 and the eyes at 160; both ghost bodies share the mask at x
// 192, and the eyes use the mask at 224. Gulpo's frames run down column dir from y 128, each with
// its mask 128 pixels to the right. The fruit fill a 4x2 grid from y 256 with masks 128 to the
// right, and the pills are 16-pixel cells at y 320 with masks 16 rows below.
std::vector<Cell> SheetCells() {
  std::vector<Cell> cells;
  for (int dir = 0; dir < 4; ++dir) {
    const std::string d = kDirNames[dir];
    for (int ghost = 1; ghost <= 4; ++ghost)
      cells.push_back({"ghost " + std::to_string(ghost) + " " + d, 32 * (ghost - 1), 32 * dir, 192,
                       32 * dir, 32});
    cells.push_back({"frightened ghost " + d, 128, 32 * dir, 192, 32 * dir, 32});
    cells.push_back({"eyes " + d, 160, 32 * dir, 224, 32 * dir, 32});
    for (int frame = 0; frame < 4; ++frame)
      cells.push_back({"gulpo " + d + " frame " + std::to_string(frame), 32 * dir, 128 + 32 * frame,
                       128 + 32 * dir, 128 + 32 * frame, 32});
  }
  for (int level = 1; level <= 8; ++level) {
    // For example, level 6 gives x = 32 * (5 % 4) = 32 and y = 256 + 32 * (5 / 4) = 288.
    const int x = 32 * ((level - 1) % 4), y = 256 + 32 * ((level - 1) / 4);
    cells.push_back({"fruit " + std::to_string(level), x, y, 128 + x, y, 32});
  }
  cells.push_back({"pill", 0, 320, 0, 336, 16});
  cells.push_back({"power pill", 16, 320, 16, 336, 16});
  return cells;
}

struct Box {
  // The starting bounds are sentinels that the first Add replaces. With no pixels added, Width and
  // Height come out hugely negative and the means divide by zero, so they mean something only when
  // count is above 0.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive
  int count = 0;
  double sx = 0, sy = 0;
  void Add(int x, int y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    ++count;
    // Adds 0.5 so the means refer to pixel centres, in the same units as CentreX and CentreY.
    sx += x + 0.5, sy += y + 0.5;
  }
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
  // Centre of the inclusive box measured in pixel edges: a box over x 4..27 gives (4 + 27 + 1) / 2
  // = 16, the exact middle of a 32-pixel cell.
  double CentreX() const { return (x0 + x1 + 1) / 2.0; }
  double CentreY() const { return (y0 + y1 + 1) / 2.0; }
  double MeanX() const { return sx / count; }
  double MeanY() const { return sy / count; }
};

// The black pixels of a mask, in cell coordinates.
Box MaskShape(const Bitmap& sheet, int mx, int my, int size = 32) {
  Box box;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (sheet.At(mx + x, my + y).Black()) box.Add(x, y);
  return box;
}

// Pixels of a picture matching `pred`, in cell coordinates.
template <class Pred>
Box PictureShape(const Bitmap& sheet, int px, int py, Pred pred) {
  Box box;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (pred(sheet.At(px + x, py + y))) box.Add(x, y);
  return box;
}

// Each sheet test runs once per sprite sheet; the ASSERTs in SetUp stop the test before its body
// if the size is wrong, so the fixed coordinates below never index past the pixels.
class SheetTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    sheet_ = LoadBmp(GetParam());
    ASSERT_EQ(sheet_.width, 256);
    ASSERT_EQ(sheet_.height, 352);
  }
  Bitmap sheet_;
};

TEST_P(SheetTest, EveryPictureFitsItsMask) {
  for (const Cell& c : SheetCells()) {
    int maskBlack = 0, drawn = 0, outside = 0, grey = 0;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) {
        const Rgb8 m = sheet_.At(c.mx + x, c.my + y);
        const Rgb8 p = sheet_.At(c.px + x, c.py + y);
        if (!m.Black() && !m.White()) ++grey;
        if (m.Black()) {
          ++maskBlack;
          if (!p.Black()) ++drawn;
        } else if (!p.Black()) {
          ++outside;
        }
      }
    EXPECT_EQ(grey, 0) << c.what << ": mask pixels must be pure black or pure white";
    EXPECT_EQ(outside, 0) << c.what << ": picture pixels where the mask is white";
    EXPECT_GT(maskBlack, 0) << c.what << ": empty mask";
    // A shifted or missing picture leaves much of its mask undrawn.
    EXPECT_GE(drawn, maskBlack * 8 / 10) << c.what << ": picture covers too little of its mask";
  }
}

TEST_P(SheetTest, UnusedAreaIsBlack) {
  // Covers the strip to the right of the two 16-pixel pill cells, across both the picture row (y
  // 320) and the mask row (y 336).
  for (int y = 320; y < 352; ++y)
    for (int x = 32; x < 256; ++x) ASSERT_TRUE(sheet_.At(x, y).Black()) << "at " << x << "," << y;
}

TEST_P(SheetTest, ActorsAreCentredAndFitTheCorridors) {
  struct Case {
    std::string what;
    int mx, my;
  };
  std::vector<Case> cases;
  for (int dir = 0; dir < 4; ++dir) {
    cases.push_back({std::string("ghost body ") + kDirNames[dir], 192, 32 * dir});
    // Closed mouth: the whole round body.
    cases.push_back({std::string("gulpo closed ") + kDirNames[dir], 128 + 32 * dir, 128});
  }
  for (const Case& c : cases) {
    const Box b = MaskShape(sheet_, c.mx, c.my);
    // The body must be 20 to 28 pixels wide and 20 to 30 tall, so it fits the corridor with room
    // to spare, and its centre must lie within a pixel of the cell's middle at 16.
    EXPECT_GE(b.Width(), 20) << c.what;
    EXPECT_LE(b.Width(), 28) << c.what;
    EXPECT_GE(b.Height(), 20) << c.what;
    EXPECT_LE(b.Height(), 30) << c.what;
    EXPECT_NEAR(b.CentreX(), 16.0, 1.0) << c.what;
    EXPECT_NEAR(b.CentreY(), 16.0, 1.0) << c.what;
  }
}

TEST_P(SheetTest, GulpoOpensItsMouthWiderFrameByFrameTowardsItsDirection) {
  // Points away from the mouth for each direction: an upward mouth is open at the top, so the mass
  // shifts down (+y); a rightward one shifts it left (-x).
  const double awayX[4] = {0, 0, 1, -1}, awayY[4] = {1, -1, 0, 0};
  for (int dir = 0; dir < 4; ++dir) {
    // 1024 is the full 32x32 cell, so frame 0 only has to leave some mask pixel white; each later
    // frame must then have strictly fewer black pixels than the one before.
    int previous = 32 * 32;
    for (int frame = 0; frame < 4; ++frame) {
      const Box b = MaskShape(sheet_, 128 + 32 * dir, 128 + 32 * frame);
      EXPECT_LT(b.count, previous) << kDirNames[dir] << " frame " << frame;
      previous = b.count;
      if (frame == 3) {
        // The missing wedge pulls the body's centre of mass away from the mouth.
        EXPECT_GT((b.MeanX() - 16.0) * awayX[dir] + (b.MeanY() - 16.0) * awayY[dir], 1.0)
            << kDirNames[dir];
      }
    }
  }
}

TEST_P(SheetTest, GulpoIsYellow) {
  // Red and green must both sit well above blue; pure yellow (255,255,0) passes by a wide margin.
  const auto yellow = [](Rgb8 p) { return p.r > p.b + 80 && p.g > p.b + 50; };
  for (int dir = 0; dir < 4; ++dir)
    for (int frame = 0; frame < 4; ++frame) {
      const int x = 32 * dir, y = 128 + 32 * frame;
      const Box shape = MaskShape(sheet_, 128 + x, y);
      const Box lit = PictureShape(sheet_, x, y, yellow);
      // At least three quarters of the mask's area must be yellow in each frame.
      EXPECT_GE(lit.count, shape.count * 3 / 4) << kDirNames[dir] << " frame " << frame;
    }
}

TEST_P(SheetTest, EyesLookTheWayTheGhostGoes) {
  const auto pupil = [](Rgb8 p) { return p.BlueDominant(); };
  // The eaten ghost's eyes, then the four hunters (none of them blue).
  for (int px : {160, 0, 32, 64, 96}) {
    Box look[4];
    for (int dir = 0; dir < 4; ++dir) {
      look[dir] = PictureShape(sheet_, px, 32 * dir, pupil);
      ASSERT_GT(look[dir].count, 0) << "no pupils in column " << px << " " << kDirNames[dir];
    }
    // Index 0 is up and 1 is down, so the downward pupils' mean must lie more than a pixel lower;
    // the same holds for left (2) against right (3) on x.
    EXPECT_LT(look[0].MeanY() + 1.0, look[1].MeanY()) << "column " << px << ": up vs down";
    EXPECT_LT(look[2].MeanX() + 1.0, look[3].MeanX()) << "column " << px << ": left vs right";
  }
}

// Averages the picture only where the mask is black, so the black background does not darken the
// result; the integer division truncates, and an empty mask returns black.
Rgb8 MeanColour(const Bitmap& sheet, int px, int py, int mx, int my) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (!sheet.At(mx + x, my + y).Black()) continue;
      const Rgb8 p = sheet.At(px + x, py + y);
      r += p.r, g += p.g, b += p.b, ++n;
    }
  if (n == 0) return {};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Sum of the absolute differences in each channel, from 0 to 765.
int ColourDistance(Rgb8 a, Rgb8 b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_P(SheetTest, GhostsAreTellApartAndTheFrightenedOneIsBlue) {
  std::vector<Rgb8> colours;
  // Index 4 lands at x 128, the frightened ghost. Every ghost is measured in its up-facing row
  // against the shared body mask at (192, 0).
  for (int ghost = 0; ghost < 5; ++ghost)
    colours.push_back(MeanColour(sheet_, 32 * ghost, 0, 192, 0));
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b)
      EXPECT_GT(ColourDistance(colours[a], colours[b]), 60) << a << " vs " << b;
  EXPECT_TRUE(colours[4].BlueDominant());
}

TEST_P(SheetTest, EightDifferentFruits) {
  struct Look {
    Rgb8 colour;
    int area;
  };
  std::vector<Look> looks;
  for (int level = 1; level <= 8; ++level) {
    const int x = 32 * ((level - 1) % 4), y = 256 + 32 * ((level - 1) / 4);
    looks.push_back({MeanColour(sheet_, x, y, 128 + x, y), MaskShape(sheet_, 128 + x, y).count});
  }
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) {
      // Two fruits may share a colour or a size, but not both: colours within 40 and areas within
      // 20 pixels count as looking alike.
      const bool sameColour = ColourDistance(looks[a].colour, looks[b].colour) < 40;
      const bool sameSize = std::abs(looks[a].area - looks[b].area) < 20;
      EXPECT_FALSE(sameColour && sameSize)
          << "fruits " << a + 1 << " and " << b + 1 << " look alike";
    }
}

TEST_P(SheetTest, PowerPillIsBiggerThanAPill) {
  // Pill masks are 16-pixel cells at y 336; both must centre within half a pixel of 8, and the
  // power pill must be at least 10 wide against the pill's 6 or fewer.
  const Box pill = MaskShape(sheet_, 0, 336, 16), power = MaskShape(sheet_, 16, 336, 16);
  EXPECT_LE(pill.Width(), 6);
  EXPECT_GE(power.Width(), 10);
  EXPECT_NEAR(pill.CentreX(), 8.0, 0.5);
  EXPECT_NEAR(pill.CentreY(), 8.0, 0.5);
  EXPECT_NEAR(power.CentreX(), 8.0, 0.5);
  EXPECT_NEAR(power.CentreY(), 8.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(BothLooks, SheetTest,
                         ::testing::Values("gulpopics.bmp", "gulpopicsold.bmp"));

int DistinctColours(const Bitmap& bmp) {
  std::set<int> seen;
  // Packs each pixel's channels into one int, so the set counts distinct RGB triples.
  for (const Rgb8& p : bmp.pixels) seen.insert((p.r << 16) | (p.g << 8) | p.b);
  return static_cast<int>(seen.size());
}

TEST(SpriteLooks, EnhancedIsShadedAndOldHasAFewFlatColours) {
  EXPECT_GT(DistinctColours(LoadBmp("gulpopics.bmp")), 1000);
  EXPECT_LT(DistinctColours(LoadBmp("gulpopicsold.bmp")), 64);
}

// ---- Mazes -------------------------------------------------------------------

bool WallTile(int c, int r) {
  // A tile outside the layout never counts as wall; kLayout is indexed by row first.
  return c >= 0 && r >= 0 && c < kLayoutCols && r < kLayoutRows && kLayout[r][c] == 'W';
}
bool DoorTile(int c, int r) { return r == 12 && (c == 13 || c == 14); }

bool Pink(Rgb8 p) { return p.r > 180 && p.b > 120 && p.g < p.r - 30; }

template <class Pred>
int CountInTile(const Bitmap& bmp, int c, int r, Pred pred) {
  int n = 0;
  for (int y = 16 * r; y < 16 * r + 16; ++y)
    for (int x = 16 * c; x < 16 * c + 16; ++x) n += pred(bmp.At(x, y)) ? 1 : 0;
  return n;
}

class MazeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    maze_ = LoadBmp(GetParam());
    ASSERT_EQ(maze_.width, 448);
    ASSERT_EQ(maze_.height, 496);
  }
  Bitmap maze_;
};

TEST_P(MazeTest, CorridorsStayBlack) {
  for (int r = 0; r < kLayoutRows; ++r)
    for (int c = 0; c < kLayoutCols; ++c) {
      if (WallTile(c, r)) continue;
      EXPECT_EQ(CountInTile(maze_, c, r, [](Rgb8 p) { return !p.Black(); }), 0)
          << "tile " << c << "," << r;
    }
}

// A wall tile with a non-wall tile directly above, below or beside it must show some blue line. A
// tile with no non-wall tile among its eight neighbours must stay black. Neighbours outside the
// layout count neither way, and the door tiles are left out.
TEST_P(MazeTest, OutlinesFollowTheWallEdges) {
  for (int r = 0; r < kLayoutRows; ++r)
    for (int c = 0; c < kLayoutCols; ++c) {
      if (!WallTile(c, r) || DoorTile(c, r)) continue;
      const auto blue = [](Rgb8 p) { return p.BlueDominant(); };
      bool edge = false, deep = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nc = c + dx, nr = r + dy;
          const bool inside = nc >= 0 && nr >= 0 && nc < kLayoutCols && nr < kLayoutRows;
          if (inside && !WallTile(nc, nr) && (dx == 0 || dy == 0)) edge = true;
          if (inside && !WallTile(nc, nr)) deep = false;
        }
      if (edge) {
        EXPECT_GT(CountInTile(maze_, c, r, blue), 0)
            << "wall edge tile " << c << "," << r << " has no line";
      }
      // A wall tile in the middle of a block of walls has nothing to outline.
      if (deep && c > 0 && r > 0 && c < kLayoutCols - 1 && r < kLayoutRows - 1) {
        EXPECT_EQ(CountInTile(maze_, c, r, [](Rgb8 p) { return !p.Black(); }), 0)
            << "inner tile " << c << "," << r;
      }
    }
}

TEST_P(MazeTest, DoorIsAPinkBarInsteadOfAWallLine) {
  for (int c : {13, 14}) {
    // Each door tile needs more than 16 pink pixels and no blue, so the door is drawn as a pink
    // bar rather than as a wall outline.
    EXPECT_GT(CountInTile(maze_, c, 12, Pink), 16) << "door tile " << c;
    EXPECT_EQ(CountInTile(maze_, c, 12, [](Rgb8 p) { return p.BlueDominant(); }), 0)
        << "door tile " << c;
  }
  // Nowhere else.
  for (int r = 0; r < kLayoutRows; ++r)
    for (int c = 0; c < kLayoutCols; ++c)
      if (!DoorTile(c, r)) {
        EXPECT_EQ(CountInTile(maze_, c, r, Pink), 0) << "tile " << c << "," << r;
      }
}

TEST_P(MazeTest, MirrorsLikeTheLayout) {
  // Compares each pixel with its mirror across the vertical centre line and keeps the worst
  // channel-sum difference, which may be at most 6.
  int worst = 0;
  for (int y = 0; y < maze_.height; ++y)
    for (int x = 0; x < maze_.width / 2; ++x)
      worst = std::max(worst, ColourDistance(maze_.At(x, y), maze_.At(maze_.width - 1 - x, y)));
  EXPECT_LE(worst, 6);
}

INSTANTIATE_TEST_SUITE_P(BothLooks, MazeTest, ::testing::Values("level1.bmp", "levelold.bmp"));

// ---- Title and icons ---------------------------------------------------------

TEST(Title, ArtShowsBelowTheCutAndLeavesTheLabelMarginsBlack) {
  const Bitmap title = LoadBmp("title.bmp");
  ASSERT_EQ(title.width, 139);
  int lit = 0;
  for (int y = 0; y < title.height; ++y)
    for (int x = 0; x < title.width; ++x) {
      const bool black = title.At(x, y).Black();
      // The 12 columns at each side must be fully black.
      if (x < 12 || x >= title.width - 12) {
        EXPECT_TRUE(black) << "margin pixel " << x << "," << y;
      }
      if (y >= 32 && !black) ++lit;
    }
  // From row 32 down, more than an eighth of the area between the margins must be lit: for a
  // 139x120 picture that is 115 * 88 / 8 = 1265 pixels.
  EXPECT_GT(lit, (title.width - 24) * (title.height - 32) / 8);
}

TEST(Icon, PngMatchesTheBmpAndIsClearAroundTheFace) {
  const Bitmap bmp = LoadBmp("icon.bmp");
  std::string error;
  const RgbaImage png = ParsePng(ReadBytes(kAssets / "gulpo.png"), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(png.width, 64);
  ASSERT_EQ(png.height, 64);
  // Reads byte 3 of the pixel, its alpha, with 4 bytes per pixel in rows of 64.
  const auto alpha = [&](int x, int y) {
    return png.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4 + 3];
  };
  // Each corner must be fully transparent in the PNG and black in the BMP.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}}) {
    EXPECT_EQ(alpha(x, y), 0);
    EXPECT_TRUE(bmp.At(x, y).Black());
  }
  int opaque = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (alpha(x, y) != 255) continue;
      ++opaque;
      const std::uint8_t* p = &png.rgba[(static_cast<std::size_t>(y) * 64 + x) * 4];
      const Rgb8 b = bmp.At(x, y);
      // Only fully opaque PNG pixels are compared, and each must be within 3 of the BMP in summed
      // channel difference.
      EXPECT_LE(std::abs(p[0] - b.r) + std::abs(p[1] - b.g) + std::abs(p[2] - b.b), 3)
          << x << "," << y;
    }
  EXPECT_GT(opaque, 64 * 64 / 2);
  const Rgb8 centre = bmp.At(28, 40);
  // The same yellow test as GulpoIsYellow, applied to one pixel inside the face.
  EXPECT_TRUE(centre.r > centre.b + 80 && centre.g > centre.b + 50) << "the face is yellow";
}

// ---- Sounds ------------------------------------------------------------------

TEST(Sounds, FormatLengthAndLevel) {
  struct Case {
    const char* file;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {
      {"eatpill.wav", 0.03, 0.15},     {"fruiteat.wav", 0.3, 0.5},  {"ghosteat.wav", 0.4, 0.6},
      {"killed.wav", 1.3, 1.7},        {"extralife.wav", 0.6, 1.0}, {"startMusic.wav", 3.6, 4.2},
      {"startMusicold.wav", 3.6, 4.2},
  };
  const double fullScale = 32768.0;
  for (const Case& c : cases) {
    const Wave w = LoadWav(c.file);
    EXPECT_EQ(w.rate, 22050) << c.file;
    EXPECT_EQ(w.channels, 1) << c.file;
    EXPECT_EQ(w.bits, 16) << c.file;
    EXPECT_GE(w.Seconds(), c.minSeconds) << c.file;
    EXPECT_LE(w.Seconds(), c.maxSeconds) << c.file;
    // With fewer than two samples, the level checks below are skipped.
    if (w.samples.size() < 2) continue;
    double sum = 0, squares = 0;
    int peak = 0;
    for (std::int16_t s : w.samples) {
      sum += s;
      squares += static_cast<double>(s) * s;
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    const double n = static_cast<double>(w.samples.size());
    // The RMS level must exceed 3% of full scale, about 983.
    EXPECT_GT(std::sqrt(squares / n), 0.03 * fullScale) << c.file << " is too quiet";
    // 0.708 of full scale is about -3 dBFS: 32768 * 0.708 truncates to 23199.
    EXPECT_LE(peak, static_cast<int>(fullScale * 0.708)) << c.file << " peaks above -3 dBFS";
    // The mean sample must stay within 0.2% of full scale, about 65.
    EXPECT_LT(std::fabs(sum / n), 0.002 * fullScale) << c.file << " has a DC offset";
    // Starting or stopping away from zero clicks.
    EXPECT_LT(std::abs(w.samples.front()), 0.01 * fullScale) << c.file;
    EXPECT_LT(std::abs(w.samples.back()), 0.01 * fullScale) << c.file;
  }
}

}  // namespace
}  // namespace gulpo::testing
