#include "game/cabinet.h"

namespace gulpo {

void SetStartupDefaults(Cabinet& g) {
  g.DirY[0] = -1;
  g.DirY[1] = 1;
  g.DirX[2] = -1;
  g.DirX[3] = 1;
  g.Reverse = {1, 0, 3, 2};
  g.OffsetStep = {-1, 1, -1, 1};
  g.Game.Speed = 1;
  g.Game.Enhanced = kTrue;
  g.Game.Playing = kFalse;
  g.GhostPoints[1] = 200;
  g.GhostPoints[2] = 400;
  g.GhostPoints[3] = 800;
  g.GhostPoints[4] = 1600;
  g.Game.HiScore = 10000;
}

}  // namespace gulpo
