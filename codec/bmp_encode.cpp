#include "codec/bmp_encode.h"

#include "codec/bytes.h"

namespace gulpo {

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
  for (int y = height - 1; y >= 0; --y) {
    const Pixel* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      b.push_back(static_cast<std::uint8_t>(row[x]));
      b.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      b.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace gulpo
