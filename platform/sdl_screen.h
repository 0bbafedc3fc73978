#pragma once
// The game's borderless window: the picture at a whole scale of its 455 x 553
// pixels, fullscreen with black bars, and dragged about with the mouse.

#include <SDL.h>

#include <string>

#include "platform/sdl_keys.h"
#include "view/compose.h"

namespace gulpo {

// The window, its renderer and the texture the picture is uploaded into.
// The game draws in its own 455 x 553 pixels whatever the window's size.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Opens the window, hidden and black, at the start scale for the display.
  bool Open(const std::string& folder, std::string& error);
  // The load event's first step: the window shows, black, and paints.
  void Show();
  void Upload(const Frame& frame, const Rect& r);
  void Present();
  // The renderer lost its textures: make them again and upload everything.
  bool Reset(const Frame& frame, bool deviceLost);

  // Zooms or switches fullscreen (one of the window's keys).
  void Apply(WindowCommand command);
  int Scale() const { return scale_; }
  bool Fullscreen() const;

 private:
  static constexpr Uint64 kSlowPresentMs = 6;
  static constexpr int kSlowPresentLimit = 5;

  bool CreateTexture(std::string& error);
  void SetIcon(const std::string& folder);
  void Zoom(int step);
  void ToggleFullscreen();
  // Sizes the window for the scale and centres it on its display.
  void FitWindow();
  Rect UsableArea() const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;  // the windowed scale, kept while fullscreen
  bool vsync_ = false;
  int slowPresents_ = 0;
};

}  // namespace gulpo
