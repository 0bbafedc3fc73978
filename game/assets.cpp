#include "game/assets.h"

#include <utility>

namespace gulpo {

bool LoadAssets(PictureLoader& pictures, Assets& out, std::string& error) {
  Assets loaded;
  const bool ok =
      pictures.LoadPicture(kSheetEnhancedFile, kSheetWidth, kSheetHeight, loaded.sheetEnhanced, error) &&
      pictures.LoadPicture(kSheetOldFile, kSheetWidth, kSheetHeight, loaded.sheetOld, error) &&
      pictures.LoadPicture(kMazeEnhancedFile, kMazeWidth, kMazeHeight, loaded.mazeEnhanced, error) &&
      pictures.LoadPicture(kMazeOldFile, kMazeWidth, kMazeHeight, loaded.mazeOld, error) &&
      pictures.LoadPicture(kTitleFile, 1, 1, loaded.title, error);
  if (ok) out = std::move(loaded);
  return ok;
}

}  // namespace gulpo
