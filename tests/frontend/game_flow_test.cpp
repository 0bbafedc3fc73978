// Whole games through the headless program, as a player drives them: coins,
// starts, the READY! intro, lives, levels, turns, the fruit and game over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frontend/attract.h"
#include "game/game.h"
#include "game/movement.h"
#include "game/sprites.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

using testing::Rig;

// The rig is declared first so that g and p, bound to its cabinet and program, are made after it;
// each test gets a fresh rig, and g.Player is the current player's state while g.Players holds
// each player's kept copy.
struct GameFlow : ::testing::Test {
  Rig rig;
  Cabinet& g = rig.g();
  HeadlessProgram& p = *rig.program;

  // Advances 10 ms at a time until `done` holds; fails after `limitMs`.
  bool RunUntil(const std::function<bool()>& done, std::int64_t limitMs = 600000) {
    // The condition is checked before each 10 ms step, so a condition already true costs no game
    // time; the default limit is ten minutes of game time.
    for (std::int64_t t = 0; t < limitMs; t += 10) {
      if (done()) return true;
      p.Wait(10);
    }
    // Catches a condition reached by the very last step of the loop.
    return done();
  }
  bool Intro() const { return g.frm.tmrReady.enabled; }
  // The keyboard timer runs only while the game tick does, so it stands for play; the ready timer
  // runs only during the READY! intro.
  bool Play() const { return g.frm.tmrKeyBoard.enabled; }
  // Leaves one pill, right in front of Gulpo's start, so the next steps clear the level.
  void LeaveOnePill() {
    for (auto& column : g.Maze) {
      for (auto& cell : column) {
        if (cell.Content == kPill || cell.Content == kPowerPill) cell.Content = kEmpty;
      }
    }
    g.Maze[15][23].Content = kPill;
    // PillsLeft must match the single pill left in the maze, so eating it brings the count to zero
    // and clears the level.
    g.Player.PillsLeft = 1;
  }
  // Puts ghost 1 on Gulpo, not frightened: the next tick is a catch.
  void GhostOnGulpo() {
    g.Ghosts[1].X = g.Player.X;
    g.Ghosts[1].Y = g.Player.Y;
    g.Ghosts[1].Scared = 0;
    g.Ghosts[1].Eaten = kFalse;
  }
  // Measures an intro: ms from now until the game tick runs again.
  std::int64_t IntroLength() {
    // Measured on the host's clock, in 10 ms steps, so lengths come out as game time and are
    // multiples of 10.
    const std::int64_t start = g.host->NowMs();
    EXPECT_TRUE(RunUntil([&] { return Play(); }));
    return g.host->NowMs() - start;
  }
};

TEST_F(GameFlow, OnePlayerFromCoinToGameOver) {
  p.Key(kKeyI);
  EXPECT_EQ(g.frm.lblCoins.caption, "1 CREDIT");
  EXPECT_EQ(g.frm.lblPlayers.caption, "1 PLAY ONLY");
  EXPECT_EQ(p.TakeSounds(), std::vector<std::string>{"fruiteat"});
  p.Key(kKey1);
  EXPECT_EQ(g.Game.Credits, 0);
  EXPECT_EQ(g.frm.lblCoins.caption, "0 CREDITS");
  EXPECT_EQ(g.Game.Playing, kTrue);
  EXPECT_TRUE(g.frm.pctScreen.visible);
  EXPECT_FALSE(g.frm.lblKeys.visible);
  EXPECT_FALSE(g.frm.tmrLink.enabled || g.frm.tmrFlash.enabled);
  EXPECT_EQ(g.frm.lblHiscore.caption, "10000");
  EXPECT_EQ(p.TakeSounds(), std::vector<std::string>{"startMusic"});
  // A new game's intro is 4500 ms; after a lost life it is 3000 ms.
  EXPECT_EQ(IntroLength(), 4500) << "the long intro of a new game";

  // Nobody steers: the ghosts catch Gulpo three times.
  int caught = 0;
  // The bound of ten ends the loop should the game never end; each pass waits for the tick to
  // stop, which here is a catch.
  while (g.Game.Playing && caught < 10) {
    ASSERT_TRUE(RunUntil([&] { return !Play(); }));
    ++caught;
    if (!g.Game.Playing) break;
    // Three lives at the start: the first catch leaves 2, the second 1, and the third ends the
    // game.
    EXPECT_EQ(g.Player.Lives, 3 - caught);
    EXPECT_EQ(IntroLength(), 3000) << "the short intro after a lost life";
  }
  EXPECT_EQ(caught, 3);
  EXPECT_EQ(g.Player.Lives, 0);
  EXPECT_FALSE(g.frm.pctScreen.visible);
  EXPECT_TRUE(g.frm.lblKeys.visible);
  EXPECT_TRUE(g.frm.tmrLink.enabled && g.frm.tmrFlash.enabled);
  EXPECT_FALSE(g.frm.tmrKeyBoard.enabled || g.frm.tmrReady.enabled);
  EXPECT_EQ(g.frm.lblScore.caption, std::to_string(g.Player.Score)) << "the last score stays";
  const auto sounds = p.TakeSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "killed"), 3);
}

