#include "hosts/sdl/sdl_screen.h"
#include "host/printable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/assets.h"
#include "files/files.h"
#include "hosts/sdl/sdl_scale.h"
#include "game/form.h"

namespace gulpo {
namespace {

// The window has no title bar to grab, so all of it is one: a press anywhere
// starts a move, handed to the window manager. A fullscreen window stays put.
SDL_HitTestResult DragAnywhere(SDL_Window* window, const SDL_Point*, void*) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ? SDL_HITTEST_NORMAL
                                                                   : SDL_HITTEST_DRAGGABLE;
}

Rect ToRect(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The display's whole area and the part left by panels and docks.
void DisplayAreas(int display, Rect& whole, Rect& usable) {
  SDL_Rect r{};
  // A driver that cannot tell gets a display just the picture's size: 1x.
  whole = SDL_GetDisplayBounds(display, &r) == 0 ? ToRect(r) : Rect{0, 0, kWindowWidth, kWindowHeight};
  usable = SDL_GetDisplayUsableBounds(display, &r) == 0 ? ToRect(r) : whole;
}

// Whether the renderer draws on the CPU: SDL's own software renderer, or
// OpenGL through a software rasteriser (a machine without a GPU driver, a
// virtual display). Asked of the renderer's context, current once it exists.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;  // opengl, opengles2
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

}  // namespace

Screen::~Screen() = default;

bool Screen::Open(const std::string& folder, std::optional<int> scale, Scaling scaling, std::string& error) {
  Rect whole, usable;
  DisplayAreas(0, whole, usable);  // a new window opens on the first display
  scaling_ = scaling;
  scale_ = StartScale(whole.w, whole.h, usable.w, usable.h);
  if (scale) scale_ = std::min(*scale, MaxScale(usable.w, usable.h));
  const Rect at = CentredIn(usable, kWindowWidth * scale_, kWindowHeight * scale_);
  centre_ = Centre2::Of(at);
  placed_ = at;
  // High-DPI: the renderer gets the display's real pixels and the picture
  // is scaled in them, never blurred by the system.
  window_.reset(SDL_CreateWindow("Gulpo", at.x, at.y, at.w, at.h,
                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SetIcon(folder);
  // Moving the window is a comfort: a video driver without hit testing
  // (dummy, some Wayland compositors) leaves it where it is.
  SDL_SetWindowHitTest(window_.get(), DragAnywhere, nullptr);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Vsync where there is one, unless the player turned it off.
  vsync_ = !(std::getenv("GULPO_VSYNC") != nullptr && std::string(std::getenv("GULPO_VSYNC")) == "0");
  const Uint32 sync = vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | sync));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  if (!CreateTexture(error)) return false;
  // Only now: a renderer may make the system's window anew.
  watch_.Start(window_.get());
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());

  const char* asked = std::getenv("GULPO_PRESENT");
  const std::string way = asked != nullptr ? asked : "";
  if (way == "surface" || (way.empty() && RendersInSoftware(renderer_.get()))) UseWindowSurface();
  return true;
}

bool Screen::UseWindowSurface() {
  // The window's own pixels, sent by the video driver (shared memory on
  // X11), not a texture of a renderer that SDL would make for them. The
  // renderer stays, for fullscreen smoothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window_.get()) == nullptr) return false;
  way_ = Presenting::WindowSurface;
  repaintAll_ = true;
  return true;
}

void Screen::Show(bool fullscreen, const Frame& frame) {
  SDL_ShowWindow(window_.get());
  SDL_PumpEvents();
  if (fullscreen) ToggleFullscreen();
  Invalidate();
  Present(frame);
}

void Screen::Upload(const Frame& frame, const Rect& r) {
  const Rect c = Intersect(r, {0, 0, Frame::width, Frame::height});
  if (c.Empty()) return;
  if (way_ == Presenting::WindowSurface) {
    pending_.push_back(c);
    return;
  }
  UploadToTexture(frame, c);
}

