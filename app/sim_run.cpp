#include "app/sim_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/sim_trace.h"
#include "frontend/pause.h"
#include "platform/files.h"
#include "platform/hiscore_file.h"
#include "platform/headless.h"
#include "view/bmp_writer.h"

namespace gulpo::sim {
namespace {

void Warn(const std::string& message) { std::fprintf(stderr, "gulpo-sim: warning: %s\n", message.c_str()); }

class Session final : public TickObserver {
 public:
  Session(const Assets& assets, Pixels pixels, std::FILE* out, GlyphsMaker glyphs, const RunOptions& options)
      : program_(assets, std::move(glyphs), pixels), out_(out), hiscore_(options.dataDir, Warn) {
    Sounds().clear();  // the load event's, if it ever asks for any: no line carries them
    GameInfo& game = program_.game().Game;
    game.HiScore = hiscore_.Load(game.HiScore);
  }

  // As the game does: a hi score goes to its file once the game is over,
  // and when the program ends.
  void KeepHiScore(bool ending) {
    const GameInfo& game = program_.game().Game;
    if (ending || !game.Playing) hiscore_.Offer(game.HiScore);
  }

  void AfterTick(TimerId id, std::int64_t due) override {
    if (id == TimerId::tmrKeyBoard) {
      AppendTickLine(text_, program_.game(), due, Sounds());
      ++result_.gameTicks;
    } else if (id == TimerId::tmrReady) {
      AppendReadyLine(text_, program_.game(), due, Sounds());
    }
    Emit();
  }

  // Returns false when the run ends here: a quit or a failure.
  bool Run(const Step& step) {
    HeadlessMachine& m = program_.machine();
    switch (step.command) {
      case Command::Wait:
        program_.Wait(step.value, this);
        break;
      case Command::Key: {
        const bool wasPaused = GamePaused(program_.game());
        program_.Key(static_cast<int>(step.value));
        AppendKeyLine(text_, m.now, static_cast<int>(step.value), Sounds());
        Emit();
        const bool paused = GamePaused(program_.game());
        if (paused != wasPaused) {
          AppendPauseLine(text_, m.now, paused);
          Emit();
        }
        break;
      }
      case Command::Press:
        program_.Press(static_cast<int>(step.value));
        break;
      case Command::Release:
        program_.Release(static_cast<int>(step.value));
        break;
      case Command::Dump:
        WriteState();
        break;
      case Command::Shot:
        return Shoot(step);
    }
    return !program_.Ended();
  }

  void WriteState() {
    AppendStateLine(text_, program_.game(), program_.machine().now);
    Emit();
  }

  // Hands on the lines gathered so far.
  void Flush() {
    std::fwrite(text_.View().data(), 1, text_.Size(), out_);
    text_.Clear();
  }

  RunResult& result() { return result_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  std::vector<std::string>& Sounds() { return program_.machine().sounds; }

  // Ends a line: each carries only its own handler's sounds. Lines go out
  // in blocks, so a long run streams without a write per line.
  void Emit() {
    Sounds().clear();
    if (text_.Size() >= kBlock) Flush();
  }

  bool Shoot(const Step& step) {
    const std::vector<std::uint8_t> bmp = EncodeBmp24(program_.Shot());
    std::string why;
    if (WriteWholeFile(step.path, bmp.data(), bmp.size(), why)) return true;
    result_.exitCode = 1;
    result_.error = "line " + std::to_string(step.line) + ": shot " + QuotePath(step.path) + ": " + why;
    return false;
  }

  HeadlessProgram program_;
  std::FILE* out_;
  HiScoreFile hiscore_;
  TraceText text_;
  RunResult result_;
};

}  // namespace

RunResult RunScript(const std::vector<Step>& steps, const Assets& assets, std::FILE* out, GlyphsMaker glyphs,
                    const RunOptions& options) {
  // The script is read whole before it runs: when it never asks for a
  // picture, the window needs no pixels, and the drawing costs next to nothing.
  const bool shots = std::any_of(steps.begin(), steps.end(),
                                 [](const Step& s) { return s.command == Command::Shot; });
  Session session(assets, shots ? Pixels::Kept : Pixels::NotKept, out, std::move(glyphs), options);
  for (const Step& step : steps) {
    const bool goOn = session.Run(step);
    session.KeepHiScore(!goOn);
    if (!goOn) break;
  }
  session.KeepHiScore(true);
  RunResult& result = session.result();
  // The final state closes every run that was not cut short by a failure.
  if (result.exitCode == 0) session.WriteState();
  session.Flush();
  if ((std::fflush(out) != 0 || std::ferror(out) != 0) && result.exitCode == 0) {
    result.exitCode = 1;
    result.error = std::string("cannot write the trace: ") + std::strerror(errno);
  }
  return result;
}

}  // namespace gulpo::sim
