#pragma once
// Captions that draw nothing, for a screen tested for what it says rather
// than for its picture.

#include <string>

#include "host/host.h"

namespace gulpo::testing {

class NoText final : public TextRenderer {
 public:
  const TextImage& Render(const std::string&, float) override { return image_; }

 private:
  TextImage image_;
};

}  // namespace gulpo::testing
