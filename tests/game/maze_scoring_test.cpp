// Start-up defaults, the random generator, the maze grid and scoring.
#include <gtest/gtest.h>

#include "game/maze.h"
#include "game/scoring.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

using testing::Rig;

TEST(StartUp, DefaultsAfterTheLoadEvent) {
  Rig rig;
  Cabinet& g = rig.g();
  EXPECT_EQ(g.Game.Speed, 1);
  EXPECT_EQ(g.Game.Enhanced, kTrue);
  EXPECT_EQ(g.Game.Playing, kFalse);
  EXPECT_EQ(g.Game.HiScore, 10000);
  EXPECT_EQ(g.Game.Credits, 0);
  EXPECT_EQ(g.frm.lblHiscore.caption, "0") << "the label shows 10000 only once a game starts";
  EXPECT_FALSE(g.frm.pctScreen.visible);
  EXPECT_TRUE(g.frm.tmrLink.enabled);
  EXPECT_TRUE(g.frm.tmrFlash.enabled);
  EXPECT_FALSE(g.frm.tmrKeyBoard.enabled);
  EXPECT_FALSE(g.frm.tmrReady.enabled);
}

TEST(Random, DrawsTheFixedSequence) {
  Random r;
  EXPECT_DOUBLE_EQ(r.Next(), 0.7055475115776062);
  EXPECT_DOUBLE_EQ(r.Next(), 0.5334240198135376);
  // The draw is exact in single precision, so the rounding of the game's
  // arithmetic on it is exact too.
  Random again;
  for (int i = 0; i < 1000; ++i) {
    const float d = again.Next();
    ASSERT_GE(d, 0.0f);
    ASSERT_LT(d, 1.0f);
    // Multiplying a float by 2^24 in double precision is exact, so this equality holds only when
    // the draw is exactly state / 2^24: the state must stay a whole number below 16777216, and a
    // state of 8388608 would give a draw of exactly 0.5.
    ASSERT_EQ(static_cast<double>(d) * 16777216.0, static_cast<double>(again.state));
  }
}

// Each test gets a fresh Rig with the play field already built, so changes one test makes to the
// maze never reach another.
struct MazeTest : ::testing::Test {
  Rig rig;
  Cabinet& g = rig.g();
  void SetUp() override {
    rig.BuildPlayField();
  }
  int CountPills() {
    int n = 0;
    // The grid is indexed [column][row], with columns 0 to 27 and rows 0 to 30; adding the bool
    // counts one for each pill or power pill.
    for (int r = 0; r <= 30; ++r) {
      for (int c = 0; c <= 27; ++c) n += g.Maze[c][r].Content == kPill || g.Maze[c][r].Content == kPowerPill;
    }
    return n;
  }
};

TEST_F(MazeTest, EveryBuildLays244Pills) {
  EXPECT_EQ(g.Player.PillsLeft, 244);
  EXPECT_EQ(CountPills(), 244);
  g.Maze[1][1].Content = kEmpty;
  g.Maze[1][3].Content = kEmpty;
  g.Player.PillsLeft = 100;
  // Rebuilding lays every pill again, including over tiles just emptied, and resets PillsLeft
  // whatever it held before: 100 goes back to 244.
  BuildMaze(g);
  EXPECT_EQ(g.Player.PillsLeft, 244);
  EXPECT_EQ(g.Maze[1][3].Content, kPowerPill);
}

TEST_F(MazeTest, JunctionsAndOpenings) {
  struct Case {
    int c, r;
    bool junction;
    const char* what;
  } cases[] = {
      {14, 11, false, "corridor above the door"},
      {13, 11, false, "corridor above the door"},
      {12, 11, true, "left end of the corridor above the house"},
      {15, 11, true, "right end of the corridor above the house"},
      {1, 1, true, "corner"},
      {1, 2, false, "vertical corridor"},
      {6, 5, true, "crossing"},
      {26, 14, false, "tunnel next to the right end"},
      {1, 14, false, "tunnel next to the left end"},
      {3, 14, false, "tunnel"},
  };
  // Junction is checked only for being nonzero, so any value the builder stores there passes as
  // long as it is set.
  for (const Case& k : cases) EXPECT_EQ(g.Maze[k.c][k.r].Junction != 0, k.junction) << k.what;
  // Tile (13, 11) sits above the house door, so it opens to the sides only.
  EXPECT_TRUE(g.Maze[13][11].OpenLeft && g.Maze[13][11].OpenRight);
  EXPECT_FALSE(g.Maze[13][11].OpenUp || g.Maze[13][11].OpenDown);
  // The outer ring, tunnel ends included, never gets an opening.
  for (int r = 0; r <= 30; ++r) {
    // Columns 0 and 27 form the outer ring, including the tunnel's end tiles on row 14.
    for (int c : {0, 27}) {
      const MazeCell& cell = g.Maze[c][r];
      EXPECT_FALSE(cell.OpenUp || cell.OpenDown || cell.OpenLeft || cell.OpenRight || cell.Junction)
          << c << "," << r;
    }
  }
}

