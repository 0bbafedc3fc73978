/*
 * Drives the game with no window: the constructor loads a Cabinet and starts the clock at zero,
 * Wait runs the ticks due within a span, keys go straight in, Shot composes the current picture
 * and TakeSounds hands over the sounds played so far.
 */
#include "platform/headless.h"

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
    : game_(std::make_unique<Cabinet>(machine_, assets, pixels)), makeGlyphs_(std::move(glyphs)) {
  Load(*game_);
  machine_.now = 0;
}

HeadlessProgram::~HeadlessProgram() = default;

void HeadlessProgram::Wait(std::int64_t ms, TickObserver* observer) {
  const std::int64_t until = machine_.now + ms;
  RunDueTicks(*game_, until, /*coalesce=*/false, [this](std::int64_t t) { machine_.now = t; },
              observer);
  // Once the game has unloaded, the clock stays at its last tick rather than jumping to the end of
  // the wait.
  if (!game_->frm.unloaded) machine_.now = until;
}

void HeadlessProgram::KeyDown(int code) { gulpo::KeyDown(*game_, code); }

const Frame& HeadlessProgram::Shot() {
  // Text and frame are built on the first Shot only; a maker that gives nothing leaves captions
  // blank.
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
