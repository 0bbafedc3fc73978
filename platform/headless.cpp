#include "platform/headless.h"

#include "frontend/attract.h"
#include "platform/freetype_glyphs.h"

namespace gulpo {

HeadlessProgram::HeadlessProgram(const Assets& assets)
    : game_(std::make_unique<Cabinet>(machine_, assets)) {
  Load(*game_);
  machine_.now = 0;
}

HeadlessProgram::~HeadlessProgram() = default;

void HeadlessProgram::Wait(std::int64_t ms, TickObserver* observer) {
  const std::int64_t until = machine_.now + ms;
  RunDueTicks(*game_, until, /*coalesce=*/false, [this](std::int64_t t) { machine_.now = t; },
              observer);
  if (!game_->frm.unloaded) machine_.now = until;
}

void HeadlessProgram::KeyDown(int code) { gulpo::KeyDown(*game_, code); }

const Frame& HeadlessProgram::Shot() {
  if (!text_) {
    glyphs_ = std::make_unique<FreeTypeGlyphs>();
    text_ = std::make_unique<LabelText>(*glyphs_);
    composer_ = std::make_unique<Composer>(*text_);
  }
  composer_->Update(game_->frm, frame_);
  return frame_;
}

std::vector<std::string> HeadlessProgram::TakeSounds() {
  std::vector<std::string> out;
  out.swap(machine_.sounds);
  return out;
}

}  // namespace gulpo
