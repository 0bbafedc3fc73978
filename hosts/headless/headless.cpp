/*
 * Runs a session over a silent speaker with no catch-up limit, so every due tick fires, and an
 * observer collects the sounds until they are taken. Text rendering is set up only at the first
 * Shot.
 */
#include "hosts/headless/headless.h"

#include <limits>

namespace gulpo {
HeadlessProgram::HeadlessProgram(const Assets& assets, GlyphsMaker glyphs, Pixels pixels)
    : session_(std::make_unique<Session>(
          assets, speaker_, SessionOptions{.pixels = pixels, .catchUpAfterMs = std::numeric_limits<std::int64_t>::max()})),
      makeGlyphs_(std::move(glyphs)) {
  session_->Watch(sounds_);
}

HeadlessProgram::~HeadlessProgram() = default;

const Frame& HeadlessProgram::Shot() {
  if (!text_) {
    if (makeGlyphs_) glyphs_ = makeGlyphs_();
    // When there is no maker, or the maker returns null, captions are drawn with NoGlyphs.
    if (!glyphs_) glyphs_ = std::make_unique<NoGlyphs>();
    text_ = std::make_unique<LabelText>(*glyphs_);
    session_->UseText(*text_);
  }
  session_->Refresh();
  return session_->Picture();
}

std::vector<std::string> HeadlessProgram::TakeSounds() {
  std::vector<std::string> out;
  // The swap leaves the log empty for the next call.
  out.swap(sounds_.names);
  return out;
}

}  // namespace gulpo
