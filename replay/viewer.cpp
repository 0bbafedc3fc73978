/*
 * Checks a recording's text and packs it with a pace into ReplayOptions (Watch), then plays it
 * through a ReplayPilot that a page host drives with animation frames and keys. Each viewing owns
 * one RunContext, built from a fresh session made by `fresh_`, and one pilot. Watching again
 * finishes the current pilot's trace and then calls Begin with the options that pilot hands back.
 * Ending, or destroying the viewer, finishes the trace once, guarded by `over_`.
 */
#include "replay/viewer.h"

#include <algorithm>

namespace gulpo::replay {

std::optional<ReplayOptions> Watch(std::string recording, int pace, std::string& error) {
  error = ScriptPieces::Check(recording);
  if (!error.empty()) return std::nullopt;
  ReplayOptions options;
  // A pace outside the range is pulled into it rather than refused: 0 becomes 1, and 20 becomes
  // kMaxSpeed.
  options.speed = std::clamp(pace, 1, ReplayControls::kMaxSpeed);
  options.scriptText = std::move(recording);
  return options;
}

std::unique_ptr<ReplayViewer> ReplayViewer::Open(ReplayOptions options, SessionMaker fresh, std::string& error) {
  // The constructor is private, so std::make_unique cannot reach it. If Begin fails, the returned
  // nullptr destroys this viewer, and Finish then finds no pilot.
  std::unique_ptr<ReplayViewer> viewer(new ReplayViewer(std::move(fresh)));
  if (!viewer->Begin(std::move(options), error)) return nullptr;
  return viewer;
}

ReplayViewer::~ReplayViewer() { Finish(); }

bool ReplayViewer::Begin(ReplayOptions options, std::string& error) {
  // The old pilot lets go of the old session before it is replaced.
  pilot_.reset();
  run_.reset();
  auto pilot = std::make_unique<ReplayPilot>(std::move(options));
  if (pilot->Prepare(error) != PartFile::Opened::kYes) return false;
  // The session is made only once the trace has opened, so a failed Prepare makes no session.
  run_ = std::make_unique<RunContext>(RunContext{fresh_(), StartSettings{}});
  pilot_ = std::move(pilot);
  // Cleared so the next viewing's clock starts at zero on its first frame or key, not at the
  // earlier viewing's start.
  startWall_.reset();
  pilot_->Start(*run_);
  return true;
}

void ReplayViewer::AnimationFrame(std::int64_t wallMs) {
  if (over_) return;
  pilot_->Advance(*run_, Since(wallMs));
}

void ReplayViewer::Key(int vk, bool repeat, std::int64_t wallMs) {
  if (over_) return;
  pilot_->WatcherKey(*run_, vk, repeat, Since(wallMs));
  if (pilot_->EndAsked()) {
    Finish();
    return;
  }
  if (!pilot_->WatchAgain()) return;
  std::string error;
  // A trace error from this viewing is kept, but a failing Begin below replaces it with its own
  // error.
  if (!pilot_->Finish(*run_, error)) traceError_ = error;
  // The trace this viewing wrote is written anew by the next.
  if (!Begin(pilot_->OptionsToWatchAgain(), error)) {
    traceError_ = error;
    // With `over_` set, later frames and keys return at once and never touch the pilot that Begin
    // left empty.
    over_ = true;
  }
}

std::int64_t ReplayViewer::Since(std::int64_t wallMs) {
  if (!startWall_) startWall_ = wallMs;
  // Clamped so a host clock that steps back gives no negative time: a viewing started at 1,000 and
  // asked at 990 yields 0.
  return std::max<std::int64_t>(wallMs - *startWall_, 0);
}

void ReplayViewer::Finish() {
  // Runs at most once. `!pilot_` covers the viewer that a failed Open destroys before any pilot
  // was set.
  if (over_ || !pilot_) return;
  over_ = true;
  std::string error;
  if (!pilot_->Finish(*run_, error)) traceError_ = error;
}

}  // namespace gulpo::replay
