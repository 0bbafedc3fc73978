#include <SDL.h>

#include <cstdint>
#include <cstdio>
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

// The decoder believes the header's width and height and reserves memory
// for them before it reads a pixel, so a few bytes that claim a huge picture
// would cost gigabytes: check the claim against the file first.
constexpr std::int64_t kLargestSide = 4096;

bool PlausibleSize(const std::uint8_t* bytes, std::size_t size, std::uint32_t pixelsAt,
                   std::string& error) {
  const std::uint32_t headerSize = Le32(bytes + 14);
  std::int64_t w = 0, h = 0, bits = 0, compression = 0;
  if (headerSize == 12) {  // the oldest header: 16-bit sizes, never compressed
    w = bytes[18] | (bytes[19] << 8);
    h = bytes[20] | (bytes[21] << 8);
    bits = bytes[24] | (bytes[25] << 8);
  } else {
    if (size < 34) {
      error = "the file is truncated";
      return false;
    }
    w = static_cast<std::int32_t>(Le32(bytes + 18));
    h = static_cast<std::int32_t>(Le32(bytes + 22));
    h = h < 0 ? -h : h;  // a negative height is a picture stored top row first
    bits = bytes[28] | (bytes[29] << 8);
    compression = Le32(bytes + 30);
  }
  if (w > kLargestSide || h > kLargestSide) {
    error = "the picture claims to be " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels, larger than the " + std::to_string(kLargestSide) + " x " +
            std::to_string(kLargestSide) + " the game accepts";
    return false;
  }
  // Uncompressed rows (plain or with bit fields) must all be in the file.
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  const std::int64_t rowBytes = (w * bits + 31) / 32 * 4;
  if (uncompressed && w > 0 && rowBytes * h > static_cast<std::int64_t>(size - pixelsAt)) {
    error = "the file is truncated";
    return false;
  }
  return true;
}

}  // namespace

std::string ProgramFolder() {
  fs::path exeDir = ".";
  if (char* base = SDL_GetBasePath()) {
    exeDir = fs::path(base).lexically_normal();
    SDL_free(base);
  }
  if (!exeDir.has_filename()) exeDir = exeDir.parent_path();  // drop the trailing "/"
  // Installed as PREFIX/bin/gulpo, the files live in PREFIX/share/gulpo; run
  // from a build folder, they lie beside the executable. Deciding by the
  // layout, not by which files happen to be there, keeps a broken file in
  // one place from being papered over by a copy in the other.
  std::error_code ec;
  const fs::path installed = exeDir.parent_path() / "share" / "gulpo";
  if (exeDir.filename() == "bin" && fs::is_directory(installed, ec)) return installed.string();
  return exeDir.string();
}

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& why) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    why = "a folder, not a file";
    return false;
  }
  // Read without exceptions, and refuse what no picture or sound of the game
  // could need before reading it into memory.
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    why = "too large (" + std::to_string(size / (1024 * 1024)) + " MiB; at most " +
          std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB)";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    why = "missing or unreadable";
    return false;
  }
  char chunk[1 << 16];
  std::size_t got = 0;
  bool tooLarge = false;
  while (!tooLarge && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    tooLarge = bytes.size() > kMaxFileBytes;  // grew while being read
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (tooLarge) why = "too large";
  if (failed) why = "cannot be read";
  return !failed && !tooLarge;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string candidate = entry.path().filename().string();
    // A folder of the same name is no file: reading it would fail midway.
    if (!entry.is_regular_file(ec)) continue;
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
  if (!PlausibleSize(bytes, size, pixelsAt, error)) return false;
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

// Reads a whole file without exceptions: a read error (a folder where the
// file should be, a failing disk) is a reason, not a crash.
bool LoadOne(const std::string& folder, const char* name, int minW, int minH, Picture& out,
             std::string& error) {
  const fs::path path = fs::path(folder) / name;
  std::vector<char> bytes;
  std::string why;
  if (!ReadWholeFile(path.string(), bytes, why)) {
    error = path.string() + ": " + why;
    return false;
  }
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
