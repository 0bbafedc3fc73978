#pragma once
// Label text rendered with SDL_ttf in Tahoma's metrics (the free tahoma.ttf
// of fonts-wine), falling back to another installed sans font.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/host.h"

struct _TTF_Font;

namespace gulpo {

class TtfText final : public TextRenderer {
 public:
  TtfText();
  ~TtfText() override;
  TtfText(const TtfText&) = delete;
  TtfText& operator=(const TtfText&) = delete;

  // False when no font could be opened (labels then stay blank).
  bool Ok() const { return !fontPath_.empty(); }
  const std::string& FontPath() const { return fontPath_; }

  const TextImage& Render(const std::string& text, float points) override;

 private:
  _TTF_Font* Font(int pixels);

  struct Entry {
    TextImage image;
    std::uint64_t lastUse = 0;
  };
  std::string fontPath_;
  std::map<int, _TTF_Font*> fonts_;
  std::map<std::pair<std::string, int>, Entry> cache_;
  std::uint64_t uses_ = 0;
  TextImage empty_;
  bool ttfReady_ = false;
};

}  // namespace gulpo
