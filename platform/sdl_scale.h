#pragma once
// How large the 455 x 553 picture shows: whole multiples of its size only,
// so every game pixel stays a crisp square block on the screen.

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

// Where the picture goes in an output of `outW` x `outH` pixels: the largest
// whole scale that fits, centred, the rest black. An output smaller than the
// picture (a tiny screen) gets it shrunk to fit rather than cut. Empty when
// the output is (a minimised window).
Rect PictureRect(int outW, int outH);

// A `w` x `h` window centred in `area`, its top left corner kept inside the
// area when the window is larger.
Rect CentredIn(const Rect& area, int w, int h);

}  // namespace gulpo
