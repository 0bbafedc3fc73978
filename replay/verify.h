#pragma once
// The verifier: a recording's bytes and limits in, a verdict out. It is the
// one check behind `gulpo-sim --verify`, the page and the hi-score board:
// nothing else decides whether a recording holds, and nothing runs a process
// per file. It reads no file, no clock and no setting of its own, so a
// server may call it from many threads at once with one set of assets.
//
// Its work is bounded by what the stamp claims: the claims are read and
// capped before anything runs (no stamp, no result, other rules, checks that
// do not add up, more game time than the limit: refused, nothing replayed),
// and the replay stops as soon as it passes them. A recording of format 2
// or 3 is checked on the lines' binary digests, without formatting a line
// of text (format 3's most ticks from a glance at a few facts).
//
// Also here: reading a recording file (regular files only, never blocking),
// and stamping a script's session as the window would have kept it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/stamp.h"

namespace gulpo::replay {

struct VerifyLimits {
  // The most game time a recording may claim; a longer claim is refused
  // before anything runs.
  std::int64_t maxGameMs = 12ll * 60 * 60 * 1000;
  // The most bytes a recording may hold, as for any script.
  std::size_t maxBytes = kMaxScriptBytes;
  // The most dump lines: each asks for the whole state, and the game writes
  // one, at the end of its recording.
  std::int64_t maxDumps = 64;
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

  // Where it departs or what was refused (0 where not known): the
  // recording's own line, the game tick and the trace line, and the claim
  // ("check", "result", "speed", "graphics", "header", "rules", "time", ...).
  std::int64_t line = 0;
  std::int64_t tick = 0;
  std::int64_t traceLine = 0;
  std::string claim;

  // What the stamp claims, and for a recording that holds, every game the
  // session played, in order.
  std::string version;
  std::string rules;
  int pace = kFullPace;    // the pace the player's clock ran at, in percent (a claim the digest covers)
  std::int64_t ticks = 0;  // game ticks in the whole session
  std::vector<VerifiedGame> games;

  bool Holds() const { return kind == Kind::Holds; }
};

// `assets` (loaded without pixels is enough) must outlive the call.
Verdict Verify(std::string_view recording, const Assets& assets, const VerifyLimits& limits = {});

// One line for a game of a verdict: "game 1: player 1 scored 12,340 at
// level 3, normal speed, original graphics, ticks 0 to 41,200, game over".
std::string DescribeGame(const VerifiedGame& game, std::size_t number);

// Reads the recording at `path` whole. Only a regular file is read: a FIFO,
// a device or a folder is refused at once (the file is opened without
// blocking, then looked at), as is one larger than `maxBytes`.
bool ReadRecordingFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error);

// The session `steps` plays, as the window would have kept it: its header
// (version and date from `header`; the graphics and speed the session starts
// with), its inputs, its checks and result, in `format` (1 or the current).
// The script's dumps and shots are not the session's: they are left out.
std::string StampScript(const std::vector<Step>& steps, const Assets& assets, RecordingHeader header,
                        int format = kRecordingFormat);

}  // namespace gulpo::replay
