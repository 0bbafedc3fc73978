#pragma once
// The pictures of both looks, drawn from shapes.
//
// A sprite is a "scene": a function telling, for a point of its 32x32 cell,
// whether the point is inside the sprite and which colour it has there. The
// enhanced look averages many points per pixel (smooth shaded edges that fade
// to black inside the mask); the old look asks once per 2x2 block in flat
// colours, which gives chunky arcade pixels from the very same shapes.

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/assets_image.h"

namespace gulpo::assets {

enum class Style { kEnhanced, kOld };

struct Hit {
  bool in = false;
  Rgb c;
};

// Cell coordinates: (0, 0) is the top-left corner of the cell, (16, 16) the
// centre of a 32x32 sprite; pixel (i, j) covers [i, i+1) x [j, j+1).
using Scene = std::function<Hit(double x, double y)>;

// Direction numbers as the game uses them.
inline constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3;

// Renders `scene` into the w x h area at (px, py) of `pic`. When `mask` is
// given, the same area at (mx, my) turns black wherever the scene covers any
// part of a pixel and white elsewhere. `coverage`, when given, receives the
// covered fraction of each pixel (w * h values, rows from the top).
void RenderScene(Image& pic, int px, int py, int w, int h, Style style, const Scene& scene,
                 Image* mask = nullptr, int mx = 0, int my = 0,
                 std::vector<double>* coverage = nullptr);

// Draws the same scene around (cx, cy), `scale` times bigger than in its cell.
Scene Placed(Scene scene, double cx, double cy, double scale);

// ghost 0..3 are the four hunters; 4 is the frightened one.
Scene GhostScene(int ghost, int dir, Style style);
Scene GhostBodyScene();
Scene EyesScene(int dir, Style style);
// Gulpo facing (fx, fy) with its mouth open by `halfAngleDeg` to each side.
Scene GulpoScene(double fx, double fy, double halfAngleDeg, Style style);
Scene FruitScene(int level, Style style);
Scene PillScene(bool power, Style style);

Image DrawSpriteSheet(Style style);
Image DrawMaze(Style style);
Image DrawTitle();

struct Icon {
  Image picture{64, 64};   // as seen on black
  Image straight{64, 64};  // unblended colours, to go with `alpha`
  std::vector<std::uint8_t> alpha;
};
Icon DrawIcon();

}  // namespace gulpo::assets