TEST_F(GameFlow, ReadyBlinksFourTimesThenThree) {
  p.Key(kKeyI);
  p.Key(kKey1);
  std::vector<std::string> captions;
  // Nine samples 500 ms apart: READY! on every other one for the first eight, then blank at 4500
  // ms, the moment play begins.
  for (int i = 0; i < 9; ++i) {
    p.Wait(500);
    captions.push_back(g.frm.lblReady.caption);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"READY!", "", "READY!", "", "READY!", "", "READY!", "", ""}));
  EXPECT_EQ(g.frm.lblPlayer.caption, "") << "no PLAYER caption in a one-player game";
  EXPECT_EQ(g.frm.ReadyCount, 0);
}

TEST_F(GameFlow, TwoPlayersTakeTurnsWithTheirOwnPills) {
  p.Key(kKeyI);
  p.Key(kKey2);
  EXPECT_EQ(g.Game.Credits, 1) << "2 with one credit does nothing";
  EXPECT_EQ(g.Game.Playing, kFalse);
  p.Key(kKeyI);
  EXPECT_EQ(g.frm.lblPlayers.caption, "1 OR 2 PLAY");
  p.Key(kKey2);
  EXPECT_EQ(g.Game.Credits, 0);
  EXPECT_EQ(g.Game.NumPlayers, 2);
  // The PLAYER 1 caption is up half a second into a two-player intro.
  p.Wait(500);
  EXPECT_EQ(g.frm.lblPlayer.caption, "PLAYER 1");
  ASSERT_TRUE(RunUntil([&] { return Play(); }));

  // Player 1 eats a few pills, then is caught.
  p.Press(VK_RIGHT);
  p.Wait(300);
  p.Release(VK_RIGHT);
  const Integer p1Pills = g.Player.PillsLeft;
  // 244 is a full maze's count, so eating has started.
  ASSERT_LT(p1Pills, 244);
  GhostOnGulpo();
  p.Wait(10);
  // One tick after the catch the turn passes to index 1, and player 1's lives and pills are kept
  // in Players[0].
  EXPECT_EQ(g.Game.CurPlayer, 1);
  EXPECT_EQ(g.Player.PillsLeft, 244) << "player 2 starts a fresh maze";
  EXPECT_EQ(g.Player.Lives, 3);
  EXPECT_EQ(g.Players[0].Lives, 2);
  EXPECT_EQ(g.Players[0].PillsLeft, p1Pills);
  EXPECT_EQ(IntroLength(), 4500) << "the second player's first turn is a new game";

  // Player 2 is caught: back to player 1's maze, pills as they were left.
  GhostOnGulpo();
  p.Wait(10);
  EXPECT_EQ(g.Game.CurPlayer, 0);
  EXPECT_EQ(g.Player.PillsLeft, p1Pills);
  EXPECT_EQ(g.Maze[15][23].Content, kEmpty) << "player 1's eaten pill stays eaten";
  p.Wait(500);
  EXPECT_EQ(g.frm.lblPlayer.caption, "PLAYER 1");
  // Back to a player already started, the intro is 2500 ms.
  EXPECT_EQ(IntroLength(), 2500);

  // Player 2 runs out of lives; from then on player 1 plays alone.
  g.Players[1].Lives = 0;
  GhostOnGulpo();
  p.Wait(10);
  EXPECT_EQ(g.Game.CurPlayer, 0) << "a player without lives is skipped";
  EXPECT_EQ(g.Player.Lives, 1);
  ASSERT_TRUE(RunUntil([&] { return Play(); }));
  GhostOnGulpo();
  p.Wait(10);
  EXPECT_EQ(g.Game.Playing, kFalse) << "game over when neither has a life";
}

