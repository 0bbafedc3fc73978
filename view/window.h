#pragma once
// The window frmGulpo and its elements: four timers, five picture surfaces,
// the labels and the decorative picture, each at its design place. The game
// changes these as plain data; the platform turns them into what the player
// sees (see compose.h).

#include <cstdint>
#include <optional>
#include <string>

#include "view/surface.h"

namespace gulpo {

inline constexpr int kWindowWidth = 455;
inline constexpr int kWindowHeight = 553;

// Colours the game names, as 0x00BBGGRR.
inline constexpr std::uint32_t kWhiteBGR = 0x00FFFFFF;
inline constexpr std::uint32_t kYellowBGR = 0x0000FFFF;
inline constexpr std::uint32_t kBlueBGR = 0x00FF0000;
inline constexpr std::uint32_t kGreyBGR = 0x00C0C0C0;

enum class Align { Left, Center, Right };

struct Label {
  Label(Rect rect, std::string caption, std::uint32_t colorBGR, bool opaque, Align align,
        float points, const Surface* parent = nullptr);

  Rect rect;                 // relative to its container
  std::string caption;
  std::uint32_t colorBGR;    // text colour, 0x00BBGGRR
  bool opaque;               // black background, or transparent
  Align align;
  float points;              // Tahoma size at 96 dots per inch
  bool visible = true;
  const Surface* parent;     // the surface it lies in, or the window

  // A label shows its caption and colour as soon as the handler that set them
  // ends (the window composes after every event), so it needs no refresh.
  void SetColor(std::uint32_t bgr) { colorBGR = bgr; }
  Rect WindowRect() const;
};

// A timer ticks at start + k x interval while it stays enabled.
struct Timer {
  explicit Timer(int intervalMs, bool running = false) : interval(intervalMs), enabled(running) {
    due = interval;
  }
  int interval;
  bool enabled;
  std::int64_t due;  // when the next tick falls, while enabled

  // Starting a running timer changes nothing; a stopped one restarts its phase.
  void Start(std::int64_t now) {
    if (enabled) return;
    enabled = true;
    due = now + interval;
  }
  void Stop() { enabled = false; }
};

// tmrNotice is the window's own: it takes a short notice (the sound turned
// on or off) away again, and keeps running while the game is paused.
enum class TimerId { tmrReady, tmrLink, tmrFlash, tmrKeyBoard, tmrNotice };

struct ImageElement {
  Rect rect;
  const Picture* picture = nullptr;
};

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
  bool unloaded = false;  // QuitGame ran: the program ends
  // The game is paused: since then its four timers stand still (no tick
  // falls due), and they take up their phases again when it resumes.
  std::optional<std::int64_t> pausedSince;

  Timer& TimerFor(TimerId id);
  Surface* Surfaces(int i);  // 0..4 bottom to top, for walking the stack
  static constexpr int kSurfaceCount = 5;
};

// The web address the attract screen shows in changing colours.
inline constexpr const char* kHomePage = "www.gulpo.example";
inline constexpr const char* kKeyHelp =
    "(I) Insert Coin   (1) 1 Play   (2) 2 Play   (E) Enhanced   (S) Speed   (Esc) Exit";

}  // namespace gulpo
