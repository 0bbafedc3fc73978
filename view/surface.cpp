#include "view/surface.h"

#include <algorithm>
#include <cstring>

namespace gulpo {

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w);
  const int y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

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
                 bool autoSize_)
    : left(left_),
      top(top_),
      width(width_),
      height(height_),
      backColor(back),
      visible(visible_),
      autoSize(autoSize_),
      image(static_cast<std::size_t>(width_) * height_, back) {}

void Surface::SetPicture(const Picture* p) {
  picture = p;
  if (autoSize && p != nullptr) {
    width = p->width;
    height = p->height;
    image.assign(static_cast<std::size_t>(width) * height, backColor);
  }
  Clear();
}

void Surface::Clear() {
  std::fill(image.begin(), image.end(), backColor);
  if (picture != nullptr) {
    const int w = std::min(width, picture->width);
    const int h = std::min(height, picture->height);
    for (int y = 0; y < h; ++y) {
      const Pixel* src = picture->pixels.data() + static_cast<std::size_t>(y) * picture->width;
      std::copy(src, src + w, Row(y));
    }
  }
  damage.AddAll();
}

namespace {

// Two surfaces never share pixels, so a block of one moved into the other
// cannot overlap: saying so, in runs of eight, lets the compiler use wide
// registers for the sprites, the bulk of a frame's drawing.
template <typename Op>
void CombineRow(Pixel* __restrict to, const Pixel* __restrict from, int n, Op op) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    for (int k = 0; k < 8; ++k) to[x + k] = op(to[x + k], from[x + k]);
  }
  for (; x < n; ++x) to[x] = op(to[x], from[x]);
}

template <typename Op>
void CombineBlock(Surface& dst, const Rect& d, const Surface& src, const Rect& s, Op op) {
  Pixel* to = dst.Row(d.y) + d.x;
  const Pixel* from = src.Row(s.y) + s.x;
  for (int i = 0; i < d.h; ++i, to += dst.width, from += src.width) CombineRow(to, from, d.w, op);
}

void TransferBetween(Surface& dst, const Rect& d, const Surface& src, const Rect& s, RasterOp op) {
  switch (op) {
    case RasterOp::SRCCOPY:
      CombineBlock(dst, d, src, s, [](Pixel, Pixel b) { return b; });
      break;
    case RasterOp::SRCAND:
      CombineBlock(dst, d, src, s, [](Pixel a, Pixel b) { return a & b; });
      break;
    case RasterOp::SRCPAINT:
      CombineBlock(dst, d, src, s, [](Pixel a, Pixel b) { return a | b; });
      break;
  }
}

// Within one surface the source and the destination may overlap: go in the
// order that never reads a pixel already overwritten.
void TransferWithin(Surface& s, const Rect& d, const Rect& from, RasterOp op) {
  const bool upwards = d.y > from.y;
  const bool leftwards = d.y == from.y && d.x > from.x;
  for (int i = 0; i < d.h; ++i) {
    const int row = upwards ? d.h - 1 - i : i;
    const Pixel* src = s.Row(from.y + row) + from.x;
    Pixel* to = s.Row(d.y + row) + d.x;
    switch (op) {
      case RasterOp::SRCCOPY:
        std::memmove(to, src, static_cast<std::size_t>(d.w) * sizeof(Pixel));
        break;
      case RasterOp::SRCAND:
        if (leftwards) {
          for (int x = d.w - 1; x >= 0; --x) to[x] &= src[x];
        } else {
          for (int x = 0; x < d.w; ++x) to[x] &= src[x];
        }
        break;
      case RasterOp::SRCPAINT:
        if (leftwards) {
          for (int x = d.w - 1; x >= 0; --x) to[x] |= src[x];
        } else {
          for (int x = 0; x < d.w; ++x) to[x] |= src[x];
        }
        break;
    }
  }
}

}  // namespace

Rect BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            RasterOp op) {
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
  d = dc;

  if (&src == &dst) {
    TransferWithin(dst, d, s, op);
  } else {
    TransferBetween(dst, d, src, s, op);
  }
  dst.damage.Add(d);
  return d;
}

}  // namespace gulpo
