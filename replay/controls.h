#pragma once
// What someone watching a replay can ask of it, and the caption that says
// what it is doing. P pauses and resumes; the right arrow shows one tick at
// a time (pausing first); up and down play faster and slower, 1 to 8 times
// the real pace; J jumps kJumpMs on, running the rules without waiting;
// at the end R watches it again; Esc ends the viewing, as the page's End
// button does. The replay's own trace stays the
// recording's whatever is asked: these move only the real clock's pace.

#include <cstdint>
#include <string>

namespace gulpo::replay {

enum class WatchAction { kNone, kTogglePause, kStep, kFaster, kSlower, kJump, kAgain, kEnd };

// The action of a watcher's key (its virtual-key code).
WatchAction WatchActionFor(int vk);

class ReplayControls {
 public:
  static constexpr int kMaxSpeed = 8;
  static constexpr std::int64_t kJumpMs = 10000;

  explicit ReplayControls(int speed);

  int speed() const { return speed_; }
  bool paused() const { return paused_; }
  void Faster();
  void Slower();
  void SetPaused(bool paused) { paused_ = paused; }

  // "REPLAY", "REPLAY 4X", "REPLAY PAUSED" or "REPLAY ENDED"; for a second
  // after a jump, how far it went.
  std::string Caption(bool ended, std::int64_t wallMs) const;
  void Jumped(std::int64_t wallMs) { jumpedUntil_ = wallMs + kJumpCaptionMs; }

 private:
  static constexpr std::int64_t kJumpCaptionMs = 1000;
  int speed_;
  bool paused_ = false;
  std::int64_t jumpedUntil_ = -1;
};

// The attract screen's lines once a replay has ended: how to watch it again
// or quit, in the places that would invite coins.
inline constexpr const char* kReplayAgainHelp = "(R) Watch Again   (Esc) Exit";
inline constexpr const char* kReplayAgainInvite = "R WATCHES AGAIN";

}  // namespace gulpo::replay
