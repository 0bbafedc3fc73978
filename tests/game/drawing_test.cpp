// Sprites and the status bar, checked on the real pixels of the surfaces.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game.h"
#include "game/maze.h"
#include "game/sprites.h"
#include "game/status_bar.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

using testing::CellColor;
using testing::Rig;

struct DrawingTest : ::testing::Test {
  Rig rig;
  Cabinet& g = rig.g();
  void SetUp() override {
    rig.BuildPlayField();
  }
  std::vector<Pixel> Screen() const { return g.frm.pctScreen.Image(); }
};

TEST_F(DrawingTest, ASpriteDrawnThenErasedLeavesTheMazeAsItWas) {
  const auto before = Screen();
  DrawSprite(g, 100, 200, 0, 0, 1);
  EXPECT_EQ(g.frm.pctScreen.At(116, 216), CellColor(0, 0)) << "the picture shows through its mask";
  EXPECT_EQ(g.frm.pctScreen.At(100, 200), before[200 * 448 + 100]) << "the maze shows around it";
  RestoreBackground(g, 100, 200, 1);
  EXPECT_EQ(Screen(), before);
}

TEST_F(DrawingTest, OverlappingSpritesErasedInReverseOrderLeaveNoTrace) {
  const auto before = Screen();
  // Gulpo and four ghosts piled on each other, as at a collision.
  const int places[5][2] = {{200, 300}, {210, 305}, {190, 296}, {205, 290}, {215, 310}};
  for (int s = 0; s < 5; ++s) {
    g.Sprites[s].OldX = static_cast<Integer>(places[s][0]);
    g.Sprites[s].OldY = static_cast<Integer>(places[s][1]);
    DrawSprite(g, places[s][0], places[s][1], 32 * (s % 4), 0, s);
  }
  EXPECT_NE(Screen(), before);
  EraseSprites(g);
  EXPECT_EQ(Screen(), before);
}

