/*
 * Works out whole-number scales for the picture and where it sits in an output. MaxScale caps both
 * StartScale and NextScale and places fullscreen output through PictureRect; only an output
 * smaller than one picture falls back to a fractional fit that keeps the picture's shape.
 */
#include "platform/sdl_scale.h"

#include <algorithm>
#include <cstdint>

#include "view/window.h"

namespace gulpo {

int MaxScale(int width, int height) {
  return std::max(1, std::min(width / kWindowWidth, height / kWindowHeight));
}

int StartScale(int screenW, int screenH, int usableW, int usableH) {
  // Integer division rounds down at each step, so two thirds of a screen that hold 2.9 picture
  // heights give 2.
  const int byHeight = screenH * 2 / 3 / kWindowHeight;
  const int byWidth = screenW / kWindowWidth;
  return std::clamp(std::min(byHeight, byWidth), 1, MaxScale(usableW, usableH));
}

int NextScale(int current, int step, int maxScale) {
  if (step > 0) return current < maxScale ? current + 1 : current;
  // The min with maxScale lets one shrink drop straight to what fits: current 5 with maxScale 3
  // gives 3, not 4.
  if (step < 0) return std::max(1, std::min(current - 1, maxScale));
  return current;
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

}  // namespace gulpo
