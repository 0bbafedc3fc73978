#pragma once
// The maze as text: 31 rows of 28 characters, row 0 at the top.
// "W" wall, "." pill, "o" power pill, " " empty corridor or outside.
// BuildMaze reads it, and so does the asset generator that draws the maze
// pictures, so the pictures can never drift from the grid.

namespace gulpo {

inline constexpr int kLayoutRows = 31;
inline constexpr int kLayoutCols = 28;

inline constexpr const char* kLayout[kLayoutRows] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 0
    "W............WW............W",  // 1
    "W.WWWW.WWWWW.WW.WWWWW.WWWW.W",  // 2
    "WoWWWW.WWWWW.WW.WWWWW.WWWWoW",  // 3
    "W.WWWW.WWWWW.WW.WWWWW.WWWW.W",  // 4
    "W..........................W",  // 5
    "W.WWWW.WW.WWWWWWWW.WW.WWWW.W",  // 6
    "W.WWWW.WW.WWWWWWWW.WW.WWWW.W",  // 7
    "W......WW....WW....WW......W",  // 8
    "WWWWWW.WWWWW WW WWWWW.WWWWWW",  // 9
    "     W.WWWWW WW WWWWW.W     ",  // 10
    "     W.WW          WW.W     ",  // 11
    "     W.WW WWWWWWWW WW.W     ",  // 12
    "WWWWWW.WW W      W WW.WWWWWW",  // 13
    "      .   W      W   .      ",  // 14
    "WWWWWW.WW W      W WW.WWWWWW",  // 15
    "     W.WW WWWWWWWW WW.W     ",  // 16
    "     W.WW          WW.W     ",  // 17
    "     W.WW WWWWWWWW WW.W     ",  // 18
    "WWWWWW.WW WWWWWWWW WW.WWWWWW",  // 19
    "W............WW............W",  // 20
    "W.WWWW.WWWWW.WW.WWWWW.WWWW.W",  // 21
    "W.WWWW.WWWWW.WW.WWWWW.WWWW.W",  // 22
    "Wo..WW.......  .......WW..oW",  // 23
    "WWW.WW.WW.WWWWWWWW.WW.WW.WWW",  // 24
    "WWW.WW.WW.WWWWWWWW.WW.WW.WWW",  // 25
    "W......WW....WW....WW......W",  // 26
    "W.WWWWWWWWWW.WW.WWWWWWWWWW.W",  // 27
    "W.WWWWWWWWWW.WW.WWWWWWWWWW.W",  // 28
    "W..........................W",  // 29
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 30
};

}  // namespace gulpo
