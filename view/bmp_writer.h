#pragma once
#include <string>

#include "view/compose.h"

namespace gulpo {

// Writes the frame as a 24-bit BMP. Returns false with a reason on failure.
bool WriteBmp24(const Frame& frame, const std::string& path, std::string& error);

}  // namespace gulpo
