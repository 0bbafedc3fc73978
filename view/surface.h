#pragma once
// Picture surfaces and block transfers.
//
// A surface keeps a persistent image in memory: everything drawn on it stays
// there, shown or hidden, until it is cleared or given a new background
// picture. The window shows what changed after every event, so a surface
// needs no asking to be refreshed. Block transfers move pixels between any two surfaces with the three
// raster operations the game draws with, clipped at the edges of both.

#include <array>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace gulpo {

// The game names its colours as 0x00BBGGRR; the surfaces hold 0x00RRGGBB.
constexpr Pixel FromBGR(std::uint32_t bgr) {
  return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = a.x > b.x ? a.x : b.x;
  const int y0 = a.y > b.y ? a.y : b.y;
  const int x1 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Regions of a surface changed since the window last looked, so that the
// window moves only what changed. Too many small regions become "all".
struct Damage {
  static constexpr int kCapacity = 48;
  std::array<Rect, kCapacity> rects{};
  int count = 0;
  bool all = false;

  void Add(const Rect& r);
  void AddAll() { all = true; count = 0; }
  void Reset() { count = 0; all = false; }
  bool Any() const { return all || count > 0; }
};

struct Surface {
  Surface(int left, int top, int width, int height, Pixel backColor, bool visible,
          bool autoSize = false, Pixels pixels = Pixels::Kept);

  int left, top;          // place in the window (or off it)
  int width, height;
  Pixel backColor;
  bool visible;
  bool autoSize;          // takes the size of its background picture
  const Picture* picture = nullptr;
  bool keepsPixels;
  Damage damage;
  // Transfers into this surface that had to be clipped at an edge of it or of
  // their source. The game's own drawing always lies inside both, so a
  // nonzero count during play shows a drawing place gone wrong.
  std::int64_t clippedBlits = 0;

  // The persistent image, width x height, made when first used: until then
  // the surface is as Clear() leaves it. A surface the game has not drawn on
  // or read yet (most of them on the attract screen) has touched no memory,
  // which is what a program that takes one picture and ends pays for.
  // Empty when no pixels are kept.
  std::vector<Pixel>& Image() {
    if (image_.empty() && keepsPixels) Paint();
    return image_;
  }
  const std::vector<Pixel>& Image() const { return const_cast<Surface*>(this)->Image(); }
  Pixel* Row(int y) { return Image().data() + static_cast<std::size_t>(y) * width; }
  const Pixel* Row(int y) const { return Image().data() + static_cast<std::size_t>(y) * width; }
  Pixel At(int x, int y) const { return Row(y)[x]; }

  // Assigning a background picture resets the persistent image to it.
  void SetPicture(const Picture* p);
  // Back to the background colour with the background picture over it.
  void Clear();
  void Show() { visible = true; }
  void Hide() { visible = false; }
  void SetLeft(int x) { left = x; }

 private:
  // Makes the image as Clear() means it: the background colour with the
  // background picture over it.
  void Paint();

  // Mutable because reading a surface not yet made makes it; a surface
  // belongs to one thread.
  mutable std::vector<Pixel> image_;
};

enum class RasterOp { SRCCOPY, SRCAND, SRCPAINT };

// Transfers the w x h block at (sx, sy) of src to (dx, dy) of dst. Only the
// part that lies inside both surfaces moves; the rest is dropped. Returns the
// destination rectangle actually written (empty if none).
Rect BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            RasterOp op);

// A 32 x 32 sprite over `screen` at (x, y): the block beneath it saved to
// (0, saveY) of `save`, then the mask at (maskX, maskY) of `sheet` ANDed and
// the picture at (srcX, srcY) ORed. The same as those three BitBlt calls in
// that order, in one pass over the block when none of them is clipped.
void SpriteBlt(Surface& screen, int x, int y, Surface& save, int saveY, const Surface& sheet,
               int maskX, int maskY, int srcX, int srcY);

}  // namespace gulpo
