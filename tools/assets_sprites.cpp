// Ghosts, Gulpo, the bonus fruits and the pills, and the sheet that holds them.

#include <cmath>
#include <utility>

#include "tools/assets_art.h"

namespace gulpo::assets {

namespace {

double Len(double x, double y) { return std::sqrt(x * x + y * y); }

// Finds the distance from p to the segment a–b. t is where p projects onto the line as a fraction
// of the segment, held to 0..1, so a point past either end measures to that end. For example, with
// a=(0,0), b=(4,0) and p=(6,3), t = 24/16 = 1.5 is held to 1, and the distance is Len(2,3) ≈ 3.61.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double wx = px - ax, wy = py - ay;
  const double t = Clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return Len(wx - t * vx, wy - t * vy);
}

// Distance to a quadratic curve from a to b pulled towards c.
double CurveDistance(double px, double py, double ax, double ay, double cx, double cy, double bx,
                     double by) {
  // Splits the curve into 12 straight chords and keeps the smallest segment distance. Each chord
  // starts where the last one ended (lx, ly), and the first starts at a. More steps follow tight
  // bends more closely.
  const int kSteps = 12;
  double best = 1e9;
  double lx = ax, ly = ay;
  for (int i = 1; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps;
    const double u = 1.0 - t;
    const double x = u * u * ax + 2 * u * t * cx + t * t * bx;
    const double y = u * u * ay + 2 * u * t * cy + t * t * by;
    const double d = SegmentDistance(px, py, lx, ly, x, y);
    if (d < best) best = d;
    lx = x;
    ly = y;
  }
  return best;
}

// Inside an ellipse turned by `deg` degrees (clockwise on screen).
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry, double deg = 0) {
  // Turns the offset into the ellipse's own axes, then scales by the radii. A point is inside when
  // u² + v² is below 1, so points exactly on the rim count as outside. For example, with deg 0, rx
  // 2, ry 1 and offset (1, 0.5), the sum is 0.25 + 0.25 = 0.5, which is inside.
  const double a = deg * kPi / 180.0;
  const double c = Cos(a), s = Sin(a);
  const double dx = x - cx, dy = y - cy;
  const double u = (dx * c + dy * s) / rx;
  const double v = (-dx * s + dy * c) / ry;
  return u * u + v * v < 1.0;
}

bool InCircle(double x, double y, double cx, double cy, double r) {
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy < r * r;
}

bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                double cy) {
  // Each d gives the side of one edge the point lies on. The point is inside, or on an edge,
  // unless the signs disagree. This works whichever way round a, b and c are wound.
  const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
  const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
  const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

struct Normal {
  double x, y, z;
};

// Treats the disc as a hemisphere facing the viewer and gets z from x² + y² + z² = 1. q is floored
// at 0, so points on or just past the rim get a flat sideways normal instead of a NaN.
Normal SphereNormal(double x, double y, double cx, double cy, double r) {
  double nx = (x - cx) / r, ny = (y - cy) / r;
  double q = 1.0 - nx * nx - ny * ny;
  if (q < 0) q = 0;
  return {nx, ny, std::sqrt(q)};
}

// Light from the upper left, a little in front of the screen.
const Normal kLight = [] {
  const double x = -0.48, y = -0.62, z = 0.62;
  const double l = std::sqrt(x * x + y * y + z * z);
  return Normal{x / l, y / l, z / l};
}();
// This is the halfway vector between the light and the view direction (0,0,1). The specular term
// peaks where a normal lines up with it.
const Normal kHalf = [] {
  const double x = kLight.x, y = kLight.y, z = kLight.z + 1.0;
  const double l = std::sqrt(x * x + y * y + z * z);
  return Normal{x / l, y / l, z / l};
}();

const Rgb kWhite{255, 255, 255};

// Enhanced: diffuse and specular shading. Old: the flat colour, with a
// highlight patch where the shine would peak, when `shine` asks for one.
Rgb Lit(Style style, const Rgb& base, const Normal& n, double shine) {
  // nh measures how closely the normal faces kHalf. The old look uses it only as a cutoff for a
  // flat white patch. The enhanced look raises it to the 28th power so the shine stays a small
  // spot. With shine 0, neither look adds any white.
  const double nh = n.x * kHalf.x + n.y * kHalf.y + n.z * kHalf.z;
  if (style == Style::kOld) {
    if (shine > 0 && nh > 0.965) return MixRgb(base, kWhite, 0.75);
    return base;
  }
  const double diff = Clamp(n.x * kLight.x + n.y * kLight.y + n.z * kLight.z, 0.0, 1.0);
  const double highlight = PowInt(Clamp(nh, 0.0, 1.0), 28) * shine;
  // Shadows go deeper and warmer rather than grey, so a yellow stays golden.
  const Rgb shadow{base.r * 0.78, base.g * 0.5, base.b * 0.6};
  // Blends from the warm shadow towards the base colour. Even diff 0 goes 0.3 of the way, and diff
  // of about 0.74 or more reaches the full base.
  Rgb c = MixRgb(shadow, base, Clamp(0.3 + 0.95 * diff, 0.0, 1.0));
  return MixRgb(c, kWhite, Clamp(highlight, 0.0, 1.0));
}

// Callers tell a hit from a miss by the `in` flag, as RenderScene does.
Hit In(const Rgb& c) { return {true, c}; }
const Hit kMiss{};

// ---- Ghosts -----------------------------------------------------------------

constexpr double kGhostCx = 16.0, kGhostDomeY = 14.25, kGhostR = 12.5;
// Inside the 32x32 cell, the dome of radius 12.5 around x 16 spans x 3.5 to 28.5. The body keeps
// that width down to the skirt line at y 26.
constexpr double kSkirtY = 26.0, kFootDepth = 3.75;

// Above the dome centre, the body is the circle. Below it, the body is a rectangle as wide as the
// circle down to kSkirtY, then a row of feet.
bool InGhostBody(double x, double y) {
  if (y < kGhostDomeY) return InCircle(x, y, kGhostCx, kGhostDomeY, kGhostR);
  const double left = kGhostCx - kGhostR, right = kGhostCx + kGhostR;
  if (x < left || x >= right) return false;
  if (y < kSkirtY) return true;
  // Four round feet; the notches between them point up.
  const double footW = (right - left) / 4.0;
  // k picks which of the four foot columns x falls in. Each foot is an ellipse centred on the
  // skirt line, and only its lower half adds anything new. For example, footW = 25/4 = 6.25, and x
  // = 10 gives k = floor(6.5/6.25) = 1, with the foot centred at 3.5 + 6.25 × 1.5 = 12.875.
  const double k = std::floor((x - left) / footW);
  const double fx = left + footW * (k + 0.5);
  const double dx = (x - fx) / (footW / 2.0), dy = (y - kSkirtY) / kFootDepth;
  return dx * dx + dy * dy < 1.0;
}

// Any dir that matches none of kLeft, kRight, kUp or kDown gives (0, 0), which centres the eyes.
void LookVector(int dir, double& lx, double& ly) {
  lx = dir == kLeft ? -1.0 : (dir == kRight ? 1.0 : 0.0);
  ly = dir == kUp ? -1.0 : (dir == kDown ? 1.0 : 0.0);
}

// The old look's eyes, laid out on its 2x2 blocks: a 4x5 white with cut
// corners and a 2x2 pupil, both shifted one block the way the ghost looks.
Hit OldEyeAt(double x, double y, int lx, int ly) {
  // Works in 2x2-pixel blocks. `left` is the block column where each eye's white starts, and its
  // top is block row 3. u and v are block coordinates inside that white, after shifting it by the
  // look direction.
  const int bx = static_cast<int>(std::floor(x / 2.0)), by = static_cast<int>(std::floor(y / 2.0));
  for (int left : {3, 9}) {
    const int u = bx - (left + lx), v = by - (3 + ly);
    if (u < 0 || u > 3 || v < 0 || v > 4) continue;
    // Skips the four corner blocks of the white.
    if ((u == 0 || u == 3) && (v == 0 || v == 4)) continue;
    // The pupil column moves one block with lx. Its row is 0 when looking up, 3 when looking down
    // and 2 otherwise. For example, looking left gives lx = -1 and pu = 0, so the pupil fills
    // columns 0–1 against the left edge.
    const int pu = 1 + lx, pv = ly < 0 ? 0 : (ly > 0 ? 3 : 2);
    if (u >= pu && u <= pu + 1 && v >= pv && v <= pv + 1) return In(Hex(0x2233CC));
    return In(Hex(0xEEEEFF));
  }
  return kMiss;
}

// The two eyes looking towards `dir`: white, with a blue pupil pressed
// against the side they look to.
Hit EyeAt(double x, double y, int dir, Style style) {
  double lx, ly;
  LookVector(dir, lx, ly);
  // LookVector gives exactly -1, 0 or 1, so these casts yield whole-block offsets.
  if (style == Style::kOld) return OldEyeAt(x, y, static_cast<int>(lx), static_cast<int>(ly));
  const double eyeY = 12.5;
  for (double eyeX : {11.25, 20.75}) {
    // The white moves 1.4 to 1.6 towards the look and the pupil moves about 2 further, pressing it
    // against that side. Both whites move the same way, so they never overlap, and the first eye
    // that contains the point decides the result.
    const double wx = eyeX + lx * 1.4, wy = eyeY + ly * 1.6;
    if (!InEllipse(x, y, wx, wy, 3.5, 4.3)) continue;
    const double px = wx + lx * 1.9, py = wy + ly * 2.2;
    if (InCircle(x, y, px, py, 2.1)) {
      // A small pale glint at the upper left of the pupil.
      if (InCircle(x, y, px - 0.7, py - 0.8, 0.65)) return In(Hex(0xC8D8FF));
      return In(Hex(0x1E3CDC));
    }
    // A touch of shade on the lower right of the eyeball.
    const double t = Clamp(((x - wx) * 0.5 + (y - wy) * 0.8) / 4.0, 0.0, 1.0);
    return In(MixRgb(Hex(0xFFFFFF), Hex(0xC4C8E6), t));
  }
  return kMiss;
}

// Rows are chosen by style and columns by ghost. GhostScene pairs index 4 with the frightened
// face.
const std::uint32_t kGhostColours[2][5] = {
    {0xEE2A2A, 0xFF96D2, 0x2ADCEB, 0xFFA032, 0x2D37E1},  // enhanced
    {0xF21B1B, 0xFFA0DC, 0x1FE0F0, 0xFFA640, 0x2222DD},  // old
};

Hit FrightenedFace(double x, double y, Style style) {
  if (style == Style::kOld) {
    // Square eyes and a zigzag mouth, one block thick.
    const Rgb face = Hex(0xFFC8A8);
    // Works in 2x2 blocks. The eyes are 2x2 blocks at block columns 5–6 and 9–10. The mouth row
    // swaps between 10 (odd bx) and 11 (even bx) across columns 3 to 12.
    const int bx = static_cast<int>(std::floor(x / 2.0)),
              by = static_cast<int>(std::floor(y / 2.0));
    if ((bx == 5 || bx == 6 || bx == 9 || bx == 10) && (by == 5 || by == 6)) return In(face);
    if (bx >= 3 && bx <= 12 && by == 10 + (bx + 1) % 2) return In(face);
    return kMiss;
  }
  const Rgb face = Hex(0xFFD2B4);
  if (InCircle(x, y, 12.0, 13.0, 2.0) || InCircle(x, y, 20.0, 13.0, 2.0)) return In(face);
  // A wobbly zigzag mouth.
  for (int i = 0; i < 8; ++i) {
    // Eight strokes 2.25 wide run from x 7 to x 25, sloping up and down in turn. Each is drawn
    // within 0.8 of its centre line.
    const double ax = 7.0 + 2.25 * i, bx = ax + 2.25;
    const double ay = (i % 2 == 0) ? 21.0 : 19.0, by = (i % 2 == 0) ? 19.0 : 21.0;
    if (SegmentDistance(x, y, ax, ay, bx, by) < 0.8) return In(face);
  }
  return kMiss;
}

// ---- Gulpo ------------------------------------------------------------------

constexpr double kGulpoR = 13.0;

// ---- Fruits -----------------------------------------------------------------

const Rgb kLeaf = Hex(0x3CB44B);
const Rgb kStem = Hex(0x8A5A2B);

Hit Leaf(double x, double y, double cx, double cy, double rx, double ry, double deg, Style style,
         const Rgb& colour = kLeaf) {
  if (!InEllipse(x, y, cx, cy, rx, ry, deg)) return kMiss;
  if (style == Style::kOld) return In(colour);
  // A lighter midrib along the long axis, darker edges.
  const double a = deg * kPi / 180.0;
  const double c = Cos(a), s = Sin(a);
  // v is the offset across the rx axis, scaled by ry. Every caller passes rx > ry, so that axis is
  // the long one. The midrib is |v| < 0.22, and brightness falls from 1.05 at the centre to 0.7 at
  // the edge.
  const double v = (-(x - cx) * s + (y - cy) * c) / ry;
  if (std::fabs(v) < 0.22) return In(MixRgb(colour, kWhite, 0.35));
  return In(colour * (1.05 - 0.35 * std::fabs(v)));
}

Hit Sphere(double x, double y, double cx, double cy, double r, const Rgb& base, Style style,
           double shine = 0.8) {
  if (!InCircle(x, y, cx, cy, r)) return kMiss;
  return In(Lit(style, base, SphereNormal(x, y, cx, cy, r), shine));
}

Hit Cherries(double x, double y, Style style) {
  const Rgb red = style == Style::kOld ? Hex(0xE8102A) : Hex(0xDC1432);
  // Parts are tested in order, so earlier ones cover later ones. The left cherry covers the right,
  // both cover the stems, and the stems cover the leaf. The two stem curves meet at (20, 5).
  Hit h = Sphere(x, y, 10.5, 22.0, 5.6, red, style);
  if (h.in) return h;
  h = Sphere(x, y, 21.0, 23.5, 5.6, red, style);
  if (h.in) return h;
  const double sw = style == Style::kOld ? 1.0 : 0.85;
  const Rgb stem = style == Style::kOld ? Hex(0x9A6A2A) : Hex(0x7D8C32);
  if (CurveDistance(x, y, 10.5, 17.0, 12.5, 9.0, 20.0, 5.0) < sw) return In(stem);
  if (CurveDistance(x, y, 21.0, 18.5, 22.5, 10.0, 20.0, 5.0) < sw) return In(stem);
  return Leaf(x, y, 24.0, 6.5, 4.2, 1.9, -25.0, style);
}

// Half-width of the strawberry at height y (0 outside its height).
double StrawberryHalfWidth(double y) {
  // Above y 14, the top is a quarter-ellipse rising 6.5 to y 7.5. Below y 14, it narrows to a
  // point at y 29. For example, y 21.5 gives t = 0.5 and a half-width of 10.5 × √0.5 × 0.825 ≈
  // 6.13.
  if (y < 7.5 || y > 29.0) return 0.0;
  if (y < 14.0) {
    const double t = (14.0 - y) / 6.5;
    return 10.5 * std::sqrt(Clamp(1.0 - t * t, 0.0, 1.0));
  }
  const double t = (y - 14.0) / 15.0;
  return 10.5 * std::sqrt(1.0 - t) * (1.0 - 0.35 * t);
}

Hit Strawberry(double x, double y, Style style) {
  // Crown of leaves and a stalk on top of the berry.
  const double sw = style == Style::kOld ? 1.1 : 0.9;
  // The stalk and the leaves are tested before the berry, so they overlap its top.
  if (SegmentDistance(x, y, 16.0, 7.0, 17.0, 2.5) < sw) return In(Hex(0x2E8B3A));
  for (auto [cx, deg] : {std::pair{11.5, 15.0}, std::pair{20.5, -15.0}}) {
    Hit h = Leaf(x, y, cx, 8.3, 4.6, 1.8, deg, style);
    if (h.in) return h;
  }
  for (auto [cx, deg] : {std::pair{14.0, 55.0}, std::pair{18.0, -55.0}}) {
    Hit h = Leaf(x, y, cx, 8.0, 3.6, 1.6, deg, style);
    if (h.in) return h;
  }
  const double hw = StrawberryHalfWidth(y);
  if (hw <= 0 || std::fabs(x - 16.0) >= hw) return kMiss;
  const Rgb red = style == Style::kOld ? Hex(0xF0283C) : Hex(0xE8283C);
  const Rgb seed = style == Style::kOld ? Hex(0xFFE678) : Hex(0xFFE68C);
  // Seeds on a staggered grid, kept off the very edge.
  const double row = std::floor((y - 10.0) / 4.0 + 0.5);
  const double off = (static_cast<long>(row) % 2 == 0) ? 0.0 : 2.0;
  const double sx = std::floor((x - 16.0 - off) / 4.0 + 0.5) * 4.0 + 16.0 + off;
  const double sy = row * 4.0 + 10.0;
  const double seedR = style == Style::kOld ? 0.9 : 0.75;
  if (y > 10.5 && std::fabs(sx - 16.0) < hw - 1.8 && InEllipse(x, y, sx, sy, seedR, seedR * 1.4))
    return In(seed);
  // The normal comes from a bulge as wide as the berry at this height, widened by 0.5 so edge
  // pixels do not turn fully sideways. Its vertical part is measured from y 16 over 16.
  Normal n{(x - 16.0) / (hw + 0.5), (y - 16.0) / 16.0, 0};
  n.z = std::sqrt(Clamp(1.0 - n.x * n.x - n.y * n.y, 0.0, 1.0));
  return In(Lit(style, red, n, 0.6));
}

Hit Orange(double x, double y, Style style) {
  Hit h = Leaf(x, y, 21.0, 5.8, 4.6, 2.0, -28.0, style);
  if (h.in) return h;
  if (InCircle(x, y, 16.0, 7.6, 1.5)) return In(Hex(0x6B8E23));
  // The leaf and the stem nub are tested first, so they sit on top of the fruit's disc.
  if (!InCircle(x, y, 16.0, 18.0, 10.5)) return kMiss;
  const Rgb base = style == Style::kOld ? Hex(0xFF9018) : Hex(0xFF8C14);
  Normal n = SphereNormal(x, y, 16.0, 18.0, 10.5);
  Rgb c = Lit(style, base, n, 0.5);
  if (style == Style::kEnhanced) {
    // The dimpled peel.
    const double bump = Sin(x * 2.3 + Sin(y * 1.7)) * Sin(y * 2.1 + Sin(x * 1.3));
    c = c * (1.0 + 0.06 * bump);
  }
  return In(c);
}

Hit Apple(double x, double y, Style style) {
  const double sw = style == Style::kOld ? 1.1 : 0.95;
  if (CurveDistance(x, y, 16.0, 10.5, 16.2, 6.5, 18.0, 3.5) < sw) return In(kStem);
  Hit h = Leaf(x, y, 21.5, 6.0, 4.0, 1.8, -30.0, style, Hex(0x2E9E3C));
  if (h.in) return h;
  // The body is the union of three circles, minus a circle at the top that cuts the dip for the
  // stem. The stem and leaf are tested first, so they still draw inside that dip.
  const bool inside = (InCircle(x, y, 12.0, 17.0, 8.5) || InCircle(x, y, 20.0, 17.0, 8.5) ||
                       InCircle(x, y, 16.0, 21.0, 8.0)) &&
                      !InCircle(x, y, 16.0, 7.8, 3.0);
  if (!inside) return kMiss;
  const Rgb green = style == Style::kOld ? Hex(0x8CDC28) : Hex(0x96DC32);
  // One larger sphere lights the whole lobed outline, so the three circles shade as a single body.
  Normal n = SphereNormal(x, y, 16.0, 18.5, 12.0);
  Rgb base = green;
  // A sunny yellow cheek.
  if (style == Style::kEnhanced)
    base = MixRgb(green, Hex(0xDCE646), 0.6 * SmoothStep(7.0, 2.0, Len(x - 11.0, y - 15.0)));
  return In(Lit(style, base, n, 0.7));
}

Hit Grapes(double x, double y, Style style) {
  const double sw = style == Style::kOld ? 1.1 : 0.9;
  if (SegmentDistance(x, y, 16.0, 6.0, 15.0, 2.0) < sw) return In(kStem);
  Hit h = Leaf(x, y, 21.0, 4.5, 4.0, 1.8, -20.0, style);
  if (h.in) return h;
  const Rgb grape = style == Style::kOld ? Hex(0xA040D0) : Hex(0x9632C3);
  const double r = 3.25, sx = 6.2;
  // Rows of 4, 3, 2 and 1 from the top; front (lower) grapes first.
  const int counts[4] = {4, 3, 2, 1};
  for (int row = 3; row >= 0; --row) {
    const double cy = 9.0 + row * 5.5;
    for (int i = 0; i < counts[row]; ++i) {
      const double cx = 16.0 + (i - (counts[row] - 1) / 2.0) * sx;
      h = Sphere(x, y, cx, cy, r, grape, style, style == Style::kOld ? 0.0 : 0.9);
      if (h.in) return h;
    }
  }
  return kMiss;
}

// Signed distance with a soft blend between two circles (the pear's waist).
double SmoothUnion(double a, double b, double k) {
  // a and b are signed distances, negative inside. The -k·h·(1-h) term is zero whenever they
  // differ by k or more. It is deepest, at -k/4, when they are equal, and that pulls the outline
  // outwards where the two circles meet.
  const double h = Clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return Mix(b, a, h) - k * h * (1.0 - h);
}

Hit Pear(double x, double y, Style style) {
  const double sw = style == Style::kOld ? 1.1 : 0.95;
  if (CurveDistance(x, y, 16.0, 8.5, 15.5, 5.0, 17.5, 2.5) < sw) return In(kStem);
  Hit h = Leaf(x, y, 20.5, 5.0, 3.6, 1.6, -35.0, style);
  if (h.in) return h;
  // Joins a bottom circle of radius 8.5 at y 21 and a top circle of radius 5.3 at y 12.5, blended
  // over 4 units.
  const double d = SmoothUnion(Len(x - 16.0, y - 21.0) - 8.5, Len(x - 16.0, y - 12.5) - 5.3, 4.0);
  if (d >= 0) return kMiss;
  const Rgb base = style == Style::kOld ? Hex(0xD8E040) : Hex(0xD2DC46);
  Rgb c = base;
  if (style == Style::kEnhanced)
    c = MixRgb(base, Hex(0xE89440), 0.5 * SmoothStep(6.0, 0.0, Len(x - 11.5, y - 23.0)));
  // Shading switches from the top sphere to the bottom sphere at y 16. The radius grows by 1 so
  // the rims do not shade fully edge-on.
  const double r = y > 16.0 ? 8.5 : 6.0;
  const double cy = y > 16.0 ? 21.0 : 12.5;
  return In(Lit(style, c, SphereNormal(x, y, 16.0, cy, r + 1.0), 0.6));
}

Hit Watermelon(double x, double y, Style style) {
  const double cx = 16.0, cy = 9.5, r = 13.5;
  // Keeps only the lower half of a disc, a slice cut flat at y 9.5. From the rim inwards come the
  // rind, then a pale band, then the seeded flesh.
  if (y < cy) return kMiss;
  const double d = Len(x - cx, y - cy);
  if (d >= r) return kMiss;
  const bool old = style == Style::kOld;
  if (d > r - (old ? 2.2 : 2.0)) {
    if (old) return In(Hex(0x20A040));
    // Rind, with stripes.
    const double stripe = Sin((x - cx) * 1.4);
    // In this branch d runs from r - 2 to r, so (d - r + 2)/2 goes from 0 to 1. The rind darkens
    // by up to 25% towards its outer edge.
    return In(MixRgb(Hex(0x1E8C37), Hex(0x45C05A), 0.5 + 0.5 * stripe) *
              (1.0 - 0.25 * (d - r + 2.0) / 2.0));
  }
  if (d > r - (old ? 3.8 : 3.3)) return In(old ? Hex(0xE0F0B0) : Hex(0xDCF0B4));
  // Seeds.
  const double seeds[5][2] = {{10.0, 13.5}, {16.0, 15.0}, {22.0, 13.5}, {13.0, 18.0}, {19.0, 18.0}};
  for (const auto& s : seeds)
    if (InEllipse(x, y, s[0], s[1], old ? 1.0 : 0.8, old ? 1.4 : 1.3)) return In(Hex(0x3A1E14));
  const Rgb flesh = old ? Hex(0xF83C50) : Hex(0xF54150);
  if (old) return In(flesh);
  // Juicier near the cut edge.
  return In(MixRgb(MixRgb(flesh, kWhite, 0.28), flesh, SmoothStep(10.0, 13.0, y)));
}

Hit Pineapple(double x, double y, Style style) {
  const bool old = style == Style::kOld;
  const Rgb green = old ? Hex(0x30B040) : Hex(0x32A846);
  // Crown: five pointed leaves.
  const double tips[5][2] = {{16.0, 1.5}, {11.0, 3.5}, {21.0, 3.5}, {7.5, 7.5}, {24.5, 7.5}};
  for (const auto& t : tips) {
    // Each leaf is a triangle from its tip to a base 4.4 wide at y 12.5. The base centre sits at a
    // quarter of the tip's offset from x 16, so the leaves fan out from a narrow crown.
    const double bx = 16.0 + (t[0] - 16.0) * 0.25;
    if (InTriangle(x, y, t[0], t[1], bx - 2.2, 12.5, bx + 2.2, 12.5)) {
      if (old) return In(green);
      // edge is the horizontal distance from the leaf's centre line at this height. The pale blend
      // is 0.5 on that line and reaches 0 at 1.25 away.
      const double edge = std::fabs(x - Mix(bx, t[0], (12.5 - y) / (12.5 - t[1])));
      return In(MixRgb(green, Hex(0x9BE66E), Clamp(0.5 - edge * 0.4, 0.0, 0.5)));
    }
  }
  if (!InEllipse(x, y, 16.0, 20.5, 7.8, 9.0)) return kMiss;
  const Rgb gold = old ? Hex(0xF0B428) : Hex(0xEBB432);
  const Rgb line = old ? Hex(0xA0641E) : Hex(0xA5691E);
  // Criss-cross pattern of the skin; the old look draws it block by block.
  if (old) {
    const int bx = static_cast<int>(std::floor(x / 2.0)),
              by = static_cast<int>(std::floor(y / 2.0));
    // The +30 keeps the left side of % non-negative for the blocks in this cell. Every third
    // diagonal block line in each direction becomes a groove.
    if ((bx + by) % 3 == 0 || (bx - by + 30) % 3 == 0) return In(line);
    return In(gold);
  }
  // u and v count diagonal cells 4 units wide. A groove shows where either fractional part is
  // below 0.1.
  const double u = (x + y) / 4.0, v = (x - y) / 4.0;
  const double fu = u - std::floor(u), fv = v - std::floor(v);
  if (fu < 0.1 || fv < 0.1) return In(line);
  Normal n{(x - 16.0) / 8.5, (y - 20.5) / 10.0, 0};
  n.z = std::sqrt(Clamp(1.0 - n.x * n.x - n.y * n.y, 0.0, 1.0));
  return In(Lit(style, gold, n, 0.4));
}

}  // namespace

