#pragma once
// A game in progress for the benchmarks, and a way back to its start, so a
// long run measures play rather than a drift into game over.

#include <array>
#include <memory>

#include "game/assets.h"
#include "game/cabinet.h"
#include "frontend/session_parts.h"
#include "hosts/headless/headless.h"

namespace gulpo::bench {

// Pictures of the sizes the game needs; what they show costs nothing extra.
Assets BlankAssets();

// The records a stretch of play changes.
struct Snapshot {
  GameInfo game;
  PlayerInfo player;
  std::array<PlayerInfo, 2> players;
  std::array<GhostInfo, 5> ghosts;
  std::array<SpriteInfo, 5> sprites;
  std::array<std::array<MazeCell, kMazeRows>, kMazeCols> maze;
  Random rnd;
};

// Coin, start, the intro waited out, the right arrow held: the first game
// tick is next.
class GameInProgress {
 public:
  GameInProgress();
  Cabinet& game() { return SessionParts::Game(program_->session()); }
  // Back to the first game tick, and the sounds asked for so far dropped.
  void Rewind();
  // What the window does once a frame: take the changed regions.
  void TakeDamage();

 private:
  Assets assets_;
  std::unique_ptr<HeadlessProgram> program_;
  Snapshot start_;
};

}  // namespace gulpo::bench
