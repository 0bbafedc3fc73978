#pragma once
// Captions laid out as a Windows label lays them out, from glyphs of any
// source: each glyph's coverage placed at a whole-pixel pen position (whole
// hinted advances, kerning in whole pixels), the baseline the font's Windows
// ascent below the label's top. The layout knows no font library; a glyph
// source does the rasterising (FreeType on the desktop, glyphs baked from
// the same FreeType code elsewhere), so every host shows the same pixels.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace gulpo {

// The font's Windows ascent and descent at one pixel size, in whole pixels.
struct FontMetrics {
  int ascent = 0;
  int descent = 0;
};

// One glyph's coverage at one size, as rasterised.
struct Glyph {
  int advance = 0;  // whole pixels to the next pen position
  int left = 0;     // coverage column 0, from the pen position
  int top = 0;      // rows of coverage above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width * rows, 0 none to 255 full ink
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // False when the source has no font at all (captions then stay blank).
  virtual bool Metrics(int pixels, FontMetrics& out) = 0;
  // The glyph of `code` at `pixels` per em, or null when there is none. The
  // pointer stays valid until the next call.
  virtual const Glyph* GlyphFor(char32_t code, int pixels) = 0;
  // Extra space between two neighbours, in whole pixels (often none).
  virtual int Kerning(char32_t left, char32_t right, int pixels) = 0;
};

// No font at all: captions stay blank (a headless run's shots without a
// typeface, a test that only traces).
class NoGlyphs final : public GlyphSource {
 public:
  bool Metrics(int, FontMetrics&) override { return false; }
  const Glyph* GlyphFor(char32_t, int) override { return nullptr; }
  int Kerning(char32_t, char32_t, int) override { return 0; }
};

// The pixel size of the window's point sizes at 96 dots per inch.
int PixelsForPoints(float points);

// Splits UTF-8 into code points; a broken sequence becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

// Lays out one caption. Pure: the same glyphs give the same image anywhere.
TextImage LayOut(const std::u32string& text, int pixels, GlyphSource& glyphs);

// The renderer every host hands its composer: the layout above over a glyph
// source, keeping the captions it rendered last.
class LabelText final : public TextRenderer {
 public:
  explicit LabelText(GlyphSource& glyphs) : glyphs_(&glyphs) {}
  const TextImage& Render(const std::string& text, float points) override;

  // Captions change (scores), so the cache is bounded; this is far more
  // than the window ever shows at once.
  static constexpr std::size_t kCacheLimit = 64;

 private:
  struct Entry {
    TextImage image;
    std::uint64_t lastUse = 0;
  };
  GlyphSource* glyphs_;
  std::map<std::pair<std::string, int>, Entry> cache_;
  std::uint64_t uses_ = 0;
};

}  // namespace gulpo
