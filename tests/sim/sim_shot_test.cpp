// `shot` writes the very picture the window would show: the same pixels the
// composer makes for the same state, in the right rows, at the right moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "frontend/attract.h"
#include "codec/bmp_decode.h"
#include "codec/bmp_encode.h"
#include "files/files.h"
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
  RunResult Simulate(const std::string& script) { return Simulate(script, assets_); }
  RunResult Simulate(const std::string& script, const Assets& assets) {
    const ParsedScript parsed = ParseScript(script);
    EXPECT_TRUE(parsed.Ok()) << parsed.error;
    std::FILE* sink = std::fopen("/dev/null", "w");
    const RunResult result =
        RunScript(parsed.steps, assets, sink, [] { return std::make_unique<FreeTypeGlyphs>(); });
    std::fclose(sink);
    return result;
  }

  static std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  Picture ReadPicture(const std::string& path) {
    const std::vector<char> bytes = ReadBytes(path);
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

  // The test pictures as files in a folder of their own, the second
  // graphics set in other colours than the first, so that a shot tells the
  // sets apart.
  std::string WritePictureFiles() {
    const fs::path pictures = folder_ / "pictures";
    fs::create_directories(pictures);
    const auto write = [&pictures](const char* name, Picture picture, Pixel tint) {
      for (Pixel& p : picture.pixels) p ^= tint;
      const std::vector<std::uint8_t> bmp = EncodeBmp24(picture.pixels.data(), picture.width, picture.height);
      std::string why;
      ASSERT_TRUE(WriteWholeFile((pictures / name).string(), bmp.data(), bmp.size(), why)) << why;
    };
    write(kSheetEnhancedFile, assets_.sheetEnhanced, 0);
    write(kSheetOldFile, assets_.sheetOld, 0x00305070);
    write(kMazeEnhancedFile, assets_.mazeEnhanced, 0);
    write(kMazeOldFile, assets_.mazeOld, 0x00604020);
    write(kTitleFile, assets_.title, 0);
    return pictures.string();
  }

  static Assets LoadOnDemand(const std::string& pictures) {
    Assets assets;
    FolderPictures checker(pictures, Pixels::NotKept);
    std::string error;
    EXPECT_TRUE(LoadAssetsOnDemand(checker, std::make_unique<FolderPictures>(pictures), assets, error)) << error;
    return assets;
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

// Pictures decoded only when the game first shows their set give the very
// shots of pictures all decoded at the start: in the attract screen (which
// shows neither set), in play, and after the set is switched between games
// and back.
TEST_F(Shot, PicturesDecodedOnDemandGiveTheSameShots) {
  const std::string pictures = WritePictureFiles();
  Assets whole;
  {
    FolderPictures loader(pictures);
    std::string error;
    ASSERT_TRUE(LoadAssets(loader, whole, error)) << error;
  }
  // A game left alone is over well within two minutes.
  const std::string play = "key I\nkey 1\nwait 4500\npress UP\nwait 370\nshot {}\nwait 120000\n";
  const struct {
    const char* name;
    std::vector<std::string> steps;  // each "{}" the path of the next shot
  } cases[] = {
      {"attract", {"wait 1250\nshot {}\n"}},
      {"play", {play}},
      {"other-set", {"key E\nshot {}\n", play}},
      {"switched", {play, "key E\n", play, "key E\n", play}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shots;
    std::string scripts[2];
    for (const std::string& step : c.steps) {
      std::string text = step;
      if (const std::size_t at = text.find("{}"); at != std::string::npos) {
        shots.push_back(c.name + std::to_string(shots.size()));
        for (int way = 0; way < 2; ++way) {
          scripts[way] += text.substr(0, at) + PathOf(shots.back() + (way == 0 ? "-whole" : "-demand")) +
                          text.substr(at + 2);
        }
      } else {
        scripts[0] += text;
        scripts[1] += text;
      }
    }
    const RunResult fromWhole = Simulate(scripts[0], whole);
    ASSERT_EQ(fromWhole.exitCode, 0) << fromWhole.error;
    const Assets onDemand = LoadOnDemand(pictures);
    const RunResult fromDemand = Simulate(scripts[1], onDemand);
    ASSERT_EQ(fromDemand.exitCode, 0) << fromDemand.error;
    EXPECT_EQ(fromDemand.gameTicks, fromWhole.gameTicks);
    for (const std::string& shot : shots) {
      EXPECT_EQ(ReadBytes(PathOf(shot + "-demand")), ReadBytes(PathOf(shot + "-whole"))) << shot;
    }
  }
  // The switches did happen: the first set's walls show in the first and
  // last games only.
  const auto walls = [this](const std::string& shot) {
    const Picture p = ReadPicture(PathOf(shot));
    return std::count(p.pixels.begin(), p.pixels.end(), testing::kTestWall);
  };
  EXPECT_GT(walls("switched0-whole"), 0);
  EXPECT_EQ(walls("switched1-whole"), 0);
  EXPECT_GT(walls("switched2-whole"), 0);
}

// A picture of the set not yet shown that breaks after the start (its file
// cut short) fails the shot that would show it with holes, naming the file,
// and leaves no picture behind.
TEST_F(Shot, APictureBrokenAfterTheStartFailsTheShotThatNeedsIt) {
  const std::string pictures = WritePictureFiles();
  const Assets onDemand = LoadOnDemand(pictures);
  const std::string maze = (fs::path(pictures) / kMazeOldFile).string();
  fs::resize_file(maze, fs::file_size(maze) / 2);
  const std::string before = PathOf("before.bmp"), after = PathOf("after.bmp");
  const RunResult result =
      Simulate("shot " + before + "\nkey E\nkey I\nkey 1\nwait 4500\nshot " + after + "\n", onDemand);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.error.find("line 6"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(maze + ": "), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
  EXPECT_TRUE(fs::exists(before)) << "the shot before the set was shown needs no picture of it";
  EXPECT_FALSE(fs::exists(after));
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
