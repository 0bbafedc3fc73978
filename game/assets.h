#pragma once
// Every picture the game shows, decoded once at start-up and kept, so that a
// bad file is found before the attract screen shows and nothing is decoded
// during play.

#include <string>

#include "host/host.h"

namespace gulpo {

struct Assets {
  Picture sheetEnhanced;  // gulpopics.bmp
  Picture sheetOld;       // gulpopicsold.bmp
  Picture mazeEnhanced;   // level1.bmp
  Picture mazeOld;        // levelold.bmp
  Picture title;          // title.bmp, Image1's picture

  const Picture& Sheet(bool enhanced) const { return enhanced ? sheetEnhanced : sheetOld; }
  const Picture& Maze(bool enhanced) const { return enhanced ? mazeEnhanced : mazeOld; }
};

// The files, by the names the game reads them under.
inline constexpr const char* kSheetEnhancedFile = "gulpopics.bmp";
inline constexpr const char* kSheetOldFile = "gulpopicsold.bmp";
inline constexpr const char* kMazeEnhancedFile = "level1.bmp";
inline constexpr const char* kMazeOldFile = "levelold.bmp";
inline constexpr const char* kTitleFile = "title.bmp";
inline constexpr const char* kIconFile = "icon.bmp";

// Smallest sizes the drawing relies on.
inline constexpr int kSheetWidth = 256, kSheetHeight = 352;
inline constexpr int kMazeWidth = 448, kMazeHeight = 496;
// What Image1 shows of the title picture.
inline constexpr int kTitleWidth = 139, kTitleHeight = 120;

// The sizes each picture may have: at least what its drawing needs (the
// title may be any size), at most twice what the game can use each way.
inline constexpr PictureSize kSheetSize{kSheetWidth, kSheetHeight, 2 * kSheetWidth, 2 * kSheetHeight};
inline constexpr PictureSize kMazeSize{kMazeWidth, kMazeHeight, 2 * kMazeWidth, 2 * kMazeHeight};
inline constexpr PictureSize kTitleSize{1, 1, 2 * kTitleWidth, 2 * kTitleHeight};
// The window's icon: a window manager shows a few dozen pixels of it.
inline constexpr PictureSize kIconSize{1, 1, 256, 256};

// Loads and checks every picture of both graphics sets and Image1's, in
// that order, through the host. On failure, `error` names the file and the
// problem, and `out` is left as it was.
bool LoadAssets(PictureLoader& pictures, Assets& out, std::string& error);

}  // namespace gulpo
