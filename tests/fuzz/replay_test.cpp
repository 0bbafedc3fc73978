// Every seed the fuzzers start from, and every input that ever made one of
// them fail (kept under regressions/), runs through the same checks here, in
// the ordinary build, so a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"

namespace gulpo::fuzz {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const std::uint8_t*, std::size_t);

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replays the files of `dir` (hidden ones aside). Returns how many there were.
int Replay(const fs::path& dir, Check check) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    const std::vector<std::uint8_t> bytes = ReadAll(entry.path());
    EXPECT_EQ(check(bytes.data(), bytes.size()), "") << entry.path();
    ++count;
  }
  return count;
}

TEST(FuzzReplay, SeedsAndFoundFaultsPassTheChecks) {
  struct Target {
    const char* name;
    Check check;
  } targets[] = {{"script", CheckScript}, {"picture", CheckPicture}};
  const fs::path root = GULPO_FUZZ_DIR;
  for (const Target& t : targets) {
    EXPECT_GT(Replay(root / "corpus" / t.name, t.check), 0) << "no seeds for " << t.name;
    Replay(root / "regressions" / t.name, t.check);
  }
}

}  // namespace
}  // namespace gulpo::fuzz
