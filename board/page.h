#pragma once
// The board's own page: its HTML, style and script, served at /, /board.css
// and /board.js (the page's policy allows no inline style or script).
// The script builds every row with textContent, so a name is always text.

namespace gulpo::board {

extern const char* const kBoardPageHtml;
extern const char* const kBoardPageStyle;
extern const char* const kBoardPageScript;

}  // namespace gulpo::board
