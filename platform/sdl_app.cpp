#include "platform/sdl_app.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "frontend/attract.h"
#include "frontend/pause.h"
#include "frontend/program.h"
#include "game/cabinet.h"
#include "platform/files.h"
#include "platform/freetype_glyphs.h"
#include "platform/hiscore_file.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_gamepad.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_screen.h"
#include "view/compose.h"
#include "view/scheduler.h"

namespace gulpo {

void SdlMachine::PlaySound(std::string_view name, int flag) {
  sounds.emplace_back(name);
  const std::int64_t held = audio_->Play(name, flag);
  if (flag == SND_SYNC) clock_->SoundHeld(held);
}
void SdlMachine::SetMuted(bool muted) { audio_->SetMuted(muted); }
bool SdlMachine::Muted() const { return audio_->Muted(); }

std::int64_t SdlMachine::WallMs() const {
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

void Warn(const std::string& message) { std::fprintf(stderr, "gulpo: warning: %s\n", message.c_str()); }

// What the game keeps between runs, and what this run was asked for.
struct Keeping {
  HiScoreFile hiscore{DataFolder(), Warn};
  SettingsFile settingsFile{ConfigFolder(), Warn};
  Settings saved;
  Settings start;
  std::optional<int> askedScale;  // --scale
};

Settings CurrentSettings(const Cabinet& game, const Screen& screen, const SdlMachine& machine) {
  Settings s;
  s.enhanced = game.Game.Enhanced == kTrue;
  s.speed = game.Game.Speed;
  s.scale = screen.Scale();
  s.fullscreen = screen.Fullscreen();
  s.mute = machine.Muted();
  s.scaling = screen.FullscreenScaling();
  return s;
}

int NoWindow(const char* what) {
  std::string why = what != nullptr && *what != '\0' ? what : "unknown reason";
  if (!HaveDisplay() && !EnvSet("SDL_VIDEODRIVER")) why += " (DISPLAY is not set)";
  std::fprintf(stderr, "gulpo: cannot open a window: %s\n", why.c_str());
  return 1;
}

// The arrows of a player whose keys do not play (during a replay).
class NoArrows final : public ArrowSink {
 public:
  void Press(int) override {}
  void Release(int) override {}
};

// One window event for the game.
struct Loop {
  RunContext& run;
  Pilot& pilot;
  SdlMachine& machine;
  Screen& screen;
  Frame& frame;
  ArrowHolds& holds;
  Gamepads& pads;
  bool present = false;
  bool failed = false;

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        QuitGame(run.game);  // the window closed from outside (or SIGINT/SIGTERM)
        break;
      case SDL_KEYDOWN: {
        const bool repeat = ev.key.repeat != 0;
        const KeyDownAction action =
            ActionForKeyDown(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod, repeat);
        screen.Apply(action.command);
        if (action.vk == 0) break;
        if (!pilot.PlayerPlays()) {
          WatcherKey(action.vk, repeat);
          break;
        }
        if (IsArrowKey(action.vk)) holds.Press(ArrowHolds::kKeyboard, action.vk);
        run.driver.Key(action.vk);  // repeats too: holding I keeps adding credits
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
            PauseWhenAway();
            break;
          case SDL_WINDOWEVENT_MINIMIZED: PauseWhenAway(); break;
          case SDL_WINDOWEVENT_MOVED: screen.Moved(); break;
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
        pads.Handle(ev, holds, [this](int vk) {
          if (pilot.PlayerPlays()) run.driver.Key(vk);
        });
        break;
    }
  }

  // Someone watching a replay: Esc ends it, P pauses it, nothing else plays.
  void WatcherKey(int vk, bool repeat) {
    if (vk == VK_ESCAPE) QuitGame(run.game);
    if (vk == kKeyP && !repeat) pilot.TogglePause(run, machine.WallMs());
  }

  // A game the player turned away from waits for them. It pauses as the P
  // key pauses it, so a recording and a trace hold the pause as a key; a
  // replay goes on.
  void PauseWhenAway() {
    if (pilot.PlayerPlays() && run.game.Game.Playing && !GamePaused(run.game)) run.driver.Key(kKeyP);
  }
};

int RunWindow(const std::string& folder, const Assets& assets, Keeping& keep, Pilot& pilot) {
  const Settings& start = keep.start;
  Screen screen;
  std::string error;
  if (!screen.Open(folder, start.scale, start.scaling, error)) return NoWindow(error.c_str());
  // A saved scale may be too large for this screen (another monitor); one
  // asked for on the command line is worth a word.
  if (keep.askedScale && screen.Scale() < *keep.askedScale) {
    std::fprintf(stderr, "gulpo: warning: a window at scale %d does not fit this screen; using %d\n",
                 *keep.askedScale, screen.Scale());
  }
  SDL_StopTextInput();  // keys only; no input method
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // the game has no use for the mouse

  SdlAudio audio;
  audio.SetMuted(start.mute);
  audio.Open();
  audio.LoadAll(folder);
  FreeTypeGlyphs glyphs;
  LabelText text(glyphs);
  Composer composer(text);
  Frame frame;
  GameClock clock;
  SdlMachine machine(audio, clock);
  Cabinet game(machine, assets);
  Driver driver(game, clock, machine.keys);

  // The load event: the window shows and paints, then the game's defaults;
  // a live run's pilot then puts in place what was saved or asked for (a
  // replay starts from the defaults, as gulpo-sim does).
  screen.Show(start.fullscreen);
  Load(game);
  clock.Set(0);
  const std::int32_t hiScore = pilot.KeepsFiles() ? keep.hiscore.Load(game.Game.HiScore) : game.Game.HiScore;
  RunContext run{game, driver, clock, machine.sounds,
                 {start.enhanced, static_cast<Integer>(start.speed), hiScore}};
  machine.StartClock();
  pilot.Start(run);

  SettingsKeeper keeper(keep.saved, CurrentSettings(game, screen, machine));
  // A finished game's hi score, and settings the player changed, go to
  // their files; at the end whatever is left. A replay keeps none.
  const auto keepFiles = [&](bool ending) {
    if (ending || !game.Game.Playing) keep.hiscore.Offer(game.Game.HiScore);
    const std::int64_t now = machine.WallMs();
    if (const auto due = keeper.Due(CurrentSettings(game, screen, machine), now, ending)) {
      keeper.Written(*due, now, keep.settingsFile.Save(*due));
    }
  };

  NoArrows noArrows;
  ArrowHolds holds(pilot.PlayerPlays() ? static_cast<ArrowSink&>(driver) : noArrows);
  Gamepads pads;
  Loop loop{run, pilot, machine, screen, frame, holds, pads};
  const auto refresh = [&] {
    for (const Rect& r : composer.Update(game.frm, frame)) {
      screen.Upload(frame, r);
      loop.present = true;
    }
  };
  refresh();

  SDL_Event ev;
  while (!game.frm.unloaded && !loop.failed) {
    // The game first catches up with the real clock; the events that came
    // meanwhile then act at the time it caught up to.
    pilot.Advance(run, machine.WallMs());
    while (!game.frm.unloaded && SDL_PollEvent(&ev) != 0) loop.Handle(ev);
    if (game.frm.unloaded || loop.failed) break;
    // At most one present per pass, after every due tick and event.
    refresh();
    if (loop.present) {
      screen.Present();
      loop.present = false;
    }
    if (pilot.KeepsFiles()) keepFiles(false);
    // Sleep until the pilot has something to do, a settings write waiting
    // for its gap is due, or input arrives; the input stays queued for the
    // next pass.
    int timeout = -1;  // only input can move the game on
    std::optional<std::int64_t> wake = pilot.NextWake(run, machine.WallMs());
    if (const auto write = keeper.NextDueMs(CurrentSettings(game, screen, machine)); write && pilot.KeepsFiles()) {
      wake = wake ? std::min(*wake, *write) : *write;
    }
    if (wake) {
      const std::int64_t wait = *wake - machine.WallMs();
      if (wait <= 0) continue;
      timeout = static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
    }
    SDL_WaitEventTimeout(nullptr, timeout);
  }
  if (pilot.KeepsFiles()) keepFiles(true);
  const bool written = pilot.Finish(run, error);
  if (loop.failed) {
    std::fprintf(stderr, "gulpo: the renderer was lost and cannot be restored: %s\n", SDL_GetError());
    return 1;
  }
  if (!written) {
    for (std::size_t at = 0; at < error.size();) {  // one line for each file
      const std::size_t end = std::min(error.find('\n', at), error.size());
      std::fprintf(stderr, "gulpo: %s\n", error.substr(at, end - at).c_str());
      at = end + 1;
    }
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

int RunGame(const SettingsOverride& options, Pilot& pilot) {
  // Every picture is checked before anything shows.
  const std::string folder = ProgramFolder();
  Assets assets;
  std::string error;
  FolderPictures pictures(folder);
  if (!LoadAssets(pictures, assets, error)) return Fail(error);
  Keeping keep;
  keep.saved = keep.settingsFile.Load();
  keep.start = Overridden(keep.saved, options);
  keep.askedScale = options.scale;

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
  const int status = RunWindow(folder, assets, keep, pilot);
  SDL_Quit();
  return status;
}

}  // namespace gulpo
