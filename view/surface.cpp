#include "view/surface.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace gulpo {

void Damage::Add(const Rect& r) {
  if (all || r.Empty()) return;
  // A block drawn where one was just restored (the usual sprite pattern)
  // needs no second entry.
  for (int i = 0; i < count; ++i) {
    const Rect& e = rects[static_cast<std::size_t>(i)];
    if (r.x >= e.x && r.y >= e.y && r.x + r.w <= e.x + e.w && r.y + r.h <= e.y + e.h) return;
  }
  if (count == kCapacity) {
    AddAll();
    return;
  }
  rects[static_cast<std::size_t>(count++)] = r;
}

Surface::Surface(int left_, int top_, int width_, int height_, Pixel back, bool visible_,
                 bool autoSize_, Pixels pixels)
    : left(left_),
      top(top_),
      width(width_),
      height(height_),
      backColor(back),
      visible(visible_),
      autoSize(autoSize_),
      keepsPixels(pixels == Pixels::Kept) {}

void Surface::SetPicture(const Picture* p) {
  picture = p;
  if (autoSize && p != nullptr) {
    width = p->width;
    height = p->height;
  }
  Clear();
}

// A clear only forgets the image: the next use paints it afresh (the memory
// stays with the vector, so a surface cleared each level is not made again).
void Surface::Clear() {
  if (!keepsPixels) return;
  image_.clear();
  damage.AddAll();
}

void Surface::Paint() {
  if (width <= 0 || height <= 0) return;
  image_.assign(static_cast<std::size_t>(width) * height, backColor);
  if (picture != nullptr && !picture->pixels.empty()) {  // a picture kept without pixels shows nothing
    const int w = std::min(width, picture->width);
    const int h = std::min(height, picture->height);
    for (int y = 0; y < h; ++y) {
      const Pixel* src = picture->pixels.data() + static_cast<std::size_t>(y) * picture->width;
      std::copy(src, src + w, image_.data() + static_cast<std::size_t>(y) * width);
    }
  }
}

namespace {

struct Copy {
  static Pixel Apply(Pixel, Pixel s) { return s; }
};
struct And {
  static Pixel Apply(Pixel d, Pixel s) { return d & s; }
};
struct Or {
  static Pixel Apply(Pixel d, Pixel s) { return d | s; }
};

// Rows between two surfaces, which never share pixels. The game moves
// blocks 16 and 32 pixels wide; with the width fixed at compile time each
// row becomes a few wide register moves instead of a loop or a library call.
// (A copy is spelt as one: a copying loop would become a library call.)
template <typename Op, int Width>
void FixedRows(Pixel* __restrict to, int toStride, const Pixel* __restrict from, int fromStride,
               int rows) {
  for (int y = 0; y < rows; ++y, to += toStride, from += fromStride) {
    if constexpr (std::is_same_v<Op, Copy>) {
      std::memcpy(to, from, Width * sizeof(Pixel));
    } else {
      for (int x = 0; x < Width; ++x) to[x] = Op::Apply(to[x], from[x]);
    }
  }
}

template <typename Op>
void AnyRows(Pixel* __restrict to, int toStride, const Pixel* __restrict from, int fromStride,
             int width, int rows) {
  for (int y = 0; y < rows; ++y, to += toStride, from += fromStride) {
    for (int x = 0; x < width; ++x) to[x] = Op::Apply(to[x], from[x]);
  }
}

template <typename Op>
void Rows(Surface& dst, const Rect& d, const Surface& src, int sx, int sy) {
  Pixel* to = dst.Row(d.y) + d.x;
  const Pixel* from = src.Row(sy) + sx;
  switch (d.w) {
    case 32: FixedRows<Op, 32>(to, dst.width, from, src.width, d.h); break;
    case 16: FixedRows<Op, 16>(to, dst.width, from, src.width, d.h); break;
    default: AnyRows<Op>(to, dst.width, from, src.width, d.w, d.h); break;
  }
}

void TransferBetween(Surface& dst, const Rect& d, const Surface& src, int sx, int sy, RasterOp op) {
  switch (op) {
    case RasterOp::SRCCOPY: Rows<Copy>(dst, d, src, sx, sy); break;
    case RasterOp::SRCAND: Rows<And>(dst, d, src, sx, sy); break;
    case RasterOp::SRCPAINT: Rows<Or>(dst, d, src, sx, sy); break;
  }
}

// Within one surface, go in the order that never reads a pixel already
// overwritten.
void TransferWithin(Surface& s, const Rect& d, int sx, int sy, RasterOp op) {
  const bool upwards = d.y > sy;
  const bool leftwards = d.y == sy && d.x > sx;
  for (int i = 0; i < d.h; ++i) {
    const int row = upwards ? d.h - 1 - i : i;
    const Pixel* from = s.Row(sy + row) + sx;
    Pixel* to = s.Row(d.y + row) + d.x;
    switch (op) {
      case RasterOp::SRCCOPY:
        std::memmove(to, from, static_cast<std::size_t>(d.w) * sizeof(Pixel));
        break;
      case RasterOp::SRCAND:
        if (leftwards) {
          for (int x = d.w - 1; x >= 0; --x) to[x] &= from[x];
        } else {
          for (int x = 0; x < d.w; ++x) to[x] &= from[x];
        }
        break;
      case RasterOp::SRCPAINT:
        if (leftwards) {
          for (int x = d.w - 1; x >= 0; --x) to[x] |= from[x];
        } else {
          for (int x = 0; x < d.w; ++x) to[x] |= from[x];
        }
        break;
    }
  }
}

// The sprite's three transfers row by row: save what lies under it, punch
// the mask's hole, paint the picture in.
void SpriteRows(Pixel* __restrict under, int underStride, Pixel* __restrict saved, int savedStride,
                const Pixel* __restrict mask, const Pixel* __restrict picture, int sheetStride) {
  constexpr int kSize = 32;
  for (int row = 0; row < kSize; ++row) {
    std::memcpy(saved, under, kSize * sizeof(Pixel));
    for (int i = 0; i < kSize; ++i) under[i] = (under[i] & mask[i]) | picture[i];
    under += underStride;
    saved += savedStride;
    mask += sheetStride;
    picture += sheetStride;
  }
}

bool Inside(int x, int y, int w, int h, const Surface& s) {
  return x >= 0 && y >= 0 && x + w <= s.width && y + h <= s.height;
}

// The transfer itself, once the block lies inside both surfaces. A surface
// without pixels neither gives nor takes any.
Rect Transfer(Surface& dst, const Rect& d, const Surface& src, int sx, int sy, RasterOp op) {
  if (!dst.keepsPixels || !src.keepsPixels) return d;
  if (&src != &dst) {
    TransferBetween(dst, d, src, sx, sy, op);
  } else {
    TransferWithin(dst, d, sx, sy, op);
  }
  dst.damage.Add(d);
  return d;
}

}  // namespace

