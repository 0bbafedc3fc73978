#pragma once
// How the player's inputs and the passing time reach the game, in the order
// the game sees them: the clock moving on (and the timer ticks falling due on
// the way), key-down events, the arrow keys going down and up, and time held
// by a sound the game waits for. The real window and the headless program
// both drive the game through a Driver, so its observers (the trace, the
// recorder) see the same events from either, and a session recorded in one
// plays exactly the same in the other.

#include <cstdint>
#include <vector>

#include "frontend/program.h"
#include "game/cabinet.h"
#include "frontend/keys.h"
#include "host/host.h"

namespace gulpo {

// The game's clock, which its host's NowMs reads. While a tick's handler
// runs it reads the moment the tick fell due; between ticks, the moment the
// program last caught up to. So the game reads the same times whether the
// real clock or a script moves it.
//
// A sound the game waits for moves the clock on in the middle of a tick.
// The ticks left in that pass still read their own moments, but once the
// pass is over the clock never reads earlier than the sound's end: a key
// or a script line that comes sooner acts when the sound has finished, as
// it does in the real window, where nothing runs while the sound plays.
class GameClock {
 public:
  std::int64_t NowMs() const { return now_; }
  void Set(std::int64_t now) { now_ = now; }
  // The end of the last waiting sound (0 before any).
  std::int64_t HeldUntil() const { return heldUntil_; }

  // A sound the game waits for has held the program for `measuredMs`. The
  // clock moves on by what that hold stands for: the length a script gave
  // for it (HoldNext), else the measured time when holds are measured (the
  // real window), else nothing (a waiting sound takes no virtual time).
  void SoundHeld(std::int64_t measuredMs);
  // The next waiting sound holds the clock `ms`, whatever it measures.
  void HoldNext(std::int64_t ms) { scriptedHold_ = ms; }
  void MeasureHolds(bool on) { measureHolds_ = on; }
  // How far waiting sounds moved the clock since the last call.
  std::int64_t TakeHeld();
  // How long waiting sounds really held the program since the last call
  // (what a replay's pace must leave out).
  std::int64_t TakeMeasured();
  // A replay played N times as fast holds the real program 1/N of a
  // waiting sound's length (0: not at all, as while it jumps on); the
  // script says how far that moves the game's clock. 1 for a live game.
  void PaceHolds(int times) { holdPace_ = times; }
  int HoldPace() const { return holdPace_; }

 private:
  int holdPace_ = 1;
  std::int64_t now_ = 0;
  std::int64_t heldUntil_ = 0;
  std::int64_t scriptedHold_ = -1;  // -1: none given
  std::int64_t held_ = 0;
  std::int64_t measured_ = 0;
  bool measureHolds_ = false;
};

// Something that wants to know what the Driver did, after it happened.
class DriverObserver {
 public:
  virtual ~DriverObserver() = default;
  // A timer's tick ran; `due` is the moment it fell due.
  virtual void OnTick(TimerId /*id*/, std::int64_t /*due*/) {}
  // A waiting sound in the tick due at `due` moved the clock on `ms`.
  virtual void OnHold(std::int64_t /*due*/, std::int64_t /*ms*/) {}
  // The clock went from `from` to `until`; `dropped` ticks were let go on the
  // way to catch up with it (only ever when coalescing).
  virtual void OnPass(std::int64_t /*from*/, std::int64_t /*until*/, std::int64_t /*dropped*/) {}
  virtual void OnKey(std::int64_t /*t*/, int /*code*/) {}
  virtual void OnArrow(std::int64_t /*t*/, int /*vk*/, bool /*down*/) {}
  // The hi score was set from outside the game (the one saved).
  virtual void OnHiScore(std::int64_t /*t*/, std::int32_t /*score*/) {}
  // The game asked for a sound at `t`, in the handler running now (before
  // that handler's OnTick or OnKey).
  virtual void OnSound(std::int64_t /*t*/, Sound /*sound*/) {}
  // The key-down at `t` paused (or resumed) the game; told after its OnKey.
  virtual void OnPause(std::int64_t /*t*/, bool /*paused*/) {}
  // The program ended at `t` (Esc, or the host closed it).
  virtual void OnEnd(std::int64_t /*t*/) {}
};

class Driver final : public ArrowSink, private TickObserver {
 public:
  // All four must outlive the driver; `game` reads `clock` and `keys`, and
  // `program` is the one place the program's end and pause are kept.
  Driver(Cabinet& game, ProgramState& program, GameClock& clock, KeyLatch& keys)
      : game_(&game), program_(&program), clock_(&clock), keys_(&keys) {}

  // Observers are told in the order they were added.
  void Watch(DriverObserver& observer) { observers_.push_back(&observer); }
  void Unwatch(const DriverObserver& observer) { std::erase(observers_, &observer); }

  std::int64_t Now() const { return clock_->NowMs(); }
  bool Ended() const { return program_->ended; }
  // Whether the program ended on a key (Esc), not from outside.
  bool EndedByKey() const { return endedByKey_; }

  // Fires every tick due up to `until`, then the clock reads `until` (or
  // the end of a waiting sound in that pass, where that is later). With
  // `coalesce` (the real clock after a stall) a timer that fell behind ticks
  // once and keeps its grid; `extra` is told of each tick too.
  TickPass Pass(std::int64_t until, bool coalesce, TickObserver* extra = nullptr);
  // One key-down event of the window, at the clock's time.
  void Key(int code);
  // An arrow key goes down (again, for a key repeat) or up. Other keys are
  // not the arrows' business and are ignored.
  void Press(int vk) override;
  void Release(int vk) override;
  // The hi score as the saved one gives it, at the start of a run.
  void SetHiScore(std::int32_t score);
  // The game asked for a sound: the observers hear of it.
  void Sounded(Sound sound);
  // Ends the program from outside (the window closed, a signal), as Esc
  // ends it from inside.
  void Quit();

 private:
  void AfterTick(TimerId id, std::int64_t due) override;

  Cabinet* game_;
  ProgramState* program_;
  GameClock* clock_;
  KeyLatch* keys_;
  TickObserver* extra_ = nullptr;
  std::vector<DriverObserver*> observers_;
  bool endedByKey_ = false;
  bool toldEnd_ = false;
  void TellEnd();
};

}  // namespace gulpo
