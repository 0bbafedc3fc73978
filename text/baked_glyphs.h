#pragma once
// Glyphs drawn once, at build time, by the desktop's own glyph source
// (FreeType), and kept in a small file: a host that cannot run FreeType (the
// web page) lays its captions out from them and shows the desktop's very
// pixels. The file holds, for each pixel size, the font's metrics, the
// glyphs of a set of characters and the kerning between every two of them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text/text_layout.h"

namespace gulpo {

// The glyph file of the labels' default font, as the build bakes it and the
// programs find it among their pictures and sounds.
inline constexpr const char* kBakedGlyphsFile = "tahoma.glyphs";

class BakedGlyphs final : public GlyphSource {
 public:
  // Reads a glyph file held in memory. On failure `error` says why and the
  // glyphs read before stay as they were.
  bool Read(const void* data, std::size_t size, std::string& error);

  bool Metrics(int pixels, FontMetrics& out) override;
  // Null for a character or size the file does not hold.
  const Glyph* GlyphFor(char32_t code, int pixels) override;
  int Kerning(char32_t left, char32_t right, int pixels) override;

 private:
  struct Size {
    FontMetrics metrics;
    std::map<char32_t, Glyph> glyphs;
    std::map<std::pair<char32_t, char32_t>, int> kerning;  // only the pairs that have any
  };
  std::map<int, Size> sizes_;
};

// Reads the glyph file at `path`. On failure `error` says why and `out` is
// left as it was.
bool ReadBakedGlyphs(const std::string& path, BakedGlyphs& out, std::string& error);

// Draws every character of `codes` at each of `pixelSizes` with `source`, and
// the kerning between every two of them, as a glyph file. Returns false with
// a reason when the source has no font for a size.
bool BakeGlyphs(GlyphSource& source, const std::vector<int>& pixelSizes, const std::u32string& codes,
                std::vector<std::uint8_t>& file, std::string& error);

}  // namespace gulpo