TEST_F(GameFlow, AClearedLevelStartsTheNextWith1000Points) {
  rig.StartPlaying();
  LeaveOnePill();
  const Long score = g.Player.Score;
  ASSERT_TRUE(RunUntil([&] { return !Play(); }));
  EXPECT_EQ(g.Player.Level, 2);
  // 10 for the last pill and 1000 for clearing the level.
  EXPECT_EQ(g.Player.Score, score + 10 + 1000);
  EXPECT_EQ(g.Player.PillsLeft, 244);
  EXPECT_EQ(g.Player.Ticks, 0);
  EXPECT_EQ(g.Player.X, 224) << "actors back on their start places";
  EXPECT_EQ(IntroLength(), 4500);

  // Eight more clears, from level 2 to what would be level 10, each waiting for the clear and then
  // for the next intro to end; the level number stops at 8.
  for (int level = 3; level <= 10; ++level) {
    LeaveOnePill();
    ASSERT_TRUE(RunUntil([&] { return !Play(); }));
    ASSERT_TRUE(RunUntil([&] { return Play(); }));
  }
  EXPECT_EQ(g.Player.Level, 8) << "level 8 is the last distinct level";
}

TEST_F(GameFlow, ACatchOnTheLastPillClearsTheLevelAfterTheIntro) {
  rig.StartPlaying();
  LeaveOnePill();
  // Waits up to 20 ticks for Gulpo to reach a cell centre, so eating the last pill and the catch
  // fall on the same tick.
  for (int i = 0; i < 20 && g.Player.Offset != 0; ++i) p.Wait(10);
  ASSERT_EQ(g.Player.Offset, 0) << "on the centre before the last pill";
  GhostOnGulpo();
  p.Wait(10);
  EXPECT_EQ(g.Player.PillsLeft, 0);
  EXPECT_EQ(g.Player.Lives, 2) << "the catch wins";
  EXPECT_EQ(g.Player.Level, 1);
  ASSERT_TRUE(RunUntil([&] { return Play(); }));
  p.Wait(10);
  EXPECT_EQ(g.Player.Level, 2) << "cleared on the first tick after the intro";
}

TEST_F(GameFlow, TheFruitComesAndGoesOnItsTicksAtEverySpeed) {
  // A fresh rig per speed, since S only steps the speed round from normal through turbo to expert.
  for (const int speed : {1, 2, 4}) {
    Rig fresh;
    Cabinet& game = fresh.g();
    HeadlessProgram& prog = *fresh.program;
    while (game.Game.Speed != speed) prog.Key(kKeyS);
    fresh.StartPlaying();
    // The fruit's ticks shrink with speed: at speed 2 it shows at tick 2000 and goes at 2500.
    const Long place = 4000 / speed, remove = 5000 / speed;
    // Keep Gulpo safe and away from the fruit: the ghosts are parked in
    // the house every tick (only the fruit's timing is under test here).
    auto park = [&game] {
      for (std::size_t i = 1; i <= 4; ++i) {
        game.Ghosts[i].X = 224;
        game.Ghosts[i].Y = 232;
        game.Ghosts[i].Roaming = kFalse;
        game.Ghosts[i].Dir = kUp;
      }
    };
    // Stops one tick short so the next tick can be checked to be the one that shows the fruit.
    while (game.Player.Ticks < place - 1) {
      park();
      prog.Wait(10);
    }
    EXPECT_EQ(game.Player.FruitShown, kFalse);
    park();
    prog.Wait(10);
    EXPECT_EQ(game.Player.Ticks, place) << "speed " << speed;
    EXPECT_EQ(game.Player.FruitShown, kTrue);
    EXPECT_EQ(game.frm.pctScreen.At(232, 280), testing::CellColor(0, 256)) << "level 1's fruit drawn";
    while (game.Player.Ticks < remove) {
      park();
      prog.Wait(10);
    }
    EXPECT_EQ(game.Player.FruitGone, kFalse);
    park();
    prog.Wait(10);
    EXPECT_EQ(game.Player.FruitGone, kTrue) << "removed when Ticks is " << remove << " at the start of a tick";
    EXPECT_EQ(game.Player.FruitShown, kTrue) << "never eaten";
    // Once removed, the screen at the fruit's place is the background picture again.
    EXPECT_EQ(game.frm.pctScreen.At(232, 280), game.frm.pctpicture.At(232, 280));
  }
}

TEST_F(GameFlow, EatingTheFruitScoresAndWipesIt) {
  rig.StartPlaying();
  // At normal speed the fruit shows at tick 4000, so one more tick shows it.
  g.Player.Ticks = 3999;
  p.Wait(10);
  ASSERT_EQ(g.Player.FruitShown, kTrue);
  p.TakeSounds();
  const Long score = g.Player.Score;
  g.Player.X = static_cast<Integer>(kFruitX - 1);  // on the fruit's row, moving right
  g.Player.Y = kFruitY;
  g.Player.Dir = kRight;
  g.Player.Offset = 7;
  // Ghosts are kept out of their roaming so none catches Gulpo on the tick under test.
  for (std::size_t i = 1; i <= 4; ++i) g.Ghosts[i].Roaming = kFalse;
  p.Wait(10);
  // Level 1's fruit is worth 500; its sound, "Fruiteat", is a different name from the coin's
  // "fruiteat".
  EXPECT_EQ(g.Player.Score, score + 500);
  EXPECT_EQ(g.Player.FruitShown, kFalse);
  EXPECT_EQ(g.Player.FruitGone, kTrue);
  const auto sounds = p.TakeSounds();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Fruiteat"), sounds.end());
}

