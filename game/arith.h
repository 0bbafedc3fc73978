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

inline int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace gulpo
