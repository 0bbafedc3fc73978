#pragma once
// Text as coverage: one byte of ink per pixel, coloured when composed, so a
// label that only changes colour costs no new rendering.

#include <cstdint>
#include <string>
#include <vector>

namespace gulpo {

struct TextImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, 0 none to 255 full ink
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // Tahoma at `points` (96 dots per inch). The reference stays valid until
  // the next call.
  virtual const TextImage& Render(const std::string& text, float points) = 0;
};

}  // namespace gulpo
