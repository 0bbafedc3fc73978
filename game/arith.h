#pragma once
// The arithmetic the rules are written in: conversions to Integer round to
// the nearest integer with halves to the even neighbour; div truncates.

#include <cmath>

#include "game/records.h"

namespace gulpo {

inline Integer Round(double x) {
  // nearbyint follows the default rounding mode: nearest, ties to even.
  return static_cast<Integer>(std::nearbyint(x));
}

// Round(n / 16.0) for a whole n, in integers alone: the nearest whole
// number, halves to the even neighbour. Gulpo's tile is looked up this way
// several times a tick, where a call into the maths library costs more than
// the rest of the step.
inline int RoundDiv16(int n) {
  const int q = n >> 4;  // the floor, for negative n too
  const int r = n & 15;  // n - 16 q
  return q + ((r > 8 || (r == 8 && (q & 1) != 0)) ? 1 : 0);
}

inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace gulpo
