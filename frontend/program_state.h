#pragma once
// The program's own state beside the game's records: whether it has ended
// and whether a game stands paused. The game's rules never read it; the
// front end keeps it in one place (the Session's), and everything that asks
// "ended?" or "paused?" reads that one copy, so no answer can go stale.

#include <cstdint>
#include <optional>

namespace gulpo {

struct ProgramState {
  bool ended = false;  // Esc, or the host closed it: the program ends
  // A game is paused: since then its four timers stand still (no tick falls
  // due), and they take up their phases again when it resumes.
  std::optional<std::int64_t> pausedSince;
};

}  // namespace gulpo
