#pragma once
// The trace of a run as JSON lines (trace_lines.h's encodings), written as
// the run goes: a line after each game tick, READY! tick and key-down (and a
// pause line after a key that paused or resumed the game), and a state line
// when asked. gulpo-sim and the real window write the very same
// lines for the same session.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/driver.h"
#include "game/cabinet.h"
#include "replay/trace_digest.h"
#include "replay/trace_lines.h"

namespace gulpo::replay {

// One line of the trace as its digest (trace_digest.h), without its text.
struct TraceEvent {
  std::uint64_t digest = 0;
  std::int64_t t = 0;  // the line's time
  bool tick = false;   // a game tick's line
};

// Sees each line as it is written (a stamp's digest of the trace): as text,
// as a digest, or both, as it asks. A writer that writes nowhere and has a
// tap that wants no text formats none: a verifier's replay costs little more
// than the game's rules.
class TraceTap {
 public:
  virtual ~TraceTap() = default;
  // `line` is one whole line, its newline included.
  virtual void OnLine(std::string_view /*line*/) {}
  virtual void OnEvent(const TraceEvent& /*event*/) {}
  virtual bool WantsText() const { return true; }
  virtual bool WantsEvents() const { return false; }
  // Format 3's digests: most ticks only glanced at (TickGlance), and each
  // state line's digest holding the whole tick line's too.
  virtual bool Glances() const { return false; }
};

class TraceWriter final : public DriverObserver {
 public:
  // Each line carries the sounds its own handler asked for. Both must
  // outlive this; `out` may be null when only a tap wants the lines.
  TraceWriter(const Cabinet& game, std::FILE* out);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void OnTick(TimerId id, std::int64_t due) override;
  void OnKey(std::int64_t t, int code) override;
  void OnPause(std::int64_t t, bool paused) override;
  void OnSound(std::int64_t t, Sound sound) override;
  // The whole state at `t`: for `dump` and at the end of a run.
  void State(std::int64_t t);
  // Hands on the lines gathered so far (they go out in 64 KB blocks).
  void Flush();
  // Why the first block that could not be handed on failed (an errno
  // value), or 0. Caught here because the stream forgets it: a full disk
  // would otherwise be told as a plain input/output error at the end.
  int error() const { return error_; }

  std::int64_t gameTicks() const { return gameTicks_; }
  // Hands every line from here on to `tap` too (null: none); it must
  // outlive the writer or be taken away first.
  void Tap(TraceTap* tap);

 private:
  void Emit();

  const Cabinet* game_;
  Sounds sounds_;      // since the last line, for the text
  SoundIds soundIds_;  // the same, for the digests
  std::FILE* out_;
  TraceText text_;
  std::size_t lineStart_ = 0;  // where the line being built begins in text_
  TraceTap* tap_ = nullptr;
  std::int64_t gameTicks_ = 0;
  bool textOn_ = true;     // some line is written or read as text
  bool eventsOn_ = false;  // the tap wants the lines' digests
  bool glances_ = false;   // ... in format 3's way
  int error_ = 0;
};

}  // namespace gulpo::replay
