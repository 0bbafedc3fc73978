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

Rect BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            RasterOp op) {
  // Clip against the source first, moving the destination along, then
  // against the destination, moving the source along.
  Rect s = Intersect({sx, sy, w, h}, {0, 0, src.width, src.height});
  if (s.Empty()) return {};
  Rect d{dx + (s.x - sx), dy + (s.y - sy), s.w, s.h};
  const Rect dc = Intersect(d, {0, 0, dst.width, dst.height});
  if (dc.Empty()) return {};
  s.x += dc.x - d.x;
  s.y += dc.y - d.y;
  d = dc;

  // Source and destination may be the same surface; go in the order that
  // never reads a pixel already overwritten.
  const bool same = &src == &dst;
  const bool upwards = same && d.y > s.y;
  const bool leftwards = same && d.y == s.y && d.x > s.x;
  for (int i = 0; i < d.h; ++i) {
    const int row = upwards ? d.h - 1 - i : i;
    const Pixel* from = src.Row(s.y + row) + s.x;
    Pixel* to = dst.Row(d.y + row) + d.x;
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
  dst.damage.Add(d);
  return d;
}

}  // namespace gulpo
