// The maze pictures, traced from the layout text.
//
// Each wall tile draws its own piece of outline from its neighbours alone: a
// straight run along every side that faces an open tile, a quarter circle
// round each outward corner and a small one round each inward corner. The
// pieces meet exactly at the tile borders, so the whole outline is one smooth
// line without any knowledge of the maze as a whole.

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/layout.h"
#include "tools/assets_art.h"

namespace gulpo::assets {

namespace {

constexpr int kTile = 16;
constexpr int kCols = kLayoutCols, kRows = kLayoutRows;
constexpr int kDoorRow = 12, kDoorCol0 = 13, kDoorCol1 = 14;

bool IsDoor(int c, int r) { return r == kDoorRow && (c == kDoorCol0 || c == kDoorCol1); }

bool IsWall(int c, int r) {
  if (c < 0 || r < 0 || c >= kCols || r >= kRows) return false;
  return kLayout[r][c] == 'W';
}

// Open tiles are the ones an outline faces. The door counts as open so the
// house wall closes off on both sides of it; beyond the screen edge is open
// too, which doubles the outer border the way the arcade cabinets show it.
bool Open(int c, int r) { return !IsWall(c, r) || IsDoor(c, r); }

struct Piece {
  bool arc = false;
  double ax = 0, ay = 0, bx = 0, by = 0;  // segment ends
  double cx = 0, cy = 0, r = 0;           // arc centre and radius
  double sx = 0, sy = 0;                  // the quadrant the arc spans
};

double Len(double x, double y) { return std::sqrt(x * x + y * y); }

double Distance(const Piece& p, double x, double y) {
  if (p.arc) {
    const double dx = x - p.cx, dy = y - p.cy;
    if (dx * p.sx >= 0 && dy * p.sy >= 0) return std::fabs(Len(dx, dy) - p.r);
    return std::min(Len(x - (p.cx + p.sx * p.r), dy), Len(dx, y - (p.cy + p.sy * p.r)));
  }
  const double vx = p.bx - p.ax, vy = p.by - p.ay;
  const double wx = x - p.ax, wy = y - p.ay;
  const double l2 = vx * vx + vy * vy;
  const double t = l2 > 0 ? Clamp((wx * vx + wy * vy) / l2, 0.0, 1.0) : 0.0;
  return Len(wx - t * vx, wy - t * vy);
}

Piece Segment(double ax, double ay, double bx, double by) {
  Piece p;
  p.ax = ax, p.ay = ay, p.bx = bx, p.by = by;
  return p;
}

Piece Arc(double cx, double cy, double r, double sx, double sy) {
  Piece p;
  p.arc = true;
  p.cx = cx, p.cy = cy, p.r = r, p.sx = sx, p.sy = sy;
  return p;
}

// The outline pieces of tile (c, r) drawn `inset` pixels inside the wall.
// Outward corners turn round the tile centre, so lines at different insets
// stay parallel all the way round.
std::vector<Piece> TilePieces(int c, int r, double inset) {
  std::vector<Piece> out;
  if (!IsWall(c, r) || IsDoor(c, r)) return out;
  const double x0 = c * kTile, y0 = r * kTile, t = kTile, mid = kTile / 2.0;
  const double round = mid - inset;
  const bool n = Open(c, r - 1), s = Open(c, r + 1), w = Open(c - 1, r), e = Open(c + 1, r);
  if (n) out.push_back(Segment(x0 + (w ? mid : 0), y0 + inset, x0 + t - (e ? mid : 0), y0 + inset));
  if (s)
    out.push_back(
        Segment(x0 + (w ? mid : 0), y0 + t - inset, x0 + t - (e ? mid : 0), y0 + t - inset));
  if (w) out.push_back(Segment(x0 + inset, y0 + (n ? mid : 0), x0 + inset, y0 + t - (s ? mid : 0)));
  if (e)
    out.push_back(
        Segment(x0 + t - inset, y0 + (n ? mid : 0), x0 + t - inset, y0 + t - (s ? mid : 0)));
  if (n && w) out.push_back(Arc(x0 + mid, y0 + mid, round, -1, -1));
  if (n && e) out.push_back(Arc(x0 + mid, y0 + mid, round, 1, -1));
  if (s && w) out.push_back(Arc(x0 + mid, y0 + mid, round, -1, 1));
  if (s && e) out.push_back(Arc(x0 + mid, y0 + mid, round, 1, 1));
  if (!n && !w && Open(c - 1, r - 1)) out.push_back(Arc(x0, y0, inset, 1, 1));
  if (!n && !e && Open(c + 1, r - 1)) out.push_back(Arc(x0 + t, y0, inset, -1, 1));
  if (!s && !w && Open(c - 1, r + 1)) out.push_back(Arc(x0, y0 + t, inset, 1, -1));
  if (!s && !e && Open(c + 1, r + 1)) out.push_back(Arc(x0 + t, y0 + t, inset, -1, -1));
  return out;
}

class Outline {
 public:
  explicit Outline(double inset) : pieces_(static_cast<std::size_t>(kCols) * kRows) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) pieces_[Index(c, r)] = TilePieces(c, r, inset);
  }