Rect BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            RasterOp op) {
  // The game's own blocks always lie inside both surfaces.
  if (w > 0 && h > 0 && Inside(sx, sy, w, h, src) && Inside(dx, dy, w, h, dst)) {
    return Transfer(dst, {dx, dy, w, h}, src, sx, sy, op);
  }
  // Clip against the source first, moving the destination along, then
  // against the destination, moving the source along.
  const bool wanted = w > 0 && h > 0;
  Rect s = Intersect({sx, sy, w, h}, {0, 0, src.width, src.height});
  if (s.Empty()) {
    if (wanted) ++dst.clippedBlits;
    return {};
  }
  Rect d{dx + (s.x - sx), dy + (s.y - sy), s.w, s.h};
  const Rect dc = Intersect(d, {0, 0, dst.width, dst.height});
  if (dc.Empty()) {
    if (wanted) ++dst.clippedBlits;
    return {};
  }
  if (dc.w != w || dc.h != h) ++dst.clippedBlits;
  s.x += dc.x - d.x;
  s.y += dc.y - d.y;
  return Transfer(dst, dc, src, s.x, s.y, op);
}

void SpriteBlt(Surface& screen, int x, int y, Surface& save, int saveY, const Surface& sheet,
               int maskX, int maskY, int srcX, int srcY) {
  constexpr int kSize = 32;
  const bool inside = Inside(x, y, kSize, kSize, screen) && Inside(0, saveY, kSize, kSize, save) &&
                      Inside(maskX, maskY, kSize, kSize, sheet) &&
                      Inside(srcX, srcY, kSize, kSize, sheet);
  const bool apart = &screen != &save && &screen != &sheet && &save != &sheet;
  const bool drawn = screen.keepsPixels && save.keepsPixels && sheet.keepsPixels;
  if (inside && !screen.keepsPixels && !save.keepsPixels) return;  // nothing to draw or clip
  if (!inside || !apart || !drawn) {
    BitBlt(save, 0, saveY, kSize, kSize, screen, x, y, RasterOp::SRCCOPY);
    BitBlt(screen, x, y, kSize, kSize, sheet, maskX, maskY, RasterOp::SRCAND);
    BitBlt(screen, x, y, kSize, kSize, sheet, srcX, srcY, RasterOp::SRCPAINT);
    return;
  }
  SpriteRows(screen.Row(y) + x, screen.width, save.Row(saveY), save.width, sheet.Row(maskY) + maskX,
             sheet.Row(srcY) + srcX, sheet.width);
  save.damage.Add({0, saveY, kSize, kSize});
  screen.damage.Add({x, y, kSize, kSize});
}

}  // namespace gulpo
