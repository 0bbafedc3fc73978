/*
 * Builds a label from its fields and gives its box in window coordinates, offset by its surface's
 * left and top when it lies in one.
 */
#include "view/label.h"

#include <utility>

namespace gulpo {

Label::Label(Rect r, std::string text, std::uint32_t bgr, bool opq, Align al, float pt,
             const Surface* in)
    : rect(r),
      caption(std::move(text)),
      colorBGR(bgr),
      opaque(opq),
      align(al),
      points(pt),
      parent(in) {}

Rect Label::WindowRect() const {
  if (parent == nullptr) return rect;
  return {rect.x + parent->left, rect.y + parent->top, rect.w, rect.h};
}

}  // namespace gulpo
