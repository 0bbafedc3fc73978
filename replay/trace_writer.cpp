#include "replay/trace_writer.h"

#include <cerrno>

#include "replay/trace_lines.h"

namespace gulpo::replay {

TraceWriter::TraceWriter(const Cabinet& game, std::FILE* out)
    : game_(&game), out_(out) {}

void TraceWriter::Tap(TraceTap* tap) {
  tap_ = tap;
  textOn_ = out_ != nullptr || (tap != nullptr && tap->WantsText());
  eventsOn_ = tap != nullptr && tap->WantsEvents();
  glances_ = eventsOn_ && tap->Glances();
}

void TraceWriter::OnSound(std::int64_t /*t*/, Sound sound) {
  if (textOn_) sounds_.emplace_back(FileOf(sound).trace);
  if (eventsOn_) soundIds_.push_back(sound);
}

void TraceWriter::OnTick(TimerId id, std::int64_t due) {
  if (id == TimerId::tmrKeyBoard) {
    if (textOn_) AppendTickLine(text_, *game_, due, sounds_);
    if (eventsOn_) {
      const bool whole = !glances_ || !soundIds_.empty() || gameTicks_ % kWholeTickEvery == 0;
      tap_->OnEvent({whole ? TickDigest(*game_, due, soundIds_) : TickGlance(*game_, due), due, true});
    }
    ++gameTicks_;
  } else if (id == TimerId::tmrReady) {
    if (textOn_) AppendReadyLine(text_, *game_, due, sounds_);
    if (eventsOn_) tap_->OnEvent({ReadyDigest(*game_, due, soundIds_), due, false});
  }
  Emit();
}

void TraceWriter::OnKey(std::int64_t t, int code) {
  if (textOn_) AppendKeyLine(text_, t, code, sounds_);
  if (eventsOn_) tap_->OnEvent({KeyDigest(t, code, soundIds_), t, false});
  Emit();
}

// Told right after the key that paused or resumed the game, so its line
// follows that key's.
void TraceWriter::OnPause(std::int64_t t, bool paused) {
  if (textOn_) AppendPauseLine(text_, t, paused);
  if (eventsOn_) tap_->OnEvent({PauseDigest(t, paused), t, false});
  Emit();
}

void TraceWriter::State(std::int64_t t) {
  if (textOn_) AppendStateLine(text_, *game_, t);
  if (eventsOn_) tap_->OnEvent({StateLineDigest(*game_, t, glances_), t, false});
  Emit();
  // A state line closes a run or marks a dump: what came before is whole.
  Flush();
}

TraceWriter::~TraceWriter() { Flush(); }

// Ends a line: each carries only its own handler's sounds. Lines go out in
// blocks, so a long run streams without a write per line.
void TraceWriter::Emit() {
  constexpr std::size_t kBlock = 1 << 16;
  soundIds_.clear();
  // Only digests (a verifier's replay): no text was built, nothing to hand on.
  if (!textOn_) return;
  sounds_.clear();
  // The attract screen's ticks write no line, and hand on none.
  if (tap_ != nullptr && text_.Size() > lineStart_) tap_->OnLine(text_.View().substr(lineStart_));
  lineStart_ = text_.Size();
  if (text_.Size() >= kBlock) Flush();
}

void TraceWriter::Flush() {
  if (out_ != nullptr && text_.Size() > 0) {
    errno = 0;
    if (std::fwrite(text_.View().data(), 1, text_.Size(), out_) != text_.Size() && error_ == 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  text_.Clear();
  lineStart_ = 0;
}

}  // namespace gulpo::replay
