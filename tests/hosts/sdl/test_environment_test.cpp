// The unit tests run on SDL's dummy drivers, as tests/CMakeLists.txt asks:
// without them a test that starts SDL's video would open windows on the
// desktop of whoever runs the tests (or fail on a machine without one), and
// one that starts its audio would play through their speakers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(TestEnvironment, SdlRunsOnItsDummyDrivers) {
  for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}) {
    const char* value = std::getenv(name);
    EXPECT_EQ(std::string(value ? value : "(unset)"), "dummy") << name;
  }
}

}  // namespace
