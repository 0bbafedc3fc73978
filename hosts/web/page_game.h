#pragma once
// The game as a web page runs it, apart from the browser itself: a session
// driven by the page's clock (it stands still while the page is hidden),
// the animation frames that run the timer ticks fallen due (after a stall
// once, never in a burst), a sound the game waits for, the keyboard as the
// game's keys, and the trace and recording JavaScript may fetch. web_page.cpp
// feeds it the browser's events and real time; the tests feed it a clock
// moved by hand.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/session.h"
#include "game/cabinet.h"
#include "host/host.h"
#include "input/pad_keys.h"
#include "game/form.h"

namespace gulpo {

// Real time in milliseconds (the browser's performance.now()).
using RealClock = std::function<double()>;

// The page's time: milliseconds since the game loaded, not counting the time
// the page spent hidden, so a game left in a background tab resumes where
// it was instead of catching up. At a pace below full it runs slower than
// the real clock, as the window's clock does: the game's ticks fall at the
// same game times, only further apart.
class PageClock {
 public:
  explicit PageClock(double realStartMs) : origin_(realStartMs) {}
  std::int64_t At(double realMs) const;
  void Hide(double realMs);
  void Show(double realMs);
  bool Hidden() const { return hidden_; }
  // From `realMs` on, the clock gains `percent` ms (1 to 100) for each 100
  // ms the page shows.
  void SetPace(int percent, double realMs);
  int Pace() const { return pace_; }

 private:
  double Shown(double realMs) const;  // the real time shown since the load
  double Reading(double realMs) const;

  double origin_;
  double hiddenSince_ = 0;
  bool hidden_ = false;
  int pace_ = 100;
  double paceFromShown_ = 0;  // the shown time when the pace last changed
  double paceFromGame_ = 0;   // and the clock's reading then
};

// Starts a sound by name in the browser (Web Audio); silent until the page
// may play sound. Muted, every sound falls silent, those playing included.
class PageSpeaker {
 public:
  virtual ~PageSpeaker() = default;
  virtual void Start(std::string_view name) = 0;
  virtual void SetMuted(bool muted) = 0;
};

// The page's sound device: sounds by their lower-case file names, started
// through a PageSpeaker. A page cannot stop to wait for a sound, so a sound
// the game waits for holds the game without blocking: the session's clock
// moves past the sound's end at once, and PageGame runs no tick and takes
// no key until the page's clock gets there. The same as the desktop, where
// the game stands still while it plays and the clock reads its end after.
class PageSounds final : public Speaker {
 public:
  PageSounds(PageSpeaker& speaker, std::map<std::string, std::int64_t> soundMs)
      : speaker_(&speaker), soundMs_(std::move(soundMs)) {}
  std::int64_t Play(Sound sound, SoundWait wait) override;
  void SetMuted(bool muted) override;
  bool Muted() const override { return muted_; }

 private:
  PageSpeaker* speaker_;
  std::map<std::string, std::int64_t> soundMs_;  // by lower-case name; unknown or broken: absent
  bool muted_ = false;
};

// Copies the region `r` of `frame` into `rgba`, a whole frame of red, green,
// blue and alpha bytes (as a canvas holds them), opaque.
void CopyToRgba(const Frame& frame, const Rect& r, std::uint8_t* rgba);

// The changed regions of a frame as few regions to send the browser: each
// drawn within the frame, those that repeat or overlap enough that one box
// around both costs no more pixels than the two apart joined in it (every
// call to the canvas costs a fixed price, and a region may come once per
// layer that changed in it). Together they still cover every pixel given.
std::vector<Rect> FewerRegions(const std::vector<Rect>& rects);

class PageGame final : private DriverObserver {
 public:
  // Runs the load event. `assets` and `text` must outlive it. `soundMs` gives
  // each playable sound's length by lower-case name.
  PageGame(const Assets& assets, TextRenderer& text, PageSpeaker& speaker, RealClock real,
           std::map<std::string, std::int64_t> soundMs);
  ~PageGame() override;

