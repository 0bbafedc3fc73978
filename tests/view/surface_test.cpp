#include <gtest/gtest.h>

#include "view/surface.h"

namespace gulpo {
namespace {

Surface Filled(int w, int h, Pixel c) { return Surface(0, 0, w, h, c, true); }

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
      for (int x = 0; x < 6; ++x) src.Row(y)[x] = static_cast<Pixel>(0x100 * y + x + 1);
    }
    const Rect written = BitBlt(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, RasterOp::SRCCOPY);
    EXPECT_EQ(written, c.written) << c.what;
    // Every destination pixel holds the source pixel it lines up with, or 0.
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int sx = x - c.dx + c.sx, sy = y - c.dy + c.sy;
        const bool inBlock = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
        const bool inSource = sx >= 0 && sx < 6 && sy >= 0 && sy < 6;
        const Pixel expected = inBlock && inSource ? src.At(sx, sy) : 0;
        ASSERT_EQ(dst.At(x, y), expected) << c.what << " at " << x << "," << y;
      }
    }
  }
}

TEST(BitBlt, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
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
  EXPECT_EQ(s.At(2, 2), 0x00800080u) << "the back colour shows outside the picture";
  s.Row(0)[0] = 99;
  s.Clear();
  EXPECT_EQ(s.At(0, 0), 1u);

  Surface sized(0, 0, 1, 1, 0, false, /*autoSize=*/true);
  sized.SetPicture(&pic);
  EXPECT_EQ(sized.width, 2);
  EXPECT_EQ(sized.height, 2);
}

TEST(Colors, GameColoursAreBlueGreenRed) {
  EXPECT_EQ(FromBGR(0x0000FFFF), 0x00FFFF00u);  // yellow
  EXPECT_EQ(FromBGR(0x00FF0000), 0x000000FFu);  // blue
  EXPECT_EQ(ToBGR(FromBGR(0x00123456)), 0x00123456u);
}

TEST(Damage, CollectsRegionsAndOverflowsToAll) {
  Damage d;
  d.Add({0, 0, 32, 32});
  d.Add({8, 8, 16, 16});  // inside the first: nothing new
  EXPECT_EQ(d.count, 1);
  for (int i = 0; i < Damage::kCapacity + 1; ++i) d.Add({100 + i * 40, 0, 32, 32});
  EXPECT_TRUE(d.all);
  d.Reset();
  EXPECT_FALSE(d.Any());
}

}  // namespace
}  // namespace gulpo
