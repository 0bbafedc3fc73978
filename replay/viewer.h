#pragma once
// The one replay viewer, the window's and the page's alike. ReplayPilot
// plays the recording and answers the watcher's controls (pause, step, pace
// 1x to 8x, jump, watch again, end: replay/controls.h); this holds it for a
// host driven by animation frames, which has no window to close between two
// viewings: watching again starts a fresh session from the game's defaults
// at the pace chosen last, and End lets the host go back to what it showed
// before. What is shown never changes the recording's trace.
//
// To watch a recording, anything (a host, the hall of fame) calls Watch with
// its bytes and a pace, and hands the options to ReplayPilot (the window) or
// ReplayViewer::Open (the page).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "replay/pilots.h"

namespace gulpo::replay {

// A recording's text, checked line by line as it would play, ready to play
// a piece at a time at `pace` (1 to ReplayControls::kMaxSpeed). Nothing when
// it cannot play; `error` then names the first bad line ("line N: ...").
std::optional<ReplayOptions> Watch(std::string recording, int pace, std::string& error);

class ReplayViewer {
 public:
  // A fresh session at the game's defaults, its load event run, for each
  // viewing; it stays the viewer's until the next call.
  using SessionMaker = std::function<Session&()>;

  // The viewer, its trace (if the options ask for one) open; nothing, with
  // `error`, when the trace cannot be opened.
  static std::unique_ptr<ReplayViewer> Open(ReplayOptions options, SessionMaker fresh, std::string& error);
  ~ReplayViewer();

  // One animation frame at `wallMs` on the host's real clock: the replay
  // brought up to it. A viewing's clock starts at its first frame or key.
  void AnimationFrame(std::int64_t wallMs);
  // A watcher's key (its virtual-key code), from the keyboard or a button.
  void Key(int vk, bool repeat, std::int64_t wallMs);

  // Once true the host shows what it showed before; the trace is finished.
  bool Over() const { return over_; }
  bool Paused() const { return pilot_->Paused(); }
  bool Ended() const { return pilot_->Ended(); }
  // An error writing the trace, once Over.
  const std::string& TraceError() const { return traceError_; }

 private:
  ReplayViewer(SessionMaker fresh) : fresh_(std::move(fresh)) {}
  bool Begin(ReplayOptions options, std::string& error);
  void Finish();
  // The viewing's clock at the host's `wallMs`.
  std::int64_t Since(std::int64_t wallMs);

  SessionMaker fresh_;
  std::unique_ptr<RunContext> run_;
  std::unique_ptr<ReplayPilot> pilot_;
  std::optional<std::int64_t> startWall_;  // the host's clock when this viewing began
  bool over_ = false;
  std::string traceError_;
};

}  // namespace gulpo::replay
