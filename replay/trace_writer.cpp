#include "replay/trace_writer.h"

#include "frontend/pause.h"
#include "replay/trace_lines.h"

namespace gulpo::sim {

TraceWriter::TraceWriter(const Cabinet& game, std::vector<std::string>& sounds, std::FILE* out)
    : game_(&game), sounds_(&sounds), out_(out), paused_(GamePaused(game)) {
  line_.reserve(8192);
  sounds_->clear();  // the load event's, if it ever asks for any: no line carries them
}

void TraceWriter::OnTick(TimerId id, std::int64_t due) {
  if (id == TimerId::tmrKeyBoard) {
    AppendTickLine(line_, *game_, due, *sounds_);
    ++gameTicks_;
  } else if (id == TimerId::tmrReady) {
    AppendReadyLine(line_, *game_, due, *sounds_);
  }
  Emit();
}

void TraceWriter::OnKey(std::int64_t t, int code) {
  AppendKeyLine(line_, t, code, *sounds_);
  Emit();
  // Only a key pauses or resumes a game.
  if (const bool paused = GamePaused(*game_); paused != paused_) {
    AppendPauseLine(line_, t, paused);
    Emit();
    paused_ = paused;
  }
}

void TraceWriter::State(std::int64_t t) {
  AppendStateLine(line_, *game_, t);
  Emit();
}

// Writes the line built so far; each line carries only its own handler's sounds.
void TraceWriter::Emit() {
  std::fwrite(line_.data(), 1, line_.size(), out_);
  line_.clear();
  sounds_->clear();
}

}  // namespace gulpo::sim
