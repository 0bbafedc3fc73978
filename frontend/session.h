#pragma once
// One running game as a host drives it: the cabinet, its clock, the driver
// that moves it on, the arrow keys' latch and the composer of its picture,
// owned together. Every host (the window, the web page, the headless one of
// gulpo-sim and the tests) drives the game only through a Session, so the
// same inputs at the same times give the same game, trace and recording on
// any of them. host/host.h states the order of calls a host makes.
//
// A host reaches the game only through the verbs below: it reads the game
// through State() and changes it only as a player, a script or the program
// around the game would. The parts themselves are for tests and benchmarks
// alone (frontend/session_parts.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// What the player's kept files and command line ask a live run to begin
// with; a replay begins from the game's defaults instead.
struct StartSettings {
  bool enhanced = true;
  Integer speed = 1;  // 1, 2 or 4
  std::int32_t hiScore = 0;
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

  // ---- What the game shows, read only (a trace's dumps, a page's state,
  // the settings to save).
  const Cabinet& State() const { return *game_; }
  // Whether a game stands paused.
  bool Paused() const;
  // Whether the arrow `vk` is held down.
  bool ArrowDown(int vk) const { return keys_.Down(vk); }
  // Whether the program ended on a key (Esc), not from outside.
  bool EndedByKey() const { return driver_.EndedByKey(); }
  bool Muted() const override { return speaker_->Muted(); }

  // ---- Starting and keeping
  // What was saved or asked for comes in as the E and S keys bring it, and
  // the saved hi score as such, so a recording and a trace hold them too.
  void Start(const StartSettings& start);
  // The hi score as the saved one (or a script) gives it.
  void SetHiScore(std::int32_t score);
  // The hi score to keep in the player's file now: once a game is over,
  // and whatever it is when the program ends (`ending`); nothing while a
  // game is on.
  std::optional<std::int32_t> HiScoreToKeep(bool ending) const;
  // The score reached as if the player had played that far (a page's test
  // hook), the hi score following it as play would move it.
  void ReachScore(std::int32_t score);

  // ---- Captions the program around the game shows
  // A second's notice in the score line (the volume, the sound turned off).
  void ShowNotice(const std::string& text);
  // The help line, and the caption over a paused game (a page on a touch
  // screen speaks of buttons, not keys).
  void ShowHelp(const std::string& keys, const std::string& paused);
  std::string HelpCaption() const;
  std::string PausedCaption() const;

  // ---- Replays: a script drives the session
  // Fires every tick due up to `until` and moves the clock there; with
  // `coalesce` a timer that fell behind ticks once (a recorded catch-up).
  void PassTo(std::int64_t until, bool coalesce);
  // A key-down line of a script: unlike Key, an arrow's code goes through
  // as a key, as an old recording's "key CODE:37" line does.
  void RecordedKey(int code);
  // The next waiting sound holds the clock `ms`, whatever it measures.
  void HoldNextSound(std::int64_t ms) { clock_.HoldNext(ms); }
  // How far waiting sounds moved the clock since the last call.
  std::int64_t TakeHeld() { return clock_.TakeHeld(); }
  // How long waiting sounds really held the program since the last call.
  std::int64_t TakeMeasured() { return clock_.TakeMeasured(); }
  // A replay played N times as fast holds the program 1/N of a waiting
  // sound (0: not at all); 1 for a live game.
  void PaceHolds(int times) { clock_.PaceHolds(times); }
  int HoldPace() const { return clock_.HoldPace(); }
  // A replay's caption ("REPLAY", its pace); a notice showing hides it.
  void ShowReplayCaption(const std::string& caption);
  // The replay ended: the attract screen comes back (a recorded Esc ended
  // the session it came from, not this program).
  void BackToAttract();
  // The attract screen after a replay invites no coins: its help line and
  // invitation say what the watcher's keys do.
  void ShowWatchAgain(const std::string& keys, const std::string& invite);

 private:
  friend struct SessionParts;  // tests and benchmarks only

  // What the game asks of its host, answered by the session.
  void PlaySound(Sound sound, SoundWait wait) override;
  unsigned QueryArrows() override { return keys_.QueryArrows(); }
  std::int64_t NowMs() const override { return clock_.NowMs(); }
  void SetMuted(bool muted) override { speaker_->SetMuted(muted); }

  Speaker* speaker_;
  SessionOptions options_;
  GameClock clock_;
  KeyLatch keys_;
  std::unique_ptr<Cabinet> game_;
  ProgramState program_;
  Driver driver_;
  std::unique_ptr<Composer> composer_;  // made by UseText
  std::unique_ptr<Frame> frame_;
  bool calm_ = false;
};

}  // namespace gulpo
