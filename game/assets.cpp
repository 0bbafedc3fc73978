#include "game/assets.h"

#include <utility>

namespace gulpo {

bool LoadAssets(PictureLoader& pictures, Assets& out, std::string& error) {
  Assets loaded;
  const bool ok =
      pictures.LoadPicture(kSheetEnhancedFile, kSheetSize, loaded.sheetEnhanced, error) &&
      pictures.LoadPicture(kSheetOldFile, kSheetSize, loaded.sheetOld, error) &&
      pictures.LoadPicture(kMazeEnhancedFile, kMazeSize, loaded.mazeEnhanced, error) &&
      pictures.LoadPicture(kMazeOldFile, kMazeSize, loaded.mazeOld, error) &&
      pictures.LoadPicture(kTitleFile, kTitleSize, loaded.title, error);
  if (ok) out = std::move(loaded);
  return ok;
}

}  // namespace gulpo
