/*
 * Builds the play grid from the text layout in two passes: contents first, so the second pass can
 * read each neighbour's wall, then openings and junction flags for the inner cells. PillsLeft is
 * recounted from zero. DrawMaze shows the pills of Content over the maze picture, so after
 * SwapPillLayers it shows the other player's pills.
 */
#include "game/maze.h"

#include <utility>

#include "game/layout.h"

namespace gulpo {

void BuildMaze(Cabinet& g) {
  g.Player.PillsLeft = 0;
  for (int r = 0; r <= 30; ++r) {
    for (int c = 0; c <= 27; ++c) {
      MazeCell& cell = g.Cell(c, r);
      switch (kLayout[r][c]) {
        case 'W': cell.Content = kWall; break;
        case '.': cell.Content = kPill; ++g.Player.PillsLeft; break;
        case 'o': cell.Content = kPowerPill; ++g.Player.PillsLeft; break;
        default: break;  // a space keeps whatever it held
      }
    }
  }
  // Openings are only ever set, never cleared; the outer ring gets none, so
  // actors pass the tunnel ends without turning.
  for (int r = 1; r <= 29; ++r) {
    for (int c = 1; c <= 26; ++c) {
      MazeCell& cell = g.Cell(c, r);
      if (cell.Content == kWall) continue;
      int mask = 0;
      if (g.Cell(c, r - 1).Content != kWall) { cell.OpenUp = kTrue; mask |= 1; }
      if (g.Cell(c, r + 1).Content != kWall) { cell.OpenDown = kTrue; mask |= 2; }
      if (g.Cell(c - 1, r).Content != kWall) { cell.OpenLeft = kTrue; mask |= 4; }
      if (g.Cell(c + 1, r).Content != kWall) { cell.OpenRight = kTrue; mask |= 8; }
      // Bits are 1 up, 2 down, 4 left and 8 right. Straight corridors (3, 12), single-way ends and
      // cells with no opening are not junctions, but corners are: open up and right gives 9, a
      // junction.
      cell.Junction = (mask < 5 || mask == 8 || mask == 12) ? kFalse : kTrue;
    }
  }
  DrawMaze(g);
}

void DrawMaze(Cabinet& g) {
  Window& w = g.frm;
  w.pctScreen.SetPicture(&g.assets->Maze(g.Game.Enhanced == kTrue));
  w.pctpicture.SetPicture(w.pctScreen.picture);
  if (!w.KeepsPixels()) return;
  for (int r = 1; r <= 29; ++r) {
    for (int c = 1; c <= 26; ++c) {
      const Integer content = g.Cell(c, r).Content;
      if (content != kPill && content != kPowerPill) continue;
      const int sx = content == kPill ? 0 : 16;
      // The mask in row 336 is ANDed first, then the picture in row 320 is ORed; column 0 holds
      // the pill and column 16 the power pill.
      BitBlt(w.pctScreen, 16 * c, 16 * r, 16, 16, w.pctTiles, sx, 336, RasterOp::SRCAND);
      BitBlt(w.pctScreen, 16 * c, 16 * r, 16, 16, w.pctTiles, sx, 320, RasterOp::SRCPAINT);
    }
  }
}

void SwapPillLayers(Cabinet& g) {
  for (int r = 0; r <= 30; ++r) {
    for (int c = 0; c <= 27; ++c) {
      MazeCell& cell = g.Cell(c, r);
      std::swap(cell.Content, cell.Stored);
    }
  }
}

}  // namespace gulpo
