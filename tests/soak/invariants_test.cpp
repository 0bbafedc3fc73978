// The soak's checks must each catch the fault they are there for, and pass
// the edge values that are still fine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/soak/invariants.h"
#include "tests/support/fixture.h"

namespace gulpo::soak {
namespace {

// A two-player game in which player 2 has had a turn and left two pills.
void WaitingPlayer(Cabinet& c, Integer pills) {
  // Player 0 is current, so CheckStoredPills looks at player index 1. It counts Stored cells
  // holding a pill or power pill across rows 0 to 30, which gives 2 for these two cells if the
  // Stored layer holds nothing else.
  c.Game.NumPlayers = 2;
  c.Game.CurPlayer = 0;
  // Without this, CheckStoredPills returns before counting anything.
  c.Players[1].FreshStart = kFalse;
  c.Players[1].PillsLeft = pills;
  c.Maze[3][5].Stored = kPill;
  c.Maze[7][20].Stored = kPowerPill;
}

// SetUp starts a game, so the Playing branches apply: Level must be 1 to 8, and exactly one of
// tmrReady and tmrKeyBoard must run.
struct SoakChecks : ::testing::Test {
  testing::Rig rig;
  Cabinet& g = rig.g();
  void SetUp() override { rig.StartPlaying(); }
};

// Five hundred ticks of a freshly started game. The baseline is taken after the start, so only
// blits clipped during these ticks would count, and ASSERT stops at the first broken tick, naming
// it.
TEST_F(SoakChecks, APlayedGameHoldsEveryInvariant) {
  const Baseline base = TakeBaseline(g);
  for (int i = 0; i < 500; ++i) {
    rig.Ticks(1);
    ASSERT_EQ(CheckInvariants(g, base), "") << "after tick " << i;
  }
}

// Each row changes one field to a value just past, or just inside, a checked range. For example,
// Player.X = 447 passes because X may go up to kFieldWidth - 1, while 448 fails.
TEST_F(SoakChecks, EachCheckCatchesItsFault) {
  struct Case {
    const char* what;
    std::function<void(Cabinet&)> change;
    // An empty string means the change must leave CheckInvariants returning "".
    const char* expected;  // part of the message, or "" when the state is still fine
  } cases[] = {
      {"pill count one too high", [](Cabinet& c) { ++c.Player.PillsLeft; }, "PillsLeft"},
      {"pill eaten without counting", [](Cabinet& c) { c.Maze[1][1].Content = kEmpty; }, "PillsLeft"},
      {"a pill in row 31 is outside the maze",
       [](Cabinet& c) { c.Maze[5][31].Content = kPill; }, ""},
      {"Gulpo at the right edge", [](Cabinet& c) { c.Player.X = 447; }, ""},
      {"Gulpo past the right edge", [](Cabinet& c) { c.Player.X = 448; }, "Player.X is 448"},
      {"Gulpo left of the field", [](Cabinet& c) { c.Player.X = -1; }, "Player.X"},
      {"ghost below the field", [](Cabinet& c) { c.Ghosts[3].Y = 496; }, "Ghosts[3].Y"},
      {"ghost offset past a tile", [](Cabinet& c) { c.Ghosts[2].Offset = 16; }, "Ghosts[2].Offset"},
      {"ghost direction", [](Cabinet& c) { c.Ghosts[4].Dir = -1; }, "Ghosts[4].Dir"},
      {"ghost frightened too long", [](Cabinet& c) { c.Ghosts[1].Scared = 1001; }, "Ghosts[1].Scared"},
      {"Gulpo's direction", [](Cabinet& c) { c.Player.Dir = 4; }, "Player.Dir"},
      {"lives below zero", [](Cabinet& c) { c.Player.Lives = -1; }, "Player.Lives"},
      {"stored player's lives", [](Cabinet& c) { c.Players[1].Lives = -1; }, "Players[1].Lives"},
      {"level past 8", [](Cabinet& c) { c.Player.Level = 9; }, "Player.Level"},
      {"level 0 while playing", [](Cabinet& c) { c.Player.Level = 0; }, "Player.Level"},
      {"credits past 99", [](Cabinet& c) { c.Game.Credits = 100; }, "Game.Credits"},
      {"speed 3", [](Cabinet& c) { c.Game.Speed = 3; }, "Game.Speed"},
      {"fifth ghost in a chain", [](Cabinet& c) { c.Player.GhostChain = 5; }, "GhostChain"},
      {"flash count", [](Cabinet& c) { c.Player.FlashCount = 16; }, "FlashCount"},
      {"animation frame", [](Cabinet& c) { c.Player.AnimFrame = 4; }, "AnimFrame"},
      {"sprite at the edges", [](Cabinet& c) { c.Sprites[4].X = 448; c.Sprites[4].Y = -32; }, ""},
      {"sprite off the right", [](Cabinet& c) { c.Sprites[4].X = 449; }, "Sprites[4].X"},
      {"sprite's old place", [](Cabinet& c) { c.Sprites[0].OldY = 496; }, "Sprites[0].OldY"},
      {"intro and game tick at once", [](Cabinet& c) { c.frm.tmrReady.enabled = true; }, "tmrReady on"},
      {"no tick while playing",
       [](Cabinet& c) { c.frm.tmrKeyBoard.enabled = false; }, "tmrKeyBoard off"},
      {"a sprite drawn half off the maze",
       [](Cabinet& c) { BitBlt(c.frm.pctScreen, 430, 10, 32, 32, c.frm.pctTiles, 0, 0, RasterOp::SRCCOPY); },
       "pctScreen had to be clipped"},
      {"a block read from outside the sheet",
       [](Cabinet& c) { BitBlt(c.frm.pctBack, 0, 0, 32, 32, c.frm.pctTiles, 240, 0, RasterOp::SRCCOPY); },
       "pctBack had to be clipped"},
      {"the waiting player's pills match their stored maze",
       [](Cabinet& c) { WaitingPlayer(c, 2); }, ""},
      {"the waiting player's stored maze lost a pill",
       [](Cabinet& c) { WaitingPlayer(c, 2); c.Maze[3][5].Stored = kEmpty; }, "stored maze holds 1"},
  };
  for (const Case& c : cases) {
    // A new rig per case keeps one case's change out of the next. The check before the change
    // proves any failure afterwards comes from the change.
    testing::Rig fresh;
    fresh.StartPlaying();
    // The baseline is taken before the change, so a blit clipped by the change shows up as a
    // nonzero difference in CheckTransfers.
    const Baseline base = TakeBaseline(fresh.g());
    ASSERT_EQ(CheckInvariants(fresh.g(), base), "") << c.what << ": fine before the change";
    c.change(fresh.g());
    const std::string failure = CheckInvariants(fresh.g(), base);
    // For an empty expected text the failure must be empty. Otherwise it only needs to contain
    // that text, because CheckInvariants reports the first failure with its values around it.
    if (*c.expected == '\0') {
      EXPECT_EQ(failure, "") << c.what;
    } else {
      EXPECT_NE(failure.find(c.expected), std::string::npos) << c.what << ": got '" << failure << "'";
    }
  }
}

// Playing goes off while tmrKeyBoard keeps running, which reaches the between-games branch of
// CheckTimers. The checks that run before it must still pass for its message to be the one
// returned.
TEST_F(SoakChecks, BetweenGamesNoGameTimerRuns) {
  g.Game.Playing = kFalse;
  g.frm.tmrReady.enabled = false;
  g.frm.tmrKeyBoard.enabled = true;
  EXPECT_NE(CheckInvariants(g, TakeBaseline(g)).find("between games"), std::string::npos);
}

// Names match whatever their letter case, but only as a whole. So "eatpills" and "fruit" fail even
// though they share a start with a known name, and the empty name fails too.
TEST(SoakSounds, KnowsTheGamesSoundsWhateverTheCase) {
  struct Case {
    const char* name;
    bool known;
  } cases[] = {{"eatpill", true}, {"Fruiteat", true}, {"STARTMUSICOLD", true},
               {"fruit", false},  {"eatpills", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsKnownSound(c.name), c.known) << c.name;
}

}  // namespace
}  // namespace gulpo::soak