// The old look samples once at the centre of each 2x2 block and copies the result to its pixels,
// clipping an odd right or bottom edge. The enhanced look takes a 6x6 grid of samples per pixel.
// It divides the summed hit colours by all 36 samples, so partly covered pixels darken towards
// black. Pixels with no hit are left untouched in pic. The mask gets 0 where covered and 255 where
// empty, and coverage holds the fraction of samples hit.
void RenderScene(Image& pic, int px, int py, int w, int h, Style style, const Scene& scene,
                 Image* mask, int mx, int my, std::vector<double>* coverage) {
  // Sizes coverage to w×h and zeroes it first, so old-look misses stay 0.
  if (coverage) coverage->assign(static_cast<std::size_t>(w) * h, 0.0);
  if (style == Style::kOld) {
    // One look per 2x2 block: crisp edges, flat colours.
    for (int by = 0; by < h; by += 2)
      for (int bx = 0; bx < w; bx += 2) {
        const Hit hit = scene(bx + 1.0, by + 1.0);
        for (int j = by; j < by + 2 && j < h; ++j)
          for (int i = bx; i < bx + 2 && i < w; ++i) {
            if (hit.in) pic.SetRgb(px + i, py + j, hit.c);
            if (mask) mask->Fill(mx + i, my + j, 1, 1, hit.in ? 0 : 255);
            if (coverage && hit.in) (*coverage)[static_cast<std::size_t>(j) * w + i] = 1.0;
          }
      }
    return;
  }
  const int kS = 6;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      Rgb sum;
      int hits = 0;
      for (int sy = 0; sy < kS; ++sy)
        for (int sx = 0; sx < kS; ++sx) {
          const Hit hit = scene(i + (sx + 0.5) / kS, j + (sy + 0.5) / kS);
          if (!hit.in) continue;
          sum = sum + hit.c;
          ++hits;
        }
      const double n = kS * kS;
      if (hits > 0) pic.SetRgb(px + i, py + j, sum * (1.0 / n));
      if (mask) mask->Fill(mx + i, my + j, 1, 1, hits > 0 ? 0 : 255);
      if (coverage) (*coverage)[static_cast<std::size_t>(j) * w + i] = hits / n;
    }
}

