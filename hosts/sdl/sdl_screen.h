#pragma once
// The game's borderless window: the picture at a whole scale of its 455 x 553
// pixels; fullscreen filling the screen's height (or at whole steps with
// black bars); dragged about with the mouse but never out of reach; and
// kept about the centre the player put it at when it changes size.

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_handles.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_scale.h"
#include "files/settings_file.h"
#include "hosts/sdl/sdl_x11.h"
#include "game/form.h"

namespace gulpo {

// How the picture reaches the window.
enum class Presenting {
  // A texture drawn by the GPU's renderer, the whole window each time:
  // scaling costs nothing there, and it waits for the display's refresh.
  Renderer,
  // The changed rectangles alone, copied into the window's own pixels and
  // sent to the display: far cheaper where the renderer is software (no
  // GPU, a virtual display), since each tick changes only a few blocks.
  // Fullscreen smoothing, which only the renderer does, still goes through
  // it.
  WindowSurface,
};

// The window and how the picture reaches it (Presenting), chosen when it
// opens: the window surface where the renderer turns out to be a software
// one, the renderer elsewhere; GULPO_PRESENT=renderer or =surface decides
// instead. The game draws in its own 455 x 553 pixels whatever the window's
// size.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // How much of a dragged window must stay on its display.
  static constexpr int kGrabMargin = 64;

  // Opens the window, hidden and black, at `scale` (none: the start scale
  // for the display; one too large for it: the largest that fits),
  // centred on the first display.
  bool Open(const std::string& folder, std::optional<int> scale, Scaling scaling, std::string& error);
  // Shows the window with the picture the frame holds; fullscreen at once
  // when asked.
  void Show(bool fullscreen, const Frame& frame);
  // A region of the frame changed: it goes to the window with the next present.
  void Upload(const Frame& frame, const Rect& r);
  // Brings the window up to date: the regions uploaded since the last
  // present, or all of it after Invalidate.
  void Present(const Frame& frame);
  // The window lost what it showed (exposed, resized): repaint all of it.
  void Invalidate() { repaintAll_ = true; }
  // The renderer lost its textures: make them again and upload everything.
  bool Reset(const Frame& frame, bool deviceLost);

  // Zooms or switches fullscreen (one of the window's keys); returns the
  // caption to show when that changed nothing (nullptr otherwise).
  const char* Apply(WindowCommand command);
  // The window moved (the player dragged it): back within reach if needed.
  void Moved();
  int Scale() const { return scale_; }
  bool Fullscreen() const;
  Scaling FullscreenScaling() const { return scaling_; }

  // The window system's own events; whether the window was destroyed from
  // outside, which ends the game as closing it does.
  void HandleSystemEvent(const SDL_Event& ev) { watch_.Handle(ev); }
  bool DestroyedFromOutside() const { return watch_.Gone(); }

 private:
  static constexpr Uint64 kSlowPresentMs = 6;
  static constexpr int kSlowPresentLimit = 5;

  bool CreateTexture(std::string& error);
  // Presents through the window surface from now on; false when the window has none.
  bool UseWindowSurface();
  // Whether this present goes through the renderer: always on its way, and
  // for smoothing on the window surface's.
  bool PresentsThroughRenderer();
  void PresentRenderer();
  void PresentSurface(const Frame& frame);
  void UploadToTexture(const Frame& frame, const Rect& r);
  void SetIcon(const std::string& folder);
  const char* Zoom(int step);
  void ToggleFullscreen();
  // Switches fullscreen on or off through SDL, or without a window manager
  // by covering the display with the (borderless) window; false when it
  // cannot.
  bool SwitchFullscreen(bool on);
  // Sizes the window for the scale about the kept centre, inside its display.
  void FitWindow();
  // The window's centre: the one kept while it stands where the game put
  // it, the one the player dragged it to otherwise.
  Centre2 CurrentCentre();
  void PlaceWindow(const Rect& at);
  Rect UsableArea() const;
  Rect DisplayArea() const;
  // Draws the texture at `plan.step` times its size into the step texture,
  // then that smoothly into `dst`. False when the renderer cannot.
  bool DrawSmoothed(const FullscreenPlan& plan);

  X11WindowWatch watch_;  // first, so that it outlives the window
  // Declared in the order they are made: they go in the opposite one.
  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle texture_;
  TextureHandle stepTexture_;  // the picture at a whole step, for smoothing down
  int stepTextureScale_ = 0;
  int scale_ = 1;  // the windowed scale, kept while fullscreen
  bool coversDisplay_ = false;  // fullscreen of our own, for want of a window manager
  Scaling scaling_ = Scaling::kSmooth;  // as the player asked
  bool canSmooth_ = true;               // false: the renderer has no render targets
  Centre2 centre_;        // where the windowed window is kept about
  Rect placed_;           // where the game last put it
  bool vsync_ = false;
  int slowPresents_ = 0;
  Presenting way_ = Presenting::Renderer;
  std::vector<Rect> pending_;   // frame regions to send with the next present
  bool repaintAll_ = true;      // the window must get the whole picture
  bool textureStale_ = false;   // on the window surface's way: the texture lags the frame
  bool lastByRenderer_ = true;  // the renderer drew the window last
  std::vector<SDL_Rect> sent_;  // the window's rectangles a present updates
  int surfaceW_ = 0, surfaceH_ = 0;
};

}  // namespace gulpo
