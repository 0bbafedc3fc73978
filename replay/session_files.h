#pragma once
// The two files a run of the window can write as it goes: the recording
// (a script of the session) and the trace (gulpo-sim's JSON lines for it).
// Each is written to FILE.part and put in place whole when the run ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/driver.h"
#include "frontend/session.h"
#include "game/cabinet.h"
#include "replay/part_file.h"
#include "replay/recorder.h"
#include "replay/stamp.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {

// Watches the driver and saves the recording when asked, at least once a
// second, so a run cut short loses at most its last second. The whole text
// stays in memory too (a few bytes a second of play), for the games kept
// without asking; without Open it is kept there only. Its stamp digests the
// session's trace: a trace writer of the session must tap it.
class RecordingFile final : public DriverObserver {
 public:
  static constexpr std::int64_t kSaveEveryMs = 1000;

  // Refuses an existing file unless `replace`. What happens from here is
  // kept until Begin writes the header.
  PartFile::Opened Open(const std::string& path, bool replace, std::string& error);
  TraceStamp& stamp() { return stamp_; }
  // The header, then every line so far: called once the settings the
  // session begins with are in place.
  void Begin(const RecordingHeader& header);

  void OnHold(std::int64_t due, std::int64_t ms) override { recorder_.OnHold(due, ms); }
  void OnPass(std::int64_t from, std::int64_t until, std::int64_t dropped) override {
    recorder_.OnPass(from, until, dropped);
  }
  void OnKey(std::int64_t t, int code) override { recorder_.OnKey(t, code); }
  void OnArrow(std::int64_t t, int vk, bool down) override { recorder_.OnArrow(t, vk, down); }
  void OnHiScore(std::int64_t t, std::int32_t score) override { recorder_.OnHiScore(t, score); }

  // Saves what was recorded, the time so far included, when a second has
  // passed since the last save at `nowMs` (on any clock, as long as it is
  // always the same one).
  void SaveWhenDue(std::int64_t nowMs);
  std::int64_t NextSaveAt() const { return savedAt_ + kSaveEveryMs; }

  // The last lines and the stamp's result, with the players' scores and
  // levels as the session ends (the trace must be whole by now: its closing
  // state lines written), then the file in place. A `pace` below full
  // (the slowest a game of the session was played at) is claimed in a
  // "# pace:" line, and the result's digest covers it as it covers the header.
  bool Finish(const std::vector<PlayerResult>& players, std::string& error, int pace = kFullPace);
  // Everything written so far.
  const std::string& Text() const { return whole_; }

 private:
  void Save();
  void Write(const std::string& text);

  PartFile file_;
  ScriptRecorder recorder_;
  TraceStamp stamp_;
  std::string whole_;
  RecordingHeader header_;
  bool begun_ = false;
  std::int64_t savedAt_ = 0;
  bool warned_ = false;
};

class TraceFile {
 public:
  // Refuses an existing file unless `replace`, as the recording does.
  PartFile::Opened Open(const std::string& path, bool replace, std::string& error);
  // The lines begin.
  TraceWriter& Attach(const Cabinet& game);
  TraceWriter& writer() { return *writer_; }
  // The closing state lines, as gulpo-sim writes them for the session's
  // recording (its last `dump`, unless Esc ended the run before it, and the
  // final state), then the file in place.
  bool Finish(const Session& session, std::string& error);
  // The final state only: a replay's trace ends where its script did.
  bool FinishScript(const Session& session, std::string& error);

 private:
  PartFile file_;
  std::unique_ptr<TraceWriter> writer_;
};

}  // namespace gulpo::replay
