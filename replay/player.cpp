/*
 * Runs a script's steps, fetched by index from a step source, against the session up to a target
 * time on the script's clock. Wait and CatchUp move that clock through PassTo; the other commands
 * act at once. A Wait may span calls, with its end kept in waitEnd_.
 */
#include "replay/player.h"

namespace gulpo::replay {

// True when a step must wait past `target`; false once Finished() holds.
bool ScriptPlayer::PlayUntil(std::int64_t target) {
  while (!Finished()) {
    const Step& step = *source_->At(next_);
    if (!Run(step, target)) return true;
    ++next_;
    if (session_->Ended()) stopped_ = true;
    outputs_->AfterLine();
  }
  return false;
}

std::int64_t ScriptPlayer::NextStop() const {
  if (Finished()) return scriptNow_;
  const Step& step = *source_->At(next_);
  switch (step.command) {
    // A wait already begun ends where it began, not from the present clock.
    case Command::Wait: return inWait_ ? waitEnd_ : scriptNow_ + step.value;
    case Command::CatchUp: return scriptNow_ + step.value;
    default: return scriptNow_;
  }
}

bool ScriptPlayer::Run(const Step& step, std::int64_t target) {
  switch (step.command) {
    case Command::Wait:
      if (!inWait_) {
        waitEnd_ = scriptNow_ + step.value;
        inWait_ = true;
      }
      // A wait cut in pieces fires the very ticks it fires whole.
      if (waitEnd_ > target) {
        // Moves partway to `target`; the next call resumes the same wait.
        if (target > scriptNow_) PassTo(target, /*coalesce=*/false);
        return false;
      }
      PassTo(waitEnd_, /*coalesce=*/false);
      inWait_ = false;
      return true;
    case Command::CatchUp:
      // A catch-up moves whole: at scriptNow_ 1000, value 50 and target 1020, nothing runs until
      // target reaches 1050.
      if (scriptNow_ + step.value > target) return false;
      PassTo(scriptNow_ + step.value, /*coalesce=*/true);
      return true;
    case Command::Hold: session_->HoldNextSound(step.value); return true;
    case Command::HiScore: session_->SetHiScore(static_cast<std::int32_t>(step.value)); return true;
    case Command::Key: session_->RecordedKey(static_cast<int>(step.value)); return true;
    case Command::Press: session_->Arrow(static_cast<int>(step.value), true); return true;
    case Command::Release: session_->Arrow(static_cast<int>(step.value), false); return true;
    case Command::Dump:
      if (!outputs_->Dump(step)) stopped_ = true;
      return true;
    case Command::Shot:
      if (!outputs_->Shot(step)) stopped_ = true;
      return true;
  }
  return true;
}

void ScriptPlayer::PassTo(std::int64_t until, bool coalesce) {
  session_->PassTo(until, coalesce);
  scriptNow_ = until;
}

}  // namespace gulpo::replay
