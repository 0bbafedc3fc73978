#include "hosts/web/web_page.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "text/baked_glyphs.h"
#include "files/files.h"
#include "input/pad_keys.h"
#include "hosts/web/page_game.h"
#include "hosts/web/web_kept.h"
#include "text/text_layout.h"
#include "codec/wav_info.h"
#include "hosts/web/web_keys.h"
#include "frontend/between_games.h"
#include "frontend/hall_of_fame.h"
#include "frontend/pause.h"
#include "files/settings_file.h"
#include "input/key_bindings.h"
#include "replay/hall_of_fame.h"

extern "C" {
void gulpo_page_present(const std::uint8_t* rgba, int x, int y, int w, int h);
void gulpo_page_play(const char* name);
void gulpo_page_mute(int muted);
void gulpo_page_unlock_audio();
void gulpo_page_pause_audio(int paused);
void gulpo_page_fail(const char* message);
void gulpo_page_ready(void* program);
int gulpo_page_focused();
int gulpo_page_offscreen();
int gulpo_page_typing();
void gulpo_page_sample_pads();
void gulpo_page_watch_kept(const char* name);
int gulpo_page_read_pad(int index, int* buttons, int buttonRoom, double* axes, int axisRoom);
void gulpo_page_keys_changed();
void gulpo_page_controls_changed();
}

namespace gulpo {
namespace {

// What the game's captions say to someone who plays by touch: the
// cabinet's buttons by the names the page's buttons carry, and no key a
// phone lacks.
constexpr const char* kTouchKeyHelp = "Tap Insert Coin, then 1 Player   Swipe or use the pad to steer";
constexpr const char* kTouchPaused = "PAUSED - TAP RESUME";
const FameWords kTouchFame{"Pad up and down choose   Watch plays it   Back returns", "TAP WATCH TO SEE THIS GAME"};

class WebSpeaker final : public PageSpeaker {
 public:
  void Start(std::string_view name) override { gulpo_page_play(std::string(name).c_str()); }
  void SetMuted(bool muted) override { gulpo_page_mute(muted ? 1 : 0); }
};

// The Gamepad API's standard layout, by index, as SDL's buttons; its
// triggers (6 and 7) are axes to SDL, and no button to the game.
constexpr std::array<PadButton, 17> kStandardButtons{
    PadButton::kA,         PadButton::kB,          PadButton::kX,      PadButton::kY,
    PadButton::kLeftShoulder, PadButton::kRightShoulder, PadButton::kNone, PadButton::kNone,
    PadButton::kBack,      PadButton::kStart,      PadButton::kLeftStick, PadButton::kRightStick,
    PadButton::kDpadUp,    PadButton::kDpadDown,   PadButton::kDpadLeft, PadButton::kDpadRight,
    PadButton::kGuide};
// The standard layout's buttons and the left stick's two axes: all the game
// reads of a pad, and all the page writes (page.js's readPad).
constexpr int kStandardButtonCount = 17;
constexpr int kStickAxes = 2;

// A stick's axis from -1 to 1 as the mapper's -32767 to 32767; anything
// else a browser might hand over (NaN) rests in the middle.
int StickValue(double axis) {
  if (!std::isfinite(axis)) return 0;
  return static_cast<int>(std::lround(std::fmax(-1.0, std::fmin(1.0, axis)) * 32767.0));
}

// Pad `index` of the page's last sample; a missing pad, or one in a layout
// the game does not know, reads as unplugged.
PadReading ReadPad(int index) {
  std::array<int, kStandardButtonCount> pressed{};
  std::array<double, kStickAxes> axes{};
  PadReading r;
  if (gulpo_page_read_pad(index, pressed.data(), kStandardButtonCount, axes.data(), kStickAxes) == 0) return r;
  r.connected = true;
  for (std::size_t place = 0; place < kStandardButtons.size(); ++place) {
    if (kStandardButtons[place] != PadButton::kNone) r.Button(kStandardButtons[place]) = pressed[place] != 0;
  }
  r.x = StickValue(axes[0]);
  r.y = StickValue(axes[1]);
  return r;
}

// Everything the page keeps between the browser's events. It lives as long
// as the page does.
struct WebProgram {
  WebProgram(Assets loaded, BakedGlyphs baked, std::map<std::string, std::int64_t> soundMs)
      : assets(std::move(loaded)),
        glyphs(std::move(baked)),
        game(assets, text, speaker, [] { return emscripten_get_now(); }, std::move(soundMs)) {}

