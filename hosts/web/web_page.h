#pragma once
// The game in a web page (built only for the browser): the browser's
// keyboard, pads, focus, visibility and animation frames handed to PageGame,
// its pictures drawn into the canvas and its sounds played through Web
// Audio by the page's own script (web/page.js, web/library.js), which
// fetches the game's files into kPageFolder before the program starts.

#include "text/baked_glyphs.h"

namespace gulpo {

inline constexpr const char* kPageFolder = "/gulpo";
inline constexpr const char* kPageGlyphsFile = "tahoma.glyphs";

// Starts the game in the page: loads its pictures, sounds and glyphs,
// listens to the browser and draws on every animation frame from now on.
// Returns false when a picture cannot be loaded; the page then shows why.
bool StartWebPage();

// The labels' glyphs from the page's files, baked by the desktop's FreeType
// at build time. Without them (a warning says why) the game still plays,
// its labels blank, as on a desktop with no font.
BakedGlyphs PageGlyphs();

}  // namespace gulpo
