#include "text/freetype_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/printable.h"

#if defined(GULPO_FREETYPE_ON_DEMAND)
#include <dlfcn.h>

namespace gulpo {
namespace {

// gulpo-sim needs FreeType and fontconfig only when the baked glyphs are
// missing or a font is named; loading both (and what they load) at every
// start would cost more than all the rest of its start-up. So this build
// opens them on first use, and calls them through this table, filled once.
#define GULPO_FONT_CALLS(X)                                                                                \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Get_Sfnt_Table)               \
  X(FT_Set_Pixel_Sizes) X(FT_Load_Char) X(FT_Render_Glyph) X(FT_Get_Kerning) X(FT_Get_Char_Index)         \
  X(FcConfigCreate) X(FcConfigDestroy) X(FcConfigAppFontAddFile) X(FcNameParse) X(FcConfigSubstitute)     \
  X(FcDefaultSubstitute) X(FcFontMatch) X(FcPatternGetString) X(FcPatternDestroy)

struct FontCalls {
#define GULPO_FONT_CALL(name) decltype(&::name) name = nullptr;
  GULPO_FONT_CALLS(GULPO_FONT_CALL)
#undef GULPO_FONT_CALL
  std::string why;  // empty when every call was found
};

FontCalls LoadFontCalls() {
  FontCalls calls;
  void* freetype = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
  void* fontconfig = freetype != nullptr ? dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (freetype == nullptr || fontconfig == nullptr) {
    calls.why = dlerror();
    return calls;
  }
  // Both stay loaded to the program's end: the calls point into them.
#define GULPO_FONT_CALL(name)                                                                                  \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(#name[0] == 'F' && #name[1] == 'T' ? freetype : fontconfig, #name)); \
  if (calls.name == nullptr && calls.why.empty()) calls.why = std::string("no ") + #name;
  GULPO_FONT_CALLS(GULPO_FONT_CALL)
#undef GULPO_FONT_CALL
  return calls;
}

const FontCalls& Calls() {
  static const FontCalls calls = LoadFontCalls();
  return calls;
}

// Why FreeType cannot be used, or empty.
std::string FontLibrariesMissing() { return Calls().why; }

}  // namespace
}  // namespace gulpo

#define FT_Init_FreeType Calls().FT_Init_FreeType
#define FT_Done_FreeType Calls().FT_Done_FreeType
#define FT_New_Face Calls().FT_New_Face
#define FT_Done_Face Calls().FT_Done_Face
#define FT_Get_Sfnt_Table Calls().FT_Get_Sfnt_Table
#define FT_Set_Pixel_Sizes Calls().FT_Set_Pixel_Sizes
#define FT_Load_Char Calls().FT_Load_Char
#define FT_Render_Glyph Calls().FT_Render_Glyph
#define FT_Get_Kerning Calls().FT_Get_Kerning
#define FT_Get_Char_Index Calls().FT_Get_Char_Index
#define FcConfigCreate Calls().FcConfigCreate
#define FcConfigDestroy Calls().FcConfigDestroy
#define FcConfigAppFontAddFile Calls().FcConfigAppFontAddFile
#define FcNameParse Calls().FcNameParse
#define FcConfigSubstitute Calls().FcConfigSubstitute
#define FcDefaultSubstitute Calls().FcDefaultSubstitute
#define FcFontMatch Calls().FcFontMatch
#define FcPatternGetString Calls().FcPatternGetString
#define FcPatternDestroy Calls().FcPatternDestroy
#else
namespace gulpo {
namespace {
// Linked in: always there.
std::string FontLibrariesMissing() { return {}; }
}  // namespace
}  // namespace gulpo
#endif

namespace gulpo {
namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;

FreeTypeLibrary StartFreeType() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return nullptr;
  return FreeTypeLibrary(lib);
}

FreeTypeFace OpenFace(const FreeTypeLibrary& lib, const std::string& path) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib.get(), path.c_str(), 0, &face) != 0) return nullptr;
  return FreeTypeFace(face);
}

// Font units scaled to whole pixels at `pixels` per em, halves rounded up.
int Scale(long units, int pixels, int unitsPerEm) {
  return static_cast<int>((units * pixels * 2 + unitsPerEm) / (2L * unitsPerEm));
}

