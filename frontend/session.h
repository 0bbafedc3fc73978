#pragma once
// One running game as a host drives it: the cabinet, its clock, the driver
// that moves it on, the arrow keys' latch and the composer of its picture,
// owned together. Every host (the window, the web page, the headless one of
// gulpo-sim and the tests) drives the game only through a Session, so the
// same inputs at the same times give the same game, trace and recording on
// any of them. host/host.h states the order of calls a host makes.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frontend/driver.h"
#include "frontend/keys.h"
#include "game/cabinet.h"
#include "host/host.h"
#include "view/compose.h"

namespace gulpo {

struct SessionOptions {
  // Whether the window keeps pixels: a run that never shows or saves a
  // picture keeps none and never composes one.
  Pixels pixels = Pixels::Kept;
  // A timer further behind than this when the host advances was held up by
  // a stall (a busy machine, a hidden page): it ticks once and goes on from
  // there instead of catching up in a burst. The page's frames come every
  // 16 ms or so, so only a longer gap is a stall; the window wakes for
  // every tick and counts any lateness as one (0).
  std::int64_t catchUpAfterMs = 100;
  // Whether the time a waiting sound holds the game moves the game's clock
  // (a host with a real clock), or nothing does unless a script says so.
  bool measureHolds = false;
};

class Session final : private Host {
 public:
  // Runs the load event; the clock then reads 0. `assets` and `speaker`
  // must outlive the session.
  Session(const Assets& assets, Speaker& speaker, SessionOptions options = {});
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ---- Time
  // Runs every tick due by `now` (the host's clock since the load event, in
  // milliseconds), in order, each handler reading the tick's own due time;
  // then the game's clock reads `now`. A timer further behind than the
  // catch-up limit ticks once and keeps its grid. A `now` before the game's
  // clock changes nothing.
  void Advance(std::int64_t now);
  // When the next tick falls due on the game's clock; nothing when no timer
  // runs (a paused game waits for a key).
  std::optional<std::int64_t> NextDue() const;
  std::int64_t Now() const { return clock_.NowMs(); }

  // ---- Input, at the game clock's time (Advance first)
  // A key-down event (repeats too). Arrows are not key events: they come
  // through Arrow alone, so a recording holds each press once.
  void Key(int code);
  // An arrow goes down (again, for a repeat) or up.
  void Arrow(int vk, bool down);
  // Where a host's ArrowHolds hands the arrows.
  ArrowSink& Arrows() { return driver_; }
  // The player turned away (the window lost the focus or was minimised): a
  // game in progress pauses as the P key pauses it, so a recording and a
  // trace hold it as a key. P resumes it.
  void Away();
  // The host closes the program (the window's close button, a signal).
  void Quit() { driver_.Quit(); }
  // Whether the program ended: the host stops driving it.
  bool Ended() const { return driver_.Ended(); }

  // ---- The picture
  // The typeface the captions are drawn in; needed before the first Refresh.
  void UseText(TextRenderer& text);
  // Brings the picture up to date; returns the regions of it that changed
  // (none before UseText).
  const std::vector<Rect>& Refresh();
  // The picture as the last Refresh left it; only after UseText.
  const Frame& Picture() const { return *frame_; }
  // The calm picture on or off (see Host::Calm): what is drawn from then on,
  // never the game itself.
  void SetCalm(bool calm) { calm_ = calm; }
  bool Calm() const override { return calm_; }

  // ---- Observers: ticks, keys, arrows, holds, sounds, pauses, the end
  void Watch(DriverObserver& observer) { driver_.Watch(observer); }
  void Unwatch(const DriverObserver& observer) { driver_.Unwatch(observer); }

  // The parts, for what plays a script or starts a run from saved settings.
  Cabinet& game() { return *game_; }
  const Cabinet& game() const { return *game_; }
  Driver& driver() { return driver_; }
  GameClock& clock() { return clock_; }
  const KeyLatch& keys() const { return keys_; }
  bool Muted() const override { return speaker_->Muted(); }

 private:
  // What the game asks of its host, answered by the session.
  void PlaySound(Sound sound, int flag) override;
  std::int16_t GetAsyncKeyState(int vk) override { return keys_.Query(vk); }
  std::int64_t NowMs() const override { return clock_.NowMs(); }
  void SetMuted(bool muted) override { speaker_->SetMuted(muted); }

  Speaker* speaker_;
  SessionOptions options_;
  GameClock clock_;
  KeyLatch keys_;
  std::unique_ptr<Cabinet> game_;
  Driver driver_;
  std::unique_ptr<Composer> composer_;  // made by UseText
  std::unique_ptr<Frame> frame_;
  bool calm_ = false;
};

}  // namespace gulpo
