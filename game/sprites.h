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

// Cells of the sprite sheet, 32 x 32 pixels each, by their top-left corner.
// Gulpo's pictures lie in rows 128 to 224 (a column per direction), the
// ghosts' in rows 0 to 96 (a column per ghost, a row per direction), with
// their masks to the right; the fruits in rows 256 and 288.
struct SheetCell {
  int x, y;
};

inline constexpr int kBlueGhostX = 128;
inline constexpr int kEyesX = 160;
inline constexpr int kBodyMaskX = 192;
inline constexpr int kEyesMaskX = 224;
inline constexpr int kLifeIconX = 96, kLifeIconY = 224;  // the status bar's spare lives
// Gulpo whole, as it stands before its first move.
inline constexpr SheetCell kGulpoWhole{kLifeIconX, kLifeIconY};

// Ghost 1 to 4 facing `dir`.
constexpr SheetCell GhostCell(int ghost, int dir) { return {(ghost - 1) * 32, dir * 32}; }
// The fruit of `level` (1 to 8).
constexpr SheetCell FruitCell(int level) { return {((level - 1) % 4) * 32, ((level - 1) / 4) * 32 + 256}; }

}  // namespace gulpo
