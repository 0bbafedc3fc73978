#include "hosts/sdl/sdl_app.h"
#include "host/printable.h"

#include <SDL.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "frontend/attract.h"
#include "frontend/pause.h"
#include "frontend/program.h"
#include "game/cabinet.h"
#include "files/files.h"
#include "text/freetype_glyphs.h"
#include "files/hiscore_file.h"
#include "files/saver.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/sdl_gamepad.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_message_box.h"
#include "hosts/sdl/sdl_screen.h"
#include "hosts/sdl/tick_timing.h"
#include "hosts/sdl/sdl_x11.h"
#include "game/form.h"

namespace gulpo {

// The catch's sound holds the whole game, but never the player's wish to
// quit: Esc, the window's close or a signal lets go of it at once. The
// game's clock moves on by what it held.
void SdlMachine::PlaySound(std::string_view name, int flag) {
  sounds.emplace_back(name);
  const std::int64_t held = audio_->Play(name, flag, QuitPending);
  if (flag == SND_SYNC) clock_->SoundHeld(held);
}
void SdlMachine::SetMuted(bool muted) { audio_->SetMuted(muted); }
bool SdlMachine::Muted() const { return audio_->Muted(); }

bool QuitPending() {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  SDL_Event keys[32];
  const int n = SDL_PeepEvents(keys, 32, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < n; ++i) {
    if (keys[i].key.keysym.sym == SDLK_ESCAPE) return true;
  }
  return false;
}

std::int64_t SdlMachine::MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SdlMachine::StartClock() {
  startUs_ = MonotonicUs();
  started_ = true;
}

namespace {

// GULPO_TIMING=FILE: the benchmarks' record of how punctually the game tick
// ran, written when the game ends.
class TimingRecord final : public DriverObserver {
 public:
  TimingRecord(const char* path, const Cabinet& game) : path_(path), game_(&game) {}

  // Called as the clock starts: the moment the game's clock reads 0.
  void ClockStarted(std::int64_t us) { zeroUs_ = us; }
  // Told as each tick's handler has run: the lateness counted includes the
  // handler's own couple of microseconds.
  void OnTick(TimerId id, std::int64_t due) override {
    if (id == TimerId::tmrKeyBoard) {
      timing_.GameTick(zeroUs_ + due * 1000, SdlMachine::MonotonicUs(), game_->frm.tmrKeyBoard.enabled);
    }
  }
  void Write() const {
    std::string error;
    if (!timing_.Write(path_, error)) std::fprintf(stderr, "gulpo: cannot write the timing: %s\n", error.c_str());
  }

 private:
  std::string path_;
  const Cabinet* game_;
  TickTiming timing_;
  std::int64_t zeroUs_ = 0;
};

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

bool IsVirtualDriver(const char* driver) {
  return SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

bool HaveDisplay() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"); }

// Asks SDL for X11 (or the console) only, unless the player chose a video
// driver or a Wayland display is named: trying Wayland without one would
// only have its library complain about XDG_RUNTIME_DIR.
void ChooseVideoDriver() {
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
}

// A start-up failure: stderr always, and a box of the game's own where one
// can show, so that it ends with the game.
int Fail(const std::string& message, const FontSearch& font) {
  std::fprintf(stderr, "gulpo: %s\n", Printable(message).c_str());
  if (MessageBoxAllowed()) {
    ChooseVideoDriver();
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      FreeTypeGlyphs glyphs(font);
      LabelText text(glyphs);
      ShowErrorBox("Gulpo", "Gulpo cannot start:\n" + message, text);
      SDL_Quit();
    }
  }
  return 1;
}

void Warn(const std::string& message) { std::fprintf(stderr, "gulpo: warning: %s\n", Printable(message).c_str()); }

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

// The display the game was told to use, as the environment names it.
std::string DisplayNamed() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (EnvSet(name)) return std::string(name) + "=" + std::getenv(name);
  }
  return {};
}

int NoWindow(const std::string& why) {
  std::fprintf(stderr, "gulpo: cannot open a window: %s\n", why.empty() ? "unknown reason" : Printable(why).c_str());
  return 1;
}

