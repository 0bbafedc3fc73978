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
#include <string_view>
#include <vector>

#include "frontend/pilot.h"
#include "replay/controls.h"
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
  // Where the last session and the best ones are kept without asking
  // (empty: nowhere), and when the session began (seconds since 1970).
  std::string keptFolder;
  std::int64_t startedAt = 0;
};

class LivePilot final : public Pilot {
 public:
  explicit LivePilot(LiveOptions options)
      : options_(std::move(options)), recording_(std::make_unique<RecordingFile>()) {}

  // Opens the files to write, before any window shows.
  PartFile::Opened Prepare(std::string& error);
  void Start(RunContext& run) override;
  void Advance(RunContext& run, std::int64_t wallMs) override;
  std::optional<std::int64_t> NextWake(const RunContext& run, std::int64_t wallMs) const override;
  bool PlayerPlays() const override { return true; }
  bool KeepsFiles() const override { return true; }
  void PaceIs(int percent) override { pace_ = percent; }
  std::vector<FameLine> HallOfFame() const override;
  bool Finish(RunContext& run, std::string& error) override;

 private:
  void KeepGames(const RunContext& run);

  LiveOptions options_;
  std::unique_ptr<RecordingFile> recording_;  // always: the kept games need it
  std::unique_ptr<TraceFile> trace_;
  std::unique_ptr<TraceWriter> digest_;  // the trace for the stamp alone, without --trace
  int pace_ = kFullPace;
  int slowest_ = kFullPace;  // the slowest pace a game was played at: the stamp's claim
};

// A script's text parsed a piece at a time as it plays: a large script is
// held as its text alone, a few bytes a line, rather than as every step at
// once. The pieces are parsed as ParseScript parses the whole text, the
// same steps with the same line numbers.
class ScriptPieces final : public StepSource {
 public:
  static constexpr std::size_t kPieceLines = 16384;

  // `text` must outlive the pieces.
  explicit ScriptPieces(std::string_view text) : text_(text) {}
  // The error ParseScript would find in `text` ("line N: ..."), or empty;
  // checked piece by piece, so it never holds every step either.
  static std::string Check(std::string_view text);
  const Step* At(std::size_t index) const override;

 private:
  // The next piece's steps, with their lines counted from the script's
  // start; false (and `error` set when it is bad) past the end.
  static bool Next(std::string_view text, std::size_t& at, std::int32_t& linesBefore, std::vector<Step>& steps,
                   std::string& error);

  std::string_view text_;
  mutable std::size_t at_ = 0;            // where the next piece begins
  mutable std::int32_t linesBefore_ = 0;  // the script's lines before it
  mutable std::vector<Step> piece_;
  mutable std::size_t pieceStart_ = 0;  // the index of piece_'s first step
};

struct ReplayOptions {
  std::vector<Step> steps;  // moved in: a script may hold millions
  int speed = 1;           // how many times faster than the real clock: 1 and up
  std::string tracePath;   // empty: not traced
  bool replaceTrace = false;
  // A checked script's text (ScriptPieces::Check), played a piece at a
  // time instead of `steps`; empty: `steps` are played.
  std::string scriptText{};
};

class ReplayPilot final : public Pilot, public ScriptPlayer::Outputs, public DriverObserver {
 public:
  explicit ReplayPilot(ReplayOptions options) : options_(std::move(options)), controls_(options_.speed) {}

  // Opens the trace, if one is asked for, before any window shows.
  PartFile::Opened Prepare(std::string& error);
  void Start(RunContext& run) override;
  void Advance(RunContext& run, std::int64_t wallMs) override;
  std::optional<std::int64_t> NextWake(const RunContext& run, std::int64_t wallMs) const override;
  bool PlayerPlays() const override { return false; }
  bool KeepsFiles() const override { return false; }
  void TogglePause(RunContext& run, std::int64_t wallMs) override;
  void WatcherKey(RunContext& run, int vk, bool repeat, std::int64_t wallMs) override;
  bool Finish(RunContext& run, std::string& error) override;
  // The watcher asked, at the end, to see it again (the window closed for it).
  bool WatchAgain() const { return again_; }
  // The watcher asked to stop watching (the window closed for it).
  bool EndAsked() const { return endAsked_; }
  bool Paused() const { return controls_.paused(); }
  // The script has played to its end: the attract screen runs on.
  bool Ended() const { return ended_; }
  // Once the run is over: the options to watch it again with, the script's
  // steps moved out of this pilot (a large script is never held twice), at
  // the pace the watcher chose, and the trace this pilot wrote replaced.
  ReplayOptions OptionsToWatchAgain();

  // A replay shows the game; its dumps go to the trace and its shots nowhere.
  bool Dump(const Step& step) override;
  bool Shot(const Step& step) override;
  void OnHold(std::int64_t /*due*/, std::int64_t ms) override { heldByScript_ += ms; }

 private:
  void EndReplay(RunContext& run);
  // One timer tick on (the next line of the script first, when one is ready).
  void StepOneTick(RunContext& run);
  // kJumpMs on, the script's clock at once; its waiting sounds wait not.
  void Jump(RunContext& run, std::int64_t wallMs);
  // Plays the script up to `until` (and past it to the end of a catch-up
  // that must move in one piece); ends the replay at the script's end.
  void PlayTo(RunContext& run, std::int64_t until);
  void ShowCaption(RunContext& run, std::int64_t wallMs);
  // When, on the real clock, the replay next has something to do.
  std::optional<std::int64_t> WakeAfter(const RunContext& run) const;
  int Speed() const;

  ReplayOptions options_;
  std::unique_ptr<ScriptPieces> pieces_;  // when the options give the script's text
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<TraceFile> trace_;
  const Session* session_ = nullptr;
  std::int64_t target_ = 0;     // how far the script's clock may go
  std::int64_t lastWall_ = 0;
  std::optional<std::int64_t> plannedWake_;
  std::int64_t heldByScript_ = 0;
  ReplayControls controls_;
  bool ended_ = false;
  bool again_ = false;
  bool endAsked_ = false;
  bool traceOk_ = true;
  std::string traceError_;
};

}  // namespace gulpo::replay