  Assets assets;
  BakedGlyphs glyphs;
  LabelText text{glyphs};
  WebSpeaker speaker;
  PageGame game;
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(static_cast<std::size_t>(Frame::width) * Frame::height * 4);
  std::array<PolledPad, 4> pads{};  // the Gamepad API's first four
  bool padSeen = false;             // one of them was plugged in at the last look
  bool padCame = true;              // the browser said a pad came since (the first look reads them too)
  long wakeTimer = 0;               // the timer set for the next look; 0: an animation frame is asked for
  bool offscreen = false;           // the picture is drawn through an OffscreenCanvas (page.js)
  PageKeeping kept;
  PageGames games;
  ShowMaker replays;
  std::unique_ptr<PageShow> show;  // a recording played back, while it lasts
  std::string replayError;         // the last answer to gulpo_web_replay
  bool focused = true;
  std::string state;  // the last answer to gulpo_web_state
  std::string trace;  // ... to gulpo_web_trace
  std::string recording;  // ... to gulpo_web_recording
  std::string keptGames;  // ... to gulpo_web_kept_games
  // The captions as the game wrote them, for the keyboard.
  std::string keysCaption;
  std::string pausedCaption;
  // The keys panel: the action waiting for its key, if any, and what the
  // panel says under its list.
  std::optional<Action> binding;
  std::string bindCaption;
  std::string keysJson;  // the last answer to gulpo_web_keys
  std::string settingsJson;  // ... to gulpo_web_settings
  bool touch = false;  // the player uses touch: the hall of fame names the page's buttons
  // The hall of fame, while it shows over the attract screen (which runs
  // on beneath it), its lines and its picture.
  std::unique_ptr<HallOfFameScreen> fame;
  std::vector<FameLine> fameLines;
  Frame fameFrame;
  std::uint32_t controls = 0;  // what the page's controls showed at the last look (ControlsOf)
};

// The keys panel asks for a key or a pad's button: it is the asked action's
// unless another action has it.
void Bind(WebProgram& p, Bindings& b, int code) {
  const Bindings::Outcome outcome = b.Bind(*p.binding, code);
  p.bindCaption = RefusalText(b.Kind(), code, outcome);
  if (outcome.refusal == Bindings::Refusal::kNone) p.binding.reset();
}

// Returns whether any pad is plugged in.
bool PollPads(WebProgram& p) {
  gulpo_page_sample_pads();
  // While the panel asks, a button pressed is its answer.
  const auto take = [&p](PadButton b) {
    if (!p.binding) return false;
    Bind(p, p.kept.padBindings(), static_cast<int>(b));
    gulpo_page_keys_changed();
    return true;
  };
  bool seen = false;
  for (int i = 0; i < static_cast<int>(p.pads.size()); ++i) {
    const PadReading reading = ReadPad(i);
    seen = seen || reading.connected;
    const std::vector<PadKey> keys = p.pads[static_cast<std::size_t>(i)].Poll(reading, p.focused, p.kept.padBindings(), take);
    if (!keys.empty()) p.game.PadKeys(i, keys);
  }
  return seen;
}

void Present(WebProgram& p, const Frame& picture, const std::vector<Rect>& rects) {
  for (const Rect& r : FewerRegions(rects)) {
    CopyToRgba(picture, r, p.rgba.data());
    gulpo_page_present(p.rgba.data(), r.x, r.y, r.w, r.h);
  }
}

void PresentWhole(WebProgram& p, const Frame& picture) { Present(p, picture, {Rect{0, 0, Frame::width, Frame::height}}); }

// A show's frame instead of the game's; when it ends, the game's picture
// again and its clock going on.
void ShowFrame(WebProgram& p) {
  const Frame* picture = p.show->AnimationFrame(emscripten_get_now());
  for (const std::string& sound : p.show->TakeSounds()) gulpo_page_play(sound.c_str());
  if (picture != nullptr) {
    PresentWhole(p, *picture);
    return;
  }
  p.show.reset();
  p.game.Show();
  PresentWhole(p, p.game.Picture());
}

// What the page's own controls show, packed: whether a game is on, a
// replay's state, paused, the calm picture, the pace and the hall of fame.
std::uint32_t ControlsOf(const WebProgram& p) {
  const bool playing = p.game.session().State().Game.Playing != 0;
  const std::uint32_t replaying = !p.show ? 0 : p.show->Ended() ? 2 : 1;
  const bool paused = p.show ? p.show->Paused() : p.game.session().Paused();
  return (playing ? 1U : 0U) | replaying << 1 | (paused ? 8U : 0U) | (p.game.session().Calm() ? 16U : 0U) |
         (p.fame ? 32U : 0U) | static_cast<std::uint32_t>(p.game.Pace()) << 8;
}

// The page's controls follow the game when it changed what they show,
// rather than asking it a few times a second: each of those asks woke
// the page on its own.
void FollowTheControls(WebProgram& p) {
  const std::uint32_t now = ControlsOf(p);
  if (now == p.controls) return;
  p.controls = now;
  gulpo_page_controls_changed();
}

void LookAtTheGame(WebProgram& p) {
  if (p.show) {
    ShowFrame(p);
    FollowTheControls(p);
    return;
  }
  // While a pad is plugged in the pads are read at every look; else only
  // once the browser says one came (gamepadconnected, page.js): reading
  // them costs the browser more than a game tick, and a browser shows a
  // pad only once a button of it went down, saying so then.
  if (p.padSeen || p.padCame) {
    p.padCame = false;
    p.padSeen = PollPads(p);
  }
  // The game's own picture goes on being composed beneath the hall of fame.
  const std::vector<Rect>& played = p.game.AnimationFrame();
  if (p.fame) Present(p, p.fameFrame, p.fame->Compose(p.fameFrame));
  else Present(p, p.game.Picture(), played);
  p.kept.Keep(p.game, static_cast<std::int64_t>(emscripten_get_now()), /*ending=*/false);
  p.games.Keep(p.game.session().State(), p.game.GameTicks(), [&p] { return p.game.Recording(); }, /*leaving=*/false);
  FollowTheControls(p);
}

// When the page looks at the game again. While anything may change from
// one screen refresh to the next (a replay, the hall of fame, a sound
// holding the game, a pad whose buttons only a look can see), at every
// animation frame; otherwise a timer wakes it when the next tick falls due,
// so the attract screen, whose timers tick ten times a second, costs the
// browser ten looks a second rather than sixty. Keys and the page's
// controls wake it at once (WakeNow), and it looks at least every
// kLongestWaitMs, for what it keeps.
//
// Play's ticks (every 10 ms) come more often than a 60 Hz screen's frames.
// Drawn on the canvas itself, a picture shows only after the page's
// rendering steps, which run at most once a frame anyway: play looks at
// every animation frame, never more often. Drawn through an OffscreenCanvas,
// a picture goes to the compositor by itself, while an animation frame
// would still make the browser run the whole page's rendering steps for
// nothing but the picture: play then looks at each tick as it falls due,
// by a timer, and every tick's picture is drawn, those a frame would show
// among them.
constexpr double kFrameMs = 17;  // about a refresh of a 60 Hz screen
constexpr double kLongestWaitMs = 250;

double WaitBeforeNextLook(const WebProgram& p) {
  if (p.show || p.fame || p.padSeen || p.game.Hidden()) return 0;
  return std::min(p.game.RealMsToNextTick(), kLongestWaitMs);
}

EM_BOOL OnAnimationFrame(double, void* arg);
void OnWakeTimer(void* arg);

void ScheduleNextLook(WebProgram& p) {
  const double wait = WaitBeforeNextLook(p);
  // A wait of 0 asks for a look at every frame; a timer then would spin.
  if (wait <= 0 || (wait < kFrameMs && !p.offscreen)) {
    p.wakeTimer = 0;
    emscripten_request_animation_frame(OnAnimationFrame, &p);
  } else {
    // A tick due at a whole millisecond of the page's clock: the timer fires
    // at or after it, never before.
    p.wakeTimer = emscripten_set_timeout(OnWakeTimer, std::ceil(wait), &p);
  }
}

EM_BOOL OnAnimationFrame(double, void* arg) {
  auto& p = *static_cast<WebProgram*>(arg);
  LookAtTheGame(p);
  ScheduleNextLook(p);
  return EM_FALSE;
}

void OnWakeTimer(void* arg) {
  auto& p = *static_cast<WebProgram*>(arg);
  p.wakeTimer = 0;
  LookAtTheGame(p);
  ScheduleNextLook(p);
}

// Something the player did may have changed the picture, or needs looks at
// every frame from now on (a replay, the hall of fame): the next animation
// frame shows it, not the timer.
void WakeNow(WebProgram& p) {
  if (p.wakeTimer == 0) return;  // an animation frame is asked for already
  emscripten_clear_timeout(p.wakeTimer);
  p.wakeTimer = 0;
  emscripten_request_animation_frame(OnAnimationFrame, &p);
}

DomKey ToDomKey(const EmscriptenKeyboardEvent& e) {
  return {e.key, e.code, e.ctrlKey != 0, e.altKey != 0, e.metaKey != 0};
}

// Returning true keeps the browser from acting on the key too (arrows would
// scroll the page).
// The keys panel waits for a key; Esc leaves the action as it was.
EM_BOOL BindKey(WebProgram& p, int vk, bool escape) {
  if (escape) {
    p.binding.reset();
    p.bindCaption.clear();
    return EM_TRUE;
  }
  Bind(p, p.kept.bindings(), vk);
  return EM_TRUE;
}

// H between games: the best kept games, read now (a game kept since the
// last look is among them).
void OpenFame(WebProgram& p) {
  p.game.Blur();  // the arrows held now would stay held unseen
  p.fameLines = replay::FameLinesOf(kGamesFolder);
  p.fameFrame = Frame();
  p.fame = std::make_unique<HallOfFameScreen>(p.fameLines, p.text, p.touch ? kTouchFame : FameWords{});
}

void CloseFame(WebProgram& p) {
  p.fame.reset();
  PresentWhole(p, p.game.Picture());
}

// The chosen game plays in the page's replay viewer, as one from the kept
// list does; the game comes back after it.
void FameKey(WebProgram& p, int vk) {
  switch (p.fame->Key(vk)) {
    case HallOfFameScreen::Choice::kNone: break;
    case HallOfFameScreen::Choice::kBack: CloseFame(p); break;
    case HallOfFameScreen::Choice::kWatch: {
      const std::string path = p.fameLines[p.fame->Selected()].path;
      CloseFame(p);
      gulpo_page_watch_kept(path.substr(path.rfind('/') + 1).c_str());
      break;
    }
  }
}

// Keys the game has no use for, but the hall of fame has: Esc goes back,
// Enter watches, as in the window.
int FameKeyForDom(std::string_view key) {
  constexpr int kReturn = 13;
  if (key == "Escape") return VK_ESCAPE;
  if (key == "Enter") return kReturn;
  return 0;
}

// C, H and T between games, as in the window (frontend/between_games.h),
// and every key while the hall of fame shows. Whether it took the key.
bool HostKey(WebProgram& p, int vk, bool repeat) {
  if (p.fame) {
    FameKey(p, vk);
    return true;
  }
  if (repeat) return false;
  Session& session = p.game.session();
  switch (BetweenGamesKey(vk, session, /*playerPlays=*/true)) {
    case BetweenGames::kNone: return false;
    case BetweenGames::kCalm: ToggleCalm(session); break;
    case BetweenGames::kHallOfFame: OpenFame(p); break;
    case BetweenGames::kPace:
      p.game.SetPace(NextPace(p.game.Pace()));
      ShowPace(session, p.game.Pace());
      break;
  }
  return true;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* arg) {
  gulpo_page_unlock_audio();  // any key is the gesture that allows sound
  int vk = VirtualKeyForDom(ToDomKey(*e));
  auto& p = *static_cast<WebProgram*>(arg);
  WakeNow(p);
  // A key typed into one of the page's fields (the board's name) is the
  // field's, not the game's.
  if (gulpo_page_typing() != 0) return EM_FALSE;
  if (p.binding) return BindKey(p, vk, std::string_view(e->key) == "Escape");
  // The player's keys become the game's here, before the game or a replay
  // hears them: a recording holds the game's own keys.
  vk = p.kept.bindings().Translate(vk);
  if (p.show && (vk != 0 || std::string_view(e->key) == "Escape")) {
    p.show->Key(vk != 0 ? vk : VK_ESCAPE, e->repeat != 0);  // Esc is the page's only while a show runs
    return EM_TRUE;
  }
  if (p.fame && vk == 0) vk = FameKeyForDom(e->key);
  if (vk == 0) return EM_FALSE;
  if (!HostKey(p, vk, e->repeat != 0)) p.game.KeyDown(vk);
  return EM_TRUE;
}

EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* e, void* arg) {
  WakeNow(*static_cast<WebProgram*>(arg));
  const int vk = static_cast<WebProgram*>(arg)->kept.bindings().Translate(VirtualKeyForDom(ToDomKey(*e)));
  // An arrow let go in a field still goes up: it may have gone down in the game.
  if (vk == 0 || (gulpo_page_typing() != 0 && !IsArrowKey(vk))) return EM_FALSE;
  if (static_cast<WebProgram*>(arg)->fame) return EM_TRUE;  // its key-down was the hall of fame's
  static_cast<WebProgram*>(arg)->game.KeyUp(vk);
  return EM_TRUE;
}

EM_BOOL OnPointer(int, const EmscriptenMouseEvent*, void*) {
  gulpo_page_unlock_audio();
  return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* arg) {
  auto& p = *static_cast<WebProgram*>(arg);
  p.focused = false;
  p.game.Blur();
  return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void* arg) {
  static_cast<WebProgram*>(arg)->focused = true;
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
  auto& p = *static_cast<WebProgram*>(arg);
  WakeNow(p);
  if (e->hidden != 0) {
    p.game.Hide();
    p.game.Blur();  // the keys' releases go elsewhere now
  } else if (!p.show) {  // a show holds the game until it ends
    p.game.Show();
  }
  gulpo_page_pause_audio(e->hidden);
  return EM_FALSE;
}

void Listen(WebProgram& p) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, &p, EM_TRUE, OnKeyDown);
  emscripten_set_keyup_callback(window, &p, EM_TRUE, OnKeyUp);
  emscripten_set_mousedown_callback(window, &p, EM_TRUE, OnPointer);
  emscripten_set_blur_callback(window, &p, EM_TRUE, OnBlur);
  emscripten_set_focus_callback(window, &p, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(&p, EM_TRUE, OnVisibility);
}

