/*
 * Arithmetic on the picture's size for window scales, window placement and fullscreen layout, plus
 * one pixel copier. StartScale picks the opening scale and NextScale and ZoomNotice answer the
 * zoom keys, all capped by MaxScale of the usable area. CentredIn, PlaceAbout and KeepGrabbable
 * decide where windows go. PictureRect and PlanFullscreen place the picture in an output, and
 * CopyScaled writes it there in square blocks.
 */
#include "hosts/sdl/sdl_scale.h"

#include <algorithm>
#include <cstdint>

#include "game/form.h"

namespace gulpo {

// Integer division floors, and the max makes an area smaller than the picture still give 1.
int MaxScale(int width, int height) {
  return std::max(1, std::min(width / kWindowWidth, height / kWindowHeight));
}

int StartScale(int screenW, int screenH, int usableW, int usableH) {
  // Multiplying before dividing keeps the two thirds exact: with the header's 553-pixel height, a
  // 2160 screen gives 1440 / 553 = 2.
  const int byHeight = screenH * 2 / 3 / kWindowHeight;
  const int byWidth = screenW / kWindowWidth;
  return std::clamp(std::min(byHeight, byWidth), 1, MaxScale(usableW, usableH));
}

int NextScale(int current, int step, int maxScale) {
  if (step > 0) return current < maxScale ? current + 1 : current;
  // Going down also pulls a scale above the cap to it at once: current 4, cap 2 gives min(3, 2) =
  // 2.
  if (step < 0) return std::max(1, std::min(current - 1, maxScale));
  return current;
}

const char* ZoomNotice(int current, int step, int maxScale, bool fullscreen) {
  if (step == 0) return nullptr;
  if (fullscreen) return "FULL SCREEN";
  // A caption only when the key changes nothing: up at the cap, or down at 1.
  if (NextScale(current, step, maxScale) != current) return nullptr;
  return step > 0 ? "LARGEST SIZE" : "SMALLEST SIZE";
}

Rect PictureRect(int outW, int outH) {
  if (outW <= 0 || outH <= 0) return {};
  int w = 0, h = 0;
  if (outW >= kWindowWidth && outH >= kWindowHeight) {
    const int scale = MaxScale(outW, outH);
    w = kWindowWidth * scale;
    h = kWindowHeight * scale;
  } else if (static_cast<std::int64_t>(outW) * kWindowHeight <= static_cast<std::int64_t>(outH) * kWindowWidth) {
    w = outW;  // narrower than the picture's shape: the width decides
    h = std::max(1, outW * kWindowHeight / kWindowWidth);
  } else {
    h = outH;
    w = std::max(1, outH * kWindowWidth / kWindowHeight);
  }
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

Rect CentredIn(const Rect& area, int w, int h) {
  return {area.x + std::max(0, (area.w - w) / 2), area.y + std::max(0, (area.h - h) / 2), w, h};
}

namespace {

// `pos` moved the least so that [pos, pos + size) lies in [lo, lo + span),
// or starts at lo when it is longer.
int Inside(int pos, int size, int lo, int span) {
  // Too long to fit: pinned to the area's start.
  if (size >= span) return lo;
  return std::clamp(pos, lo, lo + span - size);
}

// Halves rounding down, also below zero (a window left of the first display).
int HalfDown(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

Rect PlaceAbout(Centre2 centre, int w, int h, const Rect& area) {
  // Halving the doubled centre gives back the same corner for the same size, e.g. x2 = 1000 and w
  // = 400 give 300.
  const int x = HalfDown(centre.x2 - w);
  const int y = HalfDown(centre.y2 - h);
  return {Inside(x, w, area.x, area.w), Inside(y, h, area.y, area.h), w, h};
}

Rect KeepGrabbable(const Rect& window, const Rect& area, int margin) {
  const int keepW = std::min(margin, window.w);
  const int keepH = std::min(margin, window.h);
  Rect r = window;
  // With margin 40 and a 300-wide window in an area at 0 that is 1920 wide, x is held within
  // [-260, 1880].
  r.x = std::clamp(r.x, area.x + keepW - r.w, area.x + area.w - keepW);
  r.y = std::clamp(r.y, area.y + keepH - r.h, area.y + area.h - keepH);
  return r;
}

FullscreenPlan PlanFullscreen(int outW, int outH, bool smooth) {
  FullscreenPlan plan;
  // Without smoothing, step follows PictureRect: its whole scale, or 1 when the picture was
  // shrunk.
  if (!smooth || outW <= 0 || outH <= 0) {
    plan.dst = PictureRect(outW, outH);
    plan.step = std::max(1, plan.dst.w / kWindowWidth);
    return plan;
  }
  int w = 0, h = 0;
  if (static_cast<std::int64_t>(outW) * kWindowHeight >= static_cast<std::int64_t>(outH) * kWindowWidth) {
    h = outH;  // wider than the picture's shape: the height decides
    w = std::max(1, static_cast<int>(static_cast<std::int64_t>(outH) * kWindowWidth / kWindowHeight));
  } else {
    w = outW;
    h = std::max(1, static_cast<int>(static_cast<std::int64_t>(outW) * kWindowHeight / kWindowWidth));
  }
  plan.dst = {(outW - w) / 2, (outH - h) / 2, w, h};
  // Rounds up: a 1080-high output and a 553-high picture give (1080 + 552) / 553 = 2, a 1106-high
  // step scaled down to 1080.
  plan.step = std::max(1, (h + kWindowHeight - 1) / kWindowHeight);
  // Smoothing is needed unless dst is exactly a whole step.
  plan.smoothed = !(h == plan.step * kWindowHeight && w == plan.step * kWindowWidth);
  return plan;
}

Rect CopyScaled(const Pixel* from, int fromPitch, const Rect& r, Pixel* to, int toPitch, int atX,
                int atY, int scale) {
  const Rect out{atX + r.x * scale, atY + r.y * scale, r.w * scale, r.h * scale};
  for (int y = 0; y < r.h; ++y) {
    const Pixel* in = from + static_cast<std::ptrdiff_t>(r.y + y) * fromPitch + r.x;
    Pixel* first = to + static_cast<std::ptrdiff_t>(out.y + y * scale) * toPitch + out.x;
    if (scale == 1) {
      std::copy_n(in, r.w, first);
      continue;
    }
    // Each source pixel becomes scale copies along the block's first line.
    for (int x = 0; x < r.w; ++x) std::fill_n(first + x * scale, scale, in[x]);
    // The row's other lines are copies of its first.
    for (int k = 1; k < scale; ++k) std::copy_n(first, out.w, first + static_cast<std::ptrdiff_t>(k) * toPitch);
  }
  return out;
}

}  // namespace gulpo
