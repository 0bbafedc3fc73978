#include "replay/pilots.h"

#include <algorithm>
#include <cstdio>

#include "files/kept_replays.h"
#include "files/settings_file.h"
#include "replay/hall_of_fame.h"
#include "frontend/attract.h"
#include "game/form.h"

namespace gulpo::replay {
namespace {

// A wake-up later than planned by more than this (a stall of the replaying
// machine) does not hurry the replay on: it goes on where it stood.
constexpr std::int64_t kLongestLatenessMs = 100;



// Both files are tried; each failure is one line of `error`.
void AddError(std::string& error, const std::string& more) {
  if (!error.empty()) error += "\n";
  error += more;
}

}  // namespace

bool ScriptPieces::Next(std::string_view text, std::size_t& at, std::int32_t& linesBefore, std::vector<Step>& steps,
                        std::string& error) {
  steps.clear();
  if (at >= text.size()) return false;
  std::size_t end = at;
  std::int32_t lines = 0;
  while (end < text.size() && lines < static_cast<std::int32_t>(kPieceLines)) {
    const std::size_t newline = text.find('\n', end);
    end = newline == std::string_view::npos ? text.size() : newline + 1;
    ++lines;
  }
  // A later piece is parsed from the newline before it: its first line is
  // then empty, so a byte order mark there is a line's bytes, as it is in
  // the whole script, not one skipped at the start.
  const std::size_t from = at == 0 ? 0 : at - 1;
  const std::int32_t shift = linesBefore - (at == 0 ? 0 : 1);
  ParsedScript piece = ParseScript(text.substr(from, end - from));
  if (!piece.Ok()) {
    const std::size_t colon = piece.error.find(':');
    error = "line " + std::to_string(piece.errorLine + shift) +
            (colon == std::string::npos ? ": " + piece.error : piece.error.substr(colon));
    return false;
  }
  for (Step& step : piece.steps) step.line += shift;
  steps = std::move(piece.steps);
  at = end;
  linesBefore += lines;
  return true;
}

std::string ScriptPieces::Check(std::string_view text) {
  std::size_t at = 0;
  std::int32_t linesBefore = 0;
  std::vector<Step> steps;
  std::string error;
  while (Next(text, at, linesBefore, steps, error)) {}
  return error;
}

const Step* ScriptPieces::At(std::size_t index) const {
  std::string ignored;  // checked before it plays
  while (index >= pieceStart_ + piece_.size()) {
    pieceStart_ += piece_.size();
    if (!Next(text_, at_, linesBefore_, piece_, ignored)) return nullptr;
  }
  return index >= pieceStart_ ? &piece_[index - pieceStart_] : nullptr;
}

PartFile::Opened LivePilot::Prepare(std::string& error) {
  if (!options_.recordPath.empty()) {
    const auto opened = recording_->Open(options_.recordPath, options_.replaceRecording, error);
    if (opened != PartFile::Opened::kYes) return opened;
  }
  if (!options_.tracePath.empty()) {
    trace_ = std::make_unique<TraceFile>();
    const auto opened = trace_->Open(options_.tracePath, options_.replaceTrace, error);
    if (opened != PartFile::Opened::kYes) return opened;
  }
  return PartFile::Opened::kYes;
}

void LivePilot::Start(RunContext& run) {
  if (trace_) {
    run.session.Watch(trace_->Attach(run.session.State()));
    trace_->writer().Tap(&recording_->stamp());
  } else {
    digest_ = std::make_unique<TraceWriter>(run.session.State(), nullptr);
    digest_->Tap(&recording_->stamp());
    run.session.Watch(*digest_);
  }
  run.session.Watch(*recording_);
  run.session.Start(run.start);
  RecordingHeader header = options_.header;
  header.graphics = run.session.State().Game.Enhanced == kTrue ? "enhanced" : "original";
  header.speed = std::string(SpeedName(run.session.State().Game.Speed));
  recording_->Begin(header);
}

void LivePilot::Advance(RunContext& run, std::int64_t wallMs) {
  // One pass is one catch-up line of the recording, which holds at most this.
  // A game that plays now plays at the pace of now: the pace changes between games only.
  if (run.session.State().Game.Playing) slowest_ = std::min(slowest_, pace_);
  run.session.Advance(std::min(wallMs, run.session.Now() + kMaxWaitMs));
  recording_->SaveWhenDue(wallMs);
}

std::optional<std::int64_t> LivePilot::NextWake(const RunContext& run, std::int64_t /*wallMs*/) const {
  std::optional<std::int64_t> wake = run.session.NextDue();  // the game's clock runs on the real one
  // A paused game waits for the player, the recording not: it is saved each second.
  if (!options_.recordPath.empty()) {
    wake = std::min(wake.value_or(recording_->NextSaveAt()), recording_->NextSaveAt());
  }
  return wake;
}

bool LivePilot::Finish(RunContext& run, std::string& error) {
  bool ok = true;
  std::string why;
  if (trace_ && !trace_->Finish(run.session, why)) {
    ok = false;
    AddError(error, why);
  }
  if (digest_) {
    // The closing state lines, as the trace file ends: the stamp digests the whole trace.
    if (!run.session.EndedByKey()) digest_->State(run.session.Now());
    digest_->State(run.session.Now());
    run.session.Unwatch(*digest_);
  }
  why.clear();
  if (!recording_->Finish(PlayersOf(run.session.State()), why, slowest_)) {
    ok = false;
    AddError(error, why);
  }
  KeepGames(run);
  return ok;
}

// The last session, and one that set a new hi score among the best: only
// when a game was played, so that a glance at the attract screen keeps the
// last real game.
void LivePilot::KeepGames(const RunContext& run) {
  if (options_.keptFolder.empty() || recording_->stamp().Result().ticks == 0) return;
  KeptReplays(options_.keptFolder)
      .KeepSession(recording_->Text(), run.session.State().Game.HiScore, run.start.hiScore, KeptReplays::When(options_.startedAt),
                   [](const std::string& why) { std::fprintf(stderr, "gulpo: warning: %s\n", why.c_str()); });
}

std::vector<FameLine> LivePilot::HallOfFame() const { return FameLinesOf(options_.keptFolder); }

PartFile::Opened ReplayPilot::Prepare(std::string& error) {
  if (options_.tracePath.empty()) return PartFile::Opened::kYes;
  trace_ = std::make_unique<TraceFile>();
  return trace_->Open(options_.tracePath, options_.replaceTrace, error);
}

void ReplayPilot::Start(RunContext& run) {
  if (trace_) run.session.Watch(trace_->Attach(run.session.State()));
  run.session.Watch(*this);
  run.session.PaceHolds(controls_.speed());
  session_ = &run.session;
  if (options_.scriptText.empty()) {
    player_ = std::make_unique<ScriptPlayer>(options_.steps, run.session, *this);
  } else {
    pieces_ = std::make_unique<ScriptPieces>(options_.scriptText);
    player_ = std::make_unique<ScriptPlayer>(*pieces_, run.session, *this);
  }
  ShowCaption(run, 0);
  plannedWake_ = WakeAfter(run);
}

void ReplayPilot::Advance(RunContext& run, std::int64_t wallMs) {
  // The real time since the last pass counts up to the planned wake-up and
  // a little past it. A sound the game waited for held the real clock too;
  // the script already says how far that moved the game's.
  const std::int64_t planned = plannedWake_ ? std::max<std::int64_t>(*plannedWake_ - lastWall_, 0) : 0;
  const std::int64_t real = wallMs - lastWall_ - run.session.TakeMeasured();
  lastWall_ = wallMs;
  if (!controls_.paused()) target_ += std::clamp<std::int64_t>(real, 0, planned + kLongestLatenessMs) * Speed();
  if (!ended_) {
    PlayTo(run, target_);
  } else if (target_ > run.session.Now()) {
    run.session.PassTo(target_, /*coalesce=*/false);  // the attract screen goes on
  }
  ShowCaption(run, wallMs);
  plannedWake_ = WakeAfter(run);
}

void ReplayPilot::PlayTo(RunContext& run, std::int64_t until) {
  target_ = std::max(target_, until);
  player_->PlayUntil(target_);
  target_ += heldByScript_;
  heldByScript_ = 0;
  if (player_->Finished()) EndReplay(run);
}

void ReplayPilot::ShowCaption(RunContext& run, std::int64_t wallMs) {
  run.session.ShowReplayCaption(controls_.Caption(ended_, wallMs));
  // The attract screen invites no coins: the keys that work say what they do.
  if (ended_) run.session.ShowWatchAgain(kReplayAgainHelp, kReplayAgainInvite);
}

std::optional<std::int64_t> ReplayPilot::NextWake(const RunContext& /*run*/, std::int64_t /*wallMs*/) const {
  return plannedWake_;
}

std::optional<std::int64_t> ReplayPilot::WakeAfter(const RunContext& run) const {
  if (controls_.paused()) return std::nullopt;
  std::optional<std::int64_t> next;
  if (const auto due = run.session.NextDue(); due && *due > target_) next = due;
  if (!ended_) {
    const std::int64_t stop = player_->NextStop();
    if (stop <= target_) return lastWall_;  // a line is ready now
    next = next ? std::min(*next, stop) : stop;
  }
  if (!next) return std::nullopt;
  return lastWall_ + (*next - target_ + Speed() - 1) / Speed();
}

int ReplayPilot::Speed() const { return ended_ ? 1 : controls_.speed(); }

void ReplayPilot::TogglePause(RunContext& run, std::int64_t wallMs) {
  if (ended_) return;  // nothing left to hold up
  if (!controls_.paused()) Advance(run, wallMs);  // up to now at the pace so far
  controls_.SetPaused(!controls_.paused());
  // The replay goes on from here, the time it stood still not counted.
  lastWall_ = wallMs;
  ShowCaption(run, wallMs);
  plannedWake_ = WakeAfter(run);
}

void ReplayPilot::WatcherKey(RunContext& run, int vk, bool repeat, std::int64_t wallMs) {
  const WatchAction action = WatchActionFor(vk);
  if (action == WatchAction::kEnd) {
    endAsked_ = true;
    run.session.Quit();  // the window closes
    return;
  }
  if (action == WatchAction::kAgain && ended_) {
    again_ = true;
    run.session.Quit();  // the window closes, and the replay begins anew
    return;
  }
  if (ended_ || action == WatchAction::kNone || action == WatchAction::kAgain) return;
  switch (action) {
    case WatchAction::kTogglePause:
      if (!repeat) TogglePause(run, wallMs);
      return;
    case WatchAction::kStep:  // held down, it steps on tick by tick
      if (!controls_.paused()) TogglePause(run, wallMs);
      StepOneTick(run);
      break;
    case WatchAction::kFaster:
    case WatchAction::kSlower:
      if (repeat) return;
      if (!controls_.paused()) Advance(run, wallMs);  // up to now at the old pace
      action == WatchAction::kFaster ? controls_.Faster() : controls_.Slower();
      run.session.PaceHolds(controls_.speed());
      break;
    case WatchAction::kJump:
      if (!repeat) Jump(run, wallMs);
      break;
    default: break;
  }
  lastWall_ = wallMs;
  ShowCaption(run, wallMs);
  plannedWake_ = WakeAfter(run);
}

void ReplayPilot::StepOneTick(RunContext& run) {
  if (ended_) return;
  // A line ready now runs first; else the clock goes to the next tick
  // that falls due, or to where the script goes on, whichever comes first.
  std::int64_t to = target_;
  if (player_->NextStop() > target_) {
    to = player_->NextStop();
    if (const auto due = run.session.NextDue(); due && *due > target_) to = std::min(to, *due);
  }
  PlayTo(run, to);
}

void ReplayPilot::Jump(RunContext& run, std::int64_t wallMs) {
  if (!controls_.paused()) Advance(run, wallMs);
  run.session.PaceHolds(0);
  PlayTo(run, target_ + ReplayControls::kJumpMs);
  run.session.PaceHolds(controls_.speed());
  controls_.Jumped(wallMs);
}

bool ReplayPilot::Dump(const Step& /*step*/) {
  if (trace_) trace_->writer().State(session_->Now());
  return true;
}

bool ReplayPilot::Shot(const Step& /*step*/) { return true; }

void ReplayPilot::EndReplay(RunContext& run) {
  ended_ = true;
  if (trace_) {
    traceOk_ = trace_->FinishScript(run.session, traceError_);
    run.session.Unwatch(trace_->writer());
    trace_.reset();
  }
  // A recorded Esc ended the session it came from, not this window.
  run.session.BackToAttract();
  run.session.PaceHolds(1);
  controls_.SetPaused(false);
  ShowCaption(run, lastWall_);
}

ReplayOptions ReplayPilot::OptionsToWatchAgain() {
  player_.reset();  // it plays from the steps about to go
  pieces_.reset();
  ReplayOptions again = std::move(options_);
  again.speed = controls_.speed();
  // The trace already there is the one this run wrote: it is written anew.
  again.replaceTrace = again.replaceTrace || (traceOk_ && !again.tracePath.empty());
  return again;
}

bool ReplayPilot::Finish(RunContext& run, std::string& error) {
  if (trace_) {
    // Quit before the script's end: the trace ends where the replay stood.
    traceOk_ = trace_->FinishScript(run.session, traceError_);
    run.session.Unwatch(trace_->writer());
    trace_.reset();
  }
  if (!traceOk_) error = traceError_;
  return traceOk_;
}

}  // namespace gulpo::replay
