// The shots' encoder: whatever the width (and so the padding of each row)
// and however the rows fall into pieces, the file reads back as the very
// picture, its rows padded with zeros, and the pieces add up to the whole
// file.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "codec/bmp_decode.h"
#include "codec/bmp_encode.h"

namespace gulpo {
namespace {

TEST(Bmp24Encode, ReadsBackAsThePictureWhateverItsWidthAndPieces) {
  const struct {
    int width, height;
    const char* what;
  } cases[] = {
      {1, 1, "one pixel: a row of three bytes and one of padding"},
      {2, 3, "two bytes of padding"},
      {3, 2, "three bytes of padding"},
      {4, 4, "no padding"},
      {455, 553, "the window: many pieces, rows never split"},
      {23000, 2, "a row larger than a piece"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture in;
    in.width = c.width;
    in.height = c.height;
    for (int i = 0; i < c.width * c.height; ++i) in.pixels.push_back(static_cast<Pixel>(i * 2654435761u) & 0xFFFFFFu);

    Bmp24Pieces pieces(in.pixels.data(), c.width, c.height);
    std::vector<std::uint8_t> file;
    int count = 0;
    for (std::span<const std::uint8_t> piece = pieces.Next(); !piece.empty(); piece = pieces.Next(), ++count) {
      file.insert(file.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(file.size(), pieces.FileSize());
    if (c.height > 500) {
      EXPECT_GT(count, 1) << "held whole after all";
    }
    // A reader skips the padding; a file compared byte for byte does not.
    const std::size_t stride = (3 * static_cast<std::size_t>(c.width) + 3) / 4 * 4;
    for (std::size_t row = 0; row < static_cast<std::size_t>(c.height) && file.size() == pieces.FileSize(); ++row) {
      for (std::size_t at = 54 + row * stride + 3 * c.width; at < 54 + (row + 1) * stride; ++at) {
        ASSERT_EQ(file[at], 0) << "padding of row " << row;
      }
    }

    Picture out;
    std::string error;
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), PictureSize{1, 1, 30000, 30000}, out, error)) << error;
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_TRUE(out.pixels == in.pixels) << "the pixels differ";
  }
}

}  // namespace
}  // namespace gulpo
