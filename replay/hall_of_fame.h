#pragma once
// The hall of fame: the best games kept without asking (KeptReplays::Bests),
// read for what a list of them shows: each one's score, the level and speed
// of its best game, when it was played, how long the session ran, and its
// pace. A kept file that cannot be read is listed with why, never dropped,
// and never changed: the list only reads. FameLinesOf words the list as the
// hall of fame screen shows it, for every host that shows it.

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/hall_of_fame.h"

namespace gulpo::replay {

struct FameEntry {
  std::string path;
  std::int64_t score = 0;     // the hi score the game set, as its name says
  std::int64_t level = 0;     // of the player who scored it; 0: not known
  std::string speed;          // "normal", "turbo" or "expert"; empty: not known
  std::string date;           // YYYY-MM-DD, when the session began
  std::int64_t lengthMs = 0;  // the session's game time, start to end
  int pace = 100;             // percent of the real pace it was played at
  std::string problem;        // why the file could not be read; empty: it was
};

// The kept bests in `folder`, highest score first (the newest first among
// equal ones), at most KeptReplays::kBestKept of them.
std::vector<FameEntry> ReadHallOfFame(const std::string& folder);

// The kept bests in `folder` as the screen's lines: the score grouped, the
// speed in capitals with a pace below full after it ("TURBO 70%").
std::vector<FameLine> FameLinesOf(const std::string& folder);

// "12:05" (minutes and seconds), or "1:02:05" from an hour on.
std::string SessionLength(std::int64_t ms);

}  // namespace gulpo::replay
