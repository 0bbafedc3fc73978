#pragma once
// The board's own page: its HTML and its script, served at / and /board.js.
// The script builds every row with textContent, so a name is always text.

namespace gulpo::board {

extern const char* const kBoardPageHtml;
extern const char* const kBoardPageScript;

}  // namespace gulpo::board
