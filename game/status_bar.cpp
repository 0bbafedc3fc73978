/*
 * Redraws the status strip: spare lives rightward from x 0, and one fruit per level leftward from
 * x 416.
 */
#include "game/status_bar.h"

#include "game/sprites.h"

namespace gulpo {

void ShowStatus(Cabinet& g) {
  Window& w = g.frm;
  w.pctStats.Clear();
  if (!w.KeepsPixels()) return;
  for (int i = 1; i <= g.Player.Lives - 1; ++i) {
    BitBlt(w.pctStats, 32 * (i - 1), 0, 32, 32, w.pctTiles, kLifeIconX, kLifeIconY,
           RasterOp::SRCCOPY);
  }
  for (int i = 0; i <= g.Player.Level - 1; ++i) {
    // Fruit i comes from sheet column i%4 and row i/4, counting from y 256, so i=5 copies from
    // (32, 288).
    BitBlt(w.pctStats, 416 - 32 * i, 0, 32, 32, w.pctTiles, 32 * (i % 4), 256 + 32 * (i / 4),
           RasterOp::SRCCOPY);
  }
}

}  // namespace gulpo
