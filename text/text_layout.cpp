/*
 * Turns a UTF-8 caption and a point size into a coverage image. LayOut makes two passes: the first
 * places and copies each glyph at a pen moved by kerning and advances while recording the ink's
 * extent, and the second blends the copies into an image just that wide. LabelText caches the
 * images by text and pixel size, evicting the least recently used.
 */
#include "text/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gulpo {

// At 96 dots per inch, 8 points give 10.67, rounded to 11 pixels.
int PixelsForPoints(float points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Maps the lead byte to its count of continuation bytes: 0 below 0x80, 1 for 110xxxxx, 2 for
    // 1110xxxx, 3 for 11110xxx, and -1 for a stray continuation byte or anything higher.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t code = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    // Only the lead byte is consumed on failure, so the next byte starts afresh: the bytes 0xC3
    // then 'A' give U+FFFD then 'A'.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

struct Placed {
  const Glyph* glyph;
  int x;  // coverage column 0, from the caption's start
};

// Ink laid over ink, as one glyph drawn over its neighbour.
std::uint8_t Over(std::uint8_t under, std::uint8_t ink) {
  return static_cast<std::uint8_t>(under + (ink * (255 - under) + 127) / 255);
}

}  // namespace

TextImage LayOut(const std::u32string& text, int pixels, GlyphSource& glyphs) {
  TextImage img;
  FontMetrics m;
  if (text.empty() || !glyphs.Metrics(pixels, m)) return img;
  img.height = m.ascent + m.descent;

  // Pen positions first (a glyph pointer lives only until the next call, so
  // each is copied once placed).
  std::vector<Glyph> kept;
  kept.reserve(text.size());
  std::vector<int> xs;
  int pen = 0, minX = INT_MAX, maxX = INT_MIN;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) pen += glyphs.Kerning(text[i - 1], text[i], pixels);
    const Glyph* g = glyphs.GlyphFor(text[i], pixels);
    if (g == nullptr) continue;
    kept.push_back(*g);
    xs.push_back(pen + g->left);
    // Glyphs without ink, such as spaces, move the pen but do not widen the ink range; their zero
    // rows or width also keep them from drawing below.
    if (g->width > 0 && g->rows > 0) {
      minX = std::min(minX, pen + g->left);
      maxX = std::max(maxX, pen + g->left + g->width);
    }
    pen += g->advance;
  }
  img.width = pen;
  if (minX >= maxX) return img;  // spaces only: an advance, no ink
  img.left = minX;
  img.inkWidth = maxX - minX;
  img.coverage.assign(static_cast<std::size_t>(img.inkWidth) * img.height, 0);

  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Glyph& g = kept[k];
    const int x0 = xs[k] - minX;
    // With an ascent of 11 and a glyph top of 8, the glyph's first coverage row lands on row 3;
    // rows outside the height are clipped.
    const int y0 = m.ascent - g.top;  // the baseline lies `ascent` rows down
    for (int r = 0; r < g.rows; ++r) {
      const int y = y0 + r;
      if (y < 0 || y >= img.height) continue;
      const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(r) * g.width;
      std::uint8_t* dst = img.coverage.data() + static_cast<std::size_t>(y) * img.inkWidth + x0;
      for (int c = 0; c < g.width; ++c) dst[c] = Over(dst[c], src[c]);
    }
  }
  return img;
}

const TextImage& LabelText::Render(const std::string& text, float points) {
  const int pixels = PixelsForPoints(points);
  const auto key = std::make_pair(text, pixels);
  ++uses_;
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.lastUse = uses_;
    return it->second.image;
  }
  // A linear scan for the smallest lastUse removes the least recently used entry before inserting,
  // so the map never grows past kCacheLimit.
  if (cache_.size() >= kCacheLimit) {
    const auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    cache_.erase(oldest);
  }
  Entry& e = cache_[key];
  e.lastUse = uses_;
  e.image = LayOut(DecodeUtf8(text), pixels, *glyphs_);
  return e.image;
}

}  // namespace gulpo
