#pragma once
// Every picture the game shows, decoded once at start-up and kept, so that a
// bad file is found before the attract screen shows and nothing is decoded
// during play. A program that shows few pictures (gulpo-sim taking a shot)
// may instead check every file at start-up and decode a graphics set's
// pictures only when the game first shows that set: the attract screen
// shows neither set, and most runs never show the second one.

#include <array>
#include <memory>
#include <string>

#include "host/host.h"

namespace gulpo {

class SetsOnDemand;

struct Assets {
  Picture sheetEnhanced;  // gulpopics.bmp
  Picture sheetOld;       // gulpopicsold.bmp
  Picture mazeEnhanced;   // level1.bmp
  Picture mazeOld;        // levelold.bmp
  Picture title;          // title.bmp, Image1's picture
  // Set by LoadAssetsOnDemand: the graphics sets' pictures, whose pixels
  // are decoded when first asked for (the four above then hold sizes only).
  // Such assets belong to one thread.
  std::shared_ptr<SetsOnDemand> onDemand;

  const Picture& Sheet(bool enhanced) const;
  const Picture& Maze(bool enhanced) const;
};

// The graphics sets' pictures of LoadAssetsOnDemand, each decoded the first
// time the game asks for it.
class SetsOnDemand {
 public:
  // `checked` holds the four pictures' sizes, as a check found them.
  SetsOnDemand(std::unique_ptr<PictureLoader> loader, const Assets& checked);

  const Picture& Sheet(bool enhanced) { return Get(enhanced ? kSheetEnhanced : kSheetOld); }
  const Picture& Maze(bool enhanced) { return Get(enhanced ? kMazeEnhanced : kMazeOld); }
  // Why a picture asked for could not be decoded (its file changed or went
  // away since it was checked), naming the file; empty when none failed.
  // Such a picture keeps its size and shows nothing.
  const std::string& Error() const { return error_; }

 private:
  enum Index { kSheetEnhanced, kSheetOld, kMazeEnhanced, kMazeOld, kCount };
  const Picture& Get(Index i);

  std::unique_ptr<PictureLoader> loader_;
  std::array<Picture, kCount> pictures_;
  std::array<bool, kCount> tried_{};
  std::string error_;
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

// The same checks and the same messages, in the same order, with `checker`
// (a loader that keeps sizes only); the title is loaded through `pixels`,
// which decodes the graphics sets' pictures later, when the game first asks
// for each.
bool LoadAssetsOnDemand(PictureLoader& checker, std::unique_ptr<PictureLoader> pixels, Assets& out,
                        std::string& error);

}  // namespace gulpo
