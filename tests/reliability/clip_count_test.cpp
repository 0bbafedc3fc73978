// The soak relies on each surface counting the transfers that had to be
// clipped; a count that missed one would hide a drawing place gone wrong.
#include <gtest/gtest.h>

#include "view/surface.h"

namespace gulpo {
namespace {

TEST(ClippedTransfers, CountedOnTheDestinationWhicheverSideClipped) {
  struct Case {
    const char* what;
    int dx, dy, w, h, sx, sy;
    std::int64_t counted;
  } cases[] = {
      {"wholly inside both", 4, 4, 8, 8, 0, 0, 0},
      {"touching the far edges", 8, 8, 8, 8, 8, 8, 0},
      {"past the destination's right edge", 12, 0, 8, 8, 0, 0, 1},
      {"above the destination", 0, -1, 8, 8, 0, 0, 1},
      {"past the source's bottom edge", 0, 0, 8, 8, 0, 9, 1},
      {"left of the source", 0, 0, 8, 8, -8, 0, 1},
      {"wholly outside the destination", 40, 40, 8, 8, 0, 0, 1},
      {"wholly outside the source", 0, 0, 8, 8, 16, 16, 1},
      {"an empty block is no transfer", 0, 0, 0, 8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Surface dst(0, 0, 16, 16, 0, true);
    const Surface src(0, 0, 16, 16, 0xFFFFFF, true);
    BitBlt(dst, c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, RasterOp::SRCCOPY);
    EXPECT_EQ(dst.clippedBlits, c.counted) << c.what;
  }
}

}  // namespace
}  // namespace gulpo
