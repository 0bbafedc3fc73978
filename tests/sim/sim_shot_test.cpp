// `shot` writes the very picture the window would show: the same pixels the
// composer makes for the same state, in the right rows, at the right moment.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "frontend/attract.h"
#include "codec/bmp_decode.h"
#include "text/freetype_glyphs.h"
#include "replay/script.h"
#include "tests/support/fixture.h"
#include "game/form.h"

namespace gulpo::replay {
namespace {

namespace fs = std::filesystem;

class Shot : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("gulpo-shot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  // Runs `script` through the simulator, throwing the trace away.
  RunResult Simulate(const std::string& script) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_TRUE(parsed.Ok()) << parsed.error;
    std::FILE* sink = std::fopen("/dev/null", "w");
    const RunResult result =
        RunScript(parsed.steps, assets_, sink, [] { return std::make_unique<FreeTypeGlyphs>(); });
    std::fclose(sink);
    return result;
  }

  Picture ReadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    std::string error;
    EXPECT_TRUE(DecodeBmp(bytes.data(), bytes.size(), PictureSize{kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight}, p,
                          error))
        << path << ": " << error;
    return p;
  }

  // The window composed from scratch by a composer of its own.
  static Frame ComposeAfresh(Window& w) {
    FreeTypeGlyphs glyphs;
    LabelText text(glyphs);
    Composer composer(text);
    Frame frame;
    composer.Update(w, frame);
    return frame;
  }

  static void ExpectSamePixels(const Picture& shot, const Frame& frame) {
    ASSERT_EQ(shot.width, Frame::width);
    ASSERT_EQ(shot.height, Frame::height);
    int differing = 0;
    for (int y = 0; y < Frame::height; ++y) {
      for (int x = 0; x < Frame::width; ++x) {
        if (shot.At(x, y) != frame.At(x, y) && ++differing <= 3) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): shot " << std::hex << shot.At(x, y)
                        << ", composed " << frame.At(x, y);
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }

  Assets assets_ = testing::MakeTestAssets();
  fs::path folder_;
};

TEST_F(Shot, MatchesTheComposerInTheAttractScreenAndInPlay) {
  const std::string attract = PathOf("attract.bmp"), play = PathOf("play.bmp");
  const RunResult result = Simulate("wait 1250\nkey I\nshot " + attract +
                                    "\nkey 1\nwait 4500\npress UP\nwait 370\nshot " + play + "\n");
  ASSERT_EQ(result.exitCode, 0) << result.error;

  // The same steps by hand over a program of our own.
  HeadlessProgram program(assets_);
  program.Wait(1250);
  program.Key(kKeyI);
  const Frame atAttract = ComposeAfresh(SessionParts::Game(program.session()).frm);
  program.Key(kKey1);
  program.Wait(4500);
  program.Press(VK_UP);
  program.Wait(370);
  const Frame inPlay = ComposeAfresh(SessionParts::Game(program.session()).frm);

  ExpectSamePixels(ReadPicture(attract), atAttract);
  ExpectSamePixels(ReadPicture(play), inPlay);
}

TEST_F(Shot, UnwritablePathStopsTheRunWithTheReason) {
  const std::string bad = PathOf("no-such-folder/x.bmp");
  const RunResult result = Simulate("key I\nshot " + bad + "\nkey 1\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.error.find("line 2"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("no-such-folder/x.bmp\""), std::string::npos) << "the path, quoted: " << result.error;
  EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace gulpo::replay
