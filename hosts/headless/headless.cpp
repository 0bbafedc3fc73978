#include "hosts/headless/headless.h"

#include "frontend/attract.h"

namespace gulpo {
namespace {

// No font at all: captions stay blank.
class NoGlyphs final : public GlyphSource {
 public:
  bool Metrics(int, FontMetrics&) override { return false; }
  const Glyph* GlyphFor(char32_t, int) override { return nullptr; }
  int Kerning(char32_t, char32_t, int) override { return 0; }
};

}  // namespace

HeadlessProgram::HeadlessProgram(const Assets& assets, GlyphsMaker glyphs, Pixels pixels)
    : game_(std::make_unique<Cabinet>(machine_, assets, pixels)),
      driver_(std::make_unique<Driver>(*game_, clock_, machine_.keys)),
      makeGlyphs_(std::move(glyphs)) {
  Load(*game_);
  clock_.Set(0);
}

HeadlessProgram::~HeadlessProgram() = default;

void HeadlessProgram::Wait(std::int64_t ms, TickObserver* observer) {
  driver_->Pass(Now() + ms, /*coalesce=*/false, observer);
}

const Frame& HeadlessProgram::Shot() {
  if (!text_) {
    if (makeGlyphs_) glyphs_ = makeGlyphs_();
    if (!glyphs_) glyphs_ = std::make_unique<NoGlyphs>();
    text_ = std::make_unique<LabelText>(*glyphs_);
    composer_ = std::make_unique<Composer>(*text_);
    frame_ = std::make_unique<Frame>();
  }
  composer_->Update(game_->frm, *frame_);
  return *frame_;
}

std::vector<std::string> HeadlessProgram::TakeSounds() {
  std::vector<std::string> out;
  out.swap(machine_.sounds);
  return out;
}

}  // namespace gulpo
