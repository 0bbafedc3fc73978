#pragma once
// Glyphs rasterised by FreeType from the window's typeface: Tahoma's free
// twin of fonts-wine, or another installed sans font when it is missing.
// Hinted and anti-aliased (one byte of coverage a pixel), except at the
// sizes for which the font carries bitmaps of its own, which a Windows label
// shows as they are. The font's Windows ascent and descent.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/text_layout.h"

namespace gulpo {

class FreeTypeGlyphs final : public GlyphSource {
 public:
  // Opens the first font of the list that exists; empty: the usual places.
  explicit FreeTypeGlyphs(std::string fontPath = {});
  ~FreeTypeGlyphs() override;
  FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
  FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

  // False when no font could be opened (captions then stay blank).
  bool Ok() const { return face_ != nullptr; }
  const std::string& FontPath() const { return fontPath_; }

  bool Metrics(int pixels, FontMetrics& out) override;
  const Glyph* GlyphFor(char32_t code, int pixels) override;
  int Kerning(char32_t left, char32_t right, int pixels) override;

  // The window uses three sizes and a few dozen characters; the bound only
  // guards against a stream of strange ones.
  static constexpr std::size_t kGlyphLimit = 1024;

 private:
  bool SetSize(int pixels);

  std::string fontPath_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  int size_ = 0;             // the pixel size the face is set to
  std::map<std::pair<int, char32_t>, Glyph> glyphs_;
};

}  // namespace gulpo
