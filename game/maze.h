#pragma once
#include "game/cabinet.h"

namespace gulpo {

// Fills the grid from the layout, counts the pills and draws the maze.
void BuildMaze(Cabinet& g);
// The maze picture of the graphics set, with the pills of Content over it.
void DrawMaze(Cabinet& g);
// Exchanges Content and Stored: the turn change of a two-player game.
void SwapPillLayers(Cabinet& g);

}  // namespace gulpo
