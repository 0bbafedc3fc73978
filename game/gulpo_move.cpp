#include "game/arith.h"
#include "game/movement.h"
#include "game/scoring.h"

namespace gulpo {
namespace {

static_assert(kUp == 0 && kDown == 1 && kLeft == 2 && kRight == 3, "the host gives the arrows in this order");

// Steering only takes effect on a tile centre, but every key is queried on
// every tick, so a tap made between centres is used up without effect.
void Steer(Cabinet& g) {
  PlayerInfo& p = g.Player;
  const unsigned held = g.host->QueryArrows();  // bit d: the arrow of direction d
  if (p.Offset != 0) return;
  // The tile (X - 8) / 16 rounded, and its neighbour that way: a
  // neighbour's quotient is one tile (16) on, rounded on its own, as a half
  // rounds to even. Looked up only for a key held on a tile centre.
  const int fx = p.X - 8;
  const int fy = p.Y - 8;
  for (Integer d = 0; d < 4; ++d) {
    if ((held >> d & 1u) == 0) continue;
    const int col = RoundDiv16(fx + kDirX[static_cast<std::size_t>(d)] * 16);
    const int row = RoundDiv16(fy + kDirY[static_cast<std::size_t>(d)] * 16);
    if (g.Cell(col, row).Content != kWall) p.Dir = d;
  }
}

void FrightenGhosts(Cabinet& g) {
  const Integer scared = Round((1000 - g.Player.Level * 100) / static_cast<double>(g.Game.Speed));
  for (std::size_t i = 1; i <= 4; ++i) {
    GhostInfo& ghost = g.Ghosts[i];
    if (ghost.Eaten || !ghost.Roaming) continue;
    ghost.Scared = scared;
    ghost.Dir = kReverse[static_cast<std::size_t>(ghost.Dir)];
  }
}

// Eats what lies one tile ahead. Returns false when a wall blocks the way.
bool EatAhead(Cabinet& g) {
  PlayerInfo& p = g.Player;
  if (p.Offset != 0) return true;
  const auto dir = static_cast<std::size_t>(p.Dir);
  const int hc = RoundDiv16(p.X + kDirX[dir] * 16 - 8);
  const int hr = RoundDiv16(p.Y + kDirY[dir] * 16 - 8);
  MazeCell& cell = g.Cell(hc, hr);
  switch (cell.Content) {
    case kWall:
      return false;
    case kPill:
      --p.PillsLeft;
      cell.Content = kEmpty;
      g.host->PlaySound(Sound::EatPill, SND_ASYNC);
      p.AtePill = kTrue;
      AddScore(g, 10);
      break;
    case kPowerPill:
      p.GhostChain = 0;
      --p.PillsLeft;
      cell.Content = kEmpty;
      g.host->PlaySound(Sound::FruitEat, SND_ASYNC);
      p.AtePill = kTrue;
      AddScore(g, 10);
      FrightenGhosts(g);
      break;
    default:
      break;
  }
  return true;
}

void Animate(PlayerInfo& p) {
  ++p.AnimDelay;
  if (p.AnimDelay > 4) {
    p.AnimFrame = static_cast<Integer>(p.AnimFrame + p.AnimStep);
    p.AnimDelay = 0;
  }
  if (p.AnimFrame > 2 || p.AnimFrame <= 0) p.AnimStep = static_cast<Integer>(-p.AnimStep);
}

}  // namespace

void MoveGulpo(Cabinet& g) {
  PlayerInfo& p = g.Player;
  p.AtePill = kFalse;
  p.FreshStart = kFalse;

  const Integer oldX = p.X, oldY = p.Y;

  Steer(g);
  if (EatAhead(g)) StepActor(p.X, p.Y, p.Offset, p.Dir, p.Speed);
  Animate(p);

  // The sprite's record is the drawing's alone (the tile Gulpo ate in is
  // found from it only to draw it); a session that keeps no pixels never
  // reads it.
  if (!g.frm.KeepsPixels()) return;
  SpriteInfo& sprite = g.Sprites[0];
  sprite.OldX = static_cast<Integer>(oldX - 16);
  sprite.OldY = static_cast<Integer>(oldY - 16);
  sprite.X = static_cast<Integer>(p.X - 16);
  sprite.Y = static_cast<Integer>(p.Y - 16);
  sprite.SrcX = static_cast<Integer>(p.Dir * 32);
  sprite.SrcY = static_cast<Integer>(p.AnimFrame * 32 + 128);
}

}  // namespace gulpo
