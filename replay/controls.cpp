/*
 * Maps a watcher's keys to replay actions and keeps the replay's speed, its pause state and the
 * caption they give.
 */
#include "replay/controls.h"

#include <algorithm>

#include "host/host.h"

namespace gulpo::replay {

WatchAction WatchActionFor(int vk) {
  switch (vk) {
    case kKeyP: return WatchAction::kTogglePause;
    case VK_RIGHT: return WatchAction::kStep;
    case VK_UP: return WatchAction::kFaster;
    case VK_DOWN: return WatchAction::kSlower;
    case 'J': return WatchAction::kJump;
    case 'R': return WatchAction::kAgain;
    case VK_ESCAPE: return WatchAction::kEnd;
    default: return WatchAction::kNone;
  }
}

// Speed stays within 1..kMaxSpeed from construction on; Faster and Slower stop at the ends.
ReplayControls::ReplayControls(int speed) : speed_(std::clamp(speed, 1, kMaxSpeed)) {}

void ReplayControls::Faster() { speed_ = std::min(speed_ + 1, kMaxSpeed); }
void ReplayControls::Slower() { speed_ = std::max(speed_ - 1, 1); }

std::string ReplayControls::Caption(bool ended, std::int64_t wallMs) const {
  if (ended) return "REPLAY ENDED";
  // The jump caption wins over pause and speed until jumpedUntil_; starting at -1, it shows at no
  // clock time of 0 or more before the first jump. kJumpMs of 10000 reads "+10 SECONDS".
  if (wallMs < jumpedUntil_) return "+" + std::to_string(kJumpMs / 1000) + " SECONDS";
  if (paused_) return "REPLAY PAUSED";
  return speed_ == 1 ? "REPLAY" : "REPLAY " + std::to_string(speed_) + "X";
}

}  // namespace gulpo::replay
