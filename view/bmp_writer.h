#pragma once
// The composed window as a 24-bit BMP file's bytes, bottom row first as the
// format stores it. Writing them to a file is the host's business.

#include <cstdint>
#include <vector>

#include "view/compose.h"

namespace gulpo {

std::vector<std::uint8_t> EncodeBmp24(const Frame& frame);

}  // namespace gulpo
