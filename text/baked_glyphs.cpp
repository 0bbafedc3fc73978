/*
 * Writes and reads a binary file of pre-rasterised glyphs. BakeGlyphs asks a GlyphSource for each
 * size's metrics, each listed character's glyph and every pair's kerning. It lays them out as tag,
 * version, size count, then per size a header followed by glyph records and kern records. Read
 * walks the same layout through Reader and fills a local map, which replaces the held one only
 * when the whole file parsed with nothing left over.
 */
#include "text/baked_glyphs.h"

#include <cstring>

#include "codec/bytes.h"
#include "files/files.h"

namespace gulpo {
namespace {

constexpr char kMagic[8] = {'G', 'U', 'L', 'P', 'O', 'G', 'L', 'Y'};
constexpr std::uint32_t kVersion = 1;
// No glyph of a label is anywhere near this; a larger one is a broken file.
constexpr std::int32_t kLargestGlyphSide = 1024;

// Signed fields are stored as their 32-bit pattern and Int casts them back through int32_t, so a
// bearing of -3 goes out as 0xFFFFFFFD and comes back as -3.
void PutInt(std::vector<std::uint8_t>& out, int v) { AppendLe32(out, static_cast<std::uint32_t>(v)); }

// Reads the file front to back, never past its end.
class Reader {
 public:
  Reader(const void* data, std::size_t size) : p_(static_cast<const std::uint8_t*>(data)), left_(size) {}

  bool U32(std::uint32_t& v) {
    if (left_ < 4) return false;
    v = ReadLe32(p_);
    Skip(4);
    return true;
  }
  bool Int(int& v) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Bytes(std::size_t n, std::vector<std::uint8_t>& out) {
    if (left_ < n) return false;
    out.assign(p_, p_ + n);
    Skip(n);
    return true;
  }
  bool Tag(const char (&tag)[8]) {
    if (left_ < sizeof tag || std::memcmp(p_, tag, sizeof tag) != 0) return false;
    Skip(sizeof tag);
    return true;
  }
  std::size_t Left() const { return left_; }

 private:
  void Skip(std::size_t n) {
    p_ += n;
    left_ -= n;
  }
  const std::uint8_t* p_;
  std::size_t left_;
};

// Fields come in the order BakeGlyphs writes them: code, advance, left, top, width, rows, then
// width times rows coverage bytes.
bool ReadGlyph(Reader& r, char32_t& code, Glyph& g, std::string& error) {
  std::uint32_t c = 0;
  if (!r.U32(c) || !r.Int(g.advance) || !r.Int(g.left) || !r.Int(g.top) || !r.Int(g.width) || !r.Int(g.rows)) {
    error = "the file is truncated";
    return false;
  }
  // Checked before the coverage length is computed, so a negative side never becomes a huge
  // unsigned count, and the largest run asked for is 1024 times 1024 bytes.
  if (g.width < 0 || g.rows < 0 || g.width > kLargestGlyphSide || g.rows > kLargestGlyphSide) {
    error = "a glyph claims to be " + std::to_string(g.width) + " x " + std::to_string(g.rows) + " pixels";
    return false;
  }
  if (!r.Bytes(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), g.coverage)) {
    error = "the file is truncated";
    return false;
  }
  code = c;
  return true;
}

}  // namespace

// Everything goes into the local map first, so sizes_ is untouched on any failure; a file whose
// count is zero and that has nothing after it parses and leaves no sizes.
bool BakedGlyphs::Read(const void* data, std::size_t size, std::string& error) {
  Reader r(data, size);
  std::uint32_t version = 0, count = 0;
  if (!r.Tag(kMagic)) {
    error = "not a glyph file";
    return false;
  }
  if (!r.U32(version) || version != kVersion) {
    error = "a glyph file of another version (" + std::to_string(version) + ")";
    return false;
  }
  if (!r.U32(count)) {
    error = "the file is truncated";
    return false;
  }
  std::map<int, Size> sizes;
  for (std::uint32_t s = 0; s < count; ++s) {
    int pixels = 0;
    std::uint32_t glyphs = 0, kerns = 0;
    Size baked;
    if (!r.Int(pixels) || !r.Int(baked.metrics.ascent) || !r.Int(baked.metrics.descent) || !r.U32(glyphs) ||
        !r.U32(kerns)) {
      error = "the file is truncated";
      return false;
    }
    for (std::uint32_t i = 0; i < glyphs; ++i) {
      char32_t code = 0;
      Glyph g;
      if (!ReadGlyph(r, code, g, error)) return false;
      // A code repeated within one size keeps its last record; the same holds for kern pairs and
      // for repeated pixel sizes.
      baked.glyphs[code] = std::move(g);
    }
    for (std::uint32_t i = 0; i < kerns; ++i) {
      std::uint32_t left = 0, right = 0;
      int value = 0;
      if (!r.U32(left) || !r.U32(right) || !r.Int(value)) {
        error = "the file is truncated";
        return false;
      }
      baked.kerning[{left, right}] = value;
    }
    sizes[pixels] = std::move(baked);
  }
  if (r.Left() != 0) {
    error = "the file goes on past its last glyph";
    return false;
  }
  sizes_ = std::move(sizes);
  return true;
}

