/*
 * Turns a label's text and point size into an 8-bit coverage mask, with SDL_ttf started and a font
 * file chosen once in the constructor. Render converts points to pixels and looks in a cache keyed
 * by text and pixel size. On a miss it gets the font for that size through Font, renders the text
 * in white and keeps only each pixel's alpha. A failure at any step returns the shared empty_
 * image, which is not put in the cache.
 */
#include "platform/text_ttf.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace gulpo {
namespace {

// Captions change (scores), so the cache is bounded; this is far more than
// the window ever shows at once.
constexpr std::size_t kCacheLimit = 64;

constexpr const char* kFontCandidates[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

}  // namespace

TtfText::TtfText() {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    std::fprintf(stderr, "gulpo: warning: text rendering unavailable: %s\n", TTF_GetError());
    return;
  }
  ttfReady_ = true;
  for (const char* path : kFontCandidates) {
    std::error_code ec;
    // The error_code overload keeps a path that cannot be checked from throwing; the first
    // candidate that is a regular file wins.
    if (std::filesystem::is_regular_file(path, ec)) {
      fontPath_ = path;
      break;
    }
  }
  if (fontPath_.empty()) {
    std::fprintf(stderr, "gulpo: warning: no font found (install fonts-wine); labels stay blank\n");
  }
}

TtfText::~TtfText() {
  for (auto& [size, font] : fonts_) {
    if (font != nullptr) TTF_CloseFont(font);
  }
  if (ttfReady_) TTF_Quit();
}

_TTF_Font* TtfText::Font(int pixels) {
  auto it = fonts_.find(pixels);
  if (it != fonts_.end()) return it->second;
  // At 72 points per inch a point is a pixel, so this opens the font at the
  // pixel height the label's point size has at 96 dots per inch.
  TTF_Font* font = fontPath_.empty() ? nullptr : TTF_OpenFont(fontPath_.c_str(), pixels);
  if (font == nullptr && !fontPath_.empty()) {
    std::fprintf(stderr, "gulpo: warning: cannot open %s: %s\n", fontPath_.c_str(), TTF_GetError());
  }
  // A font that failed to open is stored as null too, so each size is tried once and later calls
  // return null at once.
  fonts_[pixels] = font;
  return font;
}

const TextImage& TtfText::Render(const std::string& text, float points) {
  // Rounds to the nearest pixel: 12 points gives 12 * 96 / 72 = 16 pixels.
  const int pixels = static_cast<int>(std::lround(points * 96.0 / 72.0));
  const auto key = std::make_pair(text, pixels);
  ++uses_;
  // uses_ rises on every call, hit or miss, and the stamp on the entry is what eviction compares.
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.lastUse = uses_;
    return it->second.image;
  }
  TTF_Font* font = text.empty() ? nullptr : Font(pixels);
  // Empty text never opens a font and comes back as the empty image.
  if (font == nullptr) return empty_;

  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (rendered == nullptr) return empty_;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (argb == nullptr) return empty_;

  // Evicts the entry with the smallest lastUse before inserting, so the cache never grows past
  // kCacheLimit.
  if (cache_.size() >= kCacheLimit) {
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    cache_.erase(oldest);
  }
  Entry& e = cache_[key];
  e.lastUse = uses_;
  e.image.width = argb->w;
  // The image covers the whole rendered surface, so its ink width equals its width and it starts
  // at column 0.
  e.image.inkWidth = argb->w;
  e.image.left = 0;
  e.image.height = argb->h;
  e.image.coverage.resize(static_cast<std::size_t>(argb->w) * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      // The top byte of an ARGB8888 pixel is its alpha; with white glyphs, alpha alone carries the
      // coverage.
      e.image.coverage[static_cast<std::size_t>(y) * argb->w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return e.image;
}

}  // namespace gulpo