// What the page kept from earlier visits, put in place as the desktop puts
// its saved settings: the hi score set and E and S pressed between games,
// each recorded, so a recording of the session starts from the defaults and
// replays the same.
void PutKeptInPlace(WebProgram& p) {
  Session& session = p.game.session();
  const KeptAtStart kept = p.kept.Load(session.State().Game.HiScore);
  // As the window starts from its saved ones, at the session's time 0,
  // before the page's clock has moved it on: the recording holds them, so
  // the session replays (and verifies) from the same hi score and settings.
  session.Start({kept.settings.enhanced, static_cast<Integer>(kept.settings.speed), kept.hiScore});
  if (kept.settings.mute) p.game.SetMuted(true);
  p.game.SettingsInPlace();
  session.SetCalm(kept.settings.calm);
  p.game.SetPace(kept.settings.pace);
  p.kept.Started(p.game);
  p.games.Started(kept.hiScore, static_cast<std::int64_t>(std::time(nullptr)));
}

// Each sound's length, from its file; a missing or broken one stays silent
// with a warning, as on the desktop.
std::map<std::string, std::int64_t> SoundLengths() {
  std::map<std::string, std::int64_t> lengths;
  for (std::size_t i = 0; i < kSoundFileCount; ++i) {
    const char* name = kSoundFiles[i].file;
    const std::string path = std::string(kPageFolder) + "/" + name + ".wav";
    std::vector<char> bytes;
    std::string why;
    WavInfo info;
    if (!ReadWholeFile(path, bytes, why) || !ReadWavInfo(bytes.data(), bytes.size(), info, why)) {
      std::fprintf(stderr, "gulpo: warning: %s: %s; that sound stays silent\n", path.c_str(), why.c_str());
      continue;
    }
    std::string key(name);
    for (char& c : key) c = LowerAscii(c);
    lengths[key] = info.durationMs;
  }
  return lengths;
}

}  // namespace

