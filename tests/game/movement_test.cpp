// Gulpo's movement, the ghosts' and their collisions, one rule at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/arith.h"
#include "game/game.h"
#include "game/maze.h"
#include "game/movement.h"
#include "game/sprites.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

using testing::Rig;

// A built maze, the actors on their start places, and no timers in the way:
// the tests call the model steps directly.
struct MoveTest : ::testing::Test {
  Rig rig;
  Cabinet& g = rig.g();
  void SetUp() override {
    g.frm.pctTiles.SetPicture(&rig.assets.sheetEnhanced);
    g.Player.Level = 1;
    g.Player.Lives = 3;
    BuildMaze(g);
    ResetActors(g);
    rig.program->TakeSounds();
  }
  void PlaceGulpo(int x, int y, Integer dir, Integer offset = 0) {
    g.Player.X = static_cast<Integer>(x);
    g.Player.Y = static_cast<Integer>(y);
    g.Player.Dir = dir;
    g.Player.Offset = offset;
  }
  // Keeps the ghosts far away in the house, out of Gulpo's way.
  void ParkGhosts() {
    for (std::size_t i = 1; i <= 4; ++i) {
      g.Ghosts[i] = {};
      g.Ghosts[i].X = 224;
      g.Ghosts[i].Y = 232;
      g.Ghosts[i].Speed = 1;
    }
  }
  // A roaming ghost on the centre of tile (col, row), heading `dir`.
  GhostInfo& RoamingGhostAt(std::size_t i, int col, int row, Integer dir) {
    GhostInfo& ghost = g.Ghosts[i];
    ghost.Roaming = kTrue;
    ghost.X = static_cast<Integer>(16 * col + 8);
    ghost.Y = static_cast<Integer>(16 * row + 8);
    ghost.Dir = dir;
    ghost.Offset = 0;
    return ghost;
  }
  void Hold(int vk) { rig.program->Press(vk); }
  void Tap(int vk) {
    rig.program->Press(vk);
    rig.program->Release(vk);
  }
  void ReleaseAll() {
    for (int vk = VK_LEFT; vk <= VK_DOWN; ++vk) rig.program->Release(vk);
  }
};

constexpr int Centre(int tile) { return 16 * tile + 8; }

TEST_F(MoveTest, SteersOnlyOnATileCentreTowardsAnOpening) {
  struct Case {
    const char* what;
    int x, y;
    Integer dir, offset;
    int key;
    Integer expectDir;
  } cases[] = {
      {"turn up into an open corridor", Centre(6), Centre(5), kRight, 0, VK_UP, kUp},
      {"a wall above: keep going", Centre(3), Centre(5), kRight, 0, VK_UP, kRight},
      {"between centres: no reversing", Centre(3) + 4, Centre(5), kRight, 4, VK_LEFT, kRight},
      {"reverse on a centre", Centre(3), Centre(5), kRight, 0, VK_LEFT, kLeft},
      {"down a vertical corridor", Centre(1), Centre(5), kLeft, 0, VK_DOWN, kDown},
  };
  for (const Case& k : cases) {
    PlaceGulpo(k.x, k.y, k.dir, k.offset);
    Hold(k.key);
    MoveGulpo(g);
    ReleaseAll();
    EXPECT_EQ(g.Player.Dir, k.expectDir) << k.what;
  }
}

TEST_F(MoveTest, ALaterKeyWinsRightOverLeftOverDownOverUp) {
  PlaceGulpo(Centre(6), Centre(5), kUp);  // a crossing: all four ways open
  Hold(VK_UP);
  Hold(VK_DOWN);
  MoveGulpo(g);
  EXPECT_EQ(g.Player.Dir, kDown);
  ReleaseAll();
  PlaceGulpo(Centre(6), Centre(5), kUp);
  Hold(VK_LEFT);
  Hold(VK_RIGHT);
  Hold(VK_DOWN);
  MoveGulpo(g);
  EXPECT_EQ(g.Player.Dir, kRight);
}

TEST_F(MoveTest, ATapBetweenCentresIsUsedUp) {
  PlaceGulpo(Centre(3) + 8, Centre(5), kRight, 8);
  ParkGhosts();
  Tap(VK_DOWN);
  MoveGulpo(g);
  EXPECT_EQ(g.Player.Dir, kRight);
  for (int i = 0; i < 8; ++i) MoveGulpo(g);  // on to the centre of (4, 5)... and beyond
  EXPECT_EQ(g.Player.Dir, kRight) << "the tap was spent while between centres";
}

