#pragma once
// The window's two pilots. A live run plays from the real clock and the
// player's keys, and may write its recording and its trace as it goes. A
// replay plays a script at the real clock's pace (or a whole multiple of
// it) and takes no keys from the player but Esc and P; at its end the
// cabinet goes back to the attract screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/pilot.h"
#include "replay/player.h"
#include "replay/script.h"
#include "replay/session_files.h"

namespace gulpo::replay {

struct LiveOptions {
  std::string recordPath;  // empty: not recorded
  bool replaceRecording = false;
  std::string tracePath;   // empty: not traced
  bool replaceTrace = false;
  RecordingHeader header;  // version and date; graphics and speed are filled in from the cabinet
};

class LivePilot final : public Pilot {
 public:
  explicit LivePilot(LiveOptions options) : options_(std::move(options)) {}

  // Opens the files to write, before any window shows.
  PartFile::Opened Prepare(std::string& error);
  void Start(RunContext& run) override;
  void Advance(RunContext& run, std::int64_t wallMs) override;
  std::optional<std::int64_t> NextWake(const RunContext& run, std::int64_t wallMs) const override;
  bool PlayerPlays() const override { return true; }
  bool KeepsFiles() const override { return true; }
  bool Finish(RunContext& run, std::string& error) override;

 private:
  LiveOptions options_;
  std::unique_ptr<RecordingFile> recording_;
  std::unique_ptr<TraceFile> trace_;
};

struct ReplayOptions {
  std::vector<Step> steps;
  int speed = 1;           // how many times faster than the real clock: 1 and up
  std::string tracePath;   // empty: not traced
  bool replaceTrace = false;
};

class ReplayPilot final : public Pilot, public ScriptPlayer::Outputs, public DriverObserver {
 public:
  explicit ReplayPilot(ReplayOptions options) : options_(std::move(options)) {}

  // Opens the trace, if one is asked for, before any window shows.
  PartFile::Opened Prepare(std::string& error);
  void Start(RunContext& run) override;
  void Advance(RunContext& run, std::int64_t wallMs) override;
  std::optional<std::int64_t> NextWake(const RunContext& run, std::int64_t wallMs) const override;
  bool PlayerPlays() const override { return false; }
  bool KeepsFiles() const override { return false; }
  void TogglePause(RunContext& run, std::int64_t wallMs) override;
  bool Finish(RunContext& run, std::string& error) override;

  // A replay shows the game; its dumps go to the trace and its shots nowhere.
  bool Dump(const Step& step) override;
  bool Shot(const Step& step) override;
  void OnHold(std::int64_t /*due*/, std::int64_t ms) override { heldByScript_ += ms; }

 private:
  void EndReplay(RunContext& run);
  // When, on the real clock, the replay next has something to do.
  std::optional<std::int64_t> WakeAfter(const RunContext& run) const;
  int Speed() const;

  ReplayOptions options_;
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<TraceFile> trace_;
  const Driver* driver_ = nullptr;
  std::int64_t target_ = 0;     // how far the script's clock may go
  std::int64_t lastWall_ = 0;
  std::optional<std::int64_t> plannedWake_;
  std::int64_t heldByScript_ = 0;
  bool paused_ = false;
  bool ended_ = false;
  bool traceOk_ = true;
  std::string traceError_;
};

}  // namespace gulpo::replay
