#include <string>

#include "game/arith.h"
#include "game/game.h"
#include "game/maze.h"
#include "game/movement.h"
#include "game/scoring.h"
#include "game/sprites.h"
#include "game/status_bar.h"

namespace gulpo {
namespace {

// The fruit's times, in ticks at speed 1; each speed divides them exactly.
constexpr Long kFruitPlaceTicks = 4000;
constexpr Long kFruitRemoveTicks = 5000;

// A time in ticks at speed 1 at the game's speed. The speed is 1, 2 or 4:
// a division by a constant is a shift, where one by the speed itself would
// stall every tick.
Long AtSpeed(Long ticks, Integer speed) {
  switch (speed) {
    case 1: return ticks;
    case 2: return ticks / 2;
    case 4: return ticks / 4;
    default: return ticks / speed;
  }
}

// The fruit's times at the game's speed, worked out once a tick: nothing
// in a tick changes the speed (only a key on the attract screen does).
struct FruitTimes {
  Long place, remove;
};
FruitTimes FruitTimesAt(Integer speed) { return {AtSpeed(kFruitPlaceTicks, speed), AtSpeed(kFruitRemoveTicks, speed)}; }

void RemoveFruitWhenDue(Cabinet& g, const FruitTimes& fruit) {
  PlayerInfo& p = g.Player;
  if (p.Ticks == fruit.remove || (p.Ticks >= fruit.place && !p.FruitShown && !p.FruitGone)) {
    RestoreBackground(g, kFruitLeft, kFruitTop, kFruitSlot);
    p.FruitGone = kTrue;
  }
}

void PlayOn(Cabinet& g, const FruitTimes& fruit) {
  PlayerInfo& p = g.Player;
  Window& w = g.frm;
  if (p.AtePill && w.KeepsPixels()) {
    // The tile Gulpo ate in lies one tile ahead of where it stood.
    const auto dir = static_cast<std::size_t>(p.Dir);
    const int x = g.Sprites[0].OldX + kDirX[dir] * 16 + 8;
    const int y = g.Sprites[0].OldY + kDirY[dir] * 16 + 8;
    BitBlt(w.pctScreen, x, y, 16, 16, w.pctpicture, x, y, RasterOp::SRCCOPY);
  }
  if (p.Ticks == fruit.place) {
    const SheetCell cell = FruitCell(p.Level);
    DrawSprite(g, kFruitLeft, kFruitTop, cell.x, cell.y, kFruitSlot);
    p.FruitShown = kTrue;
    p.FruitGone = kFalse;
  }
  // The window shows the play field as drawn once the tick ends.
  DrawSprites(g);
}

void ClearLevel(Cabinet& g) {
  PlayerInfo& p = g.Player;
  p.Ticks = 0;
  ++p.Level;
  p.FreshStart = kTrue;
  if (p.Level > 8) p.Level = 8;
  AddScore(g, 1000);
  StartLevel(g);
}

}  // namespace

void ShowAttractScreen(Cabinet& g) {
  Window& w = g.frm;
  g.Game.Playing = kFalse;
  w.tmrKeyBoard.Stop();
  w.tmrReady.Stop();
  w.ReadyCount = 0;
  w.lblReady.caption.clear();
  w.lblPlayer.caption.clear();
  w.pctScreen.Hide();
  w.pctStats.Clear();
  w.lblKeys.visible = true;
  g.StartTimer(w.tmrLink);
  g.StartTimer(w.tmrFlash);
}

void GameTick(Cabinet& g) {
  MoveGulpo(g);
  MoveGhosts(g);
  CheckCollisions(g);
  EraseSprites(g);
  const FruitTimes fruit = FruitTimesAt(g.Game.Speed);
  RemoveFruitWhenDue(g, fruit);
  ++g.Player.Ticks;
  if (g.Player.Dying) {
    GulpoDied(g);
  } else if (g.Player.PillsLeft > 0) {
    PlayOn(g, fruit);
  } else {
    ClearLevel(g);
  }
}

void StartGame(Cabinet& g) {
  Window& w = g.frm;
  PlayerInfo& p = g.Player;
  w.tmrLink.Stop();
  w.tmrFlash.Stop();
  w.pctScreen.Show();
  w.pctScreen.SetLeft(0);
  w.lblKeys.visible = false;
  p.Lives = 3;
  p.Level = 1;
  p.Score = 0;
  p.Ticks = 0;
  w.lblHiscore.caption = std::to_string(g.Game.HiScore);
  w.lblScore.caption = std::to_string(p.Score);
  p.FreshStart = kTrue;
  w.pctTiles.SetPicture(&g.assets->Sheet(g.Game.Enhanced == kTrue));
  StartLevel(g);
}

void StartLevel(Cabinet& g) {
  BuildMaze(g);
  ResetActors(g);
  ShowStatus(g);
  PlayStartMusic(g);
  PlayIntro(g);
}

void ResetActors(Cabinet& g) {
  PlayerInfo& p = g.Player;
  p.X = kGulpoStart.x;
  p.Y = kGulpoStart.y;
  p.Dir = kGulpoStart.dir;
  p.Offset = kGulpoStart.offset;
  p.Speed = g.Game.Speed;
  p.AnimFrame = 0;
  p.AnimStep = 1;
  p.AnimDelay = 0;
  DrawSprite(g, p.X - 16, p.Y - 16, kGulpoWhole.x, kGulpoWhole.y, 0);

  GhostInfo& first = g.Ghosts[1];
  first.X = kDoorX;
  first.Y = kDoorY;
  first.Dir = Round(2.0 + g.Rnd());
  first.Offset = 8;
  first.Speed = g.Game.Speed;
  first.Roaming = first.Eaten = first.Scared = 0;
  const SheetCell firstCell = GhostCell(1, first.Dir);
  DrawSprite(g, first.X - 16, first.Y - 16, firstCell.x, firstCell.y, 1);

  for (std::size_t i = 2; i <= 4; ++i) {
    GhostInfo& ghost = g.Ghosts[i];
    const StartPlace& s = kHouseStarts[i - 2];
    ghost.X = s.x;
    ghost.Y = s.y;
    ghost.Dir = s.dir;
    ghost.Offset = s.offset;
    ghost.Roaming = ghost.Eaten = ghost.HouseVisits = ghost.Scared = 0;
    ghost.Speed = g.Game.Speed;
  }
  for (int i = 2; i <= 4; ++i) {
    const GhostInfo& ghost = g.Ghosts[static_cast<std::size_t>(i)];
    const SheetCell cell = GhostCell(i, ghost.Dir);
    DrawSprite(g, ghost.X - 16, ghost.Y - 16, cell.x, cell.y, i);
  }
}

void GulpoDied(Cabinet& g) {
  g.Player.Dying = kFalse;
  --g.Player.Lives;
  const auto cur = static_cast<std::size_t>(g.Game.CurPlayer);
  g.Players[cur] = g.Player;
  if (g.Game.NumPlayers == 2 && g.Players[1 - cur].Lives > 0) {
    SwapPillLayers(g);
    DrawMaze(g);
    g.Game.CurPlayer = static_cast<Integer>(1 - g.Game.CurPlayer);
    g.Player = g.Players[static_cast<std::size_t>(g.Game.CurPlayer)];
    if (g.Players[static_cast<std::size_t>(g.Game.CurPlayer)].FreshStart) {
      // The other player has not played yet: a whole new game for them.
      StartGame(g);
      return;
    }
  }
  if (g.Player.Lives > 0) {
    ShowStatus(g);
    AddScore(g, 0);
    ResetActors(g);
    PlayIntro(g);
  } else {
    ShowAttractScreen(g);  // game over
  }
}

void PlayIntro(Cabinet& g) {
  g.frm.tmrKeyBoard.Stop();
  g.frm.lblReady.SetColor(kYellowBGR);
  g.StartTimer(g.frm.tmrReady);
}

void PlayStartMusic(Cabinet& g) {
  g.host->PlaySound(g.Game.Enhanced ? Sound::StartMusic : Sound::StartMusicOld, SND_ASYNC);
}

void ReadyTick(Cabinet& g) {
  Window& w = g.frm;
  ++w.ReadyCount;
  if (w.ReadyCount == (g.Player.FreshStart == kTrue ? 9 : 6)) {
    w.lblReady.caption.clear();
    w.lblPlayer.caption.clear();
    w.ReadyCount = 0;
    w.tmrReady.Stop();
    g.StartTimer(w.tmrKeyBoard);
  }
  if (w.ReadyCount % 2 != 0) {
    w.lblReady.caption = "READY!";
    if (g.Game.NumPlayers == 2) w.lblPlayer.caption = "PLAYER " + std::to_string(g.Game.CurPlayer + 1);
  } else {
    w.lblReady.caption.clear();
    w.lblPlayer.caption.clear();
  }
}

}  // namespace gulpo
