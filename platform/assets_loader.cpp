#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform.h"

namespace gulpo {
namespace fs = std::filesystem;

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool HasPictures(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kMazeEnhancedFile, ec);
}

}  // namespace

std::string ProgramFolder() {
  fs::path exeDir;
  if (char* base = SDL_GetBasePath()) {
    exeDir = base;
    SDL_free(base);
  }
  if (!exeDir.empty() && HasPictures(exeDir)) return exeDir.lexically_normal().string();
  // Installed: bin/gulpo reads PREFIX/share/gulpo.
  const fs::path installed = exeDir / ".." / "share" / "gulpo";
  if (!exeDir.empty() && HasPictures(installed)) return installed.lexically_normal().string();
#ifdef GULPO_DATADIR
  if (HasPictures(GULPO_DATADIR)) return GULPO_DATADIR;
#endif
  return exeDir.empty() ? std::string(".") : exeDir.lexically_normal().string();
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string candidate = entry.path().filename().string();
    if (candidate.size() == name.size() && SDL_strcasecmp(candidate.c_str(), name.c_str()) == 0) {
      return entry.path().string();
    }
  }
  return {};
}

bool DecodeBmp(const void* data, std::size_t size, int minW, int minH, Picture& out,
               std::string& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  if (size < 26 || bytes[0] != 'B' || bytes[1] != 'M') {
    error = "not a BMP picture";
    return false;
  }
  // The header states how long the file is; a shorter file was cut off.
  const std::uint32_t declared = Le32(bytes + 2);
  const std::uint32_t pixelsAt = Le32(bytes + 10);
  if (pixelsAt >= size || (declared > size && declared - size > 2)) {
    error = "the file is truncated";
    return false;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_Surface* raw = rw != nullptr ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (raw == nullptr) {
    error = std::string("cannot decode the picture: ") + SDL_GetError();
    return false;
  }
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  if (rgb == nullptr) {
    error = std::string("cannot convert the picture: ") + SDL_GetError();
    return false;
  }
  const int w = rgb->w, h = rgb->h;
  if (w < minW || h < minH) {
    SDL_FreeSurface(rgb);
    error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels, smaller than the " + std::to_string(minW) + " x " + std::to_string(minH) +
            " the game needs";
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rgb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * rgb->pitch);
    for (int x = 0; x < w; ++x) out.pixels[static_cast<std::size_t>(y) * w + x] = row[x] & 0x00FFFFFFu;
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return true;
}

namespace {

bool LoadOne(const std::string& folder, const char* name, int minW, int minH, Picture& out,
             std::string& error) {
  const fs::path path = fs::path(folder) / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": missing or unreadable";
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  if (!DecodeBmp(bytes.data(), bytes.size(), minW, minH, out, why)) {
    error = path.string() + ": " + why;
    return false;
  }
  return true;
}

}  // namespace

bool LoadAssets(const std::string& folder, Assets& out, std::string& error) {
  Assets loaded;
  const bool ok =
      LoadOne(folder, kSheetEnhancedFile, kSheetWidth, kSheetHeight, loaded.sheetEnhanced, error) &&
      LoadOne(folder, kSheetOldFile, kSheetWidth, kSheetHeight, loaded.sheetOld, error) &&
      LoadOne(folder, kMazeEnhancedFile, kMazeWidth, kMazeHeight, loaded.mazeEnhanced, error) &&
      LoadOne(folder, kMazeOldFile, kMazeWidth, kMazeHeight, loaded.mazeOld, error) &&
      LoadOne(folder, kTitleFile, 1, 1, loaded.title, error);
  if (ok) out = std::move(loaded);
  return ok;
}

}  // namespace gulpo
