#pragma once
// The game in a web page (built only for the browser): the browser's
// keyboard, pads, focus, visibility and animation frames handed to PageGame,
// its pictures drawn into the canvas and its sounds played through Web
// Audio by the page's own script (web/page.js, web/library.js), which
// fetches the game's files into kPageFolder before the program starts.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/baked_glyphs.h"
#include "game/form.h"

namespace gulpo {

// Something the page shows instead of the live game for a while: a
// recording played back. The live game stands still meanwhile (its clock
// stopped, as when the page is hidden) and goes on where it was after.
class PageShow {
 public:
  virtual ~PageShow() = default;
  // One animation frame, `nowMs` on the page's real clock: the picture to
  // show, or nullptr once the show is over.
  virtual const Frame* AnimationFrame(double nowMs) = 0;
  // A key pressed meanwhile, by the keyboard or one of the page's buttons
  // (`repeat`: the key held down); Esc ends the show.
  virtual void Key(int vk, bool repeat) = 0;
  // Whether the show stands paused, and whether it has played to its end.
  virtual bool Paused() const = 0;
  virtual bool Ended() const = 0;
  // The sounds asked for since the last call, by lower-case name.
  virtual std::vector<std::string> TakeSounds() = 0;
};

// What the page asks to show: a recording's text, at a pace (1 to 8 times
// the real clock's), its trace written to `tracePath` unless that is empty.
struct ShowAsked {
  std::string_view recording;
  int pace = 1;
  std::string tracePath;
};

// Makes a show, or says in `error` what is wrong with the recording.
using ShowMaker = std::function<std::unique_ptr<PageShow>(const ShowAsked& asked, std::string& error)>;

inline constexpr const char* kPageFolder = "/gulpo";
inline constexpr const char* kPageGlyphsFile = "tahoma.glyphs";

// Starts the game in the page: loads its pictures, sounds and glyphs,
// listens to the browser and draws on every animation frame from now on.
// Returns false when a picture cannot be loaded; the page then shows why.
// `replays` plays the recordings the player opens in the page.
bool StartWebPage(ShowMaker replays);

// The labels' glyphs from the page's files, baked by the desktop's FreeType
// at build time. Without them (a warning says why) the game still plays,
// its labels blank, as on a desktop with no font.
BakedGlyphs PageGlyphs();

}  // namespace gulpo
