#include "game/cabinet.h"

namespace gulpo {

// Startup settings: speed 1, enhanced graphics, not playing, hi score 10000.
void SetStartupDefaults(Cabinet& g) {
  g.Game.Speed = 1;
  g.Game.Enhanced = kTrue;
  g.Game.Playing = kFalse;
  g.Game.HiScore = 10000;
}

}  // namespace gulpo
