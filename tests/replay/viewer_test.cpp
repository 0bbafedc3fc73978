// The one replay viewer, as the page drives it (animation frames, keys and
// buttons): each control does what its caption says, watching again starts
// over at the pace chosen, and End lets go; the trace stays the recording's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "replay/viewer.h"
#include "tests/support/fixture.h"
#include "tests/replay/watched_script.h"
#include "tests/support/sim_trace.h"

namespace gulpo::replay {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = testing::kWatchedScript;

// A viewer over headless sessions, the page's way: a frame every 10 ms.
struct Watching {
  explicit Watching(const Assets& a, int pace, std::string tracePath = "") : assets(a) {
    std::string error;
    std::optional<ReplayOptions> options = Watch(kScript, pace, error);
    EXPECT_TRUE(options.has_value()) << error;
    options->tracePath = std::move(tracePath);
    viewer = ReplayViewer::Open(std::move(*options), [this]() -> Session& {
      program = std::make_unique<HeadlessProgram>(assets);
      ++viewings;
      return program->session();
    }, error);
    EXPECT_TRUE(viewer != nullptr) << error;
  }
  void FramesTo(std::int64_t until) {
    for (; wall < until && !viewer->Over(); wall = std::min(wall + 10, until)) viewer->AnimationFrame(wall);
    if (!viewer->Over()) viewer->AnimationFrame(wall);
  }
  void ToTheEnd() {
    while (!viewer->Ended() && wall < 60000) FramesTo(wall + 100);
  }
  const std::string& Caption() const { return program->session().State().frm.lblReplay.caption; }

  const Assets& assets;
  std::unique_ptr<HeadlessProgram> program;  // the viewing's session; outlives the viewer
  std::unique_ptr<ReplayViewer> viewer;
  std::int64_t wall = 0;
  int viewings = 0;
};

struct Control {
  const char* what;
  int pace;
  std::vector<int> during;  // pressed 9 s in, during the long wait; the game's ms counted from here
  std::vector<int> atEnd;   // pressed once the script has ended
  const char* caption;      // then, and 100 ms on
  std::int64_t moved;       // the game's ms moved by then (from the end's keys when there are any); -1: over
};

constexpr int kUp = VK_UP, kDown = VK_DOWN, kStep = VK_RIGHT, kEsc = VK_ESCAPE;

const Control kControls[] = {
    {"nothing pressed", 1, {}, {}, "REPLAY", 100},
    {"P pauses", 1, {kKeyP}, {}, "REPLAY PAUSED", 0},
    {"P again resumes", 1, {kKeyP, kKeyP}, {}, "REPLAY", 100},
    {"up plays faster", 1, {kUp, kUp, kUp}, {}, "REPLAY 4X", 400},
    {"no faster than 8x", 1, {kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp}, {}, "REPLAY 8X", 800},
    {"down plays slower", 3, {kDown}, {}, "REPLAY 2X", 200},
    {"no slower than 1x", 1, {kDown}, {}, "REPLAY", 100},
    {"a jump runs 10 s at once", 1, {'J'}, {}, "+10 SECONDS", ReplayControls::kJumpMs + 100},
    {"R before the end does nothing", 2, {'R'}, {}, "REPLAY 2X", 200},
    {"another key does nothing", 1, {'I', '1', 'E'}, {}, "REPLAY", 100},
    {"Esc ends the viewing", 1, {kEsc}, {}, "", -1},
    {"the end: the attract screen runs on", 1, {}, {}, "REPLAY ENDED", 100},
    {"the end: P does nothing", 1, {}, {kKeyP}, "REPLAY ENDED", 100},
    {"the end: R watches again at the pace chosen", 1, {kUp, kUp}, {'R'}, "REPLAY 3X", 300},
    {"the end: Esc ends the viewing", 1, {}, {kEsc}, "", -1},
};

TEST(ReplayViewer, EachControlDoesWhatItsCaptionSays) {
  const Assets assets = testing::MakeTestAssets();
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.what);
    Watching w(assets, c.pace);
    ASSERT_TRUE(w.viewer);
    w.FramesTo(9000 / c.pace);
    std::int64_t before = w.program->Now();
    for (const int vk : c.during) w.viewer->Key(vk, false, w.wall);
    if (!c.atEnd.empty() || std::string(c.caption) == "REPLAY ENDED") {
      w.ToTheEnd();
      for (const int vk : c.atEnd) w.viewer->Key(vk, false, w.wall);
      before = w.program->Now();  // watched again: the fresh session's clock
    }
    if (c.moved < 0) {
      EXPECT_TRUE(w.viewer->Over());
      continue;
    }
    EXPECT_FALSE(w.viewer->Over());
    EXPECT_EQ(w.Caption(), c.caption);
    w.FramesTo(w.wall + 100);
    EXPECT_EQ(w.program->Now() - before, c.moved);
    if (std::string(c.caption) != "+10 SECONDS") {
      EXPECT_EQ(w.Caption(), c.caption) << "100 ms on";
    }
  }
}

