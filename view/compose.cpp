#include "view/compose.h"

#include <algorithm>

namespace gulpo {

std::array<const Label*, kLabelCount> AllLabels(const Window& w) {
  return {&w.lblSpeed,  &w.lblPlayers, &w.lblCoins,   &w.lblLink,  &w.lblTitle,
          &w.lblInsert, &w.Label3,     &w.lblScore,   &w.lblHiscore, &w.Label1,
          &w.lblNotice, &w.lblPlayer,  &w.lblReady,   &w.lblPaused, &w.lblKeys, &w.lblReplay};
}

namespace {

const Rect kWindowRect{0, 0, kWindowWidth, kWindowHeight};

Rect SurfaceRect(const Surface& s) { return {s.left, s.top, s.width, s.height}; }

Pixel Blend(Pixel under, Pixel ink, unsigned a) {
  if (a == 255) return ink;
  if (a == 0) return under;
  Pixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned u = (under >> shift) & 0xFFu;
    const unsigned i = (ink >> shift) & 0xFFu;
    out |= ((u * (255 - a) + i * a + 127) / 255) << shift;
  }
  return out;
}

void Fill(Frame& f, const Rect& r, Pixel p) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::fill_n(f.pixels.begin() + static_cast<std::ptrdiff_t>(y) * f.width + r.x, r.w, p);
  }
}

}  // namespace

void Composer::Mark(const Rect& r) {
  const Rect c = Intersect(r, kWindowRect);
  if (!c.Empty()) changed_.push_back(c);
}

void Composer::Collect(Window& w) {
  const auto labels = AllLabels(w);
  if (first_) {
    labels_.resize(labels.size());
    surfaces_.resize(Window::kSurfaceCount);
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& l = *labels[i];
    const Rect rect = l.WindowRect();
    LabelState& was = labels_[i];
    // Compared in place: the window composes a hundred times a second.
    if (first_ || l.caption != was.caption || l.colorBGR != was.color || l.visible != was.visible ||
        !(rect == was.rect)) {
      Mark(was.rect);
      Mark(rect);
      was.caption = l.caption;
      was.color = l.colorBGR;
      was.visible = l.visible;
      was.rect = rect;
    }
  }
  for (int i = 0; i < Window::kSurfaceCount; ++i) {
    Surface& s = *w.Surfaces(i);
    SurfaceState now{s.visible, SurfaceRect(s)};
    SurfaceState& was = surfaces_[static_cast<std::size_t>(i)];
    if (now.visible != was.visible || !(now.rect == was.rect)) {
      if (was.visible) Mark(was.rect);
      if (now.visible) Mark(now.rect);
      was = now;
    } else if (s.visible && s.damage.Any()) {
      if (s.damage.all) {
        Mark(now.rect);
      } else {
        for (int k = 0; k < s.damage.count; ++k) {
          const Rect& d = s.damage.rects[static_cast<std::size_t>(k)];
          Mark({d.x + s.left, d.y + s.top, d.w, d.h});
        }
      }
    }
    s.damage.Reset();
  }
  if (first_) {
    changed_.assign(1, kWindowRect);
    first_ = false;
  }
}

const std::vector<Rect>& Composer::Update(Window& w, Frame& frame) {
  changed_.clear();
  Collect(w);
  for (const Rect& r : changed_) Compose(w, frame, r);
  return changed_;
}

void Composer::DrawLabel(const Label& l, Frame& frame, const Rect& clip, bool background,
                         bool text) {
  if (!l.visible) return;
  const Rect box = Intersect(l.WindowRect(), clip);
  if (box.Empty()) return;
  if (background && l.opaque) Fill(frame, box, 0);
  if (!text || l.caption.empty()) return;

  // The caption starts where its alignment puts its advance; its ink may
  // reach a little either side, as far as the label's box.
  const TextImage& img = text_->Render(l.caption, l.points);
  const Rect lr = l.WindowRect();
  int start = lr.x;
  if (l.align == Align::Center) start = lr.x + (lr.w - img.width) / 2;
  if (l.align == Align::Right) start = lr.x + lr.w - img.width;
  const int x0 = start + img.left;
  const Rect ink = Intersect({x0, lr.y, img.inkWidth, img.height}, box);
  const Pixel color = FromBGR(l.colorBGR);
  for (int y = ink.y; y < ink.y + ink.h; ++y) {
    const std::uint8_t* cov = img.coverage.data() + static_cast<std::size_t>(y - lr.y) * img.inkWidth;
    Pixel* out = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
    for (int x = ink.x; x < ink.x + ink.w; ++x) out[x] = Blend(out[x], color, cov[x - x0]);
  }
}

void Composer::Compose(const Window& w, Frame& frame, const Rect& clip) {
  Fill(frame, clip, 0);

  if (const Picture* pic = w.Image1.picture; pic != nullptr && !pic->pixels.empty()) {
    const Rect r = Intersect(Intersect(w.Image1.rect, {w.Image1.rect.x, w.Image1.rect.y,
                                                       pic->width, pic->height}), clip);
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        frame.pixels[static_cast<std::size_t>(y) * frame.width + x] =
            pic->At(x - w.Image1.rect.x, y - w.Image1.rect.y);
      }
    }
  }

  // The window's own labels: every background first, then every text, so
  // that overlapping labels never hide each other's digits.
  const auto labels = AllLabels(w);
  for (const Label* l : labels) {
    if (l->parent == nullptr) DrawLabel(*l, frame, clip, true, false);
  }
  for (const Label* l : labels) {
    if (l->parent == nullptr) DrawLabel(*l, frame, clip, false, true);
  }

  for (int i = 0; i < Window::kSurfaceCount; ++i) {
    const Surface& s = *const_cast<Window&>(w).Surfaces(i);
    if (!s.visible || !s.keepsPixels) continue;
    const Rect r = Intersect(SurfaceRect(s), clip);
    if (r.Empty()) continue;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const Pixel* src = s.Row(y - s.top) + (r.x - s.left);
      std::copy_n(src, r.w, frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + r.x);
    }
    for (const Label* l : labels) {
      if (l->parent == &s) DrawLabel(*l, frame, r, true, true);
    }
  }
}

}  // namespace gulpo