// A label is as tall as the font's ascent and descent (its Windows ones
// where it has them): a font whose lines are many ems tall (a tiny units-per-em
// against huge metrics) would make each label a picture of gigabytes.
// Real fonts stay under about two ems; eight is beyond any of them.
constexpr long kMaxLineEms = 8;

std::string OutOfProportion(FT_Face face) {
  if (!FT_IS_SCALABLE(face)) return {};  // bitmap sizes only: no em to scale by
  const long em = face->units_per_EM;
  if (em <= 0) return "its size in font units is zero";
  long tall = static_cast<long>(face->ascender) - face->descender;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF) {
    tall = std::max(tall, static_cast<long>(os2->usWinAscent) + os2->usWinDescent);
  }
  const long box = static_cast<long>(face->bbox.yMax) - face->bbox.yMin;
  if (tall > kMaxLineEms * em || box > kMaxLineEms * em) {
    return "its metrics are out of all proportion: a line " + std::to_string(std::max(tall, box) / em) +
           " ems tall";
  }
  return {};
}

// Why FreeType cannot use a font file, or an empty string when it can.
std::string Unusable(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return "missing";
  if (!std::filesystem::is_regular_file(path, ec)) return "not a file";
  const FreeTypeLibrary lib = StartFreeType();
  if (!lib) return "FreeType did not start";
  const FreeTypeFace face = OpenFace(lib, path);
  return face ? OutOfProportion(face.get()) : "not a font FreeType can read";
}

// Fontconfig's answer for `family`: the matching file and its family name.
struct Match {
  std::string path, family;
};

class FontConfig {
 public:
  explicit FontConfig(const std::vector<std::string>& files) {
    if (files.empty()) return;  // the system's configuration
    own_.reset(FcConfigCreate());
    for (const std::string& file : files) {
      FcConfigAppFontAddFile(own_.get(), reinterpret_cast<const FcChar8*>(file.c_str()));
    }
  }

  Match Find(const char* family) {
    Match found;
    const Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    if (!pattern) return found;
    FcConfigSubstitute(own_.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    if (const Pattern match(FcFontMatch(own_.get(), pattern.get(), &result)); match) {
      FcChar8* file = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) found.path = reinterpret_cast<char*>(file);
      if (FcPatternGetString(match.get(), FC_FAMILY, 0, &name) == FcResultMatch) found.family = reinterpret_cast<char*>(name);
    }
    return found;
  }

 private:
  Config own_;  // null: the current (system) configuration
};

bool IsTahoma(const std::string& family) { return strcasecmp(family.c_str(), "Tahoma") == 0; }

}  // namespace

FontChoice ChooseFont(const FontSearch& search) {
  FontChoice choice;
  if (const std::string why = FontLibrariesMissing(); !why.empty()) {
    choice.warning = "FreeType cannot be loaded (" + why + "); the labels stay blank";
    return choice;
  }
  std::string problem;  // what went wrong on the way, for the warning
  if (!search.requested.empty()) {
    const std::string why = Unusable(search.requested);
    if (why.empty()) {
      choice.path = search.requested;  // the player's own choice: nothing to say
      return choice;
    }
    problem = "the font " + search.requested + " cannot be used (" + why + ")";
  }
  FontConfig config(search.fontFiles);
  const Match tahoma = config.Find("Tahoma");
  std::string used = "Tahoma";  // how the warning names the font chosen
  if (IsTahoma(tahoma.family) && Unusable(tahoma.path).empty()) {
    choice.path = tahoma.path;
  } else if (const std::string why = Unusable(search.wineTahoma); why.empty()) {
    choice.path = search.wineTahoma;
  } else {
    const std::string missing = why == "missing" ? "Tahoma is not installed (fonts-wine has it)"
                                                 : "Tahoma (" + search.wineTahoma + ") is " + why;
    problem += (problem.empty() ? "" : "; ") + missing;
    const Match sans = config.Find("sans-serif");
    if (!sans.path.empty() && Unusable(sans.path).empty()) {
      choice.path = sans.path;
      used = sans.family.empty() ? "another font" : sans.family;
    }
  }
  if (problem.empty()) return choice;  // Tahoma, as meant
  if (choice.path.empty()) {
    choice.warning = problem + "; no other font can be used, so the labels stay blank";
  } else {
    choice.warning = problem + "; the labels use " + used + " (" + choice.path + ")" +
                     (used == "Tahoma" ? "" : " and look different");
  }
  return choice;
}

