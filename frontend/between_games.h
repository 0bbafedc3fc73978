#pragma once
// The host's own keys between games, the same in the window and the page:
// C turns the calm picture on or off, H opens the hall of fame, T steps the
// pace down (and back to full after the slowest). The game never sees
// them, as it never sees the volume keys, so a recording is the same with
// or without them. Someone watching a replay may calm the picture too;
// only a player opens the hall of fame or changes the pace.

#include "frontend/session.h"

namespace gulpo {

enum class BetweenGames { kNone, kCalm, kHallOfFame, kPace };

// What the key-down `vk` (the game's own key, after the player's bindings)
// asks of the host now; kNone: it goes on to the game.
BetweenGames BetweenGamesKey(int vk, const Session& session, bool playerPlays);

// C's doing: the picture calm or full again, a caption saying which.
void ToggleCalm(Session& session);
// The caption that says the pace the game's clock now runs at.
void ShowPace(Session& session, int percent);

}  // namespace gulpo
