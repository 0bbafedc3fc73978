/*
 * Encodes a frame as an uncompressed 24-bit BMP: a 14-byte file header and a 40-byte info header
 * (54 bytes together), then the pixel rows. Put16 and Put32 write little-endian values, the byte
 * order the format uses.
 */
#include "view/bmp_writer.h"

namespace gulpo {
namespace {
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFFu);
  Put16(b, v >> 16);
}
}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const Frame& frame) {
  // Each row is padded up to a multiple of four bytes: a width of 5 needs 15 bytes and is stored
  // as 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(frame.width) * 3 + 3) & ~3u;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(frame.height);
  std::vector<std::uint8_t> b;
  b.reserve(54 + dataSize);
  b.push_back('B');
  b.push_back('M');
  Put32(b, 54 + dataSize);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(frame.width));
  Put32(b, static_cast<std::uint32_t>(frame.height));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, dataSize);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) {
      const Pixel p = frame.At(x, y);
      // A pixel is 0x00RRGGBB, so its low byte (blue) comes first, then green and red, the order
      // BMP stores.
      b.push_back(static_cast<std::uint8_t>(p));
      b.push_back(static_cast<std::uint8_t>(p >> 8));
      b.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(frame.width) * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace gulpo
