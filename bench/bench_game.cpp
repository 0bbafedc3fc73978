#include "bench/bench_game.h"

#include "frontend/attract.h"

namespace gulpo::bench {
namespace {

Picture Blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h, 0x00404040);
  return p;
}

Snapshot Take(const Cabinet& g) {
  // The random state is copied too, so a rewound game draws the same numbers again.
  Snapshot s{g.Game, g.Player, g.Players, g.Ghosts, g.Sprites, {}, g.rnd};
  for (int c = 0; c < kMazeCols; ++c) {
    for (int r = 0; r < kMazeRows; ++r) s.maze[c][r] = g.Maze[c][r];
  }
  return s;
}

void Restore(Cabinet& g, const Snapshot& s) {
  g.Game = s.game;
  g.Player = s.player;
  g.Players = s.players;
  g.Ghosts = s.ghosts;
  g.Sprites = s.sprites;
  g.rnd = s.rnd;
  for (int c = 0; c < kMazeCols; ++c) {
    for (int r = 0; r < kMazeRows; ++r) g.Maze[c][r] = s.maze[c][r];
  }
}

}  // namespace

Assets BlankAssets() {
  Assets a;
  a.sheetEnhanced = Blank(kSheetWidth, kSheetHeight);
  a.sheetOld = Blank(kSheetWidth, kSheetHeight);
  a.mazeEnhanced = Blank(kMazeWidth, kMazeHeight);
  a.mazeOld = Blank(kMazeWidth, kMazeHeight);
  a.title = Blank(139, 120);
  return a;
}

GameInProgress::GameInProgress()
    : assets_(BlankAssets()), program_(std::make_unique<HeadlessProgram>(assets_)) {
  program_->Key(kKeyI);
  program_->Key(kKey1);
  program_->Wait(4500);  // nine READY! ticks; the game tick starts with the last
  program_->Press(VK_RIGHT);
  start_ = Take(game());
  TakeDamage();
}

void GameInProgress::Rewind() {
  Restore(game(), start_);
  // Sounds left from the last run are taken and dropped, so they do not carry into the next.
  program_->TakeSounds();
  TakeDamage();
}

void GameInProgress::TakeDamage() {
  Window& w = game().frm;
  for (int i = 0; i < Window::kSurfaceCount; ++i) w.Surfaces(i)->damage.Reset();
}

}  // namespace gulpo::bench
