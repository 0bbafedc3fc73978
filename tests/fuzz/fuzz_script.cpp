// libFuzzer entry: the simulator's script reader on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = gulpo::fuzz::CheckScript(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_script: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
