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
#include "frontend/between_games.h"
#include "frontend/hall_of_fame.h"
#include "frontend/keys_screen.h"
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
#include "frontend/mute.h"
#include "hosts/sdl/sdl_screen.h"
#include "hosts/sdl/tick_timing.h"
#include "hosts/sdl/sdl_x11.h"
#include "game/form.h"

namespace gulpo {

// The catch's sound holds the whole game, but never the player's wish to
// quit: quit's key, the window's close or a signal lets go of it at once. A
// replay at N times the pace waits 1/N of the sound, which plays on.
std::int64_t SdlSpeaker::Play(Sound sound, SoundWait wait) {
  const std::string_view name = FileOf(sound).file;
  const int pace = session_ != nullptr ? session_->HoldPace() : 1;
  const std::int64_t longest = pace > 0 ? audio_->DurationMs(name) / pace : 0;
  const Uint64 start = SDL_GetTicks64();
  const KeyBindings ownKeys;
  const PadBindings ownButtons;
  const KeyBindings& keys = keys_ != nullptr ? *keys_ : ownKeys;
  const PadBindings& pad = pad_ != nullptr ? *pad_ : ownButtons;
  const auto stopWaiting = [&] {
    return QuitPending(keys, pad) || (pace != 1 && static_cast<std::int64_t>(SDL_GetTicks64() - start) >= longest);
  };
  return audio_->Play(name, wait, stopWaiting);
}
void SdlSpeaker::SetMuted(bool muted) { audio_->SetMuted(muted); }
bool SdlSpeaker::Muted() const { return audio_->Muted(); }
int SdlSpeaker::Volume() const { return audio_->Volume(); }
void SdlSpeaker::SetVolume(int percent) { audio_->SetVolume(percent); }

bool QuitPending(const KeyBindings& keys, const PadBindings& pad) {
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  constexpr int kLooked = 32;
  SDL_Event events[kLooked];
  int n = SDL_PeepEvents(events, kLooked, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < n; ++i) {
    const SDL_Keysym& key = events[i].key.keysym;
    if (keys.Translate(VirtualKeyFor(key.sym, key.scancode, key.mod)) == VK_ESCAPE) return true;
  }
  n = SDL_PeepEvents(events, kLooked, SDL_PEEKEVENT, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONDOWN);
  for (int i = 0; i < n; ++i) {
    const auto button = static_cast<SDL_GameControllerButton>(events[i].cbutton.button);
    if (pad.Translate(PadButtonFor(button)) == VK_ESCAPE) return true;
  }
  return false;
}

std::int64_t SdlClock::MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SdlClock::Start() {
  startUs_ = MonotonicUs();
  paceFromReal_ = startUs_;
  paceFromUs_ = 0;
  started_ = true;
}

std::int64_t SdlClock::NowUs() const {
  if (!started_) return 0;
  return paceFromUs_ + (MonotonicUs() - paceFromReal_) * pace_ / 100;
}

void SdlClock::SetPace(int percent) {
  const std::int64_t now = NowUs();
  pace_ = std::clamp(percent, 1, 100);
  paceFromUs_ = now;
  paceFromReal_ = MonotonicUs();
}

std::int64_t SdlClock::RealUsUntil(std::int64_t us) const {
  const std::int64_t ahead = us - NowUs();
  return ahead <= 0 ? 0 : (ahead * 100 + pace_ - 1) / pace_;
}

namespace {

// GULPO_TIMING=FILE: the benchmarks' record of how punctually the game tick
// ran, written when the game ends.
class TimingRecord final : public DriverObserver {
 public:
  TimingRecord(const char* path, const Session& session) : path_(path), session_(&session) {}

