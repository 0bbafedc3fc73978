#pragma once
// The game as a web page runs it, apart from the browser itself: the page's
// clock (it stands still while the page is hidden), the animation frames that
// run the timer ticks fallen due (after a stall once, never in a burst), a
// sound the game waits for, and the keyboard as the game's keys. web_main.cpp
// feeds it the browser's events and real time; the tests feed it a clock
// moved by hand.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/program.h"
#include "game/cabinet.h"
#include "host/host.h"
#include "input/pad_keys.h"
#include "game/form.h"

namespace gulpo {

// Real time in milliseconds (the browser's performance.now()).
using RealClock = std::function<double()>;

// The page's time: milliseconds since the game loaded, not counting the time
// the page spent hidden, so a game left in a background tab resumes where
// it was instead of catching up.
class PageClock {
 public:
  explicit PageClock(double realStartMs) : origin_(realStartMs) {}
  std::int64_t At(double realMs) const;
  void Hide(double realMs);
  void Show(double realMs);
  bool Hidden() const { return hidden_; }

 private:
  double origin_;
  double hiddenSince_ = 0;
  bool hidden_ = false;
};

// Starts a sound by name in the browser (Web Audio); silent until the page
// may play sound. Muted, every sound falls silent, those playing included.
class PageSpeaker {
 public:
  virtual ~PageSpeaker() = default;
  virtual void Start(std::string_view name) = 0;
  virtual void SetMuted(bool muted) = 0;
};

// What the game asks of the page. A page cannot stop to wait for a sound, so
// a sound the game waits for moves the game's clock past its end at once and
// holds the game until real time gets there: the same as the desktop, where
// the game stands still while it plays and the clock reads its end after.
class PageMachine final : public Host {
 public:
  PageMachine(RealClock real, PageSpeaker& speaker, std::map<std::string, std::int64_t> soundMs);

  void PlaySound(std::string_view name, int flag) override;
  std::int16_t GetAsyncKeyState(int vk) override { return keys.Query(vk); }
  std::int64_t NowMs() const override;
  void SetMuted(bool muted) override;
  bool Muted() const override { return muted_; }

  // Whether a sound the game waits for is still playing.
  bool Holding() const { return clock_.At(real_()) < holdUntil_; }
  void Hide() { clock_.Hide(real_()); }
  void Show() { clock_.Show(real_()); }
  bool Hidden() const { return clock_.Hidden(); }

  KeyLatch keys;

 private:
  RealClock real_;
  PageClock clock_;
  PageSpeaker* speaker_;
  std::map<std::string, std::int64_t> soundMs_;  // by lower-case name; unknown or broken: absent
  std::int64_t holdUntil_ = 0;
  bool muted_ = false;
};

// Copies the region `r` of `frame` into `rgba`, a whole frame of red, green,
// blue and alpha bytes (as a canvas holds them), opaque.
void CopyToRgba(const Frame& frame, const Rect& r, std::uint8_t* rgba);

class PageGame {
 public:
  // Runs the load event. `assets` and `text` must outlive it. `soundMs` gives
  // each playable sound's length by lower-case name.
  PageGame(const Assets& assets, TextRenderer& text, PageSpeaker& speaker, RealClock real,
           std::map<std::string, std::int64_t> soundMs);

  // The browser's keyboard, as virtual-key codes (web_keys.h). Key-downs
  // that come while a sound holds the game reach it when the sound ends, as
  // a desktop window's queued events do.
  void KeyDown(int vk);
  void KeyUp(int vk);
  // The page lost the keyboard: every arrow it held goes up.
  void Blur() { holds_.ReleaseHolder(ArrowHolds::kKeyboard); }
  // A pad's changes from pads.h's mapper: arrows are held apart from the
  // keyboard's, and every key-down reaches the game.
  void PadKeys(int pad, const std::vector<PadKey>& keys);

  void Hide() { machine_.Hide(); }
  void Show() { machine_.Show(); }

  // One animation frame: the ticks due by now, then the picture brought up
  // to date. Returns the regions of Picture() that changed.
  const std::vector<Rect>& AnimationFrame();
  // A timer this far behind the clock at a frame has missed its ticks in a
  // stall: they are dropped.
  static constexpr std::int64_t kStallMs = 100;
  const Frame& Picture() const { return frame_; }

  Cabinet& game() { return *game_; }
  PageMachine& machine() { return machine_; }
  // Game ticks (tmrKeyBoard) run so far, for the page's test hooks.
  std::int64_t GameTicks() const { return gameTicks_; }

 private:
  class TickCounter final : public TickObserver {
   public:
    explicit TickCounter(std::int64_t& ticks) : ticks_(&ticks) {}
    void AfterTick(TimerId id, std::int64_t) override {
      if (id == TimerId::tmrKeyBoard) ++*ticks_;
    }

   private:
    std::int64_t* ticks_;
  };
  void DeliverKey(int vk);

  PageMachine machine_;
  std::unique_ptr<Cabinet> game_;
  Composer composer_;
  Frame frame_;
  ArrowHolds holds_;
  std::vector<int> waitingKeys_;
  std::vector<Rect> none_;
  std::int64_t gameTicks_ = 0;
  TickCounter counter_{gameTicks_};
};

}  // namespace gulpo