  // The browser's keyboard, as virtual-key codes (web_keys.h). Each acts at
  // the moment it comes: the ticks due before it run first. Those that come
  // while a sound holds the game act when it ends, as a desktop window's
  // queued events do.
  void KeyDown(int vk);
  void KeyUp(int vk);
  // The page lost the keyboard: every arrow it held goes up.
  void Blur();
  // A pad's changes from pads.h's mapper: arrows are held apart from the
  // keyboard's, and every other key-down reaches the game.
  void PadKeys(int pad, const std::vector<PadKey>& keys);

  void Hide() { clock_.Hide(real_()); }
  void Show() { clock_.Show(real_()); }

  // One animation frame: the ticks due by now, then the picture brought up
  // to date. Returns the regions of Picture() that changed.
  const std::vector<Rect>& AnimationFrame();
  const Frame& Picture() const { return session_.Picture(); }
  // Real milliseconds until the next tick falls due, so the page need not
  // look before then: 0 while a sound holds the game or input waits for
  // one to end (look every frame), infinity while no timer runs or the
  // session has ended.
  double RealMsToNextTick() const;

  // The page's clock: milliseconds since the load, the time hidden left out.
  std::int64_t Now() const { return clock_.At(real_()); }
  // Whether a sound the game waits for is still holding it.
  bool Holding() const { return Now() < holdUntil_; }
  bool Hidden() const { return clock_.Hidden(); }

  Session& session() { return session_; }
  const Session& session() const { return session_; }
  // The pace the page's clock runs at, in percent of the real one; the host
  // changes it between games only. A recording of games played below full
  // pace claims the slowest of them ("# pace: N").
  void SetPace(int percent) { clock_.SetPace(percent, real_()); }
  int Pace() const { return clock_.Pace(); }
  bool Muted() const { return sounds_.Muted(); }
  // The sound off or on from outside the game (a kept setting at the start).
  void SetMuted(bool muted) { sounds_.SetMuted(muted); }
  // Game ticks (tmrKeyBoard) run so far, for the page's test hooks.
  std::int64_t GameTicks() const { return gameTicks_; }

  // The session so far as gulpo-sim's trace (its closing dump and final
  // state included), and as a stamped recording (a script) that gulpo-sim
  // plays to that very trace and verifies: it ends at the call, as a quit
  // would end it, with its result. Kept up to kMaxKeptBytes each; past that
  // they stop and KeptWhole says so.
  std::string Trace();
  std::string Recording();
  bool KeptWhole() const { return keptWhole_; }
  // The kept settings are in place (pressed as keys between games): the
  // recording's header names the graphics and speed the session begins
  // with from here, as the verifier holds the first game to them.
  void SettingsInPlace();
  static constexpr std::size_t kMaxKeptBytes = 32u << 20;

 private:
  // Brings the session up to the page's clock, and notes a hold that began.
  void CatchUp();
  // Runs `input` now, or after the sound that holds the game.
  void WhenFree(std::function<void()> input);
  void OnTick(TimerId id, std::int64_t due) override;
  void OnHold(std::int64_t due, std::int64_t ms) override;
  void KeepWithinBounds();
  // Moves what the recorder, the trace and its stamp wrote into the kept text.
  void TakeWritten();
  // The lines gulpo-sim writes at the recording's end: its dump, then the
  // final state (a session ended by a key has no dump).
  std::string ClosingLines();

  RealClock real_;
  PageClock clock_;
  PageSounds sounds_;
  Session session_;
  ArrowHolds holds_;
  std::vector<std::function<void()>> waiting_;  // input that came during a hold
  std::int64_t heldMs_ = 0;     // what holds the last catch-up brought
  std::int64_t holdUntil_ = 0;  // on the page's clock
  std::int64_t gameTicks_ = 0;
  int slowest_ = 100;  // the slowest pace a game was played at
  std::vector<Rect> none_;
  // What JavaScript may fetch.
  struct Kept;
  std::unique_ptr<Kept> kept_;
  bool keptWhole_ = true;
};

}  // namespace gulpo
