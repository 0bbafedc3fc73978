/*
 * Keeps a canvas matching the layers while redrawing only regions that changed. Update clears the
 * list, then Collect compares each label and surface with the state remembered at its index. It
 * marks old and new rectangles of anything changed and any damage surfaces report, clipped to the
 * canvas. Compose then repaints each marked region from the bottom up.
 */
#include "view/compose.h"

#include <algorithm>

namespace gulpo {
namespace {

Rect SurfaceRect(const Surface& s) { return {s.left, s.top, s.width, s.height}; }

// n / 255 rounded down, for any n below 65535, without a division: the
// web page's build keeps divisions as they are (smaller code), and a
// caption's edge pixels each took three.
unsigned DivideBy255(unsigned n) { return (n + 1 + (n >> 8)) >> 8; }

// Each channel becomes (under·(255−a) + ink·a + 127)/255, rounded to nearest: under 0, ink 255, a
// 128 gives 32767/255 = 128. The top byte stays zero.
Pixel Blend(Pixel under, Pixel ink, unsigned a) {
  if (a == 255) return ink;
  if (a == 0) return under;
  Pixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned u = (under >> shift) & 0xFFu;
    const unsigned i = (ink >> shift) & 0xFFu;
    out |= DivideBy255(u * (255 - a) + i * a + 127) << shift;
  }
  return out;
}

Pixel* Row(Canvas c, int y) { return c.pixels + static_cast<std::ptrdiff_t>(y) * c.width; }

void Fill(Canvas c, const Rect& r, Pixel p) {
  // The rectangle must already lie inside the canvas; callers pass ones clipped to it.
  for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(Row(c, y) + r.x, r.w, p);
}

}  // namespace

// Parts off the canvas are cut away and empty results dropped, so changed_ only holds canvas
// regions.
void LayerComposer::Mark(const Rect& r, const Rect& whole) {
  const Rect c = Intersect(r, whole);
  if (!c.Empty()) changed_.push_back(c);
}

void LayerComposer::Collect(const Layers& layers, const Rect& whole) {
  // State lists are sized only on the first call; later calls rely on Layers keeping its lengths.
  if (first_) {
    labels_.resize(layers.labels.size());
    surfaces_.resize(layers.surfaces.size());
  }
  for (std::size_t i = 0; i < layers.labels.size(); ++i) {
    const Label& l = *layers.labels[i];
    const Rect rect = l.WindowRect();
    LabelState& was = labels_[i];
    // Compared in place: the window composes a hundred times a second.
    if (first_ || l.caption != was.caption || l.colorBGR != was.color || l.visible != was.visible ||
        !(rect == was.rect)) {
      // Marking the old box too clears where a label used to be when it moves, shrinks or hides;
      // on the first call the old box is empty and dropped.
      Mark(was.rect, whole);
      Mark(rect, whole);
      was.caption = l.caption;
      was.color = l.colorBGR;
      was.visible = l.visible;
      was.rect = rect;
    }
  }
  for (std::size_t i = 0; i < layers.surfaces.size(); ++i) {
    Surface& s = *layers.surfaces[i];
    SurfaceState now{s.visible, SurfaceRect(s)};
    SurfaceState& was = surfaces_[i];
    if (now.visible != was.visible || !(now.rect == was.rect)) {
      // A hidden surface covered nothing, so only the visible side of a change is marked.
      if (was.visible) Mark(was.rect, whole);
      if (now.visible) Mark(now.rect, whole);
      was = now;
    } else if (s.visible && s.damage.Any()) {
      if (s.damage.all) {
        Mark(now.rect, whole);
      } else {
        for (int k = 0; k < s.damage.count; ++k) {
          const Rect& d = s.damage.rects[static_cast<std::size_t>(k)];
          // Damage is in surface coordinates; adding left and top moves it to the window's.
          Mark({d.x + s.left, d.y + s.top, d.w, d.h}, whole);
        }
      }
    }
    // Damage is reset even when unused, so a hidden surface's drawing does not pile up.
    s.damage.Reset();
  }
  if (first_) {
    // On the first call the whole canvas replaces whatever was marked above.
    changed_.assign(1, whole);
    first_ = false;
  }
}

