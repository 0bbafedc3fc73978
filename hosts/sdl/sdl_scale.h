#pragma once
// How large the 455 x 553 picture shows and where the window goes. In a
// window: whole multiples of its size only, so every game pixel stays a
// crisp square block on the screen. Fullscreen: the picture fills the
// screen's height, drawn at the next whole step up and smoothed down (crisp
// pixels with soft seams), or at whole steps only when the player says so.

#include "view/surface.h"

namespace gulpo {

// The largest whole scale at which the picture fits `width` x `height`
// (a display's usable area), never less than 1.
int MaxScale(int width, int height);

// The scale a new window opens at: the largest that fits within about two
// thirds of the screen's height (and its width), and within the usable area
// left by panels. Never less than 1.
int StartScale(int screenW, int screenH, int usableW, int usableH);

// The scale after one Ctrl+ (step > 0) or Ctrl- (step < 0): one step up while
// it fits, one step down but never below 1 and never above what fits (a
// window moved to a smaller display shrinks at once).
int NextScale(int current, int step, int maxScale);

// The caption a zoom key shows when it changes nothing, so that the player
// learns why; nullptr when it changes the scale. Fullscreen already shows
// the largest picture the screen holds, and takes no zoom.
const char* ZoomNotice(int current, int step, int maxScale, bool fullscreen);

// Where the picture goes in an output of `outW` x `outH` pixels: the largest
// whole scale that fits, centred, the rest black. An output smaller than the
// picture (a tiny screen) gets it shrunk to fit rather than cut. Empty when
// the output is (a minimised window).
Rect PictureRect(int outW, int outH);

// A `w` x `h` window centred in `area`, its top left corner kept inside the
// area when the window is larger.
Rect CentredIn(const Rect& area, int w, int h);

// A window's centre, doubled so that it stays exact whichever size the
// window takes: a window that grows and shrinks about it lands back on the
// very pixel it left.
struct Centre2 {
  int x2 = 0, y2 = 0;
  static Centre2 Of(const Rect& r) { return {2 * r.x + r.w, 2 * r.y + r.h}; }
  friend bool operator==(const Centre2&, const Centre2&) = default;
};

// A `w` x `h` window about `centre`, moved the least to lie inside `area`
// (its top left corner inside the area when it is larger).
Rect PlaceAbout(Centre2 centre, int w, int h, const Rect& area);

// Where a window the player dragged to `window` must go so that at least
// `margin` pixels of it (or all of it, if smaller) stay within `area` on
// each axis, so it can always be grabbed again. Unchanged when they do.
Rect KeepGrabbable(const Rect& window, const Rect& area, int margin);

// How fullscreen draws the picture in an output of `outW` x `outH` pixels:
// at `step` times its size (by copying pixels), then scaled to `dst`. With
// `smooth`, `dst` fills the output's height (or its width, on a screen
// narrower than the picture's shape) and `step` is the next whole scale up;
// `smoothed` is false when that scale is whole already. Without it, `dst` is
// PictureRect's.
struct FullscreenPlan {
  int step = 1;
  Rect dst;
  bool smoothed = false;
};
FullscreenPlan PlanFullscreen(int outW, int outH, bool smooth);

// Copies the rectangle `r` of a picture (`from`, rows `fromPitch` pixels
// apart) to where it falls when the picture's top left corner is at
// (`atX`, `atY`) of `to` and each of its pixels is a `scale` x `scale` block.
// `to` must hold that block. Returns the rectangle written in `to`.
Rect CopyScaled(const Pixel* from, int fromPitch, const Rect& r, Pixel* to, int toPitch, int atX,
                int atY, int scale);

}  // namespace gulpo
