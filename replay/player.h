#pragma once
// Plays a parsed script through a Session. gulpo-sim plays it at once, the
// window at the pace of its real clock; both take the very same steps, so
// the game does the same in either.
//
// The script keeps a clock of its own, the sum of its waits and catch-ups,
// and each wait is measured on it. The game's clock reads the same but
// after a waiting sound, which may carry the game past where the script's
// clock has got to (a recording's waits go on from where the real loop
// stood when the sound began); the lines that come sooner act at the
// sound's end, and the waits after it still end where they say.

#include <cstdint>
#include <limits>
#include <vector>

#include "frontend/session.h"
#include "replay/script.h"

namespace gulpo::replay {

// Where a player takes its steps from: a whole parsed script, or one parsed
// a piece at a time as it plays (a window's replay of a large script).
class StepSource {
 public:
  virtual ~StepSource() = default;
  // The step at `index`, or null past the last. Asked in order: `index` is
  // the one asked last or the one after it.
  virtual const Step* At(std::size_t index) const = 0;
};

class ScriptPlayer {
 public:
  // What `dump` and `shot` lines do where the script plays (each returns
  // false to stop the script there: a shot that could not be written), and
  // what follows every line played to its end.
  class Outputs {
   public:
    virtual ~Outputs() = default;
    virtual bool Dump(const Step& step) = 0;
    virtual bool Shot(const Step& step) = 0;
    virtual void AfterLine() {}
  };

  static constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

  // All three must outlive the player.
  ScriptPlayer(const std::vector<Step>& steps, Session& session, Outputs& outputs)
      : whole_(steps), source_(&whole_), session_(&session), outputs_(&outputs), scriptNow_(session.Now()) {}
  ScriptPlayer(const StepSource& source, Session& session, Outputs& outputs)
      : whole_(kNoSteps), source_(&source), session_(&session), outputs_(&outputs), scriptNow_(session.Now()) {}
  ScriptPlayer(const ScriptPlayer&) = delete;  // it points into itself
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // Plays on as far as the script's clock can go without passing `target`:
  // a wait runs up to it and goes on at the next call; a catch-up, which
  // must move in one piece, waits until it fits. Returns whether there is
  // more to play.
  bool PlayUntil(std::int64_t target);
  // The script has run out, the program ended, or an output stopped it.
  bool Finished() const { return stopped_ || source_->At(next_) == nullptr; }
  // The moment the clock must reach for the script to go on: now when a
  // line is ready to run, else the end of the wait or catch-up ahead.
  std::int64_t NextStop() const;

 private:
  bool Run(const Step& step, std::int64_t target);  // false: not yet (it waits for a later target)
  // Passes the game's time up to `until` on the script's clock.
  void PassTo(std::int64_t until, bool coalesce);

  class WholeScript final : public StepSource {
   public:
    explicit WholeScript(const std::vector<Step>& steps) : steps_(&steps) {}
    const Step* At(std::size_t index) const override { return index < steps_->size() ? &(*steps_)[index] : nullptr; }

   private:
    const std::vector<Step>* steps_;
  };
  static inline const std::vector<Step> kNoSteps;

  WholeScript whole_;
  const StepSource* source_;
  Session* session_;
  Outputs* outputs_;
  std::size_t next_ = 0;
  std::int64_t scriptNow_;  // the script's clock: see the note at the top
  bool inWait_ = false;
  std::int64_t waitEnd_ = 0;
  bool stopped_ = false;
};

}  // namespace gulpo::replay
