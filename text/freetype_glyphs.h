#pragma once
// Glyphs rasterised by FreeType from the window's typeface, Tahoma: found
// through fontconfig, or the metric-compatible file of fonts-wine, or a font
// file the player names. Without it another installed font stands in, and
// one line on standard error says which, since the labels then look
// different; without any, the labels stay blank after one warning.
// Hinted and anti-aliased (one byte of coverage a pixel), except at the
// sizes for which the font carries bitmaps of its own, which a Windows label
// shows as they are. The font's Windows ascent and descent.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/text_layout.h"

// FreeType's handles, named without its headers (only this room's sources
// include them).
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace gulpo {

// Owners of FreeType's handles: each frees its handle when it goes.
struct FreeTypeLibraryFree {
  void operator()(FT_LibraryRec_* library) const;
};
struct FreeTypeFaceFree {
  void operator()(FT_FaceRec_* face) const;
};
using FreeTypeLibrary = std::unique_ptr<FT_LibraryRec_, FreeTypeLibraryFree>;
using FreeTypeFace = std::unique_ptr<FT_FaceRec_, FreeTypeFaceFree>;

// Where the window's typeface is looked for, in this order.
struct FontSearch {
  // A font file the player named (--font, GULPO_FONT); empty: none.
  std::string requested;
  // The font files fontconfig chooses among; empty: those the system's
  // configuration knows.
  std::vector<std::string> fontFiles;
  // Tahoma's metric-compatible twin, which fontconfig does not index.
  std::string wineTahoma = "/usr/share/wine/fonts/tahoma.ttf";
};

// The font file chosen (empty: none could be used), and the one line that
// tells the player about it (empty: it is the font that was asked for).
struct FontChoice {
  std::string path;
  std::string warning;
};

// Tries the requested file, then Tahoma through fontconfig, then the Wine
// file, then fontconfig's nearest sans font; a file counts only when
// FreeType can open it.
FontChoice ChooseFont(const FontSearch& search);

class FreeTypeGlyphs final : public GlyphSource {
 public:
  // Opens the font ChooseFont picks, printing its warning, if any, on
  // standard error.
  explicit FreeTypeGlyphs(const FontSearch& search = {});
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
  void Open(const std::string& path);

  std::string fontPath_;
  FreeTypeLibrary library_;  // declared first: the face goes before its library
  FreeTypeFace face_;
  int size_ = 0;             // the pixel size the face is set to
  std::map<std::pair<int, char32_t>, Glyph> glyphs_;
};

}  // namespace gulpo
