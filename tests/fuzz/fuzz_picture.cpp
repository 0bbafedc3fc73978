// libFuzzer entry: the picture decoder on arbitrary bytes, then drawing.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = gulpo::fuzz::CheckPicture(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_picture: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
