/*
 * Sorts out host keys before the game sees them and shows the calm and pace captions.
 */
#include "frontend/between_games.h"

#include <string>

namespace gulpo {

BetweenGames BetweenGamesKey(int vk, const Session& session, bool playerPlays) {
  // Mid-game no key is the host's; C works for a watcher too, H and T only for a player.
  if (session.State().Game.Playing) return BetweenGames::kNone;
  if (vk == 'C') return BetweenGames::kCalm;
  if (!playerPlays) return BetweenGames::kNone;
  if (vk == 'H') return BetweenGames::kHallOfFame;
  if (vk == 'T') return BetweenGames::kPace;
  return BetweenGames::kNone;
}

void ToggleCalm(Session& session) {
  session.SetCalm(!session.Calm());
  session.ShowNotice(session.Calm() ? "CALM PICTURE" : "FULL PICTURE");
}

void ShowPace(Session& session, int percent) { session.ShowNotice("PACE " + std::to_string(percent) + "%"); }

}  // namespace gulpo