  // Called as the clock starts: the moment the game's clock reads 0.
  void ClockStarted(std::int64_t us) { zeroUs_ = us; }
  // Told as each tick's handler has run: the lateness counted includes the
  // handler's own couple of microseconds.
  void OnTick(TimerId id, std::int64_t due) override {
    if (id == TimerId::tmrKeyBoard) {
      timing_.GameTick(zeroUs_ + due * 1000, SdlClock::MonotonicUs(), session_->State().frm.tmrKeyBoard.enabled);
    }
  }
  void Write() const {
    std::string error;
    if (!timing_.Write(path_, error)) std::fprintf(stderr, "gulpo: cannot write the timing: %s\n", error.c_str());
  }

 private:
  std::string path_;
  const Session* session_;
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

Settings CurrentSettings(const Session& session, const SdlClock& clock, const Screen& screen,
                         const SdlSpeaker& speaker, const KeyBindings& keys, const PadBindings& pad) {
  const Cabinet& game = session.State();
  Settings s;
  s.calm = session.Calm();
  s.pace = clock.Pace();
  s.enhanced = game.Game.Enhanced == kTrue;
  s.speed = game.Game.Speed;
  s.scale = screen.Scale();
  s.fullscreen = screen.Fullscreen();
  s.mute = speaker.Muted();
  s.volume = speaker.Volume();
  s.scaling = screen.FullscreenScaling();
  s.keys = keys;
  s.pad = pad;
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

// The window's own files: a finished game's hi score, and settings the
// player changed, go to their files; at the end whatever is left. The
// saving (a lock, syncs) is done off the game's thread: a slow disk never
// delays a tick. A failed save warns, and is not tried again before the
// next change.
class WindowFiles {
 public:
  WindowFiles(Keeping& keep, const Settings& atStart) : keep_(&keep), keeper_(keep.saved, atStart) {}

  void Keep(const Session& session, const Settings& now, std::int64_t nowMs, bool ending) {
    if (const auto score = session.HiScoreToKeep(ending); score && (*score != offered_ || ending)) {
      offered_ = *score;
      saver_.Post("hiscore", [keep = keep_, score = *score, ending] { keep->hiscore.Offer(score, ending); });
    }
    if (const auto due = keeper_.Due(now, nowMs, ending)) {
      saver_.Post("settings", [keep = keep_, settings = *due] { keep->settingsFile.Save(settings); });
      keeper_.Written(*due, nowMs, true);
    }
    if (ending) saver_.Finish();
  }
  // When a settings write waiting for its gap is due.
  std::optional<std::int64_t> NextWriteMs(const Settings& now) { return keeper_.NextDueMs(now); }

 private:
  Keeping* keep_;
  SettingsKeeper keeper_;
  BackgroundSaver saver_;
  std::int32_t offered_ = 0;
};

void WaitForTickOrInput(const SdlClock& clock, std::optional<std::int64_t> dueMs);

// The window's loop and its events for the session.
struct Loop {
  RunContext& run;
  Pilot& pilot;
  SdlClock& clock;
  SdlSpeaker& speaker;
  SdlAudio& audio;
  Screen& screen;
  const Frame& frame;
  ArrowHolds& holds;
  Gamepads& pads;
  WindowFiles* files;  // null: the run keeps no files (a replay)
  KeyBindings& keys;
  PadBindings& pad;
  TextRenderer& text;
  RunMemory* memory;
  std::unique_ptr<KeysScreen> keysScreen{};  // open while the player sets their keys
  bool present = false;
  bool failed = false;
  // The hall of fame, while it shows over the attract screen (which runs
  // on beneath it), and its picture.
  std::unique_ptr<HallOfFameScreen> fame{};
  std::vector<FameLine> fameLines{};
  Frame fameFrame{};
  bool fameClosed = false;  // the game's picture must be shown whole again

  Session& session() { return run.session; }
  Settings Current() { return CurrentSettings(session(), clock, screen, speaker, keys, pad); }

  // Until the game ends or the renderer is lost.
  void Run() {
    while (!session().Ended() && !failed) {
      // The game first catches up with the real clock; the events that came
      // meanwhile then act at the time it caught up to.
      pilot.Advance(run, clock.WallMs());
      SDL_Event ev;
      while (!session().Ended() && SDL_PollEvent(&ev) != 0) Handle(ev);
      // Destroyed from outside is closed: the game ends as on SDL_QUIT.
      if (screen.DestroyedFromOutside()) session().Quit();
      if (session().Ended() || failed) break;
      Show();
      if (files != nullptr) files->Keep(session(), Current(), clock.WallMs(), /*ending=*/false);
      audio.RestWhenSilent(SDL_GetTicks64());
      WaitForTickOrInput(clock, NextWake());
    }
  }

  // The changed regions to the screen; at most one present per pass, after
  // every due tick and event.
  void Show() {
    Refresh();
    if (!present) return;
    screen.Present(keysScreen ? keysScreen->Picture() : fame ? fameFrame : session().Picture());
    present = false;
  }
  // The keys screen or the hall of fame, while one is open, shows in the
  // game's place; the game's own picture goes on being composed beneath it.
  void Refresh() {
    const std::vector<Rect>& played = session().Refresh();
    if (keysScreen) {
      Upload(keysScreen->Picture(), keysScreen->Refresh());
    } else if (fame) {
      Upload(fameFrame, fame->Compose(fameFrame));
    } else if (fameClosed) {
      fameClosed = false;
      Upload(session().Picture(), {Rect{0, 0, Frame::width, Frame::height}});
    } else {
      Upload(session().Picture(), played);
    }
  }
  void Upload(const Frame& picture, const std::vector<Rect>& rects) {
    for (const Rect& r : rects) {
      screen.Upload(picture, r);
      present = true;
    }
  }

  // When the pilot has something to do, or a settings write waiting for its
  // gap is due; input wakes the loop sooner, and stays queued for it.
  std::optional<std::int64_t> NextWake() {
    std::optional<std::int64_t> wake = pilot.NextWake(run, clock.WallMs());
    if (files == nullptr) return wake;
    if (const auto write = files->NextWriteMs(Current())) wake = wake ? std::min(*wake, *write) : *write;
    return wake;
  }

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        session().Quit();  // the window closed from outside (or SIGINT/SIGTERM)
        break;
      case SDL_KEYDOWN: KeyDown(ev.key); break;
      case SDL_KEYUP: {
        const int vk = keys.Translate(VirtualKeyFor(ev.key.keysym.sym, ev.key.keysym.scancode, ev.key.keysym.mod));
        if (IsArrowKey(vk)) holds.Release(ArrowHolds::kKeyboard, vk);
        break;
      }
      case SDL_WINDOWEVENT: WindowEvent(ev.window); break;
      case SDL_SYSWMEVENT: screen.HandleSystemEvent(ev); break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (!screen.Reset(frame, ev.type == SDL_RENDER_DEVICE_RESET)) failed = true;
        present = true;
        break;
      default:
        pads.Handle(ev, pad, holds, [this](int vk) { PadKeyDown(vk); }, [this](PadButton b) { return KeysScreenButton(b); });
        break;
    }
  }