TEST_F(MoveTest, BlockedByAWallStandsStillWithItsMouthMoving) {
  PlaceGulpo(Centre(1), Centre(1), kUp);
  const Integer frameBefore = g.Player.AnimFrame;
  for (int i = 0; i < 5; ++i) MoveGulpo(g);
  EXPECT_EQ(g.Player.X, Centre(1));
  EXPECT_EQ(g.Player.Y, Centre(1));
  EXPECT_EQ(g.Player.Offset, 0);
  EXPECT_NE(g.Player.AnimFrame, frameBefore);
  Hold(VK_RIGHT);
  MoveGulpo(g);
  EXPECT_EQ(g.Player.X, Centre(1) + 1) << "any open way can be taken at once";
}

TEST_F(MoveTest, EatsThePillOneTileAhead) {
  PlaceGulpo(Centre(1), Centre(1), kRight);
  MoveGulpo(g);
  EXPECT_EQ(g.Maze[2][1].Content, kEmpty);
  EXPECT_EQ(g.Player.PillsLeft, 243);
  EXPECT_EQ(g.Player.Score, 10);
  EXPECT_EQ(g.Player.AtePill, kTrue);
  EXPECT_EQ(rig.program->TakeSounds(), std::vector<std::string>{"eatpill"});
  MoveGulpo(g);
  EXPECT_EQ(g.Player.AtePill, kFalse) << "cleared every tick";
}

TEST_F(MoveTest, APowerPillFrightensAndReversesOnlyRoamingGhosts) {
  g.Player.Level = 3;
  g.Game.Speed = 2;
  g.Player.Speed = 2;
  g.Player.GhostChain = 3;
  PlaceGulpo(Centre(1), Centre(4), kUp);  // the power pill of (1, 3) is ahead
  ParkGhosts();
  g.Ghosts[1].Roaming = kTrue;
  g.Ghosts[1].Dir = kLeft;
  g.Ghosts[2].Roaming = kTrue;
  g.Ghosts[2].Eaten = kTrue;  // eyes
  g.Ghosts[2].Dir = kLeft;
  g.Ghosts[3].Dir = kUp;      // still in the house
  g.Ghosts[4].Roaming = kTrue;
  g.Ghosts[4].Scared = 5;     // already blue: its time restarts
  g.Ghosts[4].Dir = kDown;
  MoveGulpo(g);
  EXPECT_EQ(g.Player.GhostChain, 0);
  EXPECT_EQ(rig.program->TakeSounds(), std::vector<std::string>{"fruiteat"});
  const Integer scared = 350;  // round((1000 - 3 * 100) / 2)
  EXPECT_EQ(g.Ghosts[1].Scared, scared);
  EXPECT_EQ(g.Ghosts[1].Dir, kRight);
  EXPECT_EQ(g.Ghosts[2].Scared, 0);
  EXPECT_EQ(g.Ghosts[2].Dir, kLeft);
  EXPECT_EQ(g.Ghosts[3].Scared, 0);
  EXPECT_EQ(g.Ghosts[3].Dir, kUp);
  EXPECT_EQ(g.Ghosts[4].Scared, scared);
  EXPECT_EQ(g.Ghosts[4].Dir, kUp);
}

TEST_F(MoveTest, TheTunnelWrapsAtEverySpeed) {
  struct Case {
    Integer speed, dir;
    int startX;
    std::vector<int> xs;
  } cases[] = {
      {1, kRight, 424, {425, 426, 427, 428, 429, 430, 431, 16, 17}},
      {1, kLeft, 24, {23, 22, 21, 20, 19, 18, 17, 16, 431, 430}},
      {2, kRight, 424, {426, 428, 430, 16, 18, 20, 22, 24}},
      {2, kLeft, 24, {22, 20, 18, 16, 430, 428}},
      {4, kRight, 424, {428, 16, 20, 24}},
      {4, kLeft, 24, {20, 16, 428, 424}},
  };
  for (const Case& k : cases) {
    ParkGhosts();
    PlaceGulpo(k.startX, Centre(14), k.dir, 8);
    g.Player.Offset = static_cast<Integer>((k.startX - 8) % 16);
    g.Player.Speed = k.speed;
    std::vector<int> xs;
    for (std::size_t i = 0; i < k.xs.size(); ++i) {
      MoveGulpo(g);
      xs.push_back(g.Player.X);
    }
    EXPECT_EQ(xs, k.xs) << "speed " << k.speed << " dir " << k.dir;
  }
}

