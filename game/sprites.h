#pragma once
// Sprites, drawn from the sprite sheet in pctTiles.
//
// A sprite is drawn in two transfers over the maze in pctScreen: its mask
// ANDed, then its picture ORed. The block beneath it is saved first in a slot
// of pctBack (0 Gulpo, 1 to 4 the ghosts, 5 the fruit), and erasing copies it
// back to where it came from; saving 0 to 4 and restoring 4 down to 0 leaves
// no trace of overlaps.

#include "game/cabinet.h"

namespace gulpo {

void DrawSprite(Cabinet& g, int x, int y, int srcX, int srcY, int slot);
void RestoreBackground(Cabinet& g, int x, int y, int slot);
void EraseSprites(Cabinet& g);
void DrawSprites(Cabinet& g);

// Places in the sprite sheet.
inline constexpr int kBlueGhostX = 128;
inline constexpr int kEyesX = 160;
inline constexpr int kBodyMaskX = 192;
inline constexpr int kEyesMaskX = 224;
inline constexpr int kLifeIconX = 96, kLifeIconY = 224;  // the status bar's spare lives

}  // namespace gulpo
