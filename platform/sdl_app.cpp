#include "platform/sdl_app.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/attract.h"
#include "frontend/program.h"
#include "model/cabinet.h"
#include "platform/platform.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_keys.h"
#include "platform/text_ttf.h"
#include "view/compose.h"
#include "view/scheduler.h"

namespace gulpo {

void SdlMachine::PlaySound(std::string_view name, int flag) { audio_->Play(name, flag); }

std::int64_t SdlMachine::NowMs() const {
  return started_ ? static_cast<std::int64_t>(SDL_GetTicks64() - startMs_) : 0;
}

void SdlMachine::StartClock() {
  startMs_ = SDL_GetTicks64();
  started_ = true;
}

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

bool IsVirtualDriver(const char* driver) {
  return SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

bool HaveDisplay() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"); }

// A start-up failure: stderr always, a message box where one can show.
int Fail(const std::string& message) {
  std::fprintf(stderr, "gulpo: %s\n", message.c_str());
  if (MessageBoxAllowed()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Gulpo", message.c_str(), nullptr);
  }
  return 1;
}

int NoWindow(const char* what) {
  std::string why = what != nullptr && *what != '\0' ? what : "unknown reason";
  if (!HaveDisplay() && !EnvSet("SDL_VIDEODRIVER")) why += " (DISPLAY is not set)";
  std::fprintf(stderr, "gulpo: cannot open a window: %s\n", why.c_str());
  return 1;
}

// The window, its renderer and the texture the picture is uploaded into.
class Screen {
 public:
  ~Screen() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }

  bool Open(const std::string& folder, std::string& error) {
    window_ = SDL_CreateWindow("Gulpo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                               kWindowHeight, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SetIcon(folder);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Vsync where there is one, unless the player turned it off.
    vsync_ = !(std::getenv("GULPO_VSYNC") != nullptr && std::string(std::getenv("GULPO_VSYNC")) == "0");
    const Uint32 sync = vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | sync);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (!CreateTexture(error)) return false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  // The load event's first step: the window shows, black, and paints.
  void Show() {
    SDL_ShowWindow(window_);
    SDL_PumpEvents();
    Present();
  }

  void Upload(const Frame& frame, const Rect& r) {
    const Rect c = Intersect(r, {0, 0, Frame::width, Frame::height});
    if (c.Empty()) return;
    const SDL_Rect dst{c.x, c.y, c.w, c.h};
    const Pixel* first = &frame.pixels[static_cast<std::size_t>(c.y) * Frame::width + c.x];
    SDL_UpdateTexture(texture_, &dst, first, Frame::width * static_cast<int>(sizeof(Pixel)));
  }

  void Present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    const Uint64 before = SDL_GetTicks64();
    SDL_RenderPresent(renderer_);
    // A present that waits for the display's refresh must not hold up the
    // 10 ms game tick: if it keeps blocking, present without vsync.
    if (vsync_ && SDL_GetTicks64() - before >= kSlowPresentMs && ++slowPresents_ >= kSlowPresentLimit) {
      if (SDL_RenderSetVSync(renderer_, 0) == 0) vsync_ = false;
    }
  }

  // The renderer lost its textures: make them again and upload everything.
  bool Reset(const Frame& frame, bool deviceLost) {
    if (deviceLost) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      std::string error;
      if (!CreateTexture(error)) return false;
    }
    Upload(frame, {0, 0, Frame::width, Frame::height});
    return true;
  }

 private:
  static constexpr Uint64 kSlowPresentMs = 6;
  static constexpr int kSlowPresentLimit = 5;

  bool CreateTexture(std::string& error) {
    // SDL_PIXELFORMAT_RGB888 is 0x00RRGGBB in a 32-bit word, as a Pixel is.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 Frame::width, Frame::height);
    if (texture_ == nullptr) {
      error = SDL_GetError();
      return false;
    }
    // A new texture holds anything; the window starts black.
    const std::vector<Pixel> black(static_cast<std::size_t>(Frame::width) * Frame::height, 0);
    SDL_UpdateTexture(texture_, nullptr, black.data(), Frame::width * static_cast<int>(sizeof(Pixel)));
    return true;
  }

