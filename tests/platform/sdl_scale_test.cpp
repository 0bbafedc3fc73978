// The picture's whole-number scales: where a window opens, how far Ctrl+/-
// go, and where the picture sits in a window or a fullscreen display.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl_scale.h"
#include "view/window.h"

namespace gulpo {
namespace {

// Each row gives the whole screen, the usable area left beside panels, and the start scale
// expected; the usable height can hold the scale down, as the 4K row with only 1000 usable pixels
// shows.
struct StartCase {
  int screenW, screenH, usableW, usableH;
  int scale;
};

// Two thirds of the height must hold 553 x scale: 1106 needs a 1659-pixel
// tall screen, 1659 a 2489-pixel one.
const StartCase kStartCases[] = {
    {640, 480, 640, 480, 1},        // too small even for 1x: 1 all the same
    {1024, 768, 1024, 740, 1},
    {1366, 768, 1366, 736, 1},
    {1920, 1080, 1920, 1050, 1},    // 720 < 1106
    {2560, 1440, 2560, 1410, 1},    // 960
    {2560, 1600, 2560, 1570, 1},    // 1066, just short
    {2560, 1659, 2560, 1659, 2},    // 1106 exactly
    {3000, 2000, 3000, 1960, 2},
    {3840, 2160, 3840, 2110, 2},    // 1440
    {5120, 2880, 5120, 2840, 3},    // 1920
    {7680, 4320, 7680, 4280, 5},    // 2880
    {1080, 1920, 1080, 1880, 2},    // portrait: 1280 high, 1080 wide
    {800, 2560, 800, 2520, 1},      // a tall narrow screen: the width rules
    {3840, 2160, 3840, 1000, 1},    // a panel eats most of the height
    {0, 0, 0, 0, 1},                // the driver cannot tell
};

TEST(SdlScale, StartScaleFillsAboutTwoThirdsOfTheHeight) {
  for (const StartCase& c : kStartCases) {
    EXPECT_EQ(StartScale(c.screenW, c.screenH, c.usableW, c.usableH), c.scale)
        << c.screenW << " x " << c.screenH << " (usable " << c.usableW << " x " << c.usableH << ")";
  }
}

struct MaxCase {
  int w, h;
  int scale;
};

// The expected scale is the smaller of w / 455 and h / 553, rounded down, but never below 1: 3840
// x 2110 gives min(8, 3) = 3, 1365 x 5000 gives min(3, 9) = 3, and 454 x 553 or 0 x 0 still give
// 1.
const MaxCase kMaxCases[] = {
    {455, 553, 1},   {454, 553, 1},    {910, 1106, 2},   {909, 1106, 1},
    {910, 1105, 1},  {1920, 1050, 1},  {2560, 1410, 2},  {3840, 2110, 3},
    {7680, 4280, 7}, {1365, 5000, 3},  {0, 0, 1},
};

TEST(SdlScale, MaxScaleIsTheLargestThatFitsAndAtLeastOne) {
  for (const MaxCase& c : kMaxCases) EXPECT_EQ(MaxScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

struct StepCase {
  int current, step, max;
  int next;
  const char* what;
};

// The step is added and the result kept between 1 and max, except that a step up never lowers a
// scale already above max: 5 up with max 2 stays 5, while 5 down drops straight to 2.
const StepCase kStepCases[] = {
    {1, +1, 3, 2, "up"},
    {3, +1, 3, 3, "up at the largest that fits"},
    {3, -1, 3, 2, "down"},
    {1, -1, 3, 1, "down at 1x"},
    {1, +1, 1, 1, "up on a screen that holds only 1x"},
    {5, -1, 2, 2, "down from a scale a smaller display cannot hold"},
    {5, +1, 2, 5, "up never shrinks the window"},
};

TEST(SdlScale, CtrlPlusAndMinusStepWithinWhatFits) {
  for (const StepCase& c : kStepCases) EXPECT_EQ(NextScale(c.current, c.step, c.max), c.next) << c.what;
}

struct PlaceCase {
  int outW, outH;
  Rect picture;
  const char* what;
};

// Offsets are the leftover space halved and rounded down: at 1920 x 1080 the 1x picture leaves
// 1465 across and 527 down, so it sits at 732, 263. An output smaller than 1x gets a shrink that
// keeps the shape instead of a whole scale: 400 wide gives 400 x 486, 33 down.
const PlaceCase kPlaceCases[] = {
    {455, 553, {0, 0, 455, 553}, "a 1x window"},
    {910, 1106, {0, 0, 910, 1106}, "a 1x window on a 2x high-DPI display, or a 2x window"},
    {1920, 1080, {732, 263, 455, 553}, "fullscreen at 1080p: 1x with bars all round"},
    {3840, 2160, {1237, 250, 1365, 1659}, "fullscreen at 4K: 3x"},
    {1000, 600, {272, 23, 455, 553}, "a wide output"},
    {400, 553, {0, 33, 400, 486}, "narrower than the picture: shrunk to the width"},
    {455, 300, {104, 0, 246, 300}, "lower than the picture: shrunk to the height"},
    {0, 0, {}, "a minimised window"},
    {100, 0, {}, "no height"},
};

TEST(SdlScale, PictureSitsCentredAtAWholeScale) {
  for (const PlaceCase& c : kPlaceCases) {
    const Rect r = PictureRect(c.outW, c.outH);
    EXPECT_EQ(r, c.picture) << c.what << ": got " << r.x << "," << r.y << " " << r.w << " x " << r.h;
  }
}

TEST(SdlScale, EveryOutputLargeEnoughGetsTheLargestWholeScaleCentred) {
  // The sweep starts at the 1x size so every output holds a whole scale; the odd strides reach
  // many different remainders.
  for (int w = kWindowWidth; w <= 4000; w += 37) {
    for (int h = kWindowHeight; h <= 3000; h += 41) {
      const Rect r = PictureRect(w, h);
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      ASSERT_EQ(r.w % kWindowWidth, 0);
      const int scale = r.w / kWindowWidth;
      ASSERT_EQ(r.h, kWindowHeight * scale);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, w);
      ASSERT_LE(r.y + r.h, h);
      // Halving rounds down, so the two margins may differ by one pixel but no more.
      ASSERT_LE(std::abs((w - r.x - r.w) - r.x), 1) << "not centred across";
      ASSERT_LE(std::abs((h - r.y - r.h) - r.y), 1) << "not centred down";
      // The scale must be the largest: one more must overflow the width or the height.
      ASSERT_TRUE(kWindowWidth * (scale + 1) > w || kWindowHeight * (scale + 1) > h) << "a larger scale fits";
    }
  }
}

struct CentreCase {
  Rect area;
  int w, h;
  Rect window;
  const char* what;
};

// Windows are centred in the area, rounding down, but a window taller than the area keeps its top
// at the area's top (y 30 for 1106 in 1050). On the left display, -1280 + (1280 - 455) / 2 gives
// -868.
const CentreCase kCentreCases[] = {
    {{0, 0, 1920, 1050}, 455, 553, {732, 248, 455, 553}, "the first display"},
    {{0, 30, 1920, 1050}, 910, 1106, {505, 30, 910, 1106}, "too tall: the top stays below the panel"},
    {{1920, 0, 2560, 1440}, 910, 1106, {2745, 167, 910, 1106}, "a second display to the right"},
    {{-1280, 0, 1280, 1024}, 455, 553, {-868, 235, 455, 553}, "a second display to the left"},
};

TEST(SdlScale, WindowsAreCentredInTheUsableArea) {
  for (const CentreCase& c : kCentreCases) EXPECT_EQ(CentredIn(c.area, c.w, c.h), c.window) << c.what;
}

}  // namespace
}  // namespace gulpo
