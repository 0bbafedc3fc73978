#pragma once
// The elements a picture is built from besides its surfaces: a label (a
// caption in a box, lying in the window or in a surface) and a still image.
// They are plain data: whoever owns them changes them, and a composer turns
// them into pixels (compose.h).

#include <cstdint>
#include <string>

#include "view/surface.h"

namespace gulpo {

enum class Align { Left, Center, Right };

struct Label {
  Label(Rect rect, std::string caption, std::uint32_t colorBGR, bool opaque, Align align,
        float points, const Surface* parent = nullptr);

  Rect rect;                 // relative to its container
  std::string caption;
  std::uint32_t colorBGR;    // text colour, 0x00BBGGRR
  bool opaque;               // black background, or transparent
  Align align;
  float points;              // Tahoma size at 96 dots per inch
  bool visible = true;
  const Surface* parent;     // the surface it lies in, or the window

  // A label shows its caption and colour as soon as the handler that set them
  // ends (the window composes after every event), so it needs no refresh.
  void SetColor(std::uint32_t bgr) { colorBGR = bgr; }
  Rect WindowRect() const;
};

struct ImageElement {
  Rect rect;
  const Picture* picture = nullptr;
};

}  // namespace gulpo