// Maps picture coordinates back into the scene's own 32x32 frame, so (cx, cy) lands on the scene's
// (16, 16) and scale enlarges it. For example, with scale 2 and cx 32, x = 34 maps to 2/2 + 16 =
// 17.
Scene Placed(Scene scene, double cx, double cy, double scale) {
  return [scene = std::move(scene), cx, cy, scale](double x, double y) {
    return scene((x - cx) / scale + 16.0, (y - cy) / scale + 16.0);
  };
}

Scene GhostBodyScene() {
  return [](double x, double y) { return InGhostBody(x, y) ? In(kWhite) : kMiss; };
}

Scene GhostScene(int ghost, int dir, Style style) {
  // ghost picks a column of kGhostColours. Ghost 4 draws the frightened face and ignores dir.
  const Rgb base = Hex(kGhostColours[style == Style::kOld ? 1 : 0][ghost]);
  return [=](double x, double y) -> Hit {
    if (!InGhostBody(x, y)) return kMiss;
    Hit face = ghost == 4 ? FrightenedFace(x, y, style) : EyeAt(x, y, dir, style);
    if (face.in) return face;
    if (style == Style::kOld) return In(base);
    // Lit like a dome over a cylinder, the skirt a little in shadow.
    Normal n{(x - kGhostCx) / (kGhostR + 0.5), 0, 0};
    if (y < kGhostDomeY) n.y = (y - kGhostDomeY) / (kGhostR + 0.5);
    n.z = std::sqrt(Clamp(1.0 - n.x * n.x - n.y * n.y, 0.0, 1.0));
    Rgb c = Lit(style, base, n, 0.45);
    return In(c * (1.0 - 0.25 * SmoothStep(21.0, 30.0, y)));
  };
}