bool BakedGlyphs::Metrics(int pixels, FontMetrics& out) {
  const auto it = sizes_.find(pixels);
  if (it == sizes_.end()) return false;
  out = it->second.metrics;
  return true;
}

const Glyph* BakedGlyphs::GlyphFor(char32_t code, int pixels) {
  const auto size = sizes_.find(pixels);
  if (size == sizes_.end()) return nullptr;
  const auto it = size->second.glyphs.find(code);
  return it == size->second.glyphs.end() ? nullptr : &it->second;
}

int BakedGlyphs::Kerning(char32_t left, char32_t right, int pixels) {
  const auto size = sizes_.find(pixels);
  if (size == sizes_.end()) return 0;
  const auto it = size->second.kerning.find({left, right});
  return it == size->second.kerning.end() ? 0 : it->second;
}

// Read runs only when the whole file was read, so a failed read leaves out as it was.
bool ReadBakedGlyphs(const std::string& path, BakedGlyphs& out, std::string& error) {
  std::vector<char> bytes;
  return ReadWholeFile(path, bytes, error) && out.Read(bytes.data(), bytes.size(), error);
}

// The file is built in a local buffer and assigned only on success. Each size's glyph and kern
// records go into their own buffers because their counts must be written before them.
bool BakeGlyphs(GlyphSource& source, const std::vector<int>& pixelSizes, const std::u32string& codes,
                std::vector<std::uint8_t>& file, std::string& error) {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  AppendLe32(out, kVersion);
  AppendLe32(out, static_cast<std::uint32_t>(pixelSizes.size()));
  for (const int pixels : pixelSizes) {
    FontMetrics m;
    if (!source.Metrics(pixels, m)) {
      error = "no font to draw the glyphs with at " + std::to_string(pixels) + " pixels";
      return false;
    }
    std::vector<std::uint8_t> glyphs, kerns;
    std::uint32_t glyphCount = 0, kernCount = 0;
    for (const char32_t code : codes) {
      const Glyph* g = source.GlyphFor(code, pixels);
      // Characters the source lacks are left out and not counted, so the glyph count can be below
      // the number of codes.
      if (g == nullptr) continue;
      // Read takes exactly width times rows bytes, so a glyph with any other length would shift
      // every later field.
      if (g->coverage.size() != static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->rows)) {
        error = "the glyph source gave a glyph whose coverage does not fit its size";
        return false;
      }
      AppendLe32(glyphs, code);
      for (const int v : {g->advance, g->left, g->top, g->width, g->rows}) PutInt(glyphs, v);
      glyphs.insert(glyphs.end(), g->coverage.begin(), g->coverage.end());
      ++glyphCount;
    }
    // Every ordered pair is asked, a character with itself included: 60 codes make 3600 calls per
    // size, and only non-zero results are written, which is why a missing pair reads back as zero.
    for (const char32_t left : codes) {
      for (const char32_t right : codes) {
        const int k = source.Kerning(left, right, pixels);
        if (k == 0) continue;
        AppendLe32(kerns, left);
        AppendLe32(kerns, right);
        PutInt(kerns, k);
        ++kernCount;
      }
    }
    for (const int v : {pixels, m.ascent, m.descent}) PutInt(out, v);
    AppendLe32(out, glyphCount);
    AppendLe32(out, kernCount);
    out.insert(out.end(), glyphs.begin(), glyphs.end());
    out.insert(out.end(), kerns.begin(), kerns.end());
  }
  file = std::move(out);
  return true;
}

}  // namespace gulpo
