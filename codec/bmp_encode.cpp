#include "codec/bmp_encode.h"

#include <bit>
#include <cstring>

#include "codec/bytes.h"

namespace gulpo {
namespace {

// One row of 0x00RRGGBB pixels as three bytes each, blue first. On a
// little-endian machine each pixel is written as four bytes, the fourth
// (zero) overwritten by the next pixel; the last pixel writes its three
// alone, so nothing lands past the row.
void EncodeRow24(const Pixel* row, std::size_t w, std::uint8_t* out) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < w; ++x) std::memcpy(out + 3 * x, &row[x], 4);
  }
  for (; x < w; ++x) {
    out[3 * x] = static_cast<std::uint8_t>(row[x]);
    out[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(row[x] >> 16);
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const Pixel* pixels, int width, int height) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> b;
  b.reserve(54 + dataSize);
  b.push_back('B');
  b.push_back('M');
  AppendLe32(b, 54 + dataSize);
  AppendLe32(b, 0);
  AppendLe32(b, 54);
  AppendLe32(b, 40);
  AppendLe32(b, static_cast<std::uint32_t>(width));
  AppendLe32(b, static_cast<std::uint32_t>(height));
  AppendLe16(b, 1);
  AppendLe16(b, 24);
  AppendLe32(b, 0);
  AppendLe32(b, dataSize);
  AppendLe32(b, 2835);
  AppendLe32(b, 2835);
  AppendLe32(b, 0);
  AppendLe32(b, 0);
  // The rows, bottom first, each padded with zeros to its stride.
  const std::size_t headerSize = b.size();
  b.resize(headerSize + dataSize);
  std::uint8_t* out = b.data() + headerSize;
  for (int y = height - 1; y >= 0; --y, out += stride) {
    EncodeRow24(pixels + static_cast<std::ptrdiff_t>(y) * width, static_cast<std::size_t>(width), out);
  }
  return b;
}

}  // namespace gulpo
