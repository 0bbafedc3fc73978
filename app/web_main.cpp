// main() of the web page, the recordings it plays back, and its test hook:
// a gulpo-sim script run over the page's own files, whose trace is
// gulpo-sim's for the same script.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/sim_run.h"
#include "files/files.h"
#include "frontend/attract.h"
#include "game/assets.h"
#include "hosts/headless/headless.h"
#include "hosts/web/web_page.h"
#include "replay/player.h"
#include "replay/script.h"
#include "replay/verify.h"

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

// A recording played back in the page as `gulpo --replay` plays it: the
// script's clock paced by the real one, its keys and arrows, its sounds,
// "REPLAY" on the picture; P pauses it, Esc ends it. At its end the attract
// screen shows "REPLAY ENDED" a few seconds before the live game comes back.
class ReplayShow final : public gulpo::PageShow, private gulpo::replay::ScriptPlayer::Outputs {
 public:
  // A page that was busy or hidden this long moves the replay on no more.
  static constexpr double kLongestFrameMs = 100;
  static constexpr double kEndShownMs = 3000;

  ReplayShow(gulpo::Assets assets, std::vector<gulpo::replay::Step> steps)
      : assets_(std::move(assets)),
        steps_(std::move(steps)),
        program_(assets_, [] { return std::make_unique<gulpo::BakedGlyphs>(gulpo::PageGlyphs()); }),
        player_(steps_, program_.session(), *this) {
  }

  const gulpo::Frame* AnimationFrame(double nowMs) override {
    const double elapsed = lastMs_ < 0 ? 0 : std::clamp(nowMs - lastMs_, 0.0, kLongestFrameMs);
    lastMs_ = nowMs;
    if (stopped_) return nullptr;
    if (!paused_ && endedFor_ < 0) {
      target_ += elapsed;
      player_.PlayUntil(static_cast<std::int64_t>(target_));
      // A sound the game waited for moved the script's clock: so much
      // further the real one may take it.
      target_ += static_cast<double>(program_.session().TakeHeld());
      if (player_.Finished() || program_.Ended()) End();
    } else if (!paused_) {
      endedFor_ += elapsed;
      program_.Wait(static_cast<std::int64_t>(elapsed));  // the attract screen goes on
      if (endedFor_ >= kEndShownMs) return nullptr;
    }
    // Each frame: a notice (the script turned the sound off) hides it a while.
    program_.session().ShowReplayCaption(caption_);
    return &program_.Shot();
  }

  void Key(int vk) override {
    if (vk == gulpo::VK_ESCAPE) stopped_ = true;
    if (vk != 'P' || endedFor_ >= 0) return;
    paused_ = !paused_;
    caption_ = paused_ ? "REPLAY PAUSED" : "REPLAY";
  }

  std::vector<std::string> TakeSounds() override {
    std::vector<std::string> sounds = program_.TakeSounds();
    for (std::string& name : sounds) {
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return sounds;
  }

 private:
  // A replay shows the game; its dumps and shots go nowhere.
  bool Dump(const gulpo::replay::Step&) override { return true; }
  bool Shot(const gulpo::replay::Step&) override { return true; }

  void End() {
    endedFor_ = 0;
    // A recorded Esc ended the session it came from, not this page.
    program_.session().BackToAttract();
    caption_ = "REPLAY ENDED";
  }

  gulpo::Assets assets_;
  std::vector<gulpo::replay::Step> steps_;
  gulpo::HeadlessProgram program_;
  gulpo::replay::ScriptPlayer player_;
  std::string caption_ = "REPLAY";
  double lastMs_ = -1;
  double target_ = 0;      // how far the script's clock may go
  double endedFor_ = -1;   // how long the end has shown; -1: still playing
  bool paused_ = false;
  bool stopped_ = false;
};

std::unique_ptr<gulpo::PageShow> MakeReplay(std::string_view recording, std::string& error) {
  gulpo::replay::ParsedScript parsed = gulpo::replay::ParseScript(recording);
  if (!parsed.Ok()) {
    error = parsed.error;
    return nullptr;
  }
  gulpo::Assets assets;
  gulpo::FolderPictures pictures(gulpo::kPageFolder);
  if (!gulpo::LoadAssets(pictures, assets, error)) return nullptr;
  return std::make_unique<ReplayShow>(std::move(assets), std::move(parsed.steps));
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
