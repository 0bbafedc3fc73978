/*
 * Loads the game's pictures through a PictureLoader, either all decoded at once or with the four
 * graphics-set pictures only checked at start-up and decoded when first shown. Both loaders fill a
 * local Assets and move it into `out` only on success, so a failure leaves `out` untouched. When
 * `onDemand` is set, Sheet and Maze forward to SetsOnDemand, which loads each picture at most once
 * and keeps the first failure's message.
 */
#include "game/assets.h"

#include <utility>

namespace gulpo {

namespace {

// The graphics sets' pictures, in the order they are checked (the title
// comes after them).
bool LoadSets(PictureLoader& pictures, Assets& loaded, std::string& error) {
  // The && chain stops at the first failure, so `error` holds that file's message and no later
  // picture is tried.
  return pictures.LoadPicture(kSheetEnhancedFile, kSheetSize, loaded.sheetEnhanced, error) &&
         pictures.LoadPicture(kSheetOldFile, kSheetSize, loaded.sheetOld, error) &&
         pictures.LoadPicture(kMazeEnhancedFile, kMazeSize, loaded.mazeEnhanced, error) &&
         pictures.LoadPicture(kMazeOldFile, kMazeSize, loaded.mazeOld, error);
}

}  // namespace

const Picture& Assets::Sheet(bool enhanced) const {
  if (onDemand) return onDemand->Sheet(enhanced);
  return enhanced ? sheetEnhanced : sheetOld;
}

const Picture& Assets::Maze(bool enhanced) const {
  if (onDemand) return onDemand->Maze(enhanced);
  return enhanced ? mazeEnhanced : mazeOld;
}

SetsOnDemand::SetsOnDemand(std::unique_ptr<PictureLoader> loader, const Assets& checked)
    : loader_(std::move(loader)),
      pictures_{checked.sheetEnhanced, checked.sheetOld, checked.mazeEnhanced, checked.mazeOld} {}

const Picture& SetsOnDemand::Get(Index i) {
  Picture& picture = pictures_[i];
  // tried_ is set before loading, so a failed picture is not retried on later calls; it keeps its
  // checked size and shows nothing.
  if (tried_[i]) return picture;
  tried_[i] = true;
  static constexpr const char* kFiles[kCount] = {kSheetEnhancedFile, kSheetOldFile, kMazeEnhancedFile,
                                                 kMazeOldFile};
  // The size the check found and the game has laid out by: a file that
  // changed since must not change it.
  const PictureSize exactly{picture.width, picture.height, picture.width, picture.height};
  std::string why;
  // Only the first failure's message is kept.
  if (!loader_->LoadPicture(kFiles[i], exactly, picture, why) && error_.empty()) error_ = why;
  return picture;
}

bool LoadAssets(PictureLoader& pictures, Assets& out, std::string& error) {
  Assets loaded;
  const bool ok = LoadSets(pictures, loaded, error) && pictures.LoadPicture(kTitleFile, kTitleSize, loaded.title, error);
  if (ok) out = std::move(loaded);
  return ok;
}

bool LoadAssetsOnDemand(PictureLoader& checker, std::unique_ptr<PictureLoader> pixels, Assets& out,
                        std::string& error) {
  Assets loaded;
  if (!LoadSets(checker, loaded, error) || !pixels->LoadPicture(kTitleFile, kTitleSize, loaded.title, error)) {
    return false;
  }
  // Built from `loaded` before the move, taking the checked sizes as they stand.
  loaded.onDemand = std::make_shared<SetsOnDemand>(std::move(pixels), loaded);
  out = std::move(loaded);
  return true;
}

}  // namespace gulpo