BakedGlyphs PageGlyphs() {
  BakedGlyphs glyphs;
  const std::string path = std::string(kPageFolder) + "/" + kPageGlyphsFile;
  std::string why;
  if (!ReadBakedGlyphs(path, glyphs, why)) {
    std::fprintf(stderr, "gulpo: warning: %s: %s; labels stay blank\n", path.c_str(), why.c_str());
  }
  return glyphs;
}

bool StartWebPage(ShowMaker replays) {
  Assets assets;
  std::string error;
  FolderPictures pictures(kPageFolder);
  if (!LoadAssets(pictures, assets, error)) {
    std::fprintf(stderr, "gulpo: %s\n", error.c_str());
    gulpo_page_fail(error.c_str());
    return false;
  }
  // The page's program lives until the page goes away.
  auto* program = new WebProgram(std::move(assets), PageGlyphs(), SoundLengths());
  program->replays = std::move(replays);
  program->keysCaption = program->game.session().HelpCaption();
  program->pausedCaption = program->game.session().PausedCaption();
  program->focused = gulpo_page_focused() != 0;
  program->offscreen = gulpo_page_offscreen() != 0;
  PutKeptInPlace(*program);
  Listen(*program);
  gulpo_page_ready(program);
  LookAtTheGame(*program);  // the first picture at once
  ScheduleNextLook(*program);
  return true;
}

}  // namespace gulpo

