// Captions as a Windows label places them: the layout over glyphs of a
// known shape, then the window's own labels composed with Tahoma, whose
// capitals must stand on the baseline the font's Windows ascent gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/form.h"
#include "text/freetype_glyphs.h"
#include "text/text_layout.h"

namespace gulpo {
namespace {

// Glyphs of known shapes: each a full block `width` x `rows`, standing
// `top` rows above the baseline.
class BlockGlyphs final : public GlyphSource {
 public:
  std::map<char32_t, Glyph> glyphs;
  std::map<std::pair<char32_t, char32_t>, int> kerning;
  FontMetrics metrics{10, 3};

  void Add(char32_t c, int advance, int left, int top, int width, int rows) {
    Glyph g{advance, left, top, width, rows, {}};
    g.coverage.assign(static_cast<std::size_t>(width) * rows, 255);
    glyphs[c] = g;
  }
  bool Metrics(int, FontMetrics& out) override {
    out = metrics;
    return true;
  }
  const Glyph* GlyphFor(char32_t code, int) override {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : &it->second;
  }
  int Kerning(char32_t l, char32_t r, int) override {
    auto it = kerning.find({l, r});
    return it == kerning.end() ? 0 : it->second;
  }
};

// The columns of `img` that hold ink, as caption positions (left included).
std::vector<int> InkColumns(const TextImage& img) {
  std::vector<int> cols;
  for (int x = 0; x < img.inkWidth; ++x) {
    for (int y = 0; y < img.height; ++y) {
      if (img.coverage[static_cast<std::size_t>(y) * img.inkWidth + x] != 0) {
        cols.push_back(img.left + x);
        break;
      }
    }
  }
  return cols;
}

TEST(TextLayout, GlyphsStandOnTheBaselineAtWholePenPositions) {
  BlockGlyphs src;
  src.Add('A', 5, 0, 7, 4, 7);    // a capital: 7 rows on the baseline
  src.Add('V', 6, -1, 7, 7, 7);   // overhangs its pen position by one
  src.Add('g', 5, 0, 4, 4, 6);    // a descender: 2 rows below the baseline
  src.Add(' ', 3, 0, 0, 0, 0);
  src.kerning[{'A', 'V'}] = -2;

  struct Case {
    const char* name;
    const char* text;
    int width;              // the advance alignment uses
    int left;               // where the ink starts
    std::vector<int> ink;   // columns with ink
  };
  const Case cases[] = {
      {"one capital", "A", 5, 0, {0, 1, 2, 3}},
      {"kerned pair, overhang drawn", "AV", 9, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"overhang before the start", "VA", 11, -1, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"spaces advance without ink", " A ", 11, 3, {3, 4, 5, 6}},
      {"only spaces", "  ", 6, 0, {}},
      {"a character the font lacks", "A?A", 10, 0, {0, 1, 2, 3, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextImage img = LayOut(DecodeUtf8(c.text), 13, src);
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, 13) << "ascent and descent";
    EXPECT_EQ(InkColumns(img), c.ink);
    if (!c.ink.empty()) {
      EXPECT_EQ(img.left, c.left);
    }
  }

  // Rows: the capital fills rows 3..9 (its 7 rows end on the baseline at
  // row 10); the descender reaches rows 6..11.
  const TextImage img = LayOut(DecodeUtf8("Ag"), 13, src);
  const auto inked = [&img](int x, int y) { return img.coverage[static_cast<std::size_t>(y) * img.inkWidth + x] != 0; };
  for (int y = 0; y < 13; ++y) {
    EXPECT_EQ(inked(0, y), y >= 3 && y <= 9) << "capital, row " << y;
    EXPECT_EQ(inked(5, y), y >= 6 && y <= 11) << "descender, row " << y;
  }
}

TEST(TextLayout, Utf8BecomesCodePointsAndBrokenBytesAReplacement) {
  EXPECT_EQ(DecodeUtf8("A\xC3\xA9" "B"), U"A\u00E9B");
  EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), U"\u20AC");
  EXPECT_EQ(DecodeUtf8("A\xC3"), U"A\uFFFD") << "cut short at the end";
  EXPECT_EQ(DecodeUtf8("\xFF" "B"), U"\uFFFDB");
}

// The font's own numbers, read from its tables without FreeType: units per
// em (head) and the Windows ascent (OS/2).
struct FontFacts {
  int unitsPerEm = 0;
  int winAscent = 0;
};

FontFacts ReadFontFacts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto be16 = [&b](std::size_t at) { return (b.at(at) << 8) | b.at(at + 1); };
  const auto be32 = [&](std::size_t at) { return (static_cast<std::size_t>(be16(at)) << 16) | be16(at + 2); };
  FontFacts facts;
  const int tables = be16(4);
  for (int i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
    const std::string tag(b.begin() + static_cast<std::ptrdiff_t>(rec), b.begin() + static_cast<std::ptrdiff_t>(rec + 4));
    const std::size_t at = be32(rec + 8);
    if (tag == "head") facts.unitsPerEm = be16(at + 18);
    if (tag == "OS/2") facts.winAscent = be16(at + 74);
  }
  return facts;
}

