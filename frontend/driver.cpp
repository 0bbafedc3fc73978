#include "frontend/driver.h"

#include <algorithm>

#include "frontend/attract.h"
#include "frontend/pause.h"

namespace gulpo {
void GameClock::SoundHeld(std::int64_t measuredMs) {
  std::int64_t ms = 0;
  if (scriptedHold_ >= 0) {
    ms = scriptedHold_;
    scriptedHold_ = -1;
  } else if (measureHolds_ && measuredMs > 0) {
    ms = measuredMs;
  }
  now_ += ms;
  heldUntil_ = std::max(heldUntil_, now_);
  held_ += ms;
  measured_ += measuredMs;
}

std::int64_t GameClock::TakeHeld() {
  const std::int64_t held = held_;
  held_ = 0;
  return held;
}

std::int64_t GameClock::TakeMeasured() {
  const std::int64_t measured = measured_;
  measured_ = 0;
  return measured;
}

TickPass Driver::Pass(std::int64_t until, bool coalesce, TickObserver* extra) {
  const std::int64_t from = Now();
  extra_ = extra;
  const TickPass pass =
      RunDueTicks(*game_, *program_, until, coalesce, [this](std::int64_t due) { clock_->Set(due); }, this);
  extra_ = nullptr;
  if (!Ended()) clock_->Set(std::max(until, clock_->HeldUntil()));
  for (DriverObserver* o : observers_) o->OnPass(from, until, pass.dropped);
  return pass;
}

void Driver::AfterTick(TimerId id, std::int64_t due) {
  // A hold is told before the tick it happened in, so that a recording can
  // give it before the time that fires that tick.
  if (const std::int64_t held = clock_->TakeHeld(); held > 0) {
    for (DriverObserver* o : observers_) o->OnHold(due, held);
  }
  for (DriverObserver* o : observers_) o->OnTick(id, due);
  if (extra_ != nullptr) extra_->AfterTick(id, due);
}

void Driver::Key(int code) {
  const std::int64_t t = Now();
  // Whether the game stands paused is kept in one place: what this key
  // changed is read from there before and after, never from a copy that a
  // pause left outside a key (the attract screen after a replay) would
  // leave behind.
  const bool pausedBefore = GamePaused(*program_);
  KeyDown(*game_, *program_, code);
  if (Ended()) endedByKey_ = true;
  for (DriverObserver* o : observers_) o->OnKey(t, code);
  if (const bool paused = GamePaused(*program_); paused != pausedBefore) {
    for (DriverObserver* o : observers_) o->OnPause(t, paused);
  }
  TellEnd();
}

void Driver::Quit() {
  QuitGame(*program_);
  TellEnd();
}

void Driver::TellEnd() {
  if (!Ended() || toldEnd_) return;
  toldEnd_ = true;
  for (DriverObserver* o : observers_) o->OnEnd(Now());
}

void Driver::SetHiScore(std::int32_t score) {
  game_->Game.HiScore = score;
  for (DriverObserver* o : observers_) o->OnHiScore(Now(), score);
}

void Driver::Sounded(Sound sound) {
  for (DriverObserver* o : observers_) o->OnSound(Now(), sound);
}

void Driver::Press(int vk) {
  if (!IsArrowKey(vk)) return;
  keys_->Press(vk);
  for (DriverObserver* o : observers_) o->OnArrow(Now(), vk, true);
}

void Driver::Release(int vk) {
  if (!IsArrowKey(vk)) return;
  keys_->Release(vk);
  for (DriverObserver* o : observers_) o->OnArrow(Now(), vk, false);
}

}  // namespace gulpo
