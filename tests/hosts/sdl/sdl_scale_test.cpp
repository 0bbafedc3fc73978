// The picture's whole-number scales: where a window opens, how far Ctrl+/-
// go, and where the picture sits in a window or a fullscreen display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_scale.h"
#include "game/form.h"

namespace gulpo {
namespace {

// The whole display, the part of it left usable, and the scale a new window opens at.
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

// A larger scale is taken only when its picture fits about two thirds of the height and also fits
// the usable area. Otherwise the answer is 1, which is the floor even for a display too small for
// 1x or one reporting 0 x 0. The row at 3840 x 2160 with 1000 usable rows stays at 1 because 2x
// needs 1106.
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

// A scale fits only if both 455 x scale and 553 x scale fit. So 909 x 1106 is one pixel short of
// 2x, and 7680 x 4280 gets 7 from its height, since 4280 / 553 is 7.7, though its width holds 16;
// 0 x 0 still gives 1.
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
  const char* notice;  // the caption of a key that changes nothing
  const char* what;
};

// Going down is clamped to the largest scale that fits, so 5 with a limit of 2 drops straight to
// 2. Going up past the limit keeps an over-large scale rather than shrinking it, and shows LARGEST
// SIZE.
const StepCase kStepCases[] = {
    {1, +1, 3, 2, nullptr, "up"},
    {3, +1, 3, 3, "LARGEST SIZE", "up at the largest that fits"},
    {3, -1, 3, 2, nullptr, "down"},
    {1, -1, 3, 1, "SMALLEST SIZE", "down at 1x"},
    {1, +1, 1, 1, "LARGEST SIZE", "up on a screen that holds only 1x"},
    {5, -1, 2, 2, nullptr, "down from a scale a smaller display cannot hold"},
    {5, +1, 2, 5, "LARGEST SIZE", "up never shrinks the window"},
};

TEST(SdlScale, CtrlPlusAndMinusStepWithinWhatFits) {
  for (const StepCase& c : kStepCases) {
    EXPECT_EQ(NextScale(c.current, c.step, c.max), c.next) << c.what;
    const char* notice = ZoomNotice(c.current, c.step, c.max, /*fullscreen=*/false);
    // Both sides become std::string, so the text is compared rather than the pointers, and a null
    // notice, which cannot build a std::string, is compared as the text (none).
    EXPECT_EQ(std::string(notice ? notice : "(none)"), c.notice ? c.notice : "(none)") << c.what;
  }
  // Fullscreen takes no zoom, whatever the scale the window will come back at.
  for (const StepCase& c : kStepCases) {
    const char* notice = ZoomNotice(c.current, c.step, c.max, /*fullscreen=*/true);
    EXPECT_EQ(std::string(notice ? notice : "(none)"), "FULL SCREEN") << c.what;
  }
}

struct PlaceCase {
  int outW, outH;
  Rect picture;
  const char* what;
};

// At 1x the picture is 455 x 553, centred with the odd pixel of margin on the right and bottom: at
// 1920 x 1080, (1920 - 455) / 2 gives 732 and (1080 - 553) / 2 gives 263. Below 1x it shrinks and
// keeps its shape, so 400 wide gives 400 x 553 / 455 = 486 high, set 33 down. A zero side gives an
// empty rectangle.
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

// Sweeps outputs from 1x upward in steps of 37 and 41. Each picture must be a whole scale, lie
// inside the output, be centred to within a pixel and be the largest scale that fits.
TEST(SdlScale, EveryOutputLargeEnoughGetsTheLargestWholeScaleCentred) {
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
      ASSERT_LE(std::abs((w - r.x - r.w) - r.x), 1) << "not centred across";
      ASSERT_LE(std::abs((h - r.y - r.h) - r.y), 1) << "not centred down";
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

// On the display at -1280 the window lands at -868: half of 1280 - 455, rounded down from 412.5 to
// 412, is added to -1280. A window taller than the area keeps its top at the area's top, 30 here,
// rather than being centred above it.
const CentreCase kCentreCases[] = {
    {{0, 0, 1920, 1050}, 455, 553, {732, 248, 455, 553}, "the first display"},
    {{0, 30, 1920, 1050}, 910, 1106, {505, 30, 910, 1106}, "too tall: the top stays below the panel"},
    {{1920, 0, 2560, 1440}, 910, 1106, {2745, 167, 910, 1106}, "a second display to the right"},
    {{-1280, 0, 1280, 1024}, 455, 553, {-868, 235, 455, 553}, "a second display to the left"},
};

TEST(SdlScale, WindowsAreCentredInTheUsableArea) {
  for (const CentreCase& c : kCentreCases) EXPECT_EQ(CentredIn(c.area, c.w, c.h), c.window) << c.what;
}

struct AboutCase {
  Rect was;  // the window before it changes size
  int w, h;
  Rect area;
  Rect window;
  const char* what;
};

// The first row grows about the centre (827.5, 476.5): x comes to 827.5 - 455, giving 372, while y
// would fall above the top and is pushed to 0. Near the corner, the 910 x 1106 window is pulled
// back to 2560 - 910 = 1650 and 1440 - 1106 = 334.
const AboutCase kAboutCases[] = {
    {{600, 200, 455, 553}, 910, 1106, {0, 0, 2560, 1440}, {372, 0, 910, 1106},
     "grows about its centre, moved down the least to stay on the screen"},
    {{1000, 300, 910, 1106}, 455, 553, {0, 0, 2560, 1440}, {1227, 576, 455, 553}, "shrinks about its centre"},
    {{2200, 800, 455, 553}, 910, 1106, {0, 0, 2560, 1440}, {1650, 334, 910, 1106},
     "near the corner: pushed back inside"},
    {{-1000, 100, 455, 553}, 910, 1106, {-1280, 0, 1280, 1024}, {-1228, 0, 910, 1106},
     "on a display left of the first, taller than it: the top at its top"},
};

TEST(SdlScale, ZoomKeepsTheCentreWithinTheScreen) {
  for (const AboutCase& c : kAboutCases) {
    EXPECT_EQ(PlaceAbout(Centre2::Of(c.was), c.w, c.h, c.area), c.window) << c.what;
  }
}

// The area is large enough that no placement is pushed back, so each of the six size changes about
// one centre must stay within a pixel of it and end on the starting rectangle exactly, with no
// rounding drift.
TEST(SdlScale, GrowingAndShrinkingComesBackToTheSamePixel) {
  const Rect area{0, 0, 3840, 2160};
  Rect r{1052, 573, 455, 553};
  const Centre2 centre = Centre2::Of(r);
  for (int scale : {2, 3, 1, 3, 2, 1}) {
    r = PlaceAbout(centre, kWindowWidth * scale, kWindowHeight * scale, area);
    EXPECT_LE(std::abs(Centre2::Of(r).x2 - centre.x2), 1) << "scale " << scale;
    EXPECT_LE(std::abs(Centre2::Of(r).y2 - centre.y2), 1) << "scale " << scale;
  }
  EXPECT_EQ(r, (Rect{1052, 573, 455, 553}));
}

struct GrabCase {
  Rect window;
  Rect window2;  // where it must go
  const char* what;
};

// At least m = 64 pixels of the window must stay on the display on every side. Past the right
// edge, x becomes 1920 - 64 = 1856; past the left edge it becomes 64 - 455 = -391. A window with
// 70 pixels on screen is left alone.
TEST(SdlScale, ADraggedWindowStaysWithinReach) {
  const Rect display{0, 0, 1920, 1080};
  const int m = 64;
  const GrabCase cases[] = {
      {{700, 300, 455, 553}, {700, 300, 455, 553}, "on the screen: left alone"},
      {{1900, 300, 455, 553}, {1920 - m, 300, 455, 553}, "past the right edge"},
      {{-440, 300, 455, 553}, {m - 455, 300, 455, 553}, "past the left edge"},
      {{700, -540, 455, 553}, {700, m - 553, 455, 553}, "past the top"},
      {{700, 1070, 455, 553}, {700, 1080 - m, 455, 553}, "past the bottom"},
      {{5000, -5000, 455, 553}, {1920 - m, m - 553, 455, 553}, "far off a corner"},
      {{1850, 300, 455, 553}, {1850, 300, 455, 553}, "with a grip of 70 pixels left: left alone"},
  };
  for (const GrabCase& c : cases) EXPECT_EQ(KeepGrabbable(c.window, display, m), c.window2) << c.what;
}

struct FullCase {
  int outW, outH;
  bool smooth;
  int step;
  Rect dst;
  bool smoothed;
  const char* what;
};

// With smoothing, the step is the smallest whole scale that reaches the output in its limiting
// direction, then brought down to fit. At 1080p, 2x is 1106 tall, so it is brought to 1080 high
// and 455 x 1080 / 553 = 888 wide, centred at 516. An exact 4x output needs no smoothing.
const FullCase kFullCases[] = {
    {1920, 1080, true, 2, {516, 0, 888, 1080}, true, "1080p: 2x smoothed down to the full height"},
    {1920, 1080, false, 1, {732, 263, 455, 553}, false, "1080p, whole steps: 1x in black"},
    {2560, 1440, true, 3, {688, 0, 1184, 1440}, true, "1440p: 3x down to the height"},
    {3840, 2160, true, 4, {1031, 0, 1777, 2160}, true, "4K"},
    {1366, 768, true, 2, {367, 0, 631, 768}, true, "a small laptop"},
    {1820, 2212, true, 4, {0, 0, 1820, 2212}, false, "exactly 4x: nothing to smooth"},
    {768, 1366, true, 2, {0, 216, 768, 933}, true, "a portrait screen: the width decides"},
};

TEST(SdlScale, FullscreenFillsTheHeightFromTheNextWholeStep) {
  for (const FullCase& c : kFullCases) {
    const FullscreenPlan plan = PlanFullscreen(c.outW, c.outH, c.smooth);
    EXPECT_EQ(plan.step, c.step) << c.what;
    EXPECT_EQ(plan.dst, c.dst) << c.what;
    EXPECT_EQ(plan.smoothed, c.smoothed) << c.what;
    if (c.smooth) {
      EXPECT_GE(plan.step * kWindowHeight, plan.dst.h) << "scaled up, not down to the step: " << c.what;
      EXPECT_LT((plan.step - 1) * kWindowHeight, plan.dst.h) << "a whole step too many: " << c.what;
    }
  }
}

TEST(SdlScale, CopyScaledMakesEachPixelAWholeBlock) {
  // A 6 x 4 picture of distinct pixels into a 40 x 30 output with the
  // picture's corner at (3, 2); the output starts all 0xEEEEEE.
  constexpr int kW = 6, kH = 4, kOutW = 40, kOutH = 30;
  std::vector<Pixel> picture(kW * kH);
  // Each pixel gets a distinct value, (i + 1) times 0x010000, none equal to the fill, so a
  // misplaced or missing copy shows.
  for (int i = 0; i < kW * kH; ++i) picture[static_cast<std::size_t>(i)] = static_cast<Pixel>(0x010000 * (i + 1));
  struct Case {
    Rect r;
    int scale;
    Rect written;
  } cases[] = {
      {{0, 0, kW, kH}, 1, {3, 2, 6, 4}},
      {{2, 1, 3, 2}, 1, {5, 3, 3, 2}},
      {{0, 0, kW, kH}, 3, {3, 2, 18, 12}},
      {{5, 3, 1, 1}, 4, {23, 14, 4, 4}},  // the last pixel only
      {{1, 2, 2, 1}, 6, {9, 14, 12, 6}},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> out(kOutW * kOutH, 0xEEEEEE);
    // The picture's (0, 0) lands at (3, 2), so a source rectangle starting at (5, 3) at scale 4 is
    // written from (3 + 20, 2 + 12) = (23, 14), and the returned rectangle must be exactly the
    // pixels written.
    EXPECT_EQ(CopyScaled(picture.data(), kW, c.r, out.data(), kOutW, 3, 2, c.scale), c.written);
    for (int y = 0; y < kOutH; ++y) {
      for (int x = 0; x < kOutW; ++x) {
        const bool in = x >= c.written.x && x < c.written.x + c.written.w && y >= c.written.y &&
                        y < c.written.y + c.written.h;
        // Maps an output pixel back to its source pixel; the index is used only for pixels inside
        // the written area, and every other output pixel must still hold the fill.
        const int px = (x - 3) / c.scale, py = (y - 2) / c.scale;
        const Pixel expected = in ? picture[static_cast<std::size_t>(py * kW + px)] : 0xEEEEEE;
        ASSERT_EQ(out[static_cast<std::size_t>(y * kOutW + x)], expected)
            << "scale " << c.scale << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace gulpo
