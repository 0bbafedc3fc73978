#pragma once
// A small world for the tests: pictures made in memory (so a test knows every
// pixel it expects), a headless program over them, and helpers to put the
// game in a known state.

#include <memory>

#include "game/assets.h"
#include "game/cabinet.h"
#include "frontend/session_parts.h"
#include "hosts/headless/headless.h"

namespace gulpo::testing {

// Colours of the test pictures.
inline constexpr Pixel kTestWall = 0x0000FF;     // wall tiles of the maze
inline constexpr Pixel kTestFloor = 0x000000;    // corridor tiles
inline constexpr Pixel kTestPill = 0xFFFFFF;

// Every 32 x 32 cell of the test sheet holds a filled disc of radius 12 in a
// colour unique to the cell, with a mask black on the disc and white around;
// the pill pictures are small squares with their masks.
Assets MakeTestAssets();
Pixel CellColor(int cellX, int cellY);  // the disc colour of the cell at (x, y)

// A headless program over the test pictures, its load event run.
struct Rig {
  Rig();
  Assets assets;
  std::unique_ptr<HeadlessProgram> program;
  Cabinet& g() { return SessionParts::Game(program->session()); }

  // The sprite sheet loaded and the maze built and drawn, as a game start
  // does, without starting a game.
  void BuildPlayField();
  // Inserts a coin and starts a game for `players`, then waits out the intro
  // so that the game tick runs.
  void StartPlaying(int players = 1);
  // Runs `n` game ticks (10 ms each) while the game tick is running.
  void Ticks(int n) { program->Wait(10 * n); }
};

}  // namespace gulpo::testing