  // Distance to the nearest piece of the line, looking at tile (c, r) and
  // its neighbours so that nothing breaks at the tile borders.
  double DistanceFrom(int c, int r, double x, double y) const {
    double best = 1e9;
    for (int j = r - 1; j <= r + 1; ++j)
      for (int i = c - 1; i <= c + 1; ++i) {
        if (i < 0 || j < 0 || i >= kCols || j >= kRows) continue;
        for (const Piece& p : pieces_[Index(i, j)]) best = std::min(best, Distance(p, x, y));
      }
    return best;
  }

 private:
  static std::size_t Index(int c, int r) { return static_cast<std::size_t>(r) * kCols + c; }
  std::vector<std::vector<Piece>> pieces_;
};

// How far (x, y) of wall tile (c, r) is from the nearest open tile.
double DistanceToOpen(int c, int r, double x, double y) {
  double best = 1e9;
  for (int j = r - 1; j <= r + 1; ++j)
    for (int i = c - 1; i <= c + 1; ++i) {
      if (!Open(i, j)) continue;
      const double x0 = i * kTile, y0 = j * kTile;
      const double dx = std::max({x0 - x, 0.0, x - (x0 + kTile)});
      const double dy = std::max({y0 - y, 0.0, y - (y0 + kTile)});
      best = std::min(best, Len(dx, dy));
    }
  return best;
}

void DrawDoor(Image& img, Style style) {
  const int y0 = kDoorRow * kTile;
  const int x0 = kDoorCol0 * kTile, x1 = (kDoorCol1 + 1) * kTile;
  if (style == Style::kOld) {
    for (int y = y0 + 7; y <= y0 + 8; ++y)
      for (int x = x0; x < x1; ++x) img.Set(x, y, 0xFF, 0xB4, 0xDC);
    return;
  }
  // A bar lit from the middle, with a faint pink haze that stays on the door tiles.
  for (int y = y0; y < y0 + kTile; ++y)
    for (int x = x0; x < x1; ++x) {
      const double cy = y + 0.5 - (y0 + 8.0);
      const double core = Clamp(2.0 - std::fabs(cy), 0.0, 1.0);
      const double haze = 0.35 * Exp(-(cy * cy) / 6.0);
      const Rgb pink = Hex(0xFFA0D2);
      Rgb c = pink * Clamp(core + haze, 0.0, 1.0);
      if (core > 0) c = MixRgb(c, Hex(0xFFE6F5), 0.35 * core * (1.0 - std::fabs(cy) / 2.0));
      img.SetRgb(x, y, c);
    }
}

}  // namespace

Image DrawMaze(Style style) {
  Image img(kCols * kTile, kRows * kTile);
  if (style == Style::kOld) {
    // One crisp two-pixel line.
    const Outline line(4.0);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        if (!IsWall(c, r) || IsDoor(c, r)) continue;
        for (int y = r * kTile; y < (r + 1) * kTile; ++y)
          for (int x = c * kTile; x < (c + 1) * kTile; ++x)
            if (line.DistanceFrom(c, r, x + 0.5, y + 0.5) <= 1.0) img.Set(x, y, 0x21, 0x21, 0xDE);
      }
    DrawDoor(img, style);
    return img;
  }

  // A bright outer line, a deeper inner one, and a glow between them that
  // fades out before the corridors so they stay black.
  const Outline outer(3.0), inner(6.0);
  const Rgb outerColour = Hex(0x5A82FF), outerCore = Hex(0xB4C8FF), innerColour = Hex(0x2838C8);
  const Rgb glow = Hex(0x1C2C9C);
  const int kS = 4;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (!IsWall(c, r) || IsDoor(c, r)) continue;
      for (int y = r * kTile; y < (r + 1) * kTile; ++y)
        for (int x = c * kTile; x < (c + 1) * kTile; ++x) {
          Rgb sum;
          for (int sy = 0; sy < kS; ++sy)
            for (int sx = 0; sx < kS; ++sx) {
              const double px = x + (sx + 0.5) / kS, py = y + (sy + 0.5) / kS;
              const double d1 = outer.DistanceFrom(c, r, px, py);
              const double d2 = inner.DistanceFrom(c, r, px, py);
              Rgb s = glow *
                      (Exp(-(d1 * d1) / 5.0) * SmoothStep(0.5, 2.5, DistanceToOpen(c, r, px, py)));
              if (d2 < 0.6) s = innerColour;
              if (d1 < 0.85) s = MixRgb(outerColour, outerCore, Clamp(1.0 - d1 / 0.5, 0.0, 1.0));
              sum = sum + s;
            }
          img.SetRgb(x, y, sum * (1.0 / (kS * kS)));
        }
    }
  DrawDoor(img, style);
  return img;
}

}  // namespace gulpo::assets