// The rows of the frame inside `r` that hold ink of `color`, first and last.
std::pair<int, int> InkRows(const Frame& f, const Rect& r, Pixel color) {
  int first = -1, last = -1;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, Frame::width); ++x) {
      if (f.At(x, y) == color) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

TEST(LabelText, CapitalsStandOnTheWindowsAscentBelowTheLabelsTop) {
  FreeTypeGlyphs glyphs;
  ASSERT_TRUE(glyphs.Ok()) << "Tahoma (fonts-wine) must be installed";
  ASSERT_EQ(glyphs.FontPath(), "/usr/share/wine/fonts/tahoma.ttf");
  const FontFacts facts = ReadFontFacts(glyphs.FontPath());
  ASSERT_GT(facts.unitsPerEm, 0);
  ASSERT_GT(facts.winAscent, 0);

  LabelText text(glyphs);
  Window w;
  w.pctScreen.Hide();
  struct Case {
    const char* name;
    Label& label;
    int pixels;  // the size's em at 96 dots per inch
  };
  const Case cases[] = {
      {"18 pt, the attract screen's lines", w.lblTitle, 24},
      {"14.25 pt, the score lines", w.lblScore, 19},
      {"8.25 pt, the key help", w.lblKeys, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PixelsForPoints(c.label.points), c.pixels);
    // Flat-bottomed capitals only: their ink ends exactly on the baseline.
    c.label.caption = "HIEL";
    c.label.colorBGR = kWhiteBGR;
    c.label.align = Align::Left;
    Composer composer(text);
    Frame frame;
    composer.Update(w, frame);

    const int ascent = static_cast<int>(std::lround(static_cast<double>(facts.winAscent) * c.pixels / facts.unitsPerEm));
    const Rect box = c.label.WindowRect();
    const auto [first, last] = InkRows(frame, box, 0xFFFFFF);
    ASSERT_GE(first, 0) << "no full ink in the label";
    EXPECT_EQ(last, box.y + ascent - 1) << "the capitals' last row lies just above the baseline";
    EXPECT_GT(first, box.y) << "the capitals start below the label's top";
    EXPECT_GE(last - first + 1, c.pixels * 6 / 10) << "capitals about 0.7 em tall";
  }
}

// A copy of the font at `from` whose metrics are absurd: 16 units to the
// em against the largest ascent and descent its tables can hold (as a
// hostile or broken font may have), made by changing only those fields.
void WriteAbsurdFont(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(font[at]) << 8 | static_cast<unsigned char>(font[at + 1]));
  };
  const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  const auto put16 = [&](std::size_t at, unsigned v) {
    font[at] = static_cast<char>(v >> 8);
    font[at + 1] = static_cast<char>(v & 0xFF);
  };
  for (unsigned i = 0; i < u16(4); ++i) {  // the table directory
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    const std::string tag = font.substr(entry, 4);
    const std::size_t table = u32(entry + 8);
    if (tag == "head") put16(table + 18, 16);  // unitsPerEm
    if (tag == "hhea") {
      put16(table + 4, 0x7FFF);  // ascender
      put16(table + 6, 0x8000);  // descender
    }
    if (tag == "OS/2") {
      put16(table + 74, 0xFFFF);  // usWinAscent
      put16(table + 76, 0xFFFF);  // usWinDescent
    }
  }
  std::ofstream(to, std::ios::binary) << font;
}

