#include "hosts/web/page_game.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "frontend/attract.h"
#include "game/form.h"

namespace gulpo {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::int64_t PageClock::At(double realMs) const {
  const double now = hidden_ ? hiddenSince_ : realMs;
  return static_cast<std::int64_t>(std::floor(std::max(0.0, now - origin_)));
}

void PageClock::Hide(double realMs) {
  if (hidden_) return;
  hidden_ = true;
  hiddenSince_ = realMs;
}

void PageClock::Show(double realMs) {
  if (!hidden_) return;
  hidden_ = false;
  origin_ += std::max(0.0, realMs - hiddenSince_);
}

void CopyToRgba(const Frame& frame, const Rect& r, std::uint8_t* rgba) {
  const Rect c = Intersect(r, {0, 0, Frame::width, Frame::height});
  for (int y = c.y; y < c.y + c.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * Frame::width;
    for (int x = c.x; x < c.x + c.w; ++x) {
      const Pixel p = frame.pixels[row + static_cast<std::size_t>(x)];
      std::uint8_t* out = rgba + 4 * (row + static_cast<std::size_t>(x));
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = 0xFF;
    }
  }
}

PageMachine::PageMachine(RealClock real, PageSpeaker& speaker, std::map<std::string, std::int64_t> soundMs)
    : real_(std::move(real)), clock_(real_()), speaker_(&speaker), soundMs_(std::move(soundMs)) {}

void PageMachine::PlaySound(std::string_view name, int flag) {
  const auto it = soundMs_.find(Lower(name));
  if (it == soundMs_.end()) return;  // unknown or broken: silent
  speaker_->Start(it->first);
  // Whether or not the page may play sound yet, the game stands still as
  // long as the sound lasts, as long as any host holds it at most.
  if (flag == SND_SYNC) holdUntil_ = NowMs() + std::min(it->second, kLongestHoldMs);
}

std::int64_t PageMachine::NowMs() const { return std::max(clock_.At(real_()), holdUntil_); }

void PageMachine::SetMuted(bool muted) {
  muted_ = muted;
  speaker_->SetMuted(muted);
}

PageGame::PageGame(const Assets& assets, TextRenderer& text, PageSpeaker& speaker, RealClock real,
                   std::map<std::string, std::int64_t> soundMs)
    : machine_(std::move(real), speaker, std::move(soundMs)),
      game_(std::make_unique<Cabinet>(machine_, assets)),
      composer_(text),
      holds_(machine_.keys) {
  Load(*game_);
}

void PageGame::KeyDown(int vk) {
  if (IsArrowKey(vk)) holds_.Press(ArrowHolds::kKeyboard, vk);
  // Repeats too: holding I keeps adding credits, as on the desktop.
  if (machine_.Holding()) {
    waitingKeys_.push_back(vk);
  } else {
    DeliverKey(vk);
  }
}

void PageGame::KeyUp(int vk) {
  if (IsArrowKey(vk)) holds_.Release(ArrowHolds::kKeyboard, vk);
}

void PageGame::PadKeys(int pad, const std::vector<PadKey>& keys) {
  ApplyPadKeys(pad, keys, holds_, [this](int vk) {
    if (machine_.Holding()) {
      waitingKeys_.push_back(vk);
    } else {
      DeliverKey(vk);
    }
  });
}

void PageGame::DeliverKey(int vk) {
  if (!game_->frm.unloaded) gulpo::KeyDown(*game_, vk);
}

const std::vector<Rect>& PageGame::AnimationFrame() {
  if (game_->frm.unloaded || machine_.Hidden() || machine_.Holding()) return none_;
  // The key-downs that came while a sound held the game, then the ticks.
  std::vector<int> keys;
  keys.swap(waitingKeys_);
  for (const int vk : keys) DeliverKey(vk);
  // Frames come every 16 ms or so, ticks every 10: the ticks due since the
  // last frame all run, in order. Only a timer left far behind (the browser
  // was busy, or a sound held the game) ticks once and goes on from now.
  const std::int64_t now = machine_.NowMs();
  const auto earliest = EarliestDue(game_->frm);
  const bool stalled = earliest && now - *earliest > kStallMs;
  RunDueTicks(*game_, now, /*coalesce=*/stalled, [](std::int64_t) {}, &counter_);
  return composer_.Update(game_->frm, frame_);
}

}  // namespace gulpo
