#include "platform/sdl_app.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/attract.h"
#include "frontend/pause.h"
#include "frontend/program.h"
#include "game/cabinet.h"
#include "platform/files.h"
#include "platform/freetype_glyphs.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_gamepad.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_screen.h"
#include "view/compose.h"
#include "view/scheduler.h"

namespace gulpo {

void SdlMachine::PlaySound(std::string_view name, int flag) { audio_->Play(name, flag); }
void SdlMachine::SetMuted(bool muted) { audio_->SetMuted(muted); }
bool SdlMachine::Muted() const { return audio_->Muted(); }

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

// One window event for the game.
struct Loop {
  Cabinet& game;
  Screen& screen;
  Frame& frame;
  ArrowHolds& holds;
  Gamepads& pads;
  bool present = false;
  bool failed = false;

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        QuitGame(game);  // the window closed from outside (or SIGINT/SIGTERM)
        break;
      case SDL_KEYDOWN: {
        const KeyDownAction action =
            ActionForKeyDown(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod, ev.key.repeat != 0);
        screen.Apply(action.command);
        if (action.vk == 0) break;
        if (IsArrowKey(action.vk)) holds.Press(ArrowHolds::kKeyboard, action.vk);
        KeyDown(game, action.vk);  // repeats too: holding I keeps adding credits
        break;
      }
      case SDL_KEYUP: {
        const int vk = VirtualKeyFor(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod);
        if (IsArrowKey(vk)) holds.Release(ArrowHolds::kKeyboard, vk);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          // The keyboard's releases go to the window that has the focus now;
          // a game the player turned away from waits for them (P resumes it).
          case SDL_WINDOWEVENT_FOCUS_LOST:
            holds.ReleaseHolder(ArrowHolds::kKeyboard);
            PauseGame(game);
            break;
          case SDL_WINDOWEVENT_MINIMIZED: PauseGame(game); break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: present = true; break;
          default: break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (!screen.Reset(frame, ev.type == SDL_RENDER_DEVICE_RESET)) failed = true;
        present = true;
        break;
      default:
        pads.Handle(ev, holds, [this](int vk) { KeyDown(game, vk); });
        break;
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
  FreeTypeGlyphs glyphs;
  LabelText text(glyphs);
  Composer composer(text);
  Frame frame;
  SdlMachine machine(audio);
  Cabinet game(machine, assets);

  // The load event: the window shows and paints, then the game's defaults.
  screen.Show();
  Load(game);
  machine.StartClock();

  ArrowHolds holds(machine.keys);
  Gamepads pads;
  Loop loop{game, screen, frame, holds, pads};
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
  FolderPictures pictures(folder);
  if (!LoadAssets(pictures, assets, error)) return Fail(error);

  // Without a session bus, SDL's D-Bus library would start one of its own
  // (dbus-launch --autolaunch) and leave it running after the game ends.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", /*overwrite=*/0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return NoWindow(SDL_GetError());
  // Pads are a comfort: without them the keyboard plays as ever.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "gulpo: warning: game controllers are not available: %s\n", SDL_GetError());
  }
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
