/*
 * Pins down the software blitter: the bitwise result of BitBlt's three raster operations, its
 * clipping against both surfaces and the rectangle it reports, SpriteBlt as a save, mask and paint
 * in that order, surfaces that keep no pixels, copies that overlap within one surface,
 * picture-backed surfaces, BGR colour conversion and damage tracking. Most checks rebuild the
 * expected image pixel by pixel from the inputs, using Apply and offset arithmetic, instead of
 * comparing with stored images. Noise fills the inputs, so a pixel that lands in the wrong place
 * is unlikely to match by chance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "view/surface.h"

namespace gulpo {
namespace {

Surface Filled(int w, int h, Pixel c) { return Surface(0, 0, w, h, c, true); }

// A surface whose every pixel differs, from a simple generator.
Surface Noise(int w, int h, std::uint32_t seed) {
  // Starts from an all-zero surface and overwrites every pixel, so the fill colour plays no part
  // in the result.
  Surface s = Filled(w, h, 0);
  for (Pixel& p : s.Image()) {
    // A 32-bit linear congruential step that wraps modulo 2^32; the same seed always yields the
    // same image, so a failure can be replayed.
    seed = seed * 1664525u + 1013904223u;
    // Keeps the top 24 bits, so each pixel looks like 0x00RRGGBB and the unused top byte stays
    // zero.
    p = seed >> 8;
  }
  return s;
}

// Reference model of the three raster operations, applied to whole pixels; the tests compare
// BitBlt's output against it.
Pixel Apply(RasterOp op, Pixel d, Pixel s) {
  switch (op) {
    case RasterOp::SRCCOPY: return s;
    case RasterOp::SRCAND: return d & s;
    case RasterOp::SRCPAINT: return d | s;
  }
  return 0;
}

// Fills a 2x2 block at (1,1) of a 4x4 surface; for example, SRCAND gives 0xF0F0F0 & 0x123456 =
// 0x103050 in the block, and the corners keep the old colour.
TEST(BitBlt, RasterOperationsAreBitwise) {
  struct Case {
    RasterOp op;
    Pixel dst, src, expected;
  } cases[] = {
      {RasterOp::SRCCOPY, 0x00F0F0F0, 0x00123456, 0x00123456},
      {RasterOp::SRCAND, 0x00F0F0F0, 0x00123456, 0x00103050},
      {RasterOp::SRCPAINT, 0x00F0F0F0, 0x00123456, 0x00F2F4F6},
      // A mask: AND with black punches a hole, AND with white keeps.
      {RasterOp::SRCAND, 0x00ABCDEF, 0x00000000, 0x00000000},
      {RasterOp::SRCAND, 0x00ABCDEF, 0x00FFFFFF, 0x00ABCDEF},
  };
  for (const Case& c : cases) {
    Surface dst = Filled(4, 4, c.dst);
    const Surface src = Filled(4, 4, c.src);
    BitBlt(dst, 1, 1, 2, 2, src, 0, 0, c.op);
    EXPECT_EQ(dst.At(1, 1), c.expected) << static_cast<int>(c.op);
    EXPECT_EQ(dst.At(2, 2), c.expected);
    EXPECT_EQ(dst.At(0, 0), c.dst) << "outside the block is untouched";
    EXPECT_EQ(dst.At(3, 3), c.dst);
  }
}

// The case "left of destination" asks for columns -3..1; only columns 0..1 are written, so 2
// columns, taken from source columns 3..4. In "above source" the source rows -3..0 leave only row
// 0, which lands at destination row 4 + 3 = 7. A transfer that misses either surface reports an
// empty rectangle.
TEST(BitBlt, ClipsAtEveryEdgeOfBothSurfaces) {
  struct Case {
    const char* what;
    int dx, dy, w, h, sx, sy;
    Rect written;
  } cases[] = {
      {"left of destination", -3, 2, 5, 2, 0, 0, {0, 2, 2, 2}},
      {"right of destination", 8, 2, 5, 2, 0, 0, {8, 2, 2, 2}},
      {"above destination", 2, -4, 2, 6, 0, 0, {2, 0, 2, 2}},
      {"below destination", 2, 9, 2, 6, 0, 0, {2, 9, 2, 1}},
      {"left of source", 4, 4, 4, 1, -2, 0, {6, 4, 2, 1}},
      {"right of source", 0, 0, 4, 1, 4, 0, {0, 0, 2, 1}},
      {"above source", 0, 4, 1, 4, 0, -3, {0, 7, 1, 1}},
      {"below source", 0, 0, 1, 4, 0, 5, {0, 0, 1, 1}},
      {"entirely outside", 20, 20, 4, 4, 0, 0, {}},
      {"source entirely outside", 0, 0, 4, 4, 10, 10, {}},
  };
  for (const Case& c : cases) {
    Surface dst = Filled(10, 10, 0);
    Surface src = Filled(6, 6, 0);
    for (int y = 0; y < 6; ++y) {
      // The +1 keeps every source pixel nonzero, so a copied pixel can never pass for the
      // untouched 0 background.
      for (int x = 0; x < 6; ++x) src.Row(y)[x] = static_cast<Pixel>(0x100 * y + x + 1);
    }
    const Rect written = BitBlt(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, RasterOp::SRCCOPY);
    EXPECT_EQ(written, c.written) << c.what;
    // Every destination pixel holds the source pixel it lines up with, or 0.
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        // Maps a destination pixel back to the source pixel that the transfer lines up with it.
        const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
        const bool inBlock = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
        const bool inSource = sx >= 0 && sx < 6 && sy >= 0 && sy < 6;
        const Pixel expected = inBlock && inSource ? src.At(sx, sy) : 0;
        ASSERT_EQ(dst.At(x, y), expected) << c.what << " at " << x << "," << y;
      }
    }
  }
}

// Runs each width with every raster operation over fresh noise; widths 31, 33 and 1 sit just
// around and far below the 16 and 32 pixel blocks.
TEST(BitBlt, EveryWidthAndRowMatchesPixelByPixel) {
  // The game's 16 and 32 pixel blocks take their own path; others the general one.
  for (const int w : {32, 16, 1, 7, 31, 33, 64}) {
    for (const RasterOp op : {RasterOp::SRCCOPY, RasterOp::SRCAND, RasterOp::SRCPAINT}) {
      const Surface src = Noise(80, 40, 1);
      Surface dst = Noise(90, 50, 2);
      const Surface before = dst;
      const Rect written = BitBlt(dst, 5, 7, w, 20, src, 3, 4, op);
      ASSERT_EQ(written, (Rect{5, 7, w, 20}));
      for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
          const bool in = x >= 5 && x < 5 + w && y >= 7 && y < 27;
          // The offset (-2, -3) is source origin minus destination origin: 3 - 5 and 4 - 7.
          const Pixel expected = in ? Apply(op, before.At(x, y), src.At(x - 2, y - 3)) : before.At(x, y);
          ASSERT_EQ(dst.At(x, y), expected) << "width " << w << " op " << static_cast<int>(op)
                                            << " at " << x << "," << y;
        }
      }
    }
  }
}

// SpriteBlt must equal three BitBlts in this order: save the screen block into the save surface at
// row saveY, AND the mask from sheet column maskX, then OR the picture from column srcX. The cases
// push the screen, the save surface and the mask past their edges. The clipping counts and the
// presence of damage must match as well as the pixels.
TEST(SpriteBlt, IsTheSameAsItsThreeTransfers) {
  struct Case {
    const char* what;
    int x, y, saveY, maskX, srcX;
  } cases[] = {
      {"inside everything", 40, 30, 32, 128, 0},
      {"over the left edge", -10, 30, 0, 128, 32},
      {"over the bottom edge", 40, 80, 64, 160, 64},
      {"off the screen", 200, 30, 0, 128, 0},
      {"saved past the end of the save surface", 40, 30, 80, 128, 0},
      {"a mask past the sheet's edge", 40, 30, 0, 240, 0},
  };
  for (const Case& c : cases) {
    const Surface sheet = Noise(256, 64, 3);
    Surface oneScreen = Noise(120, 100, 4), oneSave = Noise(32, 96, 5);
    Surface threeScreen = oneScreen, threeSave = oneSave;

    SpriteBlt(oneScreen, c.x, c.y, oneSave, c.saveY, sheet, c.maskX, 16, c.srcX, 16);
    BitBlt(threeSave, 0, c.saveY, 32, 32, threeScreen, c.x, c.y, RasterOp::SRCCOPY);
    BitBlt(threeScreen, c.x, c.y, 32, 32, sheet, c.maskX, 16, RasterOp::SRCAND);
    BitBlt(threeScreen, c.x, c.y, 32, 32, sheet, c.srcX, 16, RasterOp::SRCPAINT);

    // The save must be taken before the mask and picture are drawn, or it would hold the sprite
    // rather than the background.
    EXPECT_EQ(oneScreen.Image(), threeScreen.Image()) << c.what;
    EXPECT_EQ(oneSave.Image(), threeSave.Image()) << c.what;
    EXPECT_EQ(oneScreen.clippedBlits, threeScreen.clippedBlits) << c.what;
    EXPECT_EQ(oneSave.clippedBlits, threeSave.clippedBlits) << c.what;
    EXPECT_EQ(oneScreen.damage.Any(), threeScreen.damage.Any()) << c.what;
  }
}

TEST(Surface, WithoutPixelsTransfersAreClippedAndCountedAlike) {
  // The same transfers on surfaces that keep pixels and on ones that do
  // not: the same rectangles written, the same clipping counted, no damage.
  struct Blt {
    int dx, dy, w, h, sx, sy;
  };
  const Blt blts[] = {{0, 0, 32, 32, 0, 0}, {90, 10, 32, 32, 0, 0}, {-5, -5, 16, 16, 0, 0},
                      {10, 10, 32, 32, 240, 0}, {10, 10, 0, 5, 0, 0}, {500, 500, 8, 8, 0, 0}};
  // Runs the same transfers on surfaces that keep pixels and on surfaces that keep none; the
  // reported rectangles and clipping counts must agree between the two, and only surfaces with
  // pixels collect damage.
  for (const Pixels pixels : {Pixels::Kept, Pixels::NotKept}) {
    Surface dst(0, 0, 100, 60, 7, true, false, pixels);
    const Surface src(0, 0, 256, 40, 9, true, false, pixels);
    EXPECT_EQ(dst.Image().empty(), pixels == Pixels::NotKept);
    std::vector<Rect> written;
    for (const Blt& b : blts) {
      written.push_back(BitBlt(dst, b.dx, b.dy, b.w, b.h, src, b.sx, b.sy, RasterOp::SRCPAINT));
    }
    Surface save(0, 0, 32, 64, 0, true, false, pixels);
    SpriteBlt(dst, 90, 50, save, 0, src, 0, 0, 32, 0);  // over two edges

    // Traced from the transfers: x 90 + 32 on a 100-wide surface leaves 10 columns; (-5,-5) with
    // size 16 leaves 11x11 at the origin; source x 240 on a 256-wide sheet leaves 16 columns; zero
    // width and (500,500) write nothing.
    const std::vector<Rect> expected = {{0, 0, 32, 32}, {90, 10, 10, 32}, {0, 0, 11, 11},
                                        {10, 10, 16, 32}, {}, {}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(dst.clippedBlits, 6) << "five clipped transfers, then the sprite's two";
    EXPECT_EQ(dst.damage.Any(), pixels == Pixels::Kept);
  }
}

TEST(BitBlt, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
  // Shifts a 4x4 block by one pixel in each direction over itself; the result must be as if the
  // whole source was read before any of it was overwritten.
  for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}}) {
    Surface s = Filled(6, 6, 0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) s.Row(y)[x] = static_cast<Pixel>(10 * y + x);
    }
    const Surface before = s;
    BitBlt(s, 1 + dx, 1 + dy, 4, 4, s, 1, 1, RasterOp::SRCCOPY);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        ASSERT_EQ(s.At(1 + dx + x, 1 + dy + y), before.At(1 + x, 1 + y)) << dx << "," << dy;
      }
    }
  }
}

TEST(Surface, ClearAndPictureResetThePersistentImage) {
  Picture pic;
  pic.width = 2;
  pic.height = 2;
  pic.pixels = {1, 2, 3, 4};
  Surface s(0, 0, 3, 3, 0x00800080, false);
  s.SetPicture(&pic);
  EXPECT_EQ(s.At(0, 0), 1u);
  EXPECT_EQ(s.At(1, 1), 4u);
  // The picture is 2x2 on a 3x3 surface, so pixel (2,2) falls outside it.
  EXPECT_EQ(s.At(2, 2), 0x00800080u) << "the back colour shows outside the picture";
  s.Row(0)[0] = 99;
  // Clear returns the surface to the picture, undoing the 99 written into row 0.
  s.Clear();
  EXPECT_EQ(s.At(0, 0), 1u);

  // With autoSize set, SetPicture resizes the surface from 1x1 to the 2x2 picture.
  Surface sized(0, 0, 1, 1, 0, false, /*autoSize=*/true);
  sized.SetPicture(&pic);
  EXPECT_EQ(sized.width, 2);
  EXPECT_EQ(sized.height, 2);
}

TEST(Colors, GameColoursAreBlueGreenRed) {
  // FromBGR swaps the low and high bytes: 0x0000FFFF is red and green in BGR order, and becomes
  // 0xFFFF00 in RGB.
  EXPECT_EQ(FromBGR(0x0000FFFF), 0x00FFFF00u);  // yellow
  EXPECT_EQ(FromBGR(0x00FF0000), 0x000000FFu);  // blue
}

TEST(Damage, CollectsRegionsAndOverflowsToAll) {
  Damage d;
  d.Add({0, 0, 32, 32});
  // A rectangle inside one already held adds no new region.
  d.Add({8, 8, 16, 16});  // inside the first: nothing new
  EXPECT_EQ(d.count, 1);
  // These rectangles start 40 pixels apart and are 32 wide, so none overlaps another; kCapacity +
  // 1 of them overflow the list and set the all flag.
  for (int i = 0; i < Damage::kCapacity + 1; ++i) d.Add({100 + i * 40, 0, 32, 32});
  EXPECT_TRUE(d.all);
  d.Reset();
  EXPECT_FALSE(d.Any());
}

}  // namespace
}  // namespace gulpo
