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

void DrawSprites(Cabinet& g) {
  PlayerInfo& p = g.Player;
  p.FlashCount = static_cast<Integer>((p.FlashCount + 1) % 16);
  const SpriteInfo& gulpo = g.Sprites[0];
  DrawSprite(g, gulpo.X, gulpo.Y, gulpo.SrcX, gulpo.SrcY, 0);
  const int lastTicks = 200 / g.Game.Speed;  // the blinking phase before they recover
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& ghost = g.Ghosts[i];
    SpriteInfo& sp = g.Sprites[i];
    if (ghost.Scared > 0 &&
        ((lastTicks > ghost.Scared && p.FlashCount > 7) || ghost.Scared >= lastTicks)) {
      sp.SrcX = kBlueGhostX;
    }
    DrawSprite(g, sp.X, sp.Y, sp.SrcX, sp.SrcY, static_cast<int>(i));
  }
}

}  // namespace gulpo