Scene EyesScene(int dir, Style style) {
  return [=](double x, double y) { return EyeAt(x, y, dir, style); };
}

Scene GulpoScene(double fx, double fy, double halfAngleDeg, Style style) {
  // The eye sits above the mouth; for up and down it goes to the left side.
  const double ux = fx != 0 ? 0.0 : -1.0;
  const double uy = fx != 0 ? -1.0 : 0.0;
  const double half = halfAngleDeg * kPi / 180.0;
  // A point lies in the mouth when its sideways offset is below along × tan(half). For example, at
  // a 30° half angle, tan is about 0.577, so a point 4 along and 2 aside (2 < 2.31) is cut away
  // and left transparent.
  const double tanHalf = Sin(half) / Cos(half);
  const double cosHalf = Cos(half), sinHalf = Sin(half);
  const bool old = style == Style::kOld;
  return [=](double x, double y) -> Hit {
    const double c = 16.0;
    if (!InCircle(x, y, c, c, kGulpoR)) return kMiss;
    // The mouth is a wedge from a point just behind the centre.
    const double ax = c - fx * 0.5, ay = c - fy * 0.5;
    const double dx = x - ax, dy = y - ay;
    const double along = dx * fx + dy * fy;
    const double side = std::fabs(dx * fy - dy * fx);
    // A half angle of 0 cuts no wedge; the closed mouth is drawn as a dark line further down
    // instead.
    if (halfAngleDeg > 0 && along > 0 && side < along * tanHalf) return kMiss;
    // The eye sits 1.5 forward of the centre and 7.2 along (ux, uy).
    const double ex = c + fx * 1.5 + ux * 7.2, ey = c + fy * 1.5 + uy * 7.2;
    if (old) {
      if (InCircle(x, y, ex, ey, 1.6)) return In(Hex(0x3C2800));
      return In(Hex(0xFFE600));
    }
    if (InCircle(x, y, ex, ey, 2.0)) {
      if (InCircle(x, y, ex - 0.6, ey - 0.7, 0.7)) return In(kWhite);
      return In(Hex(0x321905));
    }
    const Rgb yellow = Hex(0xFFD70A);
    Rgb col = Lit(style, yellow, SphereNormal(x, y, c, c, kGulpoR + 0.5), 0.55);
    if (halfAngleDeg > 0) {
      // Shade along the lips so the open mouth reads as depth.
      const double px = -fy, py = fx;
      for (double sign : {-1.0, 1.0}) {
        const double rx = fx * cosHalf + sign * px * sinHalf,
                     ry = fy * cosHalf + sign * py * sinHalf;
        const double t = dx * rx + dy * ry;
        if (t <= 0) continue;
        const double dist = Len(dx - t * rx, dy - t * ry);
        col = col * (1.0 - 0.3 * (1.0 - SmoothStep(0.0, 2.5, dist)) * Clamp(t / 4.0, 0.0, 1.0));
      }
    } else if (along > 4.0 && side < 0.5) {
      col = MixRgb(col, Hex(0x8C5000), 0.75);  // the closed lips
    }
    return In(col);
  };
}