// No video driver could start: say which display was tried.
int NoDisplay(const char* sdlError) {
  const std::string named = DisplayNamed();
  if (EnvSet("SDL_VIDEODRIVER")) {
    return NoWindow(std::string("SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER") + ": " + sdlError);
  }
  if (named.empty()) return NoWindow("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  return NoWindow("no display found at " + named + " (is its server running, and may this user use it?)");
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
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            screen.Invalidate();
            present = true;
            break;
          default: break;
        }
        break;
      case SDL_SYSWMEVENT:
        screen.HandleSystemEvent(ev);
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

// Linux lets a sleeping thread wake up to 50 us late by default, to gather
// wake-ups; the game thread wakes on time instead, a hundred times a second.
void WakeUpOnTime() {
#if defined(__linux__)
  constexpr unsigned long kTimerSlackNs = 1000;
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
#endif
}

// Sleeps until the moment `dueMs` on the real clock (a tick, or a settings
// write; none: only input wakes it) or until input arrives, which stays
// queued for the loop. Waiting for input counts in whole milliseconds and
// may end a little early, so it stops short of the tick and the last
// stretch is slept on the microsecond clock: a tick starts within a few tens
// of microseconds of its moment, never a millisecond late.
void WaitForTickOrInput(const SdlMachine& machine, std::optional<std::int64_t> dueMs) {
  if (!dueMs) {
    SDL_WaitEvent(nullptr);
    return;
  }
  constexpr std::int64_t kShortOfTickUs = 2000;
  const std::int64_t dueUs = *dueMs * 1000;
  const std::int64_t coarseUs = dueUs - machine.NowUs() - kShortOfTickUs;
  if (coarseUs >= 1000) {
    const auto ms = static_cast<int>(std::min<std::int64_t>(coarseUs / 1000, INT_MAX));
    if (SDL_WaitEventTimeout(nullptr, ms) != 0) return;
  }
  const std::int64_t restUs = dueUs - machine.NowUs();
  if (restUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(restUs));
}

int RunWindow(const std::string& folder, const Assets& assets, Keeping& keep, const FontSearch& font,
              Pilot& pilot) {
  const Settings& start = keep.start;
  Screen screen;
  std::string error;
  if (!screen.Open(folder, start.scale, start.scaling, error)) return NoWindow(error);
  // A saved scale may be too large for this screen (another monitor); one
  // asked for on the command line is worth a word.
  if (keep.askedScale && screen.Scale() < *keep.askedScale) {
    std::fprintf(stderr, "gulpo: warning: a window at scale %d does not fit this screen; using %d\n",
                 *keep.askedScale, screen.Scale());
  }
  SDL_StopTextInput();  // keys only; no input method
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // the game has no use for the mouse

  FreeTypeGlyphs glyphs(font);
  LabelText text(glyphs);
  Composer composer(text);
  Frame frame;
  SdlAudio audio;
  audio.SetMuted(start.mute);
  GameClock clock;
  SdlMachine machine(audio, clock);
  Cabinet game(machine, assets);
  Driver driver(game, clock, machine.keys);

  // The load event: the game's defaults; a live run's pilot then puts in
  // place what was saved or asked for (a replay starts from the defaults,
  // as gulpo-sim does). The window shows its first picture after that.
  Load(game);
  clock.Set(0);
  const std::int32_t hiScore = pilot.KeepsFiles() ? keep.hiscore.Load(game.Game.HiScore) : game.Game.HiScore;
  RunContext run{game, driver, clock, machine.sounds,
                 {start.enhanced, static_cast<Integer>(start.speed), hiScore}};
  pilot.Start(run);
  const char* timingPath = std::getenv("GULPO_TIMING");
  std::unique_ptr<TimingRecord> timing;
  if (timingPath != nullptr && *timingPath != '\0') {
    timing = std::make_unique<TimingRecord>(timingPath, game);
    driver.Watch(*timing);
  }

  // The window goes fullscreen only when it shows; that is the start's
  // doing (a saved setting or an option), not a change by the player.
  Settings atStart = CurrentSettings(game, screen, machine);
  atStart.fullscreen = start.fullscreen;
  SettingsKeeper keeper(keep.saved, atStart);
  // A finished game's hi score, and settings the player changed, go to
  // their files; at the end whatever is left. A replay keeps none. The
  // saving (a lock, syncs) is done off this thread: a slow disk never
  // delays a tick. A failed save warns, and is not tried again before the
  // next change.
  BackgroundSaver saver;
  std::int32_t offered = 0;
  const auto keepFiles = [&](bool ending) {
    const std::int32_t score = game.Game.HiScore;
    if ((ending || !game.Game.Playing) && (score != offered || ending)) {
      offered = score;
      saver.Post("hiscore", [&keep, score, ending] { keep.hiscore.Offer(score, ending); });
    }
    const std::int64_t now = machine.WallMs();
    if (const auto due = keeper.Due(CurrentSettings(game, screen, machine), now, ending)) {
      saver.Post("settings", [&keep, settings = *due] { keep.settingsFile.Save(settings); });
      keeper.Written(*due, now, true);
    }
    if (ending) saver.Finish();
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
  screen.Show(start.fullscreen, frame);
  loop.present = false;
  machine.StartClock();
  WakeUpOnTime();
  if (timing) timing->ClockStarted(machine.StartUs());
  // What the first frame does not need comes after it: the sounds (the
  // first one the attract screen can ask for is a coin's).
  audio.Open();
  audio.LoadAll(folder);

  SDL_Event ev;
  while (!game.frm.unloaded && !loop.failed) {
    // The game first catches up with the real clock; the events that came
    // meanwhile then act at the time it caught up to.
    pilot.Advance(run, machine.WallMs());
    while (!game.frm.unloaded && SDL_PollEvent(&ev) != 0) loop.Handle(ev);
    // Destroyed from outside is closed: the game ends as on SDL_QUIT.
    if (screen.DestroyedFromOutside()) QuitGame(game);
    if (game.frm.unloaded || loop.failed) break;
    // At most one present per pass, after every due tick and event.
    refresh();
    if (loop.present) {
      screen.Present(frame);
      loop.present = false;
    }
    if (pilot.KeepsFiles()) keepFiles(false);
    audio.RestWhenSilent(SDL_GetTicks64());
    // Sleep until the pilot has something to do, a settings write waiting
    // for its gap is due, or input arrives; the input stays queued for the
    // next pass.
    std::optional<std::int64_t> wake = pilot.NextWake(run, machine.WallMs());
    if (const auto write = keeper.NextDueMs(CurrentSettings(game, screen, machine)); write && pilot.KeepsFiles()) {
      wake = wake ? std::min(*wake, *write) : *write;
    }
    WaitForTickOrInput(machine, wake);
  }
  if (pilot.KeepsFiles()) keepFiles(true);
  if (timing) timing->Write();
  const bool written = pilot.Finish(run, error);
  if (loop.failed) {
    std::fprintf(stderr, "gulpo: the renderer was lost and cannot be restored: %s\n", SDL_GetError());
    return 1;
  }
  if (!written) {
    for (std::size_t at = 0; at < error.size();) {  // one line for each file
      const std::size_t end = std::min(error.find('\n', at), error.size());
      std::fprintf(stderr, "gulpo: %s\n", Printable(error.substr(at, end - at)).c_str());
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

int RunGame(const SettingsOverride& options, Pilot& pilot, const std::string& fontFile) {
  FontSearch font;
  font.requested = fontFile;
  // Every picture is checked before anything shows.
  const std::string folder = ProgramFolder();
  Assets assets;
  std::string error;
  FolderPictures pictures(folder);
  if (!LoadAssets(pictures, assets, error)) return Fail(error, font);
  Keeping keep;
  keep.saved = keep.settingsFile.Load();
  keep.start = Overridden(keep.saved, options);
  keep.askedScale = options.scale;

  // Without a session bus, SDL's D-Bus library would start one of its own
  // (dbus-launch --autolaunch) and leave it running after the game ends.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", /*overwrite=*/0);
  ChooseVideoDriver();
  X11WindowWatch::InstallErrorHandler();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return NoDisplay(SDL_GetError());
  // Pads are a comfort: without them the keyboard plays as ever.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "gulpo: warning: game controllers are not available: %s\n", SDL_GetError());
  }
  // With no display SDL falls back on a driver that draws nowhere; the game
  // would run unseen. Only a player (or a test) who asks for one gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && IsVirtualDriver(driver) && !EnvSet("SDL_VIDEODRIVER")) {
    SDL_Quit();
    const std::string named = DisplayNamed();
    return NoWindow("no display found" + (named.empty() ? std::string() : " at " + named) +
                    ", only SDL's \"" + driver + "\" driver");
  }
  const int status = RunWindow(folder, assets, keep, font, pilot);
  SDL_Quit();
  return status;
}

}  // namespace gulpo
