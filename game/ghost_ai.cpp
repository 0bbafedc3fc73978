#include <cstdlib>

#include "game/arith.h"
#include "game/movement.h"

namespace gulpo {
namespace {

// Inside the house the ghosts follow position rules and ignore the maze.
// The rules run one after another; a later one can undo an earlier one.
// Laid out in each ghost's move (MoveGhost), as Roam is.
[[gnu::always_inline]] inline void ApplyHouseRules(Cabinet& g, GhostInfo& ghost) {
  if ((ghost.Y == kBobTopY || ghost.Y == kBobBottomY) && ghost.Dir < 2) {
    ghost.Dir = static_cast<Integer>(1 - ghost.Dir);
    ghost.Eaten = kFalse;
  }
  if (ghost.X == kHouseCentreX && ghost.Y == kHouseCentreY) {
    ++ghost.HouseVisits;
    if (ghost.HouseVisits > 1) ghost.Dir = kUp;
  }
  if (ghost.X == kHouseLeftX && g.Ghosts[3].Roaming) ghost.Dir = kRight;
  if (ghost.X == kHouseRightX && g.Ghosts[2].Roaming) ghost.Dir = kLeft;
  if (ghost.X == kHouseCentreX && ghost.Dir > 1) ghost.Dir = kUp;
  if (ghost.Y == kDoorY) {
    ghost.Offset = 8;
    ghost.Dir = Round(2.0 + g.Rnd());
    ghost.Roaming = kTrue;
  }
}

// Ghosts 2 to 4 ambush 4, 8 or 12 tiles ahead of Gulpo once they are more
// than 2, 3 or 4 tiles away from it.
void AmbushTarget(const Cabinet& g, std::size_t i, int gc, int gr, int& tc, int& tr) {
  if (i < 2) return;
  const int reach = static_cast<int>(i);           // 2, 3, 4
  const int lead = 4 * static_cast<int>(i - 1);    // 4, 8, 12
  if (std::abs(tc - gc) + std::abs(tr - gr) > reach) {
    const auto dir = static_cast<std::size_t>(g.Player.Dir);
    tc += lead * kDirX[dir];
    tr += lead * kDirY[dir];
  }
}

// At a junction: head for the target, horizontal before vertical, never
// straight back. Returns whether a rule chose a direction.
bool ChooseAtJunction(GhostInfo& ghost, const MazeCell& cell, int u, int v) {
  const Integer w = kReverse[static_cast<std::size_t>(ghost.Dir)];
  bool undecided = true;
  auto take = [&](bool when, Integer dir) {
    if (when && w != dir) {
      ghost.Dir = dir;
      undecided = false;
    }
  };
  take(v < 0 && cell.OpenUp, kUp);
  take(v > 0 && cell.OpenDown, kDown);
  take(u < 0 && cell.OpenLeft, kLeft);
  take(u > 0 && cell.OpenRight, kRight);
  if (undecided) {
    // Both halves run when the ghost reached this rule undecided, so a side
    // choice of the second half overrides an up or down choice of the first.
    if (v == 0) {
      take(cell.OpenUp, kUp);
      take(cell.OpenDown, kDown);
    }
    if (u == 0) {
      take(cell.OpenLeft, kLeft);
      take(cell.OpenRight, kRight);
    }
  }
  if (undecided) {
    take(cell.OpenUp, kUp);
    take(cell.OpenDown, kDown);
    take(cell.OpenLeft, kLeft);
    take(cell.OpenRight, kRight);
  }
  return !undecided;
}

// Returns whether the ghost is left undecided (and so does not move).
[[gnu::always_inline]] inline bool Roam(Cabinet& g, std::size_t i, GhostInfo& ghost) {
  if (ghost.X == kDoorX && ghost.Y == kDoorY && ghost.Eaten) {
    // Eyes home at the door: drop into the house at the normal speed.
    ghost.Speed = Round(ghost.Speed / 2.0);
    ghost.Roaming = kFalse;
    ghost.Dir = kDown;
  }
  if (ghost.Offset != 0) return false;

  const int gc = ghost.X / 16, gr = ghost.Y / 16;
  int tc = g.Player.X / 16, tr = g.Player.Y / 16;
  AmbushTarget(g, i, gc, gr, tc, tr);
  if (ghost.Eaten) {
    tc = kHomeCol;
    tr = kHomeRow;
  }
  const MazeCell& cell = g.Maze[gc][gr];
  if (!cell.Junction) return false;
  int u = Sign(tc - gc), v = Sign(tr - gr);
  if (ghost.Scared > 0) {
    u = -u;
    v = -v;
  }
  return !ChooseAtJunction(ghost, cell, u, v);
}

// One ghost's move. The ghost's number is a constant of each copy: the
// ambush rules and the records' places are then known to the compiler,
// which lays each copy out for its ghost. Whether its sprite's record is
// kept is a constant too: that record is the drawing's alone, and a session
// that keeps no pixels (a verifier's) never reads it.
template <std::size_t I, bool kDrawn>
void MoveGhost(Cabinet& g) {
  GhostInfo& ghost = g.Ghosts[I];
  SpriteInfo& sprite = g.Sprites[I];
  if constexpr (kDrawn) {
    sprite.OldX = static_cast<Integer>(ghost.X - 16);
    sprite.OldY = static_cast<Integer>(ghost.Y - 16);
  }

  if (!ghost.Roaming) ApplyHouseRules(g, ghost);
  bool undecided = false;
  if (ghost.Roaming) undecided = Roam(g, I, ghost);

  ghost.MoveToggle = static_cast<Integer>(1 - ghost.MoveToggle);
  if (!undecided && (ghost.Scared <= 0 || ghost.MoveToggle != 0)) {
    StepActor(ghost.X, ghost.Y, ghost.Offset, ghost.Dir, ghost.Speed);
  }
  if (ghost.Scared > 0) --ghost.Scared;

  if constexpr (kDrawn) {
    sprite.X = static_cast<Integer>(ghost.X - 16);
    sprite.Y = static_cast<Integer>(ghost.Y - 16);
    sprite.SrcX = static_cast<Integer>((I - 1) * 32);
    sprite.SrcY = static_cast<Integer>(ghost.Dir * 32);
  }
}

template <bool kDrawn>
void MoveEachGhost(Cabinet& g) {
  MoveGhost<1, kDrawn>(g);
  MoveGhost<2, kDrawn>(g);
  MoveGhost<3, kDrawn>(g);
  MoveGhost<4, kDrawn>(g);
}

}  // namespace

void MoveGhosts(Cabinet& g) {
  if (g.frm.KeepsPixels()) {
    MoveEachGhost<true>(g);
  } else {
    MoveEachGhost<false>(g);
  }
}

}  // namespace gulpo