namespace {

// Both programs draw labels: the warning names the one that runs.
void Warn(const std::string& message) {
  std::fprintf(stderr, "%s: warning: %s\n", program_invocation_short_name, Printable(message).c_str());
}

}  // namespace

FreeTypeGlyphs::FreeTypeGlyphs(const FontSearch& search) {
  const FontChoice choice = ChooseFont(search);
  if (!choice.warning.empty()) Warn(choice.warning);
  if (!choice.path.empty()) Open(choice.path);
}

void FreeTypeLibraryFree::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
void FreeTypeFaceFree::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

void FreeTypeGlyphs::Open(const std::string& fontPath) {
  library_ = StartFreeType();
  if (!library_) {
    Warn("text rendering unavailable: FreeType did not start");
    return;
  }
  face_ = OpenFace(library_, fontPath);
  if (!face_) {
    Warn("cannot open " + fontPath + "; labels stay blank");
    return;
  }
  if (const std::string why = OutOfProportion(face_.get()); !why.empty()) {
    Warn(fontPath + ": " + why + "; labels stay blank");
    face_.reset();
    return;
  }
  fontPath_ = fontPath;
}

FreeTypeGlyphs::~FreeTypeGlyphs() = default;

bool FreeTypeGlyphs::SetSize(int pixels) {
  if (face_ == nullptr || pixels <= 0) return false;
  if (size_ == pixels) return true;
  if (FT_Set_Pixel_Sizes(face_.get(), 0, static_cast<FT_UInt>(pixels)) != 0) return false;
  size_ = pixels;
  return true;
}

bool FreeTypeGlyphs::Metrics(int pixels, FontMetrics& out) {
  if (!SetSize(pixels)) return false;
  FT_Face face = face_.get();
  // A Windows label puts its baseline the font's Windows ascent below its
  // top, whatever the typographic metrics say.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 != nullptr && os2->version != 0xFFFF && face->units_per_EM > 0) {
    out.ascent = Scale(os2->usWinAscent, pixels, face->units_per_EM);
    out.descent = Scale(os2->usWinDescent, pixels, face->units_per_EM);
  } else {
    out.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    out.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  }
  return true;
}

const Glyph* FreeTypeGlyphs::GlyphFor(char32_t code, int pixels) {
  const auto key = std::make_pair(pixels, code);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  if (!SetSize(pixels)) return nullptr;
  FT_Face face = face_.get();
  // Hinted outlines rendered with 256 levels of grey, or the font's own
  // bitmap where it has one for the size.
  if (FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return nullptr;
  }
  const FT_Bitmap& loaded = face->glyph->bitmap;
  if (loaded.pixel_mode != FT_PIXEL_MODE_GRAY && loaded.pixel_mode != FT_PIXEL_MODE_MONO) return nullptr;
  if (glyphs_.size() >= kGlyphLimit) glyphs_.clear();
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  Glyph& g = glyphs_[key];
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    std::uint8_t* out = g.coverage.data() + static_cast<std::ptrdiff_t>(r) * g.width;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      // The font's own bitmap for this size (Tahoma has them for its small
      // sizes, and a Windows label shows them): one bit a pixel, all ink or none.
      for (int c = 0; c < g.width; ++c) out[c] = (row[c / 8] & (0x80 >> (c % 8))) != 0 ? 255 : 0;
    } else {
      std::copy(row, row + g.width, out);
    }
  }
  return &g;
}

int FreeTypeGlyphs::Kerning(char32_t left, char32_t right, int pixels) {
  if (!SetSize(pixels) || !FT_HAS_KERNING(face_.get())) return 0;
  FT_Face face = face_.get();
  FT_Vector k{};
  // Grid-fitted: whole pixels.
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT,
                     &k) != 0) {
    return 0;
  }
  return static_cast<int>((k.x + 32) >> 6);
}

}  // namespace gulpo