TEST_F(MoveTest, MouthRunsZeroToThreeAndBackEveryFiveTicks) {
  PlaceGulpo(Centre(1), Centre(1), kUp);  // against a wall: only the mouth moves
  std::vector<int> frames;
  for (int tick = 0; tick < 40; ++tick) {
    MoveGulpo(g);
    if (tick % 5 == 4) frames.push_back(g.Player.AnimFrame);
    if (tick % 5 != 4) {
      EXPECT_EQ(g.Player.AnimFrame, frames.empty() ? 0 : frames.back()) << "tick " << tick;
    }
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}));
  EXPECT_EQ(g.Sprites[0].SrcY, g.Player.AnimFrame * 32 + 128);
  EXPECT_EQ(g.Sprites[0].SrcX, kUp * 32);
}

// --- Ghosts ---------------------------------------------------------------

TEST_F(MoveTest, GhostOneRoamsFromTheFirstTick) {
  MoveGhosts(g);
  EXPECT_EQ(g.Ghosts[1].Roaming, kTrue);
  EXPECT_EQ(g.Ghosts[1].Offset, g.Ghosts[1].Dir == kRight ? 9 : 7)
      << "Offset 8 at the door, then one step sideways";
  EXPECT_TRUE(g.Ghosts[1].Dir == kLeft || g.Ghosts[1].Dir == kRight);
}

TEST_F(MoveTest, ADrawJustAboveOneHalfSendsTheGhostRight) {
  // round(2 + draw) is 3 exactly when the draw is above 0.5. The state below
  // makes the next draw 0.5 + 2^-24, which single-precision addition would
  // round to 2.5 and then to 2.
  for (const bool atTheDoor : {false, true}) {
    g.rnd.state = 5711766;
    if (atTheDoor) {
      GhostInfo& ghost = g.Ghosts[3];
      ghost.Y = kDoorY;
      ghost.X = kDoorX;
      ghost.Roaming = kFalse;
      g.Ghosts[1].Roaming = kTrue;  // so that ghost 3 is the only one to draw
      MoveGhosts(g);
      EXPECT_EQ(ghost.Dir, kRight);
    } else {
      ResetActors(g);
      EXPECT_EQ(g.Ghosts[1].Dir, kRight);
    }
  }
}