void Screen::UploadToTexture(const Frame& frame, const Rect& r) {
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  const Pixel* first = &frame.pixels[static_cast<std::size_t>(r.y) * Frame::width + r.x];
  SDL_UpdateTexture(texture_.get(), &dst, first, Frame::width * static_cast<int>(sizeof(Pixel)));
}

bool Screen::PresentsThroughRenderer() {
  if (way_ == Presenting::Renderer) return true;
  if (!Fullscreen() || scaling_ != Scaling::kSmooth || !canSmooth_) return false;
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH) != 0) SDL_GetWindowSize(window_.get(), &outW, &outH);
  return PlanFullscreen(outW, outH, /*smooth=*/true).smoothed;
}

void Screen::Present(const Frame& frame) {
  if (PresentsThroughRenderer()) {
    if (way_ == Presenting::WindowSurface) {
      // The texture waited while the window surface showed the picture.
      if (textureStale_) pending_.assign(1, Rect{0, 0, Frame::width, Frame::height});
      for (const Rect& r : pending_) UploadToTexture(frame, r);
      textureStale_ = false;
    }
    PresentRenderer();
    lastByRenderer_ = true;
  } else {
    if (lastByRenderer_) repaintAll_ = true;  // the renderer drew over the window
    PresentSurface(frame);
    lastByRenderer_ = false;
    textureStale_ = true;
  }
  pending_.clear();
  repaintAll_ = false;
}

void Screen::PresentSurface(const Frame& frame) {
  // SDL makes the surface anew when the window's size changes.
  SDL_Surface* out = SDL_GetWindowSurface(window_.get());
  if (out == nullptr) return;
  if (out->w != surfaceW_ || out->h != surfaceH_) {
    surfaceW_ = out->w;
    surfaceH_ = out->h;
    repaintAll_ = true;
  }
  const Rect at = PictureRect(out->w, out->h);
  if (at.Empty()) return;  // minimised
  if (!repaintAll_ && pending_.empty()) return;
  const bool direct = out->format->format == SDL_PIXELFORMAT_RGB888 && at.w % Frame::width == 0 &&
                      at.h == at.w / Frame::width * Frame::height;
  if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return;
  sent_.clear();
  if (repaintAll_ || !direct) {
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    pending_.assign(1, Rect{0, 0, Frame::width, Frame::height});
  }
  if (direct) {
    // Whole scales (the usual case): each changed region, pixel by pixel.
    const int scale = at.w / Frame::width;
    auto* pixels = static_cast<Pixel*>(out->pixels);
    const int pitch = out->pitch / static_cast<int>(sizeof(Pixel));
    for (const Rect& r : pending_) {
      const Rect done = CopyScaled(frame.pixels.data(), Frame::width, r, pixels, pitch, at.x, at.y, scale);
      sent_.push_back({done.x, done.y, done.w, done.h});
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    if (repaintAll_) sent_.assign(1, SDL_Rect{0, 0, out->w, out->h});
  } else {
    // Another pixel format, or a screen smaller than the picture: SDL
    // converts and shrinks the whole picture.
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    const SurfaceHandle picture(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(frame.pixels.data()), Frame::width, Frame::height, 32,
        Frame::width * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_RGB888));
    SDL_Rect to{at.x, at.y, at.w, at.h};
    if (picture) SDL_BlitScaled(picture.get(), nullptr, out, &to);
    sent_.assign(1, SDL_Rect{0, 0, out->w, out->h});
  }
  SDL_UpdateWindowSurfaceRects(window_.get(), sent_.data(), static_cast<int>(sent_.size()));
}