// A step pauses and shows one tick more; held down, it steps on.
TEST(ReplayViewer, AStepShowsOneTickAndStaysPaused) {
  const Assets assets = testing::MakeTestAssets();
  Watching w(assets, 1);
  w.FramesTo(4700);  // into the game: its tick runs every 10 ms
  const std::int64_t at = w.program->Now();
  w.viewer->Key(kStep, false, w.wall);
  EXPECT_TRUE(w.viewer->Paused());
  EXPECT_EQ(w.Caption(), "REPLAY PAUSED");
  const std::int64_t once = w.program->Now() - at;
  EXPECT_GT(once, 0);
  EXPECT_LE(once, 10);
  w.viewer->Key(kStep, true, w.wall);
  EXPECT_GT(w.program->Now() - at, once);
  const std::int64_t stepped = w.program->Now();
  w.FramesTo(w.wall + 1000);
  EXPECT_EQ(w.program->Now(), stepped);
}

// Paused, sped up, jumped and watched again: each viewing writes the trace
// the simulator writes for the recording, the second over the first.
TEST(ReplayViewer, EveryViewingWritesTheRecordingsTrace) {
  const Assets assets = testing::MakeTestAssets();
  const fs::path trace = fs::temp_directory_path() / ("gulpo-viewer-" + std::to_string(getpid()) + ".trace");
  const std::string expected = testing::SimTrace(kScript, assets);
  {
    Watching w(assets, 2, trace.string());
    ASSERT_TRUE(w.viewer);
    w.FramesTo(3000);
    for (const int vk : {kKeyP, kStep, kStep, kKeyP, kUp, kUp, static_cast<int>('J')}) w.viewer->Key(vk, false, w.wall);
    w.ToTheEnd();
    w.viewer->Key('R', false, w.wall);
    ASSERT_EQ(w.viewings, 2);
    fs::remove(trace);  // the second viewing writes it whole
    w.ToTheEnd();
    EXPECT_TRUE(w.viewer->Ended());
    w.viewer->Key(kEsc, false, w.wall);
    EXPECT_TRUE(w.viewer->Over());
    EXPECT_EQ(w.viewer->TraceError(), "");
  }
  EXPECT_EQ(testing::ReadBytes(trace), expected);
  fs::remove(trace);
}

TEST(ReplayViewer, ARecordingThatCannotPlayIsRefusedWithItsLine) {
  std::string error;
  EXPECT_FALSE(Watch("key I\nwait soon\n", 1, error).has_value());
  EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
  const std::optional<ReplayOptions> fast = Watch("key I\n", 99, error);
  ASSERT_TRUE(fast.has_value());
  EXPECT_EQ(fast->speed, ReplayControls::kMaxSpeed);
}

}  // namespace
}  // namespace gulpo::replay
