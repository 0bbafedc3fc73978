// main() of the web page, the recordings it plays back, and its test hook:
// a gulpo-sim script run over the page's own files, whose trace is
// gulpo-sim's for the same script.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/sim_run.h"
#include "files/files.h"
#include "game/assets.h"
#include "hosts/headless/headless.h"
#include "hosts/web/web_page.h"
#include "replay/script.h"
#include "replay/verify.h"
#include "replay/viewer.h"

namespace {

// One scripted run, kept until the page has read it.
struct SimRun {
  std::string trace;
  std::string error;
};

void Simulate(const char* script, SimRun& run) {
  const gulpo::replay::ParsedScript parsed = gulpo::replay::ParseScript(script);
  if (!parsed.Ok()) {
    run.error = "the script, " + parsed.error;
    return;
  }
  gulpo::Assets assets;
  gulpo::FolderPictures pictures(gulpo::kPageFolder);
  if (!gulpo::LoadAssets(pictures, assets, run.error)) {
    run.error = "cannot load the pictures: " + run.error;
    return;
  }
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (out == nullptr) {
    run.error = "no memory for the trace";
    return;
  }
  const gulpo::replay::RunResult result = gulpo::replay::RunScript(
      parsed.steps, assets, out, [] { return std::make_unique<gulpo::BakedGlyphs>(gulpo::PageGlyphs()); });
  std::fclose(out);
  run.trace.assign(text, size);
  std::free(text);
  if (result.exitCode != 0) run.error = result.error;
}

// A recording played back in the page by the one replay viewer, as
// `gulpo --replay` plays it: the script's clock paced by the real one, its
// sounds, the viewer's controls by key or button (pause, step, pace, jump,
// watch again, end), "REPLAY" on the picture. At its end the attract screen
// runs on until the watcher watches again or ends it.
class ReplayShow final : public gulpo::PageShow {
 public:
  ReplayShow(gulpo::Assets assets) : assets_(std::move(assets)) {}

  bool Open(gulpo::replay::ReplayOptions options, std::string& error) {
    viewer_ = gulpo::replay::ReplayViewer::Open(std::move(options), [this]() -> gulpo::Session& {
      program_ = std::make_unique<gulpo::HeadlessProgram>(
          assets_, [] { return std::make_unique<gulpo::BakedGlyphs>(gulpo::PageGlyphs()); });
      return program_->session();
    }, error);
    return viewer_ != nullptr;
  }

  const gulpo::Frame* AnimationFrame(double nowMs) override {
    nowMs_ = static_cast<std::int64_t>(nowMs);
    viewer_->AnimationFrame(nowMs_);
    return viewer_->Over() ? nullptr : &program_->Shot();
  }

  void Key(int vk, bool repeat) override { viewer_->Key(vk, repeat, nowMs_); }
  bool Paused() const override { return viewer_->Paused(); }
  bool Ended() const override { return viewer_->Ended(); }

  std::vector<std::string> TakeSounds() override {
    std::vector<std::string> sounds = program_->TakeSounds();
    for (std::string& name : sounds) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return sounds;
  }

 private:
  gulpo::Assets assets_;
  std::unique_ptr<gulpo::HeadlessProgram> program_;  // the viewing's session; outlives the viewer
  std::unique_ptr<gulpo::replay::ReplayViewer> viewer_;
  std::int64_t nowMs_ = 0;  // the page's clock at the last frame
};

std::unique_ptr<gulpo::PageShow> MakeReplay(const gulpo::ShowAsked& asked, std::string& error) {
  std::optional<gulpo::replay::ReplayOptions> options =
      gulpo::replay::Watch(std::string(asked.recording), asked.pace, error);
  if (!options) return nullptr;
  options->tracePath = asked.tracePath;
  options->replaceTrace = true;
  gulpo::Assets assets;
  gulpo::FolderPictures pictures(gulpo::kPageFolder);
  if (!gulpo::LoadAssets(pictures, assets, error)) return nullptr;
  auto show = std::make_unique<ReplayShow>(std::move(assets));
  if (!show->Open(std::move(*options), error)) return nullptr;
  return show;
}

// The verifier's word on a recording, as the page shows it beside the
// replay: the same verdict gulpo-sim --verify and the board give.
std::string VerdictLine(std::string_view recording) {
  gulpo::Assets assets;
  gulpo::FolderPictures pictures(gulpo::kPageFolder, gulpo::Pixels::NotKept);
  std::string error;
  if (!gulpo::LoadAssets(pictures, assets, error)) return "It cannot be verified: " + error + ".";
  const gulpo::replay::Verdict verdict = gulpo::replay::Verify(recording, assets);
  switch (verdict.kind) {
    case gulpo::replay::Verdict::Kind::Holds:
      return "Verified: " + verdict.message + ".";
    case gulpo::replay::Verdict::Kind::Departs:
      return "It does not verify: it " + verdict.message + ".";
    case gulpo::replay::Verdict::Kind::Refused:
      break;
  }
  return "It is not verified: it " + verdict.message + ".";
}

}  // namespace

// Exported to the page's script (web.cmake lists them).
extern "C" {
SimRun* gulpo_web_sim_run(const char* script) {
  auto* run = new SimRun;
  Simulate(script, *run);
  return run;
}
const char* gulpo_web_sim_trace(const SimRun* run) { return run->trace.c_str(); }
const char* gulpo_web_sim_error(const SimRun* run) { return run->error.c_str(); }
void gulpo_web_sim_free(SimRun* run) { delete run; }

// The verdict line on a recording's text, for the page to free.
char* gulpo_web_verify(const char* recording) { return strdup(VerdictLine(recording).c_str()); }
}

int main() { return gulpo::StartWebPage(MakeReplay) ? 0 : 1; }