void Screen::PresentRenderer() {
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  // The output's real pixels, which a high-DPI display has more of than the
  // window has points: the picture takes the largest whole scale in them.
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH) != 0) SDL_GetWindowSize(window_.get(), &outW, &outH);
  const FullscreenPlan plan = PlanFullscreen(outW, outH, Fullscreen() && scaling_ == Scaling::kSmooth && canSmooth_);
  if (!plan.smoothed || !DrawSmoothed(plan)) {
    const Rect r = PictureRect(outW, outH);
    if (!r.Empty()) {
      const SDL_Rect dst{r.x, r.y, r.w, r.h};
      SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
    }
  }
  const Uint64 before = SDL_GetTicks64();
  SDL_RenderPresent(renderer_.get());
  // A present that waits for the display's refresh must not hold up the
  // 10 ms game tick: if it keeps blocking, present without vsync.
  if (vsync_ && SDL_GetTicks64() - before >= kSlowPresentMs && ++slowPresents_ >= kSlowPresentLimit) {
    if (SDL_RenderSetVSync(renderer_.get(), 0) == 0) vsync_ = false;
  }
}

bool Screen::DrawSmoothed(const FullscreenPlan& plan) {
  if (stepTextureScale_ != plan.step) {
    stepTexture_.reset();
    stepTextureScale_ = 0;
    stepTexture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                         Frame::width * plan.step, Frame::height * plan.step));
    if (!stepTexture_ || SDL_SetTextureScaleMode(stepTexture_.get(), SDL_ScaleModeLinear) != 0) {
      // No render targets here: whole steps with black bars it is.
      std::fprintf(stderr, "gulpo: warning: cannot smooth the fullscreen picture: %s\n", SDL_GetError());
      canSmooth_ = false;
      return false;
    }
    stepTextureScale_ = plan.step;
  }
  // Pixel copies up to the whole step, then one smooth scaling down: each
  // game pixel stays a sharp block, only the seams between blocks blend.
  if (SDL_SetRenderTarget(renderer_.get(), stepTexture_.get()) != 0) return false;
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect dst{plan.dst.x, plan.dst.y, plan.dst.w, plan.dst.h};
  SDL_RenderCopy(renderer_.get(), stepTexture_.get(), nullptr, &dst);
  return true;
}

bool Screen::Reset(const Frame& frame, bool deviceLost) {
  stepTexture_.reset();  // made again at the next present
  stepTextureScale_ = 0;
  if (deviceLost) {
    texture_.reset();
    std::string error;
    if (!CreateTexture(error)) return false;
  }
  UploadToTexture(frame, {0, 0, Frame::width, Frame::height});
  textureStale_ = false;
  Invalidate();
  return true;
}

const char* Screen::Apply(WindowCommand command) {
  switch (command) {
    case WindowCommand::kZoomIn: return Zoom(+1);
    case WindowCommand::kZoomOut: return Zoom(-1);
    case WindowCommand::kToggleFullscreen: ToggleFullscreen(); break;
    case WindowCommand::kNone: break;
  }
  return nullptr;
}

