#pragma once
// A picture as a 24-bit BMP file's bytes, bottom row first as the format
// stores it: whole, or piece by piece for writing a file without holding
// all of it. Writing them to a file is the caller's business.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/host.h"

namespace gulpo {

// `pixels` holds `height` rows of `width` pixels, 0x00RRGGBB, top row first.
std::vector<std::uint8_t> EncodeBmp24(const Pixel* pixels, int width, int height);

// The same bytes in pieces of a few dozen kilobytes: the header and the
// first rows, then the next rows, until Next() gives an empty piece. One
// buffer serves every piece; `pixels` must outlive the pieces.
class Bmp24Pieces {
 public:
  Bmp24Pieces(const Pixel* pixels, int width, int height);
  // Valid until the next call.
  std::span<const std::uint8_t> Next();
  // The size of the whole file.
  std::size_t FileSize() const;

 private:
  const Pixel* pixels_;
  int width_;
  int height_;
  std::uint32_t stride_;
  int nextRow_;  // counted from the bottom, as the file stores them
  std::vector<std::uint8_t> buffer_;
};

}  // namespace gulpo
