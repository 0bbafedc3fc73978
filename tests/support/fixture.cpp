/*
 * Builds the pictures the tests run on, entirely in memory, so a test can predict every pixel it
 * checks. Walls and floor come from the layout table, sprites are coloured discs with matching
 * masks, and the pills are small squares. MakeTestAssets gives the enhanced and old sets identical
 * copies of these pictures. Rig owns those assets and a HeadlessProgram made over them, and drives
 * that program with key presses and waits.
 */
#include "tests/support/fixture.h"

#include "frontend/attract.h"
#include "game/layout.h"
#include "game/maze.h"

namespace gulpo::testing {

// Divides the cell's top-left pixel by 32 to get its column and row, then adds a step per column
// and per row to a grey base; the cell at (32, 64) gives 0x101010 + 0x1C0000 + 2 * 0x00130B =
// 0x2C3626.
Pixel CellColor(int cellX, int cellY) {
  // Distinct, non-black, and different in every channel pattern.
  return static_cast<Pixel>(0x101010 + (cellX / 32) * 0x1C0000 + (cellY / 32) * 0x00130B);
}

namespace {

Picture Blank(int w, int h, Pixel color) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h, color);
  return p;
}

// There is no bounds check, so x must lie in [0, width) and y in [0, height).
void Put(Picture& p, int x, int y, Pixel c) { p.pixels[static_cast<std::size_t>(y) * p.width + x] = c; }

Picture TestMaze() {
  Picture maze = Blank(kMazeWidth, kMazeHeight, kTestFloor);
  for (int r = 0; r < 31; ++r) {
    for (int c = 0; c < 28; ++c) {
      // Each 'W' in the 31-row by 28-column layout becomes a 16 x 16 wall tile at pixel (16c,
      // 16r); every other character stays floor.
      if (kLayout[r][c] != 'W') continue;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) Put(maze, 16 * c + x, 16 * r + y, kTestWall);
      }
    }
  }
  return maze;
}

// Uses doubled coordinates so the centre at 15.5 stays a whole number: pixel (15, 15) gives 1 + 1
// <= 576 and is inside, while pixel (3, 15) gives 625 and is outside.
bool InDisc(int x, int y) {
  const int dx = 2 * x - 31, dy = 2 * y - 31;  // centre (15.5, 15.5), doubled
  return dx * dx + dy * dy <= 24 * 24;
}

Picture TestSheet() {
  Picture sheet = Blank(kSheetWidth, kSheetHeight, 0);
  // Pictures in columns 0..3 and the blue/eyes columns, masks beside them.
  for (int cy = 0; cy < 320; cy += 32) {
    for (int cx = 0; cx < 256; cx += 32) {
      // The masks are columns 6 and 7 of the first four cell rows and columns 4 to 7 of the later
      // rows; every other cell holds a coloured disc on black.
      const bool isMask = (cy < 128 && cx >= 192) || (cy >= 128 && cx >= 128);
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const bool in = InDisc(x, y);
          Put(sheet, cx + x, cy + y, isMask ? (in ? 0 : 0xFFFFFF) : (in ? CellColor(cx, cy) : 0));
        }
      }
    }
  }
  // Below the 320 rows of cells, the pill and the power pill sit side by side at y 320, and their
  // masks sit 16 rows lower.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool pill = x >= 6 && x < 10 && y >= 6 && y < 10;
      const bool power = x >= 3 && x < 13 && y >= 3 && y < 13;
      Put(sheet, x, 320 + y, pill ? kTestPill : 0);
      Put(sheet, 16 + x, 320 + y, power ? kTestPill : 0);
      Put(sheet, x, 336 + y, pill ? 0 : 0xFFFFFF);
      Put(sheet, 16 + x, 336 + y, power ? 0 : 0xFFFFFF);
    }
  }
  return sheet;
}

}  // namespace

Assets MakeTestAssets() {
  Assets a;
  a.sheetEnhanced = TestSheet();
  a.sheetOld = TestSheet();
  a.mazeEnhanced = TestMaze();
  a.mazeOld = TestMaze();
  a.title = Blank(139, 120, 0x404040);
  return a;
}

// assets is declared before program, so it is built first and the program is made over finished
// pictures.
Rig::Rig() : assets(MakeTestAssets()), program(std::make_unique<HeadlessProgram>(assets)) {}

void Rig::BuildPlayField() {
  // The tile picture is set before BuildMaze runs, so the maze is built from the test sheet.
  g().frm.pctTiles.SetPicture(&assets.sheetEnhanced);
  BuildMaze(g());
}

void Rig::StartPlaying(int players) {
  // Presses kKeyI once per player; any player count other than 2 starts the game with kKey1.
  for (int i = 0; i < players; ++i) program->Key(kKeyI);
  program->Key(players == 2 ? kKey2 : kKey1);
  program->Wait(4500);  // the long intro: nine ticks of 500 ms
}

}  // namespace gulpo::testing