bool Screen::Fullscreen() const {
  return coversDisplay_ || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

const char* Screen::Zoom(int step) {
  const Rect area = UsableArea();
  const int most = MaxScale(area.w, area.h);
  if (const char* notice = ZoomNotice(scale_, step, most, Fullscreen())) return notice;
  scale_ = NextScale(scale_, step, most);
  centre_ = CurrentCentre();
  FitWindow();
  return nullptr;
}

void Screen::ToggleFullscreen() {
  const bool leaving = Fullscreen();
  if (!leaving) centre_ = CurrentCentre();  // where to come back to
  if (!SwitchFullscreen(!leaving)) {
    std::fprintf(stderr, "gulpo: cannot %s fullscreen: %s\n", leaving ? "leave" : "switch to", SDL_GetError());
    return;
  }
  // A pointer resting on the maze would hide part of it.
  SDL_ShowCursor(leaving ? SDL_ENABLE : SDL_DISABLE);
  if (leaving) FitWindow();  // the scale the player had before
}

bool Screen::SwitchFullscreen(bool on) {
  // With no window manager to answer SDL's request the window would keep
  // its size while SDL draws for the whole screen: a black window, the
  // picture off its edges. The window has no border, so covering the
  // display with it is fullscreen in all but name.
  if (on ? !WindowManagerCanFullscreen(window_.get()) : coversDisplay_) {
    if (on) {
      SDL_Rect whole{};
      const int display = SDL_GetWindowDisplayIndex(window_.get());
      if (SDL_GetDisplayBounds(display >= 0 ? display : 0, &whole) != 0) return false;
      PlaceWindow({whole.x, whole.y, whole.w, whole.h});
    }
    coversDisplay_ = on;
    Invalidate();
    return true;
  }
  return SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void Screen::FitWindow() {
  PlaceWindow(PlaceAbout(centre_, kWindowWidth * scale_, kWindowHeight * scale_, UsableArea()));
}

Centre2 Screen::CurrentCentre() {
  Rect now{};
  SDL_GetWindowPosition(window_.get(), &now.x, &now.y);
  SDL_GetWindowSize(window_.get(), &now.w, &now.h);
  // Standing where the game put it, the kept centre is the exact one.
  return now == placed_ ? centre_ : Centre2::Of(now);
}

void Screen::PlaceWindow(const Rect& at) {
  SDL_SetWindowSize(window_.get(), at.w, at.h);
  SDL_SetWindowPosition(window_.get(), at.x, at.y);
  placed_ = at;
}

void Screen::Moved() {
  if (Fullscreen()) return;
  Rect now{};
  SDL_GetWindowPosition(window_.get(), &now.x, &now.y);
  SDL_GetWindowSize(window_.get(), &now.w, &now.h);
  const Rect keep = KeepGrabbable(now, DisplayArea(), kGrabMargin);
  if (keep == now) return;
  SDL_SetWindowPosition(window_.get(), keep.x, keep.y);
  placed_ = keep;
  centre_ = Centre2::Of(keep);
}

Rect Screen::UsableArea() const {
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  Rect whole, usable;
  DisplayAreas(display >= 0 ? display : 0, whole, usable);
  return usable;
}

Rect Screen::DisplayArea() const {
  const int display = SDL_GetWindowDisplayIndex(window_.get());
  Rect whole, usable;
  DisplayAreas(display >= 0 ? display : 0, whole, usable);
  return whole;
}

bool Screen::CreateTexture(std::string& error) {
  // SDL_PIXELFORMAT_RGB888 is 0x00RRGGBB in a 32-bit word, as a Pixel is.
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   Frame::width, Frame::height));
  if (!texture_) {
    error = SDL_GetError();
    return false;
  }
  // A new texture holds anything; the window starts black.
  const std::vector<Pixel> black(static_cast<std::size_t>(Frame::width) * Frame::height, 0);
  SDL_UpdateTexture(texture_.get(), nullptr, black.data(), Frame::width * static_cast<int>(sizeof(Pixel)));
  return true;
}

void Screen::SetIcon(const std::string& folder) {
  // The icon is checked like every other picture; it is optional, so a bad
  // one only costs the window its icon.
  Picture icon;
  std::string warning;
  if (!LoadOptionalPicture(folder, kIconFile, kIconSize, icon, warning)) {
    if (!warning.empty()) {
      std::fprintf(stderr, "gulpo: warning: %s; the window has no icon\n", Printable(warning).c_str());
    }
    return;
  }
  // SDL_PIXELFORMAT_RGB888 is 0x00RRGGBB in a 32-bit word, as a Pixel is.
  const SurfaceHandle surface(SDL_CreateRGBSurfaceWithFormatFrom(
      icon.pixels.data(), icon.width, icon.height, 32, icon.width * static_cast<int>(sizeof(Pixel)),
      SDL_PIXELFORMAT_RGB888));
  if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
}

}  // namespace gulpo