TEST_F(MoveTest, GhostsLeaveTheHouseInTheOrderThreeTwoFour) {
  // Gulpo stands still against a wall far below so nobody is caught.
  PlaceGulpo(Centre(1), Centre(29), kDown);
  std::vector<int> order;
  for (int tick = 0; tick < 3000 && order.size() < 4; ++tick) {
    MoveGhosts(g);
    for (int i = 1; i <= 4; ++i) {
      if (g.Ghosts[static_cast<std::size_t>(i)].Roaming &&
          std::find(order.begin(), order.end(), i) == order.end()) {
        order.push_back(i);
      }
    }
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
}

TEST_F(MoveTest, AmbushTargetsLieAheadOfGulpo) {
  // Gulpo stands at (21, 5) in the long corridor of row 5. A ghost arriving at
  // a junction of that row picks its way by the signs of its target, so the
  // chosen direction shows where it aims.
  struct Case {
    std::size_t ghost;
    Integer gulpoDir;
    int ghostCol;
    Integer ghostDir;  // how it arrives
    Integer expect;
    const char* why;
  } cases[] = {
      {1, kUp, 6, kLeft, kDown, "Gulpo's own row: the fallback takes down"},
      {2, kUp, 6, kLeft, kUp, "4 rows above Gulpo"},
      {3, kDown, 6, kLeft, kDown, "8 rows below Gulpo"},
      {4, kUp, 6, kLeft, kUp, "12 rows above Gulpo"},
      {2, kLeft, 12, kDown, kRight, "4 columns left of Gulpo: (17, 5), right of (12, 5)"},
      {4, kLeft, 12, kDown, kLeft, "12 columns left of Gulpo: (9, 5), left of (12, 5)"},
      {4, kRight, 12, kDown, kRight, "12 columns right, outside the maze: only its sign counts"},
      {3, kLeft, 18, kDown, kRight, "3 tiles away, not beyond: Gulpo's own tile"},
  };
  for (const Case& k : cases) {
    ParkGhosts();
    PlaceGulpo(Centre(21), Centre(5), k.gulpoDir, 4);
    GhostInfo& ghost = RoamingGhostAt(k.ghost, k.ghostCol, 5, k.ghostDir);
    MoveGhosts(g);
    EXPECT_EQ(ghost.Dir, k.expect) << "ghost " << k.ghost << ": " << k.why;
  }
}

TEST_F(MoveTest, AGhostNeverReversesByItsOwnChoice) {
  // Target straight behind: it takes a side way instead.
  ParkGhosts();
  PlaceGulpo(Centre(1), Centre(5), kLeft);
  GhostInfo& ghost = RoamingGhostAt(1, 6, 5, kRight);
  MoveGhosts(g);
  EXPECT_NE(ghost.Dir, kLeft);
  EXPECT_TRUE(ghost.Dir == kUp || ghost.Dir == kDown);
  // Target straight ahead and open: keeps going.
  ghost.X = static_cast<Integer>(Centre(6));
  ghost.Y = static_cast<Integer>(Centre(5));
  ghost.Offset = 0;
  ghost.Dir = kLeft;
  MoveGhosts(g);
  EXPECT_EQ(ghost.Dir, kLeft);
}

TEST_F(MoveTest, OnItsTargetTileASideWayOverridesUpOrDown) {
  // Both halves of the fallback for a target straight on the ghost's own
  // tile run: up is chosen first, then right overrides it.
  ParkGhosts();
  PlaceGulpo(Centre(6) + 3, Centre(5), kRight, 3);
  GhostInfo& ghost = RoamingGhostAt(1, 6, 5, kUp);
  MoveGhosts(g);
  EXPECT_EQ(ghost.Dir, kRight);
}

TEST_F(MoveTest, AFrightenedGhostFleesAtHalfSpeed) {
  ParkGhosts();
  PlaceGulpo(Centre(21), Centre(5), kLeft);
  GhostInfo& ghost = RoamingGhostAt(1, 6, 5, kLeft);
  ghost.Scared = 100;
  int moves = 0;
  Integer lastX = ghost.X;
  for (int tick = 0; tick < 10; ++tick) {
    MoveGhosts(g);
    if (tick == 0) {
      EXPECT_EQ(ghost.Dir, kLeft) << "flees from the target on its right";
    }
    moves += ghost.X != lastX;
    lastX = ghost.X;
  }
  EXPECT_EQ(moves, 5);
  EXPECT_EQ(ghost.Scared, 90);
}

TEST_F(MoveTest, EyesReachTheDoorFromEitherSideAndDropIn) {
  for (const auto& [startCol, dir] : {std::pair{9, kRight}, {18, kLeft}}) {
    ParkGhosts();
    PlaceGulpo(Centre(1), Centre(29), kDown);
    GhostInfo& ghost = g.Ghosts[2];
    ghost.Roaming = kTrue;
    ghost.Eaten = kTrue;
    ghost.Speed = 2;
    ghost.X = static_cast<Integer>(Centre(startCol));
    ghost.Y = kDoorY;
    ghost.Dir = dir;
    ghost.Offset = 0;
    bool dropped = false;
    for (int tick = 0; tick < 200 && !dropped; ++tick) {
      MoveGhosts(g);
      dropped = !ghost.Roaming;
    }
    ASSERT_TRUE(dropped) << "from column " << startCol;
    EXPECT_EQ(ghost.Speed, 1) << "back to normal speed";
    for (int tick = 0; tick < 200 && ghost.Eaten; ++tick) MoveGhosts(g);
    EXPECT_EQ(ghost.Eaten, kFalse) << "the bob clears Eaten";
    EXPECT_EQ(ghost.X, kHouseCentreX);
  }
}

// --- Collisions -----------------------------------------------------------

TEST_F(MoveTest, TwoGhostsAtOnceOneCatchAndABlueOneStillEaten) {
  ParkGhosts();
  PlaceGulpo(200, 300, kRight);
  g.Player.Score = 0;
  g.Ghosts[1].X = 205; g.Ghosts[1].Y = 300;                       // catches
  g.Ghosts[2].X = 195; g.Ghosts[2].Y = 305;                       // would catch too
  g.Ghosts[3].X = 200; g.Ghosts[3].Y = 290; g.Ghosts[3].Scared = 50;  // blue
  g.Ghosts[4].X = 210; g.Ghosts[4].Y = 300; g.Ghosts[4].Eaten = kTrue;  // eyes
  CheckCollisions(g);
  EXPECT_EQ(g.Player.Dying, kTrue);
  EXPECT_EQ(rig.program->TakeSounds(), (std::vector<std::string>{"killed", "ghosteat"}));
  EXPECT_EQ(g.Ghosts[3].Eaten, kTrue);
  EXPECT_EQ(g.Player.Score, 200);
  EXPECT_EQ(g.Sprites[3].SrcX, kEyesX);
  EXPECT_EQ(g.Sprites[4].SrcX, kEyesX);
}

TEST_F(MoveTest, EatenGhostsAreRealignedToTheirDoubledSpeed) {
  struct Case {
    Integer speed;
    Integer x, y, offset;
    Integer ex, ey, eoffset;
  } cases[] = {
      {1, 201, 299, 3, 200, 298, 2},
      {2, 203, 298, 6, 200, 296, 4},
      {4, 207, 300, 7, 200, 296, 0},
  };
  for (const Case& k : cases) {
    ParkGhosts();
    g.Game.Speed = k.speed;
    PlaceGulpo(200, 300, kRight);
    GhostInfo& ghost = g.Ghosts[1];
    ghost.X = k.x; ghost.Y = k.y; ghost.Offset = k.offset;
    ghost.Speed = k.speed;
    ghost.Scared = 10;
    g.Player.GhostChain = 1;
    g.Player.Score = 0;
    CheckCollisions(g);
    EXPECT_EQ(ghost.Speed, 2 * k.speed);
    EXPECT_EQ(ghost.X, k.ex);
    EXPECT_EQ(ghost.Y, k.ey);
    EXPECT_EQ(ghost.Offset, k.eoffset);
    EXPECT_EQ(g.Player.Score, 400) << "the second ghost of the chain";
  }
}

TEST_F(MoveTest, TheFruitIsEdibleOnlyOnItsRowWhileShown) {
  struct Case {
    int x, y;
    Flag shown, gone;
    bool eaten;
  } cases[] = {
      {232, 280, kTrue, kFalse, true},
      {217, 280, kTrue, kFalse, true},
      {216, 280, kTrue, kFalse, false},
      {247, 280, kTrue, kFalse, true},
      {232, 279, kTrue, kFalse, false},  // only on its row
      {232, 280, kTrue, kTrue, false},   // time ran out
      {232, 280, kFalse, kFalse, false},
  };
  for (const Case& k : cases) {
    ParkGhosts();
    PlaceGulpo(k.x, k.y, kRight);
    g.Player.FruitShown = k.shown;
    g.Player.FruitGone = k.gone;
    g.Player.Score = 0;
    g.Player.Level = 2;
    rig.program->TakeSounds();
    CheckCollisions(g);
    EXPECT_EQ(g.Player.Score, k.eaten ? 1000 : 0) << k.x << "," << k.y;
    if (k.eaten) {
      EXPECT_EQ(g.Player.FruitShown, kFalse);
      EXPECT_EQ(g.Player.FruitGone, kFalse) << "the tick wipes it";
      EXPECT_EQ(rig.program->TakeSounds(), std::vector<std::string>{"Fruiteat"});
    }
  }
}

// Gulpo finds its tile and the ones around it in integers; the rules round
// (X - 8) / 16.0 to the nearest, halves to even. Every half is a tie to
// get wrong, and the tunnel takes X below 0 and past the field.
TEST(TileRounding, TheIntegerQuotientRoundsAsTheRulesRound) {
  for (int n = -600; n <= 600; ++n) {
    EXPECT_EQ(RoundDiv16(n), Round(n / 16.0)) << n;
  }
}

}  // namespace
}  // namespace gulpo
