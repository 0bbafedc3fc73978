// Glyphs baked from FreeType lay out every caption exactly as FreeType's
// own do, and a broken glyph file is refused with a reason and changes
// nothing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/form.h"
#include "text/baked_glyphs.h"
#include "text/freetype_glyphs.h"

namespace gulpo {
namespace {

// Holds the 95 codes from space to tilde.
std::u32string PrintableAscii() {
  std::u32string codes;
  for (char32_t c = 0x20; c < 0x7F; ++c) codes.push_back(c);
  return codes;
}

class Baked : public ::testing::Test {
 protected:
  // Bakes every size the window's labels use from FreeType and reads the file back; a failed
  // ASSERT here stops the test before its body runs.
  void SetUp() override {
    ASSERT_TRUE(freetype_.Ok()) << "no font installed";
    // The set merges labels that share a size, so each size is baked once.
    for (const Label* label : AllLabels(window_)) sizes_.insert(PixelsForPoints(label->points));
    std::string error;
    ASSERT_TRUE(BakeGlyphs(freetype_, {sizes_.begin(), sizes_.end()}, PrintableAscii(), file_, error)) << error;
    ASSERT_TRUE(baked_.Read(file_.data(), file_.size(), error)) << error;
  }

  const Window window_;
  FreeTypeGlyphs freetype_;
  std::set<int> sizes_;
  std::vector<std::uint8_t> file_;
  BakedGlyphs baked_;
};

// Compares each field of the two images, coverage included, so any difference in a single pixel
// fails.
void ExpectSameImage(const TextImage& want, const TextImage& got, const std::string& what) {
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.inkWidth, want.inkWidth) << what;
  EXPECT_EQ(got.coverage, want.coverage) << what;
}

TEST_F(Baked, EveryCaptionLaysOutAsFreeTypesOwn) {
  std::vector<std::pair<std::string, int>> captions;
  for (const Label* label : AllLabels(window_)) captions.emplace_back(label->caption, PixelsForPoints(label->points));
  // What the game writes into its labels while it plays, at every size.
  for (const int pixels : sizes_) {
    // Besides the label captions, each baked size is also tried with the texts the game writes
    // while playing; the single space checks a caption that draws no ink.
    for (const char* text : {"READY!", "GAME OVER", "PLAYER ONE", "PLAYER TWO", "1234567890", "1 CREDIT",
                             "99 CREDITS", "1 OR 2 PLAY", "ORIGINAL GULPO", "TURBO SPEED!", "EXPERT SPEED!!",
                             "AVAWAT.To", " "}) {
      captions.emplace_back(text, pixels);
    }
  }
  int inked = 0;
  for (const auto& [text, pixels] : captions) {
    const TextImage want = LayOut(DecodeUtf8(text), pixels, freetype_);
    ExpectSameImage(want, LayOut(DecodeUtf8(text), pixels, baked_), text + " at " + std::to_string(pixels) + " px");
    // Counts the captions that drew something, so the test cannot pass by comparing only empty
    // images.
    if (want.inkWidth > 0) ++inked;
  }
  EXPECT_GT(inked, 10) << "the captions compared drew no ink";
}

TEST_F(Baked, WhatTheFileDoesNotHoldIsNotThere) {
  FontMetrics m;
  // Size 3 is never among the sizes baked in SetUp, so each lookup at that size must come back
  // empty.
  EXPECT_FALSE(baked_.Metrics(3, m)) << "a size never baked";
  EXPECT_EQ(baked_.GlyphFor(U'\u00E9', *sizes_.begin()), nullptr) << "a character never baked";
  EXPECT_EQ(baked_.GlyphFor(U'A', 3), nullptr);
  EXPECT_EQ(baked_.Kerning(U'A', U'V', 3), 0);
}

struct BrokenCase {
  const char* what;
  // Each case first keeps keep bytes of the good file and then writes with at offset at, growing
  // the copy with zeros when needed.
  std::size_t keep;         // bytes of the good file kept (all when npos)
  std::size_t at;           // where to overwrite ...
  std::vector<std::uint8_t> with;  // ... with these bytes
  const char* reason;       // part of the message ("": any)
};

TEST_F(Baked, ABrokenFileIsRefusedAndChangesNothing) {
  const std::size_t all = std::string::npos;
  // The first size's header starts after the magic, the version and the
  // count; its first glyph after that header.
  const std::size_t firstGlyph = 8 + 4 + 4 + 5 * 4;
  // The bytes written are little-endian, so {0xFF, 0xFF, 0, 0} reads as 65535 and four 0xFF bytes
  // read as -1, which is what the expected messages quote.
  const BrokenCase cases[] = {
      {"empty", 0, 0, {}, "not a glyph file"},
      {"another file", all, 0, {'B', 'M'}, "not a glyph file"},
      {"another version", all, 8, {2, 0, 0, 0}, "another version"},
      {"cut in a size's header", 20, 0, {}, "truncated"},
      {"cut in a glyph", firstGlyph + 30, 0, {}, "truncated"},
      {"cut in the kerning", file_.size() - 2, 0, {}, "truncated"},
      {"a huge glyph", all, firstGlyph + 16, {0xFF, 0xFF, 0, 0}, "65535 x"},
      {"a negative glyph", all, firstGlyph + 16, {0xFF, 0xFF, 0xFF, 0xFF}, "-1 x"},
      {"more glyphs than the file holds", all, 8 + 4 + 4 + 3 * 4, {0xFF, 0xFF, 0xFF, 0x7F}, ""},
      {"more past the end", all, file_.size(), {0}, "past its last glyph"},
  };
  for (const BrokenCase& c : cases) {
    // min lets keep be npos, which keeps the whole file.
    std::vector<std::uint8_t> bytes(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(std::min(c.keep, file_.size())));
    // The last case writes at the file's own size, so one zero byte is appended past the end.
    if (bytes.size() < c.at + c.with.size()) bytes.resize(c.at + c.with.size());
    std::copy(c.with.begin(), c.with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
    // Reads into a copy of the good glyphs, so the check below can show that a refused read left
    // that copy as it was.
    BakedGlyphs glyphs = baked_;
    std::string error;
    EXPECT_FALSE(glyphs.Read(bytes.data(), bytes.size(), error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // find("") returns 0, so a case with an empty reason accepts any message.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // Lays out READY! at the largest baked size with both glyph sets, and the two images must
    // match.
    const TextImage before = LayOut(U"READY!", *sizes_.rbegin(), baked_);
    ExpectSameImage(before, LayOut(U"READY!", *sizes_.rbegin(), glyphs), std::string(c.what) + ": the glyphs changed");
  }
}

}  // namespace
}  // namespace gulpo