// The typeface is Tahoma: found through fontconfig, else the Wine file of
// the same metrics. Anything else is said once, in one line, since the
// labels (and shots) then look different; with no font at all the labels
// stay blank. A font the player names is used as it is, when it can be.
TEST(FontChoice, TahomaFirstAndOneLineWhenItIsNot) {
  namespace fs = std::filesystem;
  const std::string wine = "/usr/share/wine/fonts/tahoma.ttf";
  const std::string other = "/usr/share/wine/fonts/ms_sans_serif.ttf";  // MS Sans Serif
  ASSERT_TRUE(fs::exists(wine) && fs::exists(other)) << "fonts-wine must be installed";
  std::string pattern = (fs::temp_directory_path() / "gulpo-fonts-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // What fontconfig knows: a copy of Tahoma, another font, or a file that is
  // no font (an empty list would mean the system's own fonts).
  fs::copy_file(wine, root / "tahoma.ttf");
  fs::copy_file(other, root / "ms_sans_serif.ttf");
  std::ofstream(root / "broken.ttf") << "not a font at all";
  // Once it made each label gigabytes (4.7 GB for "NORMAL SPEED").
  WriteAbsurdFont(wine, (root / "absurd.ttf").string());
  const std::string absurd = (root / "absurd.ttf").string();
  const std::string tahoma = (root / "tahoma.ttf").string(), others = (root / "ms_sans_serif.ttf").string(),
                    broken = (root / "broken.ttf").string(), missing = (root / "missing.ttf").string();

  struct Case {
    const char* what;
    FontSearch search;
    std::string path;                   // the font chosen; empty: none
    std::vector<std::string> warning;   // what its one line says; empty: no line
  } cases[] = {
      {"Tahoma through fontconfig", {"", {tahoma, others}, missing}, tahoma, {}},
      {"the Wine file when fontconfig knows no Tahoma", {"", {others}, wine}, wine, {}},
      {"another font when there is no Tahoma", {"", {others}, missing}, others,
       {"Tahoma is not installed", "the labels use MS Sans Serif (", "ms_sans_serif.ttf", "look different"}},
      {"another font when the Wine file is broken", {"", {others}, broken}, others,
       {"broken.ttf) is not a font FreeType can read", "the labels use MS Sans Serif"}},
      {"the font the player names", {others, {tahoma}, wine}, others, {}},
      {"a named font that is missing", {missing, {tahoma}, wine}, tahoma,
       {"missing.ttf cannot be used (missing)", "the labels use Tahoma ("}},
      {"a named font that is broken", {broken, {others}, wine}, wine,
       {"broken.ttf cannot be used (not a font FreeType can read)", "the labels use Tahoma ("}},
      {"a named font with absurd metrics", {absurd, {others}, wine}, wine,
       {"absurd.ttf cannot be used (its metrics are out of all proportion", "the labels use Tahoma ("}},
      {"no font at all", {"", {broken}, missing}, "", {"Tahoma is not installed", "the labels stay blank"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FontChoice choice = ChooseFont(c.search);
    EXPECT_EQ(choice.path, c.path);
    if (c.warning.empty()) {
      EXPECT_EQ(choice.warning, "");
    }
    for (const std::string& part : c.warning) EXPECT_NE(choice.warning.find(part), std::string::npos) << choice.warning;
    EXPECT_EQ(choice.warning.find('\n'), std::string::npos) << "one line";
  }

  // Without a font the game still runs: every caption is blank.
  ::testing::internal::CaptureStderr();
  FreeTypeGlyphs none(FontSearch{"", {broken}, missing});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(none.Ok());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  LabelText text(none);
  const TextImage& blank = text.Render("INSERT COINS", 18.0f);
  EXPECT_TRUE(std::all_of(blank.coverage.begin(), blank.coverage.end(), [](std::uint8_t a) { return a == 0; }));
  fs::remove_all(root);
}

}  // namespace
}  // namespace gulpo