TEST_F(MazeTest, SwappingTwiceRestoresBothLayers) {
  g.Maze[1][1].Content = kEmpty;
  // Each tile of row 5 gets 0, 1 or 2 in its stored layer, by column; after one swap, column 2
  // shows 2 as its content.
  for (int c = 0; c < 28; ++c) g.Maze[c][5].Stored = static_cast<Integer>(c % 3);
  MazeCell before[kMazeCols][kMazeRows];
  // The snapshot copies the whole grid as one contiguous block of kMazeCols * kMazeRows cells.
  std::copy(&g.Maze[0][0], &g.Maze[0][0] + kMazeCols * kMazeRows, &before[0][0]);
  SwapPillLayers(g);
  EXPECT_EQ(g.Maze[1][1].Stored, kEmpty);
  EXPECT_EQ(g.Maze[2][5].Content, 2);
  SwapPillLayers(g);
  for (int r = 0; r < kMazeRows; ++r) {
    for (int c = 0; c < kMazeCols; ++c) {
      ASSERT_EQ(g.Maze[c][r].Content, before[c][r].Content);
      ASSERT_EQ(g.Maze[c][r].Stored, before[c][r].Stored);
    }
  }
}

TEST_F(MazeTest, DrawMazeShowsThePillsOverACleanCopy) {
  const Surface& screen = g.frm.pctScreen;
  const Surface& clean = g.frm.pctpicture;
  // Pill at (1, 1): the test pill is a 4 x 4 square in the middle of the tile.
  EXPECT_EQ(screen.At(16 + 7, 16 + 7), testing::kTestPill);
  EXPECT_EQ(clean.At(16 + 7, 16 + 7), testing::kTestFloor);
  EXPECT_EQ(screen.At(16 + 1, 16 + 1), testing::kTestFloor);
  // Power pill at (1, 3) is bigger.
  EXPECT_EQ(screen.At(16 + 4, 48 + 4), testing::kTestPill);
  EXPECT_EQ(screen.At(0, 0), testing::kTestWall);
  EXPECT_EQ(screen.height, 495);
}

TEST(Scoring, ExtraLivesAtTheThresholds) {
  struct Case {
    Long before, points;
    int lives;
    const char* what;
  } cases[] = {
      {9990, 10, 1, "reaching exactly 10000"},
      {10000, 10, 0, "already past 10000"},
      {9000, 0, 0, "AddScore(0) never awards"},
      {10000, 0, 0, "AddScore(0) on a threshold"},
      {49990, 10, 1, "50000"},
      {99990, 10, 1, "100000"},
      {100000, 100000, 0, "no threshold beyond 100000"},
      {9000, 41000, 2, "one award crossing two thresholds"},
      {0, 100000, 3, "all three at once"},
  };
  // A fresh Rig for each case keeps lives, score and queued sounds from leaking between cases.
  for (const Case& k : cases) {
    Rig rig;
    Cabinet& g = rig.g();
    g.Player.Score = k.before;
    g.Player.Lives = 3;
    AddScore(g, k.points);
    EXPECT_EQ(g.Player.Lives, 3 + k.lives) << k.what;
    const auto sounds = rig.program->TakeSounds();
    // One sound is expected for each extra life. Going from 9000 to 50000 passes 10000 and reaches
    // 50000 exactly, so it yields two lives and two sounds.
    EXPECT_EQ(static_cast<int>(sounds.size()), k.lives) << k.what;
    EXPECT_EQ(g.frm.lblScore.caption, std::to_string(k.before + k.points)) << k.what;
  }
}

TEST(Scoring, HiScoreRisesOnlyWhenBeatenStrictly) {
  Rig rig;
  Cabinet& g = rig.g();
  g.Player.Score = 9990;
  // 9990 + 10 only ties the high score of 10000; the next 10 beats it, and both the value and the
  // label move to 10010.
  AddScore(g, 10);
  EXPECT_EQ(g.Game.HiScore, 10000);
  EXPECT_EQ(g.frm.lblHiscore.caption, "0") << "an equal score leaves the label";
  AddScore(g, 10);
  EXPECT_EQ(g.Game.HiScore, 10010);
  EXPECT_EQ(g.frm.lblHiscore.caption, "10010");
}

}  // namespace
}  // namespace gulpo