// A blue ghost that is caught is moved onto the grid of its doubled speed
// after its picture was drawn at the odd place it had reached. Its saved
// background must still go back exactly where it came from, or the maze keeps
// a notch for the rest of the level.
TEST_F(DrawingTest, AGhostEatenAtAnOddPlaceLeavesNoNotch) {
  constexpr auto Centre = [](int tile) { return 16 * tile + 8; };
  struct Actor {
    int x, y;
    Integer dir;
  };
  struct Case {
    const char* what;
    Integer speed;
    Actor gulpo, ghost;  // before the tick; each takes one step towards the other
  } cases[] = {
      {"odd y, going down beside a corner", 1, {Centre(1), 94, kUp}, {Centre(1), 78, kDown}},
      {"odd x, going right past a side way", 1, {118, Centre(5), kLeft}, {102, Centre(5), kRight}},
      {"two off the grid at turbo speed", 2, {Centre(1), 94, kUp}, {Centre(1), 76, kDown}},
  };
  const auto offsetOf = [](const Actor& a) {
    const int along = a.dir == kUp || a.dir == kDown ? a.y : a.x;
    return static_cast<Integer>(((along - 8) % 16 + 16) % 16);
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rig.BuildPlayField();
    g.Game.Speed = k.speed;
    PlayerInfo& p = g.Player;
    p.X = static_cast<Integer>(k.gulpo.x);
    p.Y = static_cast<Integer>(k.gulpo.y);
    p.Dir = k.gulpo.dir;
    p.Offset = offsetOf(k.gulpo);
    p.Speed = k.speed;
    for (std::size_t i = 1; i <= 4; ++i) {  // the other three stand still, far away
      g.Ghosts[i] = {};
      g.Ghosts[i].Roaming = kTrue;
      g.Ghosts[i].X = static_cast<Integer>(Centre(26));
      g.Ghosts[i].Y = static_cast<Integer>(Centre(29));
    }
    GhostInfo& blue = g.Ghosts[1];
    blue.X = static_cast<Integer>(k.ghost.x);
    blue.Y = static_cast<Integer>(k.ghost.y);
    blue.Dir = k.ghost.dir;
    blue.Offset = offsetOf(k.ghost);
    blue.Speed = k.speed;
    blue.Scared = 100;
    blue.MoveToggle = 0;  // a blue ghost moves on every other tick: this one
    // Every actor drawn where it stands, as the tick before would have left it.
    for (std::size_t i = 0; i <= 4; ++i) {
      const int x = i == 0 ? p.X : g.Ghosts[i].X, y = i == 0 ? p.Y : g.Ghosts[i].Y;
      g.Sprites[i].X = static_cast<Integer>(x - 16);
      g.Sprites[i].Y = static_cast<Integer>(y - 16);
    }
    DrawSprites(g);

    GameTick(g);
    ASSERT_EQ(blue.Eaten, kTrue);
    ASSERT_FALSE(g.Sprites[1].X == blue.X - 16 && g.Sprites[1].Y == blue.Y - 16)
        << "the catch must have moved the ghost off the place it was drawn at";
    GameTick(g);
    EraseSprites(g);  // what is left is the play field without its actors

    const auto restored = Screen();
    DrawMaze(g);  // the same maze and pills, drawn afresh
    const auto clean = Screen();
    int differing = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
      if (restored[i] != clean[i] && ++differing == 1) {
        ADD_FAILURE() << "first difference at (" << i % 448 << ", " << i / 448 << ")";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(DrawingTest, SpritesAtTheEdgesAreClipped) {
  const auto before = Screen();
  for (const auto& [x, y] : {std::pair{-16, 100}, {432, 100}, {100, -20}, {100, 480}}) {
    DrawSprite(g, x, y, 0, 128, 0);
    RestoreBackground(g, x, y, 0);
    EXPECT_EQ(Screen(), before) << x << "," << y;
  }
}

// Which mask a sprite is cut out with: a ghost's body, its eyes once eaten,
// and the column 128 to the right of the picture for Gulpo and the fruit.
// Each candidate mask's top-left pixel (outside every disc, so the picture
// adds nothing there) is tagged with its own column; drawn over a white
// screen, the sprite's top-left pixel then names the mask that was used.
TEST_F(DrawingTest, EachSpriteIsCutOutWithItsOwnMask) {
  struct Case {
    const char* what;
    int slot, srcX, srcY;
    bool eaten;
    int maskX;
  } cases[] = {
      {"a ghost", 2, 32, 32, false, kBodyMaskX},
      {"a frightened ghost", 3, kBlueGhostX, 64, false, kBodyMaskX},
      {"an eaten ghost's eyes", 2, kEyesX, 32, true, kEyesMaskX},
      {"Gulpo, whatever ghost 0 says", 0, 32, 128, true, 32 + 128},
      {"the fruit of level 5", 5, 0, 288, false, 0 + 128},
  };
  const auto tag = [](int maskX) { return static_cast<Pixel>(0x100 + maskX); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Surface& sheet = g.frm.pctTiles;
    for (const int maskX : {k.srcX + 128, kBodyMaskX, kEyesMaskX}) {
      if (maskX + 32 <= sheet.width) sheet.Row(k.srcY)[maskX] = tag(maskX);
    }
    std::fill(g.frm.pctScreen.Image().begin(), g.frm.pctScreen.Image().end(), Pixel{0xFFFFFF});
    if (k.slot <= 4) g.Ghosts[static_cast<std::size_t>(k.slot)].Eaten = k.eaten ? kTrue : kFalse;
    DrawSprite(g, 64, 96, k.srcX, k.srcY, k.slot);
    EXPECT_EQ(g.frm.pctScreen.At(64, 96), tag(k.maskX));
    EXPECT_EQ(g.frm.pctScreen.At(80, 112), CellColor(k.srcX, k.srcY)) << "the picture shows through";
    rig.BuildPlayField();
  }
}

TEST_F(DrawingTest, FrightenedGhostsBlinkDuringTheirLastTicks) {
  struct Case {
    Integer speed, scared, flashBefore;
    bool blue;
  } cases[] = {
      {1, 200, 0, true},   // not yet in the last 200 ticks
      {1, 199, 6, false},  // FlashCount becomes 7: own colour
      {1, 199, 7, true},   // becomes 8: blue
      {1, 199, 14, true},  // becomes 15
      {1, 199, 15, false}, // wraps to 0
      {2, 100, 0, true},   // at turbo the phase is 200 / 2
      {2, 99, 0, false},
      {4, 49, 10, true},
      {1, 0, 10, false},   // not frightened at all
  };
  for (const Case& k : cases) {
    g.Game.Speed = k.speed;
    g.Player.FlashCount = k.flashBefore;
    g.Ghosts[1].Scared = k.scared;
    g.Sprites[1] = {};
    g.Sprites[1].X = 100;
    g.Sprites[1].Y = 100;
    DrawSprites(g);
    EXPECT_EQ(g.Sprites[1].SrcX == kBlueGhostX, k.blue)
        << "speed " << k.speed << " scared " << k.scared << " flash " << k.flashBefore;
    EraseSprites(g);
  }
}

TEST_F(DrawingTest, StatusBarShowsReserveLivesAndLevelFruits) {
  g.Player.Lives = 6;
  g.Player.Level = 8;
  ShowStatus(g);
  const Surface& bar = g.frm.pctStats;
  const Pixel life = CellColor(kLifeIconX, kLifeIconY);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar.At(32 * i + 16, 16), life) << "life icon " << i;
  EXPECT_NE(bar.At(32 * 5 + 16, 16), life) << "the life in play has no icon";
  for (int level = 1; level <= 8; ++level) {
    const int x = 416 - 32 * (level - 1);
    EXPECT_EQ(bar.At(x + 16, 16), CellColor(32 * ((level - 1) % 4), 256 + 32 * ((level - 1) / 4)))
        << "fruit of level " << level;
  }
  g.Player.Lives = 1;
  g.Player.Level = 1;
  ShowStatus(g);
  EXPECT_EQ(bar.At(16, 16), 0u) << "cleared before redrawing";
  EXPECT_EQ(bar.At(416 + 16, 16), CellColor(0, 256));
}

}  // namespace
}  // namespace gulpo