using gulpo::WebProgram;

extern "C" {

// The page's own controls (touch buttons, the direction pad, swipes): a
// key of the game going down or up, as the keyboard's would.
EMSCRIPTEN_KEEPALIVE void gulpo_web_key(WebProgram* p, int vk, int down) {
  gulpo::WakeNow(*p);
  gulpo_page_unlock_audio();
  if (p->show) {  // a recording plays: the buttons are its watcher's
    if (down != 0) p->show->Key(vk, /*repeat=*/false);
    return;
  }
  if (down != 0) {
    if (!HostKey(*p, vk, /*repeat=*/false)) p->game.KeyDown(vk);
  } else if (!p->fame) {
    p->game.KeyUp(vk);
  }
}

// The browser shows a pad it did not show before: the next look reads the
// pads, and every look after while one is plugged in.
EMSCRIPTEN_KEEPALIVE void gulpo_web_pad_came(WebProgram* p) {
  p->padCame = true;
  gulpo::WakeNow(*p);
}

// Plays a recording (gulpo-sim's script format, as `gulpo --record` writes
// it) in place of the live game, as `gulpo --replay` does, at `pace` (1 to
// 8), its trace written to `tracePath` in the page's files unless that is
// empty. Returns "" when it plays, else what is wrong with it; the game goes
// on untouched then.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_replay(WebProgram* p, const char* recording, int pace,
                                                  const char* tracePath) {
  p->replayError.clear();
  const gulpo::ShowAsked asked{recording, pace, tracePath};
  std::unique_ptr<gulpo::PageShow> show = p->replays ? p->replays(asked, p->replayError) : nullptr;
  if (!show) {
    if (p->replayError.empty()) p->replayError = "this page cannot play recordings";
    return p->replayError.c_str();
  }
  gulpo_page_unlock_audio();
  if (!p->show) {
    p->game.Blur();  // the arrows the player held go up
    p->game.Hide();
  }
  p->show = std::move(show);
  gulpo::WakeNow(*p);
  return "";
}

