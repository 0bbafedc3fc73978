#include "replay/player.h"

namespace gulpo::replay {

bool ScriptPlayer::PlayUntil(std::int64_t target) {
  while (!Finished()) {
    const Step& step = (*steps_)[next_];
    if (!Run(step, target)) return true;
    ++next_;
    if (driver_->Ended()) stopped_ = true;
    outputs_->AfterLine();
  }
  return false;
}

std::int64_t ScriptPlayer::NextStop() const {
  const std::int64_t now = driver_->Now();
  if (Finished()) return now;
  const Step& step = (*steps_)[next_];
  switch (step.command) {
    case Command::Wait: return inWait_ ? waitEnd_ : now + step.value;
    case Command::CatchUp: return now + step.value;
    default: return now;
  }
}

bool ScriptPlayer::Run(const Step& step, std::int64_t target) {
  const std::int64_t now = driver_->Now();
  switch (step.command) {
    case Command::Wait:
      if (!inWait_) {
        waitEnd_ = now + step.value;
        inWait_ = true;
      }
      // A wait cut in pieces fires the very ticks it fires whole.
      if (waitEnd_ > target) {
        if (target > now) driver_->Pass(target, /*coalesce=*/false);
        return false;
      }
      driver_->Pass(waitEnd_, /*coalesce=*/false);
      inWait_ = false;
      return true;
    case Command::CatchUp:
      if (now + step.value > target) return false;
      driver_->Pass(now + step.value, /*coalesce=*/true);
      return true;
    case Command::Hold: clock_->HoldNext(step.value); return true;
    case Command::HiScore: driver_->SetHiScore(static_cast<std::int32_t>(step.value)); return true;
    case Command::Key: driver_->Key(static_cast<int>(step.value)); return true;
    case Command::Press: driver_->Press(static_cast<int>(step.value)); return true;
    case Command::Release: driver_->Release(static_cast<int>(step.value)); return true;
    case Command::Dump:
      if (!outputs_->Dump(step)) stopped_ = true;
      return true;
    case Command::Shot:
      if (!outputs_->Shot(step)) stopped_ = true;
      return true;
  }
  return true;
}

}  // namespace gulpo::replay