  void KeyDown(const SDL_KeyboardEvent& key) {
    const bool repeat = key.repeat != 0;
    const KeyDownAction action = ActionForKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod, repeat);
    if (const char* notice = screen.Apply(action.command)) session().ShowNotice(notice);
    if (action.vk == 0) return;
    if (fame) {
      FameKey(action.vk);  // the game hears nothing while the list shows
      return;
    }
    if (KeysScreenKey(action.vk, repeat)) return;
    // The player's keys become the game's here, before anything of the
    // game hears them: a recording holds the game's own keys.
    const int vk = keys.Translate(action.vk);
    if (vk == 0 || WindowsKey(vk, repeat)) return;
    if (!pilot.PlayerPlays()) {
      WatcherKey(vk, repeat);
    } else if (IsArrowKey(vk)) {
      holds.Press(ArrowHolds::kKeyboard, vk);
    } else {
      session().Key(vk);  // repeats too: holding I keeps adding credits
    }
  }

  // A pad's key-down, already the game's own key (its arrows are held).
  void PadKeyDown(int vk) {
    if (fame) FameKey(vk);  // Start watches the chosen game, as Enter does
    else if (WindowsKey(vk, /*repeat=*/false)) return;
    else if (!pilot.PlayerPlays()) WatcherKey(vk, /*repeat=*/false);
    else session().Key(vk);
  }

