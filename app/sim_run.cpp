#include "app/sim_run.h"
#include "host/printable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/bmp_encode.h"
#include "files/files.h"
#include "files/hiscore_file.h"
#include "hosts/headless/headless.h"
#include "replay/player.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {
namespace {

void Warn(const std::string& message) {
  std::fprintf(stderr, "gulpo-sim: warning: %s\n", Printable(message).c_str());
}

// The simulator's dump and shot (a state line, a picture file), and its hi
// score kept as the game keeps it.
class Session final : public ScriptPlayer::Outputs {
 public:
  Session(const Assets& assets, Pixels pixels, std::FILE* out, GlyphsMaker glyphs, const RunOptions& options)
      : assets_(assets),
        program_(assets, std::move(glyphs), pixels),
        trace_(program_.session().State(), out),
        hiscore_(options.dataDir, Warn) {
    program_.session().SetHiScore(hiscore_.Load(program_.session().State().Game.HiScore));
    program_.session().Watch(trace_);
  }

  bool Dump(const Step&) override {
    WriteState();
    return true;
  }

  bool Shot(const Step& step) override {
    const Frame& frame = program_.Shot();
    std::string why;
    // A picture decoded late that could not be (its file changed since the
    // start) would leave a hole in the shot: the run stops here, saying why.
    if (assets_.onDemand && !assets_.onDemand->Error().empty()) {
      why = "cannot load the pictures: " + assets_.onDemand->Error();
    } else {
      // Encoded as it is written: the file is never held whole.
      Bmp24Pieces bmp(frame.pixels.data(), Frame::width, Frame::height);
      const auto next = [&bmp] {
        const std::span<const std::uint8_t> piece = bmp.Next();
        return std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size());
      };
      if (WriteWholeFileInPieces(step.path, next, why)) return true;
    }
    result_.exitCode = 1;
    result_.error = "line " + std::to_string(step.line) + ": shot " + QuotePath(step.path) + ": " + why;
    return false;
  }

  void AfterLine() override { KeepHiScore(false); }

  // As the game does: a hi score goes to its file once the game is over,
  // and when the program ends.
  void KeepHiScore(bool ending) {
    if (const auto score = program_.session().HiScoreToKeep(ending)) hiscore_.Offer(*score, ending);
  }

  void WriteState() { trace_.State(program_.Now()); }
  void Flush() { trace_.Flush(); }
  int WriteError() const { return trace_.error(); }

  HeadlessProgram& program() { return program_; }
  RunResult& result() { return result_; }
  std::int64_t gameTicks() const { return trace_.gameTicks(); }

 private:
  const Assets& assets_;
  HeadlessProgram program_;
  TraceWriter trace_;
  HiScoreFile hiscore_;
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
  HeadlessProgram& program = session.program();
  ScriptPlayer player(steps, program.session(), session);
  player.PlayUntil(ScriptPlayer::kNoLimit);
  session.KeepHiScore(true);
  RunResult& result = session.result();
  result.gameTicks = session.gameTicks();
  // The final state closes every run that was not cut short by a failure.
  if (result.exitCode == 0) session.WriteState();
  session.Flush();
  errno = 0;
  if (out != nullptr && (std::fflush(out) != 0 || std::ferror(out) != 0) && result.exitCode == 0) {
    // The first failed block says why; a later flush may only say EIO.
    const int why = session.WriteError() != 0 ? session.WriteError() : (errno != 0 ? errno : EIO);
    result.exitCode = 1;
    result.error = std::string("cannot write the trace: ") + std::strerror(why);
  }
  return result;
}

}  // namespace gulpo::replay
