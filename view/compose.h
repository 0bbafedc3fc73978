#pragma once
// Turns layers of elements into the picture the player sees: black, then the
// still image and the labels that lie in the window itself, then the shown
// surfaces from the bottom of the stack up, each with the labels that lie in
// it. Only what changed since the last update is composed again.

#include <span>
#include <string>
#include <vector>

#include "host/host.h"
#include "view/label.h"
#include "view/surface.h"

namespace gulpo {

// Pixels to compose into, row after row, `width` to a row.
struct Canvas {
  Pixel* pixels;
  int width;
  int height;
};

// What a picture is made of. The lists keep their length and order from one
// update to the next: a composer knows an element by its place in them.
struct Layers {
  const ImageElement* image = nullptr;   // under everything but black
  std::span<const Label* const> labels;  // bottom to top
  std::span<Surface* const> surfaces;    // bottom to top
};

class LayerComposer {
 public:
  explicit LayerComposer(TextRenderer& text) : text_(&text) {}

  // Brings `canvas` up to date with the layers and returns the regions of it
  // that changed (empty when nothing did). The first call composes it all.
  // Takes the surfaces' damage as it goes.
  const std::vector<Rect>& Update(const Layers& layers, Canvas canvas);

 private:
  struct LabelState {
    std::string caption;
    std::uint32_t color = 0;
    bool visible = false;
    Rect rect;
  };
  struct SurfaceState {
    bool visible = false;
    Rect rect;
  };

  void Collect(const Layers& layers, const Rect& whole);
  void Compose(const Layers& layers, Canvas canvas, const Rect& clip);
  void DrawLabel(const Label& l, Canvas canvas, const Rect& clip, bool background, bool text);
  void Mark(const Rect& r, const Rect& whole);

  TextRenderer* text_;
  bool first_ = true;
  std::vector<LabelState> labels_;
  std::vector<SurfaceState> surfaces_;
  std::vector<Rect> changed_;
};

}  // namespace gulpo
