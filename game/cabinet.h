#pragma once
// The one object that owns the whole running program: the game's records,
// the random generator and the window with its elements. A test creates a
// fresh one; nothing lives in a mutable global.

#include <array>

#include "game/assets.h"
#include "game/form.h"
#include "game/records.h"
#include "host/host.h"

namespace gulpo {

// A place on the play field.
struct Place {
  int x = 0, y = 0;
};

struct Cabinet {
  // Without kept pixels the window draws nothing (see Pixels).
  Cabinet(Host& machine, const Assets& pictures, Pixels pixels = Pixels::Kept)
      : frm(pixels), host(&machine), assets(&pictures) {}

  GameInfo Game;
  PlayerInfo Player;
  std::array<PlayerInfo, 2> Players{};
  std::array<GhostInfo, 5> Ghosts{};    // 1 to 4; 0 is unused
  std::array<SpriteInfo, 5> Sprites{};  // 0 is Gulpo, 1 to 4 the ghosts
  MazeCell Maze[kMazeCols][kMazeRows]{};

  Random rnd;
  Window frm;
  // Where each slot of pctBack was last filled from, so that erasing puts
  // every block back exactly where it was taken (sprites.h).
  std::array<Place, 6> SavedAt{};

  Host* host;
  const Assets* assets;

  MazeCell& Cell(int col, int row) { return Maze[col][row]; }
  void StartTimer(Timer& t) { t.Start(host->NowMs()); }
  float Rnd() { return rnd.Next(); }
};

// Start-up defaults of the records (the load event's last step).
void SetStartupDefaults(Cabinet& g);

}  // namespace gulpo
