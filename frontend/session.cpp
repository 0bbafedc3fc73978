#include "frontend/session.h"

#include "frontend/pause.h"
#include "frontend/program.h"
#include "view/scheduler.h"

namespace gulpo {

Session::Session(const Assets& assets, Speaker& speaker, SessionOptions options)
    : speaker_(&speaker),
      options_(options),
      game_(std::make_unique<Cabinet>(static_cast<Host&>(*this), assets, options.pixels)),
      driver_(*game_, clock_, keys_) {
  clock_.MeasureHolds(options.measureHolds);
  Load(*game_);
  clock_.Set(0);
}

Session::~Session() = default;

void Session::Advance(std::int64_t now) {
  if (Ended() || now < Now()) return;
  const auto earliest = EarliestDue(game_->frm);
  const bool stalled = earliest && now - *earliest > options_.catchUpAfterMs;
  driver_.Pass(now, stalled);
}

std::optional<std::int64_t> Session::NextDue() const { return EarliestDue(game_->frm); }

void Session::Key(int code) {
  if (IsArrowKey(code) || Ended()) return;
  driver_.Key(code);
}

void Session::Arrow(int vk, bool down) {
  if (down) {
    driver_.Press(vk);
  } else {
    driver_.Release(vk);
  }
}

void Session::Away() {
  if (!Ended() && game_->Game.Playing && !GamePaused(*game_)) driver_.Key(kKeyP);
}

void Session::UseText(TextRenderer& text) {
  composer_ = std::make_unique<Composer>(text);
  if (!frame_) frame_ = std::make_unique<Frame>();
}

const std::vector<Rect>& Session::Refresh() {
  static const std::vector<Rect> kNothing;
  if (!composer_) return kNothing;  // no typeface given: nothing is composed
  return composer_->Update(game_->frm, *frame_, calm_);
}

void Session::PlaySound(Sound sound, int flag) {
  driver_.Sounded(sound);
  const std::int64_t held = speaker_->Play(sound, flag == SND_SYNC);
  if (flag == SND_SYNC) clock_.SoundHeld(held);
}

}  // namespace gulpo
