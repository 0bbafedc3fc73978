#include <cstdlib>

#include "game/movement.h"
#include "game/scoring.h"
#include "game/sprites.h"

namespace gulpo {
namespace {

// Eyes travel at double speed; keep them on the grid of that speed by
// rounding Offset, X and Y down to a multiple of 2, 4 or 8.
Integer AlignMask(Integer gameSpeed) {
  switch (gameSpeed) {
    case 1: return 4094;
    case 2: return 4092;
    case 4: return 4088;
    default: return -1;  // all bits kept
  }
}

void EatGhost(Cabinet& g, GhostInfo& ghost) {
  PlayerInfo& p = g.Player;
  g.host->PlaySound(Sound::GhostEat, SND_ASYNC);
  ++p.GhostChain;
  AddScore(g, kGhostPoints[static_cast<std::size_t>(p.GhostChain)]);
  ghost.Eaten = kTrue;
  ghost.Scared = 0;
  ghost.Speed = static_cast<Integer>(ghost.Speed * 2);
  const Integer mask = AlignMask(g.Game.Speed);
  ghost.Offset = static_cast<Integer>(ghost.Offset & mask);
  ghost.X = static_cast<Integer>(ghost.X & mask);
  ghost.Y = static_cast<Integer>(ghost.Y & mask);
}

// Gulpo against ghost I: a copy for each ghost, its records' places known.
template <std::size_t I>
void Meet(Cabinet& g) {
  PlayerInfo& p = g.Player;
  GhostInfo& ghost = g.Ghosts[I];
  if (std::abs(p.X - ghost.X) < 16 && std::abs(p.Y - ghost.Y) < 16) {
    if (ghost.Scared > 0) {
      EatGhost(g, ghost);
    } else if (!ghost.Eaten && !p.Dying) {
      p.Dying = kTrue;
      // The whole game stands still while the catch plays.
      g.host->PlaySound(Sound::Killed, SND_SYNC);
    }
  }
  if (ghost.Eaten) g.Sprites[I].SrcX = kEyesX;
}

}  // namespace

void CheckCollisions(Cabinet& g) {
  PlayerInfo& p = g.Player;
  Meet<1>(g);
  Meet<2>(g);
  Meet<3>(g);
  Meet<4>(g);

  if (p.FruitShown == kTrue && !p.FruitGone && std::abs(p.X - kFruitX) < 16 && p.Y == kFruitY) {
    p.FruitShown = kFalse;
    AddScore(g, p.Level * 500);
    g.host->PlaySound(Sound::BonusFruit, SND_ASYNC);
  }
}

}  // namespace gulpo