// The player uses touch (1) or the keyboard (0): the game's help line and
// its pause caption speak of what the player has.
EMSCRIPTEN_KEEPALIVE void gulpo_web_touch(WebProgram* p, int touch) {
  p->touch = touch != 0;
  gulpo::WakeNow(*p);
  p->game.session().ShowHelp(touch != 0 ? gulpo::kTouchKeyHelp : p->keysCaption,
                             touch != 0 ? gulpo::kTouchPaused : p->pausedCaption);
}

// Whether the live game stands paused (the page's Pause button says
// "Resume" then); during a replay, whether the replay does.
EMSCRIPTEN_KEEPALIVE int gulpo_web_paused(WebProgram* p) {
  if (p->show) return p->show->Paused() ? 1 : 0;
  return p->game.session().Paused() ? 1 : 0;
}

// Whether a recording is being played back: 0 no, 1 playing, 2 played to
// its end (the page offers to watch it again).
EMSCRIPTEN_KEEPALIVE int gulpo_web_replaying(WebProgram* p) {
  if (!p->show) return 0;
  return p->show->Ended() ? 2 : 1;
}

// The games the page keeps (PageGames::List), for the page's list.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_kept_games(WebProgram* p) {
  p->keptGames = p->games.List();
  return p->keptGames.c_str();
}