  // The keys the window itself answers, from the keyboard or a pad.
  bool WindowsKey(int vk, bool repeat) {
    return ChangeVolume(vk) || (!repeat && BetweenGamesKey(vk));  // no game keys, as the size keys
  }

  void WindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
      // The keyboard's releases go to the window that has the focus now.
      case SDL_WINDOWEVENT_FOCUS_LOST:
        holds.ReleaseHolder(ArrowHolds::kKeyboard);
        Away();
        break;
      case SDL_WINDOWEVENT_MINIMIZED: Away(); break;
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
  }

  // K between games opens the keys screen; while it is open every key is
  // its own. Whether it took the key.
  bool KeysScreenKey(int vk, bool repeat) {
    if (keysScreen) {
      if (!repeat) keysScreen->Key(vk);
      KeysScreenChanged();
      return true;
    }
    if (vk != kKeysScreenKey || repeat || !pilot.PlayerPlays() || session().State().Game.Playing) return false;
    // The arrows held now would stay held unseen.
    holds.ReleaseHolder(ArrowHolds::kKeyboard);
    keysScreen = std::make_unique<KeysScreen>(keys, pad, text);
    return true;
  }

  // While the keys screen is open a pad's buttons are its own.
  bool KeysScreenButton(PadButton b) {
    if (!keysScreen) return false;
    keysScreen->Button(b);
    KeysScreenChanged();
    return true;
  }

  void KeysScreenChanged() {
    if (keysScreen->Closed()) {
      keysScreen.reset();
      screen.Upload(session().Picture(), Rect{0, 0, Frame::width, Frame::height});
    }
    present = true;
  }

  // 9 and 0 turn the sound down and up in tenths, a caption saying how loud.
  bool ChangeVolume(int vk) {
    constexpr int kVolumeStep = 10;
    if (vk != '9' && vk != '0') return false;
    const int volume = std::clamp(speaker.Volume() + (vk == '0' ? kVolumeStep : -kVolumeStep), 0, 100);
    speaker.SetVolume(volume);
    session().ShowNotice("VOLUME " + std::to_string(volume) + "%");
    return true;
  }

  // C, H and T between games (frontend/between_games.h): the window's own
  // keys, as 9 and 0. Whether it took the key.
  bool BetweenGamesKey(int vk) {
    switch (gulpo::BetweenGamesKey(vk, session(), pilot.PlayerPlays())) {
      case BetweenGames::kNone: return false;
      case BetweenGames::kCalm: ToggleCalm(session()); break;
      case BetweenGames::kHallOfFame: OpenFame(); break;
      case BetweenGames::kPace:
        clock.SetPace(NextPace(clock.Pace()));
        pilot.PaceIs(clock.Pace());
        ShowPace(session(), clock.Pace());
        break;
    }
    return true;
  }

  // H between games: the best kept games, read now (a game kept since the
  // last look is among them).
  void OpenFame() {
    fameLines = pilot.HallOfFame();
    fameFrame = Frame();
    fame = std::make_unique<HallOfFameScreen>(fameLines, text);
    holds.ReleaseHolder(ArrowHolds::kKeyboard);
  }

