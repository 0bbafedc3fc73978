/*
 * Parses a script, runs it, and returns everything the run wrote to its output stream, reporting a
 * parse or run failure through gtest without stopping the test.
 */
#include "tests/support/sim_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/sim_run.h"
#include "replay/script.h"

namespace gulpo::testing {

std::string SimTrace(const std::string& script, const Assets& assets) {
  const replay::ParsedScript parsed = replay::ParseScript(script);
  EXPECT_TRUE(parsed.Ok()) << parsed.error;
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  const replay::RunResult result = replay::RunScript(parsed.steps, assets, out, {});
  // The stream must be closed before data and size are read, and the buffer open_memstream
  // allocated is then freed here.
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  EXPECT_EQ(result.exitCode, 0) << result.error;
  return text;
}

}  // namespace gulpo::testing