  void SetIcon(const std::string& folder) {
    const std::string path = FindFileNoCase(folder, kIconFile);
    if (path.empty()) return;  // the icon is optional
    if (SDL_Surface* icon = SDL_LoadBMP(path.c_str())) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool vsync_ = false;
  int slowPresents_ = 0;
};

// One window event for the game.
struct Loop {
  Cabinet& game;
  SdlMachine& machine;
  Screen& screen;
  Frame& frame;
  bool present = false;
  bool failed = false;

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        QuitGame(game);  // the window closed from outside (or SIGINT/SIGTERM)
        break;
      case SDL_KEYDOWN: {
        const int vk = VirtualKeyFor(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod);
        if (vk == 0) break;
        if (IsArrowKey(vk)) machine.keys.Press(vk);
        KeyDown(game, vk);  // repeats too: holding I keeps adding credits
        break;
      }
      case SDL_KEYUP: {
        const int vk = VirtualKeyFor(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod);
        if (IsArrowKey(vk)) machine.keys.Release(vk);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST: machine.keys.ReleaseAll(); break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED: present = true; break;
          default: break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (!screen.Reset(frame, ev.type == SDL_RENDER_DEVICE_RESET)) failed = true;
        present = true;
        break;
      default: break;
    }
  }
};

int RunWindow(const std::string& folder, const Assets& assets) {
  Screen screen;
  std::string error;
  if (!screen.Open(folder, error)) return NoWindow(error.c_str());
  SDL_StopTextInput();  // keys only; no input method
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // the game has no use for the mouse

  SdlAudio audio;
  audio.Open();
  audio.LoadAll(folder);
  TtfText text;
  Composer composer(text);
  Frame frame;
  SdlMachine machine(audio);
  Cabinet game(machine, machine, assets);

  // The load event: the window shows and paints, then the game's defaults.
  screen.Show();
  Load(game);
  machine.StartClock();

  Loop loop{game, machine, screen, frame};
  const auto refresh = [&] {
    for (const Rect& r : composer.Update(game.frm, frame)) {
      screen.Upload(frame, r);
      loop.present = true;
    }
  };
  refresh();

  SDL_Event ev;
  while (!game.frm.unloaded && !loop.failed) {
    RunDueTicks(game, machine.NowMs(), /*coalesce=*/true, [](std::int64_t) {});
    while (!game.frm.unloaded && SDL_PollEvent(&ev) != 0) loop.Handle(ev);
    if (game.frm.unloaded || loop.failed) break;
    // At most one present per pass, after every due tick and event.
    refresh();
    if (loop.present) {
      screen.Present();
      loop.present = false;
    }
    // Sleep until the next tick falls due or input arrives.
    int timeout = -1;  // no timer running: wait for input only
    if (const auto due = EarliestDue(game.frm)) {
      const std::int64_t wait = *due - machine.NowMs();
      if (wait <= 0) continue;
      timeout = static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
    }
    if (SDL_WaitEventTimeout(&ev, timeout) != 0) loop.Handle(ev);
  }
  if (loop.failed) {
    std::fprintf(stderr, "gulpo: the renderer was lost and cannot be restored: %s\n", SDL_GetError());
    return 1;
  }
  return 0;
}

}  // namespace

bool MessageBoxAllowed() {
  if (EnvSet("GULPO_NO_MESSAGE_BOX")) return false;
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    if (IsVirtualDriver(driver)) return false;
  }
  return HaveDisplay();
}

int RunGame() {
  // Every picture is checked before anything shows.
  const std::string folder = ProgramFolder();
  Assets assets;
  std::string error;
  if (!LoadAssets(folder, assets, error)) return Fail(error);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return NoWindow(SDL_GetError());
  // With no display SDL falls back on a driver that draws nowhere; the game
  // would run unseen. Only a player (or a test) who asks for one gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && IsVirtualDriver(driver) && !EnvSet("SDL_VIDEODRIVER")) {
    SDL_Quit();
    return NoWindow(("no display found, only SDL's \"" + std::string(driver) + "\" driver").c_str());
  }
  const int status = RunWindow(folder, assets);
  SDL_Quit();
  return status;
}

}  // namespace gulpo
