#include "game/sprites.h"

namespace gulpo {

void DrawSprite(Cabinet& g, int x, int y, int srcX, int srcY, int slot) {
  Window& w = g.frm;
  g.SavedAt[static_cast<std::size_t>(slot)] = {x, y};
  if (!w.KeepsPixels()) return;
  int maskX = srcX + 128;
  if (slot >= 1 && slot <= 4) maskX = g.Ghosts[static_cast<std::size_t>(slot)].Eaten ? kEyesMaskX : kBodyMaskX;
  SpriteBlt(w.pctScreen, x, y, w.pctBack, 32 * slot, w.pctTiles, maskX, srcY, srcX, srcY);
}

void RestoreBackground(Cabinet& g, int x, int y, int slot) {
  if (!g.frm.KeepsPixels()) return;
  BitBlt(g.frm.pctScreen, x, y, 32, 32, g.frm.pctBack, 0, 32 * slot, RasterOp::SRCCOPY);
}

void EraseSprites(Cabinet& g) {
  // Each block goes back where it was saved. That is the sprite's old place,
  // except for a ghost eaten last tick: the catch moved it onto its new grid
  // after its picture was drawn.
  if (!g.frm.KeepsPixels()) return;
  for (int s = 4; s >= 0; --s) {
    const Place& at = g.SavedAt[static_cast<std::size_t>(s)];
    RestoreBackground(g, at.x, at.y, s);
  }
}

namespace {

// Halfway to white: the calm picture's steady cue for a fright that ends.
Pixel Lighter(Pixel p) {
  const Pixel half = (p >> 1) & 0x007F7F7Fu;
  return half + 0x00808080u;
}

// Lightens the sprite just drawn in `slot` at (x, y): the pixels that differ
// from what was saved beneath it are the sprite's.
void LightenSprite(Cabinet& g, int x, int y, int slot) {
  Surface& screen = g.frm.pctScreen;
  const Surface& back = g.frm.pctBack;
  if (!screen.keepsPixels || !back.keepsPixels) return;
  const Rect r = Intersect({x, y, 32, 32}, {0, 0, screen.width, screen.height});
  for (int row = r.y; row < r.y + r.h; ++row) {
    const int backY = 32 * slot + (row - y);
    if (backY < 0 || backY >= back.height) continue;
    Pixel* line = screen.Row(row);
    for (int col = r.x; col < r.x + r.w; ++col) {
      const int backX = col - x;
      if (backX < back.width && line[col] != back.At(backX, backY)) line[col] = Lighter(line[col]);
    }
  }
}

}  // namespace

void DrawSprites(Cabinet& g) {
  PlayerInfo& p = g.Player;
  p.FlashCount = static_cast<Integer>((p.FlashCount + 1) % 16);
  // FlashCount is the game's (a trace shows it); the rest is only drawing,
  // the sprites' pictures included, which nothing but the drawing reads. A
  // session that keeps no pixels (a verifier's) runs this millions of times.
  if (!g.frm.KeepsPixels()) return;
  const int lastTicks = 200 / g.Game.Speed;  // the blinking phase before they recover
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& ghost = g.Ghosts[i];
    const bool ending = ghost.Scared > 0 && lastTicks > ghost.Scared;
    if (ghost.Scared > 0 && ((ending && p.FlashCount > 7) || ghost.Scared >= lastTicks)) {
      g.Sprites[i].SrcX = kBlueGhostX;
    }
  }
  const SpriteInfo& gulpo = g.Sprites[0];
  DrawSprite(g, gulpo.X, gulpo.Y, gulpo.SrcX, gulpo.SrcY, 0);
  const bool calm = g.host != nullptr && g.host->Calm();
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& ghost = g.Ghosts[i];
    const SpriteInfo& sp = g.Sprites[i];
    const bool ending = ghost.Scared > 0 && lastTicks > ghost.Scared;
    // The calm picture draws the ending fright steadily, a lighter blue,
    // where the blink would alternate every few ticks. The sprite's own
    // record is left as the blink left it: only the drawing differs.
    const int slot = static_cast<int>(i);
    if (calm && ending) {
      DrawSprite(g, sp.X, sp.Y, kBlueGhostX, sp.SrcY, slot);
      LightenSprite(g, sp.X, sp.Y, slot);
    } else {
      DrawSprite(g, sp.X, sp.Y, sp.SrcX, sp.SrcY, slot);
    }
  }
}

}  // namespace gulpo
