#pragma once
// Who moves the game on in the window: the real clock and the player's keys
// (a live run, perhaps recorded and traced), or a script (a replay). The
// window's loop asks its pilot to bring the game up to the real clock, when
// it next has something to do, and whether the player's keys play.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/hall_of_fame.h"
#include "frontend/session.h"

namespace gulpo {

// The running program, as the loop hands it to its pilot: the session it
// drives, and what a live run starts from.
struct RunContext {
  Session& session;
  StartSettings start;
};

class Pilot {
 public:
  virtual ~Pilot() = default;
  // The load event has run and the clocks read 0.
  virtual void Start(RunContext& run) = 0;
  // Brings the game up to the real clock's `wallMs` (since the start).
  virtual void Advance(RunContext& run, std::int64_t wallMs) = 0;
  // When, on the real clock, Advance next has something to do; nothing
  // when only input can move the game on.
  virtual std::optional<std::int64_t> NextWake(const RunContext& run, std::int64_t wallMs) const = 0;
  // Whether the player's keys and arrows reach the game. When they do not,
  // the loop hands the pause key to TogglePause.
  virtual bool PlayerPlays() const = 0;
  // Whether the run reads and writes the player's kept files (the hi score,
  // the settings); a replay leaves them alone.
  virtual bool KeepsFiles() const = 0;
  virtual void TogglePause(RunContext& /*run*/, std::int64_t /*wallMs*/) {}
  // The pace the window's clock runs at from now on, in percent of the real
  // one (it changes between games only).
  virtual void PaceIs(int /*percent*/) {}
  // The best kept games, best first, as the hall of fame lists them; none
  // when the run keeps no games (a replay).
  virtual std::vector<FameLine> HallOfFame() const { return {}; }
  // A key of someone watching (all but Esc) when the player's keys do not
  // play; `repeat` when it is the key held down.
  virtual void WatcherKey(RunContext& run, int vk, bool repeat, std::int64_t wallMs) {
    if (vk == kKeyP && !repeat) TogglePause(run, wallMs);
  }
  // The window closes: finishes what the run wrote. Returns false with
  // `error` when a file could not be written whole.
  virtual bool Finish(RunContext& run, std::string& error) = 0;
};

}  // namespace gulpo
