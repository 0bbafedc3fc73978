// main() of the web page, and its test hook: a gulpo-sim script run over the
// page's own files, whose trace is gulpo-sim's for the same script.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/sim_run.h"
#include "game/assets.h"
#include "files/files.h"
#include "hosts/web/web_page.h"
#include "replay/script.h"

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
}

int main() { return gulpo::StartWebPage() ? 0 : 1; }