TEST_F(GameFlow, CabinetKeys) {
  // Credits stop at 99, and each press past it makes no sound, so 99 sounds for 120 presses.
  for (int i = 0; i < 120; ++i) p.Key(kKeyI);
  EXPECT_EQ(g.Game.Credits, 99);
  EXPECT_EQ(p.TakeSounds().size(), 99u) << "at 99 the I key does nothing, not even the sound";
  EXPECT_EQ(g.frm.lblCoins.caption, "99 CREDITS");

  // S cycles normal, turbo, expert and back to normal.
  p.Key(kKeyS);
  EXPECT_EQ(g.frm.lblSpeed.caption, "TURBO SPEED!");
  p.Key(kKeyS);
  EXPECT_EQ(g.frm.lblSpeed.caption, "EXPERT SPEED!!");
  p.Key(kKeyS);
  EXPECT_EQ(g.frm.lblSpeed.caption, "NORMAL SPEED");
  EXPECT_EQ(g.Game.Speed, 1);
  p.Key(kKeyE);
  EXPECT_EQ(g.frm.lblTitle.caption, "ORIGINAL GULPO");
  EXPECT_EQ(g.Game.Enhanced, kFalse);

  // CurPlayer is set by hand to show that a one-player start does not reset it; in original
  // graphics the start music is "startMusicold".
  g.Game.CurPlayer = 1;
  p.Key(kKey1);
  EXPECT_EQ(g.Game.CurPlayer, 1) << "a one-player start leaves CurPlayer";
  EXPECT_EQ(p.TakeSounds(), std::vector<std::string>{"startMusicold"});
  // During the intro and the game, E and S do nothing, I still counts.
  p.Key(kKeyE);
  p.Key(kKeyS);
  p.Key(kKey2);
  EXPECT_EQ(g.Game.Enhanced, kFalse);
  EXPECT_EQ(g.Game.Speed, 1);
  EXPECT_EQ(g.Game.NumPlayers, 1);
  // 5000 ms is past the 4500 ms intro, so E and S are ignored in play too; the credits stand at 98
  // after the start spent one.
  p.Wait(5000);
  p.Key(kKeyE);
  p.Key(kKeyS);
  EXPECT_EQ(g.frm.lblTitle.caption, "ORIGINAL GULPO");
  EXPECT_EQ(g.frm.lblSpeed.caption, "NORMAL SPEED");
  EXPECT_EQ(g.Game.Credits, 98);
  p.TakeSounds();
  p.Key(kKeyI);
  EXPECT_EQ(g.Game.Credits, 99);
  EXPECT_EQ(p.TakeSounds(), std::vector<std::string>{"fruiteat"});

  p.Key(VK_ESCAPE);
  EXPECT_TRUE(p.Ended()) << "Esc ends the program, also in a game";
}

TEST_F(GameFlow, AttractScreenBlinksAndColoursTheLink) {
  std::vector<std::uint32_t> insert;
  // Twenty samples 100 ms apart: the link changes colour on at least 18, and every fifth sample
  // sees the insert caption alternate black and white.
  std::uint32_t lastLink = g.frm.lblLink.colorBGR;
  int linkChanges = 0;
  for (int i = 0; i < 20; ++i) {
    p.Wait(100);
    linkChanges += g.frm.lblLink.colorBGR != lastLink;
    lastLink = g.frm.lblLink.colorBGR;
    if (i % 5 == 4) insert.push_back(g.frm.lblInsert.colorBGR);
  }
  EXPECT_EQ(insert, (std::vector<std::uint32_t>{0, kWhiteBGR, 0, kWhiteBGR}));
  EXPECT_GE(linkChanges, 18);
  // The first link colour comes from the first three draws.
  Random r;
  const auto c = [&r] { return static_cast<std::uint32_t>(std::nearbyint(r.Next() * 255.0)); };
  const std::uint32_t red = c(), green = c(), blue = c();
  // A separate rig, since this test's own program has already used up draws during the loop.
  Rig other;
  other.program->Wait(100);
  EXPECT_EQ(other.g().frm.lblLink.colorBGR, red | green << 8 | blue << 16);
}

}  // namespace
}  // namespace gulpo
