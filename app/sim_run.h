#pragma once
// Runs a parsed script over the headless program and streams the trace.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "hosts/headless/headless.h"
#include "replay/script.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {

struct RunResult {
  int exitCode = 0;            // 0 ran to its end or to a quit; 1 a file could not be written
  std::string error;           // why, when exitCode is not 0
  std::int64_t gameTicks = 0;  // tick lines written
};

struct RunOptions {
  // Where the hi score is read and written as the game does in its data
  // folder; empty: no file is touched.
  std::string dataDir;
};

// `assets` must outlive the call. Lines go to `out` (null: nowhere) as they happen; a shot's
// captions are drawn with the glyphs `glyphs` makes; warnings about the hi
// score file go to stderr.
RunResult RunScript(const std::vector<Step>& steps, const Assets& assets, std::FILE* out, GlyphsMaker glyphs,
                    const RunOptions& options = {});

}  // namespace gulpo::replay