// Whether a game is on (the page offers the graphics set and the speed
// only between games).
EMSCRIPTEN_KEEPALIVE int gulpo_web_playing(WebProgram* p) { return p->game.session().State().Game.Playing != 0 ? 1 : 0; }

// The page is going away (closed, reloaded, left): what is left to keep.
EMSCRIPTEN_KEEPALIVE void gulpo_web_leave(WebProgram* p) {
  p->kept.Keep(p->game, static_cast<std::int64_t>(emscripten_get_now()), /*ending=*/true);
  p->games.Keep(p->game.session().State(), p->game.GameTicks(), [p] { return p->game.Recording(); }, /*leaving=*/true);
}

// The session so far as gulpo-sim's trace, and as a recording (a script)
// that gulpo-sim plays to that very trace: a recording made in the page
// replays on the desktop. Both are empty once the session outgrew what the
// page keeps (gulpo_web_kept_whole says 0 then). The text stays valid until
// the next call of the same function.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_trace(WebProgram* p) {
  p->trace = p->game.Trace();
  return p->trace.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* gulpo_web_recording(WebProgram* p) {
  p->recording = p->game.Recording();
  return p->recording.c_str();
}

EMSCRIPTEN_KEEPALIVE int gulpo_web_kept_whole(WebProgram* p) { return p->game.KeptWhole() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE double gulpo_web_game_ticks(WebProgram* p) {
  return static_cast<double>(p->game.GameTicks());
}

// The keys panel: every action with its key's name and its pad button's
// caption ("" for none), the action waiting for its key or button ("" for
// none) and what the panel says, as JSON.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_keys(WebProgram* p) {
  p->keysJson = "{\"asking\":\"" + std::string(p->binding ? gulpo::InfoOf(*p->binding).word : "") +
                "\",\"caption\":\"" + p->bindCaption + "\",\"actions\":[";
  const char* separator = "";
  for (const gulpo::ActionInfo& a : gulpo::Actions()) {
    std::string key(gulpo::KeyName(p->kept.bindings().KeyOf(a.action)));
    if (key == "\\" || key == "\"") key = "\\" + key;
    const gulpo::PadBindings& pad = p->kept.padBindings();
    p->keysJson += std::string(separator) + "{\"word\":\"" + std::string(a.word) + "\",\"caption\":\"" +
                   std::string(a.caption) + "\",\"key\":\"" + key + "\",\"button\":\"" +
                   pad.Kind().captionOf(pad.CodeOf(a.action)) + "\"}";
    separator = ",";
  }
  p->keysJson += "]}";
  return p->keysJson.c_str();
}

