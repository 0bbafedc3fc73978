#pragma once
// The game's window frmGulpo and its elements: five timers, five picture
// surfaces, the labels and the title picture, each at its design place, and
// the counters of the flashing captions. The game changes these as plain
// data; a Composer turns them into the picture the player sees, and the
// timers' ticks fall due in the order the window lists them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "view/compose.h"
#include "view/label.h"
#include "view/scheduler.h"
#include "view/surface.h"

namespace gulpo {

inline constexpr int kWindowWidth = 455;
inline constexpr int kWindowHeight = 553;

// Colours the game names, as 0x00BBGGRR.
inline constexpr std::uint32_t kWhiteBGR = 0x00FFFFFF;
inline constexpr std::uint32_t kYellowBGR = 0x0000FFFF;
inline constexpr std::uint32_t kBlueBGR = 0x00FF0000;
inline constexpr std::uint32_t kGreyBGR = 0x00C0C0C0;

// tmrNotice is the window's own: it takes a short notice (the sound turned
// on or off) away again, and keeps running while the game is paused.
enum class TimerId { tmrReady, tmrLink, tmrFlash, tmrKeyBoard, tmrNotice };

struct Window {
  explicit Window(Pixels pixels = Pixels::Kept);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Timers, in the order their ticks fire when due at the same moment.
  Timer tmrReady{500};     // the READY! intro: blinks the caption, then starts play
  Timer tmrLink{100, true};   // the attract screen: the web address in a new colour
  Timer tmrFlash{500, true};  // the attract screen: "INSERT COINS" on and off
  Timer tmrKeyBoard{10};   // the game tick while playing
  Timer tmrNotice{1000};   // takes a short notice away again; runs on while paused

  // Surfaces (Surfaces() gives their stacking order).
  Surface pctBack;     // hidden: what lies beneath each sprite, one 32 x 32 slot each
  Surface pctTiles;    // hidden: the sprite sheet of the graphics set
  Surface pctScreen;   // the play field: the maze, its pills and the sprites
  Surface pctpicture;  // hidden: the maze without pills, to wipe an eaten pill
  Surface pctStats;    // the status bar: lives left, the level's fruits, the key help

  // Labels of the play field and the status bar.
  Label lblPlayer;  // "PLAYER 1" or "PLAYER 2" during a two-player intro
  Label lblReady;   // "READY!" during the intro
  Label lblKeys;    // the cabinet's keys, between games
  Label lblPaused;  // "PAUSED" while a game stands still, where READY! shows

  ImageElement Image1;  // the title picture at the top of the attract screen

  // Labels of the attract screen and the score lines.
  Label lblSpeed;    // the chosen speed
  Label lblPlayers;  // how many may play on the credits inserted
  Label lblCoins;    // the credits
  Label lblLink;     // the web address in changing colours
  Label lblTitle;    // which graphics set is chosen
  Label lblInsert;   // "INSERT COINS", flashing
  Label Label3;      // "SCORE"
  Label lblScore;    // the current player's score
  Label lblHiscore;  // the run's hi score
  Label Label1;      // "HI SCORE"
  Label lblNotice;   // a short notice (the sound turned off or on) mid score line
  Label lblReplay;   // what a replay is doing, in the middle of the score line

  std::int16_t FlashOn = 0;    // tmrFlash's phase: "INSERT COINS" hidden while set
  std::int32_t ReadyCount = 0;  // tmrReady's ticks in the running intro

  // Whether the surfaces keep pixels. A window that keeps none (gulpo-sim,
  // a verification) skips the game's drawing altogether: nothing would land,
  // and a verification pays for every call it makes.
  bool KeepsPixels() const { return pctScreen.keepsPixels; }

  Timer& TimerFor(TimerId id) {  // before every tick: inline
    switch (id) {
      case TimerId::tmrReady: return tmrReady;
      case TimerId::tmrLink: return tmrLink;
      case TimerId::tmrFlash: return tmrFlash;
      case TimerId::tmrNotice: return tmrNotice;
      case TimerId::tmrKeyBoard: break;
    }
    return tmrKeyBoard;
  }
  Surface* Surfaces(int i);  // 0..4 bottom to top, for walking the stack
  static constexpr int kSurfaceCount = 5;
};

// The picture the player sees: the window's 455 x 553 pixels.
struct Frame {
  static constexpr int width = kWindowWidth;
  static constexpr int height = kWindowHeight;
  std::vector<Pixel> pixels = std::vector<Pixel>(static_cast<std::size_t>(width) * height, 0);
  Pixel At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Every label of the window, bottom to top: those of the window itself
// first, then those that lie in a surface (their `parent`).
inline constexpr std::size_t kLabelCount = 16;
std::array<const Label*, kLabelCount> AllLabels(const Window& w);

// Composes the window into its frame (see LayerComposer).
class Composer {
 public:
  explicit Composer(TextRenderer& text) : layers_(text) {}

  // Brings `frame` up to date with the window and returns the regions of it
  // that changed (empty when nothing did). The first call composes it all.
  // `calm`: the web address is shown in one colour, whatever colour the
  // attract screen gave it last (the label itself keeps that one).
  const std::vector<Rect>& Update(Window& w, Frame& frame, bool calm = false);

 private:
  LayerComposer layers_;
  Label calmLink_{{}, {}, 0, false, Align::Left, 0};  // the link as the calm picture shows it
};

// The one colour of the web address in the calm picture.
inline constexpr std::uint32_t kCalmLinkBGR = 0x00FFC060;

// The window's timers. Ticks due at the same moment fire in the order
// tmrReady, tmrLink, tmrFlash, tmrKeyBoard, tmrNotice. While the game is
// paused (`gamePaused`: the front end keeps that) its timers, all but
// tmrNotice, never fall due.

// The running timer whose tick falls first at or before `until`, if any.
// The scheduler's rule (the first listed of the earliest due), spelt out
// over the five timers, inline: it runs before every tick. Looked at from
// the last listed to the first, each taking the place of any due no
// earlier, the first listed of the earliest is left.
inline std::optional<TimerId> NextDue(const Window& w, std::int64_t until, bool gamePaused) {
  std::optional<TimerId> best;
  std::int64_t bestDue = until;
  const auto consider = [&](const Timer& t, TimerId id) {
    if (t.enabled && t.due <= bestDue) {
      bestDue = t.due;
      best = id;
    }
  };
  consider(w.tmrNotice, TimerId::tmrNotice);
  if (gamePaused) return best;  // only tmrNotice runs on
  consider(w.tmrKeyBoard, TimerId::tmrKeyBoard);
  consider(w.tmrFlash, TimerId::tmrFlash);
  consider(w.tmrLink, TimerId::tmrLink);
  consider(w.tmrReady, TimerId::tmrReady);
  return best;
}

// The earliest tick of any running timer, if one is running.
std::optional<std::int64_t> EarliestDue(const Window& w, bool gamePaused);

// The four timers of the game (not the window's notice timer).
bool IsGameTimer(TimerId id);

// Resuming a game that stood still `pausedMs`: each of the game's running
// timers has its next tick moved on by that much, so the ticks after a pause
// come at the same distances as if there had been none.
void PostponeGameTimers(Window& w, std::int64_t pausedMs);

// The web address the attract screen shows in changing colours.
inline constexpr const char* kHomePage = "www.gulpo.example";
inline constexpr const char* kKeyHelp =
    "(I) Insert Coin   (1) 1 Play   (2) 2 Play   (E) Enhanced   (S) Speed   (Esc) Exit";

}  // namespace gulpo