  void FameKey(int vk) {
    switch (fame->Key(vk)) {
      case HallOfFameScreen::Choice::kNone: break;
      case HallOfFameScreen::Choice::kBack:
        fame.reset();
        fameClosed = true;
        break;
      case HallOfFameScreen::Choice::kWatch:
        // The window closes and the chosen game plays in the replay's; the
        // game comes back after it, as the player left it (its settings).
        if (memory != nullptr) {
          memory->watchNext = fameLines[fame->Selected()].path;
          session().Quit();
        }
        break;
    }
  }

  // Someone watching a replay: Esc ends it, the replay's own keys (pause,
  // step, pace, jump) go to its pilot, nothing else plays.
  void WatcherKey(int vk, bool repeat) {
    if (vk == VK_ESCAPE) session().Quit();
    else pilot.WatcherKey(run, vk, repeat, clock.WallMs());
  }

  // A game the player turned away from waits for them; a replay goes on.
  void Away() {
    if (pilot.PlayerPlays()) session().Away();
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
void WaitForTickOrInput(const SdlClock& clock, std::optional<std::int64_t> dueMs) {
  if (!dueMs) {
    SDL_WaitEvent(nullptr);
    return;
  }
  constexpr std::int64_t kShortOfTickUs = 2000;
  const std::int64_t dueUs = *dueMs * 1000;
  const std::int64_t coarseUs = clock.RealUsUntil(dueUs) - kShortOfTickUs;
  if (coarseUs >= 1000) {
    const auto ms = static_cast<int>(std::min<std::int64_t>(coarseUs / 1000, INT_MAX));
    if (SDL_WaitEventTimeout(nullptr, ms) != 0) return;
  }
  const std::int64_t restUs = clock.RealUsUntil(dueUs);
  if (restUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(restUs));
}

// Opens the window at the scale asked for or saved. A saved scale may be
// too large for this screen (another monitor); one asked for on the command
// line is worth a word.
bool OpenScreen(Screen& screen, const std::string& folder, const Keeping& keep, std::string& error) {
  if (!screen.Open(folder, keep.start.scale, keep.start.scaling, error)) return false;
  if (keep.askedScale && screen.Scale() < *keep.askedScale) {
    std::fprintf(stderr, "gulpo: warning: a window at scale %d does not fit this screen; using %d\n",
                 *keep.askedScale, screen.Scale());
  }
  SDL_StopTextInput();  // keys only; no input method
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // the game has no use for the mouse
  return true;
}

// GULPO_TIMING=FILE asks for the benchmarks' record of the game tick.
std::unique_ptr<TimingRecord> TimingAsked(Session& session) {
  const char* path = std::getenv("GULPO_TIMING");
  if (path == nullptr || *path == '\0') return nullptr;
  auto timing = std::make_unique<TimingRecord>(path, session);
  session.Watch(*timing);
  return timing;
}

// What a finished run says: 0 when all went well.
int EndStatus(bool failed, bool written, const std::string& error) {
  if (failed) {
    std::fprintf(stderr, "gulpo: the renderer was lost and cannot be restored: %s\n", SDL_GetError());
    return 1;
  }
  if (written) return 0;
  for (std::size_t at = 0; at < error.size();) {  // one line for each file
    const std::size_t end = std::min(error.find('\n', at), error.size());
    std::fprintf(stderr, "gulpo: %s\n", Printable(error.substr(at, end - at)).c_str());
    at = end + 1;
  }
  return 1;
}

// Sound as the player left it (or asked for it).
void SetUpAudio(SdlAudio& audio, const Settings& start, RunMemory* memory) {
  if (memory != nullptr) audio.TellOnce(&memory->audioTold);
  audio.SetMuted(start.mute);
  audio.SetVolume(start.volume);
}

// The load event has run: the game's defaults; a live run's pilot then puts
// in place what was saved or asked for (a replay starts from the defaults,
// as gulpo-sim does).
void StartPilot(RunContext& run, Pilot& pilot, Keeping& keep, const SdlSpeaker& speaker) {
  const std::int32_t builtIn = run.session.State().Game.HiScore;
  run.start = {keep.start.enhanced, static_cast<Integer>(keep.start.speed),
               pilot.KeepsFiles() ? keep.hiscore.Load(builtIn) : builtIn};
  pilot.Start(run);
  // Started without sound: a second's caption says so, as M's would.
  if (speaker.Muted()) run.session.ShowNotice(kSoundOffNotice);
}

int RunWindow(const std::string& folder, const Assets& assets, Keeping& keep, const FontSearch& font,
              Pilot& pilot, RunMemory* memory) {
  Screen screen;
  std::string error;
  if (!OpenScreen(screen, folder, keep, error)) return NoWindow(error);
  FreeTypeGlyphs glyphs(font);
  LabelText text(glyphs);
  SdlAudio audio;
  SetUpAudio(audio, keep.start, memory);
  SdlSpeaker speaker(audio);
  SdlClock clock;
  // The window wakes for every tick: a tick more than an interval late was
  // held up by a stall. The real time a waiting sound holds a live game is
  // the game's time too; a replay's script says how long its sounds held.
  Session session(assets, speaker, {.catchUpAfterMs = 0, .measureHolds = pilot.PlayerPlays()});
  session.UseText(text);
  speaker.PaceHoldsBy(session);
  session.SetCalm(keep.start.calm);
  RunContext run{session, {}};
  StartPilot(run, pilot, keep, speaker);
  const std::unique_ptr<TimingRecord> timing = TimingAsked(session);

  // The window goes fullscreen only when it shows; that is the start's
  // doing (a saved setting or an option), not a change by the player.
  // The player's keys; a replay reads the recording's own keys, and its
  // watcher's keys are the player's too.
  KeyBindings keys = keep.start.keys;
  PadBindings pad = keep.start.pad;
  speaker.QuitBy(keys, pad);
  Settings atStart = CurrentSettings(session, clock, screen, speaker, keys, pad);
  atStart.fullscreen = keep.start.fullscreen;
  atStart.pace = keep.start.pace;  // set as the clock starts
  std::optional<WindowFiles> files;
  if (pilot.KeepsFiles()) files.emplace(keep, atStart);  // a replay keeps none
  NoArrows noArrows;
  ArrowHolds holds(pilot.PlayerPlays() ? session.Arrows() : noArrows);
  Gamepads pads;
  Loop loop{run,  pilot, clock, speaker, audio, screen, session.Picture(), holds, pads, files ? &*files : nullptr,
            keys, pad, text, memory};
  loop.Refresh();
  screen.Show(keep.start.fullscreen, session.Picture());
  loop.present = false;
  clock.Start();
  // A replay keeps its own pace (its arrows), a live game the player's.
  if (pilot.KeepsFiles()) {
    clock.SetPace(keep.start.pace);
    pilot.PaceIs(keep.start.pace);
  }
  WakeUpOnTime();
  if (timing) timing->ClockStarted(clock.StartUs());
  // What the first frame does not need comes after it: the sounds (the
  // first one the attract screen can ask for is a coin's).
  audio.Open();
  audio.LoadAll(folder);

  loop.Run();
  if (files) files->Keep(session, loop.Current(), clock.WallMs(), /*ending=*/true);
  if (timing) timing->Write();
  const bool written = pilot.Finish(run, error);
  return EndStatus(loop.failed, written, error);
}

}  // namespace

bool MessageBoxAllowed() {
  if (EnvSet("GULPO_NO_MESSAGE_BOX")) return false;
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    if (IsVirtualDriver(driver)) return false;
  }
  return HaveDisplay();
}

int RunGame(const SettingsOverride& options, Pilot& pilot, const std::string& fontFile, RunMemory* memory) {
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
  const int status = RunWindow(folder, assets, keep, font, pilot, memory);
  SDL_Quit();
  return status;
}

}  // namespace gulpo