// The panel asks for the key of action `index` (in gulpo_web_keys' order);
// -1 stops asking.
EMSCRIPTEN_KEEPALIVE void gulpo_web_keys_ask(WebProgram* p, int index) {
  p->bindCaption.clear();
  if (index < 0 || index >= static_cast<int>(gulpo::kActionCount)) p->binding.reset();
  else p->binding = gulpo::Actions()[static_cast<std::size_t>(index)].action;
}

// Every key and button back as it came.
EMSCRIPTEN_KEEPALIVE void gulpo_web_keys_reset(WebProgram* p) {
  p->kept.bindings().Reset();
  p->kept.padBindings().Reset();
  p->binding.reset();
  p->bindCaption.clear();
}

// The page's own switches as the game has them: the calm picture, the
// pace, and whether the hall of fame shows, as JSON.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_settings(WebProgram* p) {
  p->settingsJson = std::string("{\"calm\":") + (p->game.session().Calm() ? "true" : "false") +
                    ",\"pace\":" + std::to_string(p->game.Pace()) + ",\"fame\":" + (p->fame ? "true" : "false") + "}";
  return p->settingsJson.c_str();
}

// The page's calm switch: at any time, as it changes only what is shown.
EMSCRIPTEN_KEEPALIVE void gulpo_web_set_calm(WebProgram* p, int calm) {
  gulpo::WakeNow(*p);
  if (p->game.session().Calm() != (calm != 0)) gulpo::ToggleCalm(p->game.session());
}

// The page's pace chooser: one of the paces offered, between games only.
EMSCRIPTEN_KEEPALIVE void gulpo_web_set_pace(WebProgram* p, int percent) {
  if (p->game.session().State().Game.Playing != 0 || percent == p->game.Pace()) return;
  if (std::find(std::begin(gulpo::kPaces), std::end(gulpo::kPaces), percent) == std::end(gulpo::kPaces)) return;
  gulpo::WakeNow(*p);
  p->game.SetPace(percent);
  gulpo::ShowPace(p->game.session(), percent);
}

// The page's test hooks (page.js offers them with "?test").

// A few of the game's records as JSON, for the browser test to follow play.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_state(WebProgram* p) {
  const gulpo::Session& session = p->game.session();
  const gulpo::Cabinet& g = session.State();
  p->state = "{\"playing\":" + std::string(g.Game.Playing != 0 ? "true" : "false") + ",\"credits\":" + std::to_string(g.Game.Credits) +
             ",\"score\":" + std::to_string(g.Player.Score) + ",\"lives\":" + std::to_string(g.Player.Lives) +
             ",\"hiscore\":" + std::to_string(g.Game.HiScore) + ",\"speed\":" + std::to_string(g.Game.Speed) +
             ",\"enhanced\":" + std::string(g.Game.Enhanced != 0 ? "true" : "false") + ",\"muted\":" +
             std::string(p->game.Muted() ? "true" : "false") + ",\"paused\":" + std::string(session.Paused() ? "true" : "false") +
             ",\"now\":" + std::to_string(session.Now()) + ",\"clock\":" + std::to_string(p->game.Now()) + ",\"x\":" + std::to_string(g.Player.X) + ",\"y\":" + std::to_string(g.Player.Y) + ",\"arrows\":[";
  const char* separator = "";
  for (int vk = gulpo::VK_LEFT; vk <= gulpo::VK_DOWN; ++vk) {
    if (!session.ArrowDown(vk)) continue;
    p->state += separator + std::to_string(vk);
    separator = ",";
  }
  p->state += "]}";
  return p->state.c_str();
}

// The game's help line and pause caption, as JSON.
EMSCRIPTEN_KEEPALIVE const char* gulpo_web_captions(WebProgram* p) {
  const auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  const gulpo::Session& session = p->game.session();
  p->state = "{\"keys\":" + quoted(session.HelpCaption()) + ",\"paused\":" + quoted(session.PausedCaption()) + "}";
  return p->state.c_str();
}

// A score reached, as if the player had played that far (the test of the
// kept hi score cannot wait for a whole game).
EMSCRIPTEN_KEEPALIVE void gulpo_web_test_score(WebProgram* p, int score) {
  gulpo::WakeNow(*p);
  p->game.session().ReachScore(score);
}

}  // extern "C"