const std::vector<Rect>& LayerComposer::Update(const Layers& layers, Canvas canvas) {
  changed_.clear();
  Collect(layers, {0, 0, canvas.width, canvas.height});
  for (const Rect& r : changed_) Compose(layers, canvas, r);
  return changed_;
}

void LayerComposer::DrawLabel(const Label& l, Canvas canvas, const Rect& clip, bool background,
                              bool text) {
  if (!l.visible) return;
  const Rect box = Intersect(l.WindowRect(), clip);
  if (box.Empty()) return;
  if (background && l.opaque) Fill(canvas, box, 0);
  if (!text || l.caption.empty()) return;

  // The caption starts where its alignment puts its advance; its ink may
  // reach a little either side, as far as the label's box.
  const TextImage& img = text_->Render(l.caption, l.points);
  const Rect lr = l.WindowRect();
  int start = lr.x;
  // A box 100 wide with a caption 60 wide starts centred 20 pixels in.
  if (l.align == Align::Center) start = lr.x + (lr.w - img.width) / 2;
  if (l.align == Align::Right) start = lr.x + lr.w - img.width;
  // x0 is where coverage column 0 lands, so cov[x - x0] is the ink at x.
  const int x0 = start + img.left;
  const Rect ink = Intersect({x0, lr.y, img.inkWidth, img.height}, box);
  const Pixel color = FromBGR(l.colorBGR);
  for (int y = ink.y; y < ink.y + ink.h; ++y) {
    const std::uint8_t* cov = img.coverage.data() + static_cast<std::size_t>(y - lr.y) * img.inkWidth;
    Pixel* out = Row(canvas, y);
    for (int x = ink.x; x < ink.x + ink.w; ++x) out[x] = Blend(out[x], color, cov[x - x0]);
  }
}

void LayerComposer::Compose(const Layers& layers, Canvas canvas, const Rect& clip) {
  Fill(canvas, clip, 0);

  if (const ImageElement* image = layers.image; image != nullptr) {
    if (const Picture* pic = image->picture; pic != nullptr && !pic->pixels.empty()) {
      // Clipped to the image's rect, its picture's size and the region, so neither is read or
      // written past an edge.
      const Rect r = Intersect(
          Intersect(image->rect, {image->rect.x, image->rect.y, pic->width, pic->height}), clip);
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
          Row(canvas, y)[x] = pic->At(x - image->rect.x, y - image->rect.y);
        }
      }
    }
  }

  // The window's own labels: every background first, then every text, so
  // that overlapping labels never hide each other's digits.
  for (const Label* l : layers.labels) {
    if (l->parent == nullptr) DrawLabel(*l, canvas, clip, true, false);
  }
  for (const Label* l : layers.labels) {
    if (l->parent == nullptr) DrawLabel(*l, canvas, clip, false, true);
  }

  for (const Surface* s : layers.surfaces) {
    if (!s->visible || !s->keepsPixels) continue;
    const Rect r = Intersect(SurfaceRect(*s), clip);
    if (r.Empty()) continue;
    for (int y = r.y; y < r.y + r.h; ++y) {
      // Reading a row makes the surface's image first if it was never drawn.
      const Pixel* src = s->Row(y - s->top) + (r.x - s->left);
      std::copy_n(src, r.w, Row(canvas, y) + r.x);
    }
    for (const Label* l : layers.labels) {
      // A surface's labels are clipped to its visible part of the region and drawn over it,
      // background and text together.
      if (l->parent == s) DrawLabel(*l, canvas, r, true, true);
    }
  }
}

}  // namespace gulpo
