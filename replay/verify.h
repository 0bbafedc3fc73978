#pragma once
// The verifier: a recording's bytes and limits in, a verdict out. It is the
// one check behind `gulpo-sim --verify`, the page and the hi-score board:
// nothing else decides whether a recording holds, and nothing runs a process
// per file. It reads no file, no clock and no setting of its own, so a
// server may call it from many threads at once with one set of assets.
//
// Its work is bounded by what the stamp claims: the claims are read and
// capped before anything runs, and the replay stops as soon as it passes
// them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets.h"
#include "replay/script.h"
#include "replay/stamp.h"

namespace gulpo::replay {

struct VerifyLimits {
  // The most game time a recording may claim; a longer claim is refused
  // before anything runs.
  std::int64_t maxGameMs = 12ll * 60 * 60 * 1000;
  // The most bytes a recording may hold, as for any script.
  std::size_t maxBytes = kMaxScriptBytes;
};

// One game the session played, as the replay shows it.
struct VerifiedGame {
  std::vector<PlayerResult> players;  // each player's score and level at the game's end
  std::string speed;                  // "normal", "turbo" or "expert"
  std::string graphics;               // "original" or "enhanced"
  std::int64_t startTick = 0;         // game ticks of the session before the game began
  std::int64_t endTick = 0;           // ... and when it ended
  bool gameOver = false;              // false: cut off (quit, closed, the recording ends)
};

struct Verdict {
  enum class Kind { Holds, Departs, Refused };
  Kind kind = Kind::Refused;
  // One line, as --verify prints it: what the recording holds, where it
  // departs and from which claim, or why it was refused.
  std::string message;

  // Where it departs (0 where not known): the recording's own line, the
  // game tick and the trace line, and the claim it departs from ("check",
  // "result", "speed", "graphics", "rules", ...).
  std::int64_t line = 0;
  std::int64_t tick = 0;
  std::int64_t traceLine = 0;
  std::string claim;

  // What the stamp claims, and for a recording that holds, every game the
  // session played, in order.
  std::string version;
  std::string rules;
  std::int64_t ticks = 0;  // game ticks in the whole session
  std::vector<VerifiedGame> games;

  bool Holds() const { return kind == Kind::Holds; }
};

// `assets` (loaded without pixels is enough) must outlive the call.
Verdict Verify(std::string_view recording, const Assets& assets, const VerifyLimits& limits = {});

}  // namespace gulpo::replay