Scene FruitScene(int level, Style style) {
  using Fn = Hit (*)(double, double, Style);
  static constexpr Fn kFruits[8] = {Cherries, Strawberry, Orange,     Apple,
                                    Grapes,   Pear,       Watermelon, Pineapple};
  // Level 1 is the first fruit, and levels wrap every 8, so level 9 draws the same fruit as level
  // 1.
  const Fn fn = kFruits[(level - 1) % 8];
  return [=](double x, double y) { return fn(x, y, style); };
}

Scene PillScene(bool power, Style style) {
  return [=](double x, double y) -> Hit {
    const Rgb colour = Hex(0xFFC3AA);
    if (style == Style::kOld) {
      // The cell is 16x16 with its centre at (8, 8). In the old look, a normal pill is a 4x4
      // square and a power pill is a circle of radius 6.2.
      if (power) return InCircle(x, y, 8.0, 8.0, 6.2) ? In(colour) : kMiss;
      return (std::fabs(x - 8.0) < 2.0 && std::fabs(y - 8.0) < 2.0) ? In(colour) : kMiss;
    }
    const double r = power ? 6.3 : 2.3;
    if (!InCircle(x, y, 8.0, 8.0, r)) return kMiss;
    return In(Lit(style, colour, SphereNormal(x, y, 8.0, 8.0, r + 0.3), power ? 0.8 : 0.3));
  };
}

