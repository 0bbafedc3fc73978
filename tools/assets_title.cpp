// The attract-screen picture and the window icon.

#include <cmath>
#include <vector>

#include "tools/assets_art.h"

namespace gulpo::assets {

namespace {

double Len(double x, double y) { return std::sqrt(x * x + y * y); }

// A four-pointed twinkle: a bright core and two thin rays fading outwards.
double Sparkle(double x, double y, double cx, double cy, double size) {
  const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
  const double core = Exp(-(dx * dx + dy * dy) / (0.12 * size * size));
  const double rayX = Clamp(1.0 - dx / size, 0.0, 1.0) * Exp(-(dy * dy) / 0.5);
  const double rayY = Clamp(1.0 - dy / size, 0.0, 1.0) * Exp(-(dx * dx) / 0.5);
  return Clamp(core + rayX + rayY, 0.0, 1.0);
}

// Distance to a horizontal run of corridor wall from x0 to x1 at height y,
// closed with round ends, like a piece of the maze.
double WallDistance(double x, double y, double x0, double x1, double wy) {
  const double cx = Clamp(x, x0, x1);
  return Len(x - cx, y - wy);
}

}  // namespace

Image DrawTitle() {
  const int w = 139, h = 120;
  Image img(w, h);
  // Only rows 32 and down show; the side margins stay black for the labels.
  const double midY = 76.0;
  std::vector<Scene> layers = {
      Placed(GulpoScene(1, 0, 38.0, Style::kEnhanced), 38.0, midY, 1.55),
      Placed(GhostScene(4, kLeft, Style::kEnhanced), 110.0, midY - 1.0, 1.0),
      // A pill's centre is (8, 8) of its 16x16 cell.
      Placed(PillScene(false, Style::kEnhanced), 74.0 + 8.0 * 1.4, midY + 8.0 * 1.4, 1.4),
      Placed(PillScene(false, Style::kEnhanced), 88.0 + 8.0 * 1.4, midY + 8.0 * 1.4, 1.4),
  };
  const Rgb outerColour = Hex(0x5A82FF), innerColour = Hex(0x2838C8), glow = Hex(0x1C2C9C);
  const int kS = 6;
  for (int y = 0; y < h; ++y)
    for (int x = 12; x < w - 12; ++x) {
      Rgb sum;
      for (int sy = 0; sy < kS; ++sy)
        for (int sx = 0; sx < kS; ++sx) {
          const double px = x + (sx + 0.5) / kS, py = y + (sy + 0.5) / kS;
          Hit hit;
          for (const Scene& s : layers) {
            hit = s(px, py);
            if (hit.in) break;
          }
          if (hit.in) {
            sum = sum + hit.c;
            continue;
          }
          // The corridor Gulpo runs along: a double line above and below.
          Rgb c;
          for (double wy : {47.0, 105.0}) {
            const double inward = wy < midY ? -1.0 : 1.0;
            const double d1 = WallDistance(px, py, 20.0, 119.0, wy);
            const double d2 = WallDistance(px, py, 20.0, 119.0, wy + 3.0 * inward);
            c = c + glow * (0.8 * Exp(-(d1 * d1) / 5.0));
            if (d2 < 0.6) c = innerColour;
            if (d1 < 0.85) c = outerColour;
          }
          sum = sum + c;
        }
      Rgb px = sum * (1.0 / (kS * kS));
      const double cx = x + 0.5, cy = y + 0.5;
      const double twinkle = Sparkle(cx, cy, 59.0, 57.0, 7.0) + Sparkle(cx, cy, 117.0, 55.0, 5.0) +
                             Sparkle(cx, cy, 70.0, 95.0, 4.0) + Sparkle(cx, cy, 22.0, 37.0, 4.0);
      px = MixRgb(px, Hex(0xFFFAE1), Clamp(twinkle, 0.0, 1.0));
      img.SetRgb(x, y, px);
    }
  return img;
}

Icon DrawIcon() {
  Icon icon;
  std::vector<double> coverage;
  RenderScene(icon.picture, 0, 0, 64, 64, Style::kEnhanced,
              Placed(GulpoScene(1, 0, 34.0, Style::kEnhanced), 32.0, 32.0, 2.3), nullptr, 0, 0,
              &coverage);
  icon.alpha.resize(coverage.size());
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double a = coverage[static_cast<std::size_t>(y) * 64 + x];
      icon.alpha[static_cast<std::size_t>(y) * 64 + x] = ToByte(a * 255.0);
      if (a <= 0) continue;
      // The picture faded its edges to black; undo that for the PNG.
      const std::uint8_t* p = icon.picture.At(x, y);
      icon.straight.SetRgb(x, y, Rgb{p[0] / a, p[1] / a, p[2] / a});
    }
  return icon;
}

}  // namespace gulpo::assets
