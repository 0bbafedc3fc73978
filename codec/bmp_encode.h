#pragma once
// A picture as a 24-bit BMP file's bytes, bottom row first as the format
// stores it. Writing them to a file is the caller's business.

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace gulpo {

// `pixels` holds `height` rows of `width` pixels, 0x00RRGGBB, top row first.
std::vector<std::uint8_t> EncodeBmp24(const Pixel* pixels, int width, int height);

}  // namespace gulpo
