#pragma once
// Turns the window's elements into the 455 x 553 picture the player sees:
// black, then Image1 and the labels, then the shown surfaces from the bottom
// of the stack up, each with the labels that lie in it. Only what changed
// since the last update is composed again.

#include <array>
#include <string>
#include <vector>

#include "host/host.h"
#include "view/window.h"

namespace gulpo {

struct Frame {
  static constexpr int width = kWindowWidth;
  static constexpr int height = kWindowHeight;
  std::vector<Pixel> pixels = std::vector<Pixel>(static_cast<std::size_t>(width) * height, 0);
  Pixel At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class Composer {
 public:
  explicit Composer(TextRenderer& text) : text_(&text) {}

  // Brings `frame` up to date with the window and returns the regions of it
  // that changed (empty when nothing did). The first call composes it all.
  const std::vector<Rect>& Update(Window& w, Frame& frame);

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

  void Collect(Window& w);
  void Compose(const Window& w, Frame& frame, const Rect& clip);
  void DrawLabel(const Label& l, Frame& frame, const Rect& clip, bool background, bool text);
  void Mark(const Rect& r);

  TextRenderer* text_;
  bool first_ = true;
  std::vector<LabelState> labels_;
  std::vector<SurfaceState> surfaces_;
  std::vector<Rect> changed_;
};

// Every label of the window, bottom to top: those of the window itself
// first, then those that lie in a surface (their `parent`).
inline constexpr std::size_t kLabelCount = 16;
std::array<const Label*, kLabelCount> AllLabels(const Window& w);

}  // namespace gulpo