Image DrawSpriteSheet(Style style) {
  // The sheet is 256x352. Rows 0–127 hold one row per direction: five ghosts, then the eyes at x
  // 160, the body mask at 192 and the eye mask at 224. Rows 128–255 hold Gulpo by direction and
  // frame, with masks at x + 128. Rows 256–319 hold the fruits, with masks at x + 128. Row 320
  // holds the pills, with their masks below at row 336.
  Image sheet(256, 352);
  for (int dir = 0; dir < 4; ++dir) {
    const int y = 32 * dir;
    for (int ghost = 0; ghost < 5; ++ghost)
      RenderScene(sheet, 32 * ghost, y, 32, 32, style, GhostScene(ghost, dir, style));
    // One body mask serves all five ghosts; only the mask of this render is kept.
    Image unused(32, 32);
    // Only the mask output is wanted, so it goes to column 192 of the sheet while the colour goes
    // into a throwaway image.
    RenderScene(unused, 0, 0, 32, 32, style, GhostBodyScene(), &sheet, 192, y);
    RenderScene(sheet, 160, y, 32, 32, style, EyesScene(dir, style), &sheet, 224, y);
  }
  // These are the facing vectors for dir 0..3: (0,-1), (0,1), (-1,0) and (1,0). mouth gives the
  // half angle for each frame, from closed at 0 up to 44 degrees.
  const double fx[4] = {0, 0, -1, 1}, fy[4] = {-1, 1, 0, 0};
  const double mouth[4] = {0.0, 16.0, 30.0, 44.0};
  for (int dir = 0; dir < 4; ++dir)
    for (int frame = 0; frame < 4; ++frame)
      RenderScene(sheet, 32 * dir, 128 + 32 * frame, 32, 32, style,
                  GulpoScene(fx[dir], fy[dir], mouth[frame], style), &sheet, 128 + 32 * dir,
                  128 + 32 * frame);
  for (int level = 1; level <= 8; ++level) {
    // Levels 1–4 fill the row at y 256, and levels 5–8 fill the row at y 288.
    const int x = 32 * ((level - 1) % 4), y = 256 + 32 * ((level - 1) / 4);
    RenderScene(sheet, x, y, 32, 32, style, FruitScene(level, style), &sheet, 128 + x, y);
  }
  RenderScene(sheet, 0, 320, 16, 16, style, PillScene(false, style), &sheet, 0, 336);
  RenderScene(sheet, 16, 320, 16, 16, style, PillScene(true, style), &sheet, 16, 336);
  return sheet;
}

}  // namespace gulpo::assets
