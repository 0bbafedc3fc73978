#pragma once
// The pattern for a new host: the whole loop every host runs, written once
// over a few devices a port supplies, driving one Session through its
// public verbs and nothing else (host/host.h states the contract).
//
// What a port must supply:
//   - a PortDevices (below): its clock, its input as TemplateInput events,
//     a way to sleep until a moment or until input comes, and a screen
//     that shows the changed regions of the picture;
//   - a Speaker (host/host.h) for its sound device: Play starts a sound and,
//     for one the game waits for, returns how long it held the program;
//   - a TextRenderer (text/ has FreeType's and baked glyphs) and the
//     pictures (game/assets.h's LoadAssets through a PictureLoader).
// Then RunTemplateHost runs the game until it ends.
//
// Its limits: one thread; a waiting sound blocks the loop for as long as
// the Speaker's Play blocks (a host that cannot block, as the page, holds
// input back instead: hosts/web); the clock must never go back; the arrows
// come as presses and releases (a host with several arrow devices puts
// input/'s ArrowHolds in front). No files are kept: the hi score and the
// settings are a port's own business (Session::Start and HiScoreToKeep).
//
// Its dependencies: frontend/ (the session) and what it stands on; no
// device library, no files, no replay/.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frontend/session.h"
#include "game/assets.h"
#include "host/host.h"

namespace gulpo {

// One thing the player did, in the order it came.
struct TemplateInput {
  enum class Kind { Key, ArrowDown, ArrowUp, Away, Quit };
  Kind kind = Kind::Key;
  int code = 0;  // the virtual-key code of a Key or an arrow
};

class PortDevices {
 public:
  virtual ~PortDevices() = default;
  // The port's clock: milliseconds since the session started, never going back.
  virtual std::int64_t NowMs() = 0;
  // The next input that came since the last call; nothing when none is waiting.
  virtual std::optional<TemplateInput> NextInput() = 0;
  // Sleeps until the moment `dueMs` on NowMs's clock, or until input comes,
  // whichever is first; with no moment, until input comes.
  virtual void WaitUntil(std::optional<std::int64_t> dueMs) = 0;
  // Shows the regions `changed` of `picture` (the whole of it the first time).
  virtual void Present(const Frame& picture, const std::vector<Rect>& changed) = 0;
};

// What the loop may be given besides the devices.
struct TemplateOptions {
  // A live game's waiting sounds hold its clock as long as they play.
  SessionOptions session{.catchUpAfterMs = 0, .measureHolds = true};
  // Where the run starts from (the saved settings and hi score); none:
  // the game's defaults.
  std::optional<StartSettings> start;
  // Called once the session is made, before the first turn: where a port
  // puts its observers (a trace, a recording: Session::Watch). May be empty.
  std::function<void(Session&)> started;
  // Called once the game ended, before the session goes: where a port
  // closes what its observers wrote. May be empty.
  std::function<void(Session&)> ending;
};

// What a finished run leaves.
struct TemplateResult {
  std::int64_t endedAt = 0;           // the game's clock when it ended
  bool endedByKey = false;            // Esc, not Quit
  std::optional<std::int32_t> hiScore;  // the hi score to keep
  int presents = 0;                   // how often the screen was shown anything
};

// Runs the game over `devices` until it ends. `assets`, `speaker` and
// `text` must outlive the call.
TemplateResult RunTemplateHost(const Assets& assets, Speaker& speaker, TextRenderer& text, PortDevices& devices,
                               const TemplateOptions& options = {});

}  // namespace gulpo
