/*
 * Handles the cabinet's key-down commands and the attract screen's timers: coins go in, a game
 * starts for one or two players, and the graphics set and speed change only between games.
 */
#include "frontend/attract.h"

#include <string>

#include "frontend/mute.h"
#include "frontend/pause.h"
#include "game/arith.h"
#include "game/game.h"

namespace gulpo {

// Flips the flash flag each tick; the label is black while it is set and white while clear, so two
// ticks make one blink.
void FlashTick(Cabinet& g) {
  Window& w = g.frm;
  w.FlashOn = static_cast<Flag>(~w.FlashOn);
  w.lblInsert.SetColor(w.FlashOn ? 0 : kWhiteBGR);
}

void LinkTick(Cabinet& g) {
  // Three draws, in the order red, green, blue.
  const auto channel = [&g] { return static_cast<std::uint32_t>(Round(g.Rnd() * 255.0)); };
  const std::uint32_t red = channel();
  const std::uint32_t green = channel();
  const std::uint32_t blue = channel();
  // Red fills the low byte and blue the third, so a red of 255 alone gives 0x0000FF.
  g.frm.lblLink.SetColor(red | (green << 8) | (blue << 16));
}

// 0 credits: "0 CREDITS" and no player line; 1: "1 CREDIT", "1 PLAY ONLY"; 3: "3 CREDITS", "1 OR 2
// PLAY".
void ShowCredits(Cabinet& g) {
  Window& w = g.frm;
  const Integer credits = g.Game.Credits;
  w.lblCoins.caption = credits == 1 ? "1 CREDIT" : std::to_string(credits) + " CREDITS";
  w.lblPlayers.caption = credits == 0 ? "" : credits == 1 ? "1 PLAY ONLY" : "1 OR 2 PLAY";
}

void QuitGame(ProgramState& p) { p.ended = true; }

void ShowAttract(Cabinet& g, ProgramState& p) {
  ResumeGame(g, p);  // a paused game's timers, the attract screen's among them, go on
  ShowAttractScreen(g);
}

namespace {

void ShowGraphicsSet(Cabinet& g) {
  g.frm.lblTitle.caption = g.Game.Enhanced == kTrue ? "ENHANCED GULPO" : "ORIGINAL GULPO";
}

void ShowSpeed(Cabinet& g) {
  const char* caption = g.Game.Speed == 1   ? "NORMAL SPEED"
                        : g.Game.Speed == 2 ? "TURBO SPEED!"
                        : g.Game.Speed == 4 ? "EXPERT SPEED!!"
                                            : nullptr;
  if (caption != nullptr) g.frm.lblSpeed.caption = caption;
}

void ToggleGraphicsSet(Cabinet& g) {
  g.Game.Enhanced = static_cast<Flag>(~g.Game.Enhanced);
  ShowGraphicsSet(g);
}

void CycleSpeed(Cabinet& g) {
  g.Game.Speed = static_cast<Integer>(g.Game.Speed * 2);
  // Doubling steps 1 to 2 to 4; the 8 after 4 wraps back to 1.
  if (g.Game.Speed == 8) g.Game.Speed = 1;
  ShowSpeed(g);
}

}  // namespace

void KeyDown(Cabinet& g, ProgramState& p, int keyCode) {
  GameInfo& game = g.Game;
  // The pad's Start pauses during a game and starts a one-player game otherwise.
  if (keyCode == kPadStart) keyCode = game.Playing ? kKeyP : kKey1;
  // Each rule is its own test; the codes differ, so at most one fires.
  if (keyCode == VK_ESCAPE) {
    QuitGame(p);
    return;  // the program ends here
  }
  if (keyCode == kKeyE && !game.Playing) ToggleGraphicsSet(g);
  if (keyCode == kKeyS && !game.Playing) CycleSpeed(g);
  // Credits stop at 99; each coin sounds and refreshes the captions.
  if (keyCode == kKeyI && game.Credits < 99) {
    ++game.Credits;
    g.host->PlaySound(Sound::FruitEat, SND_ASYNC);
    ShowCredits(g);
  }
  if (keyCode == kKey1 && game.Credits > 0 && !game.Playing) {
    game.Credits = static_cast<Integer>(game.Credits - 1);
    game.NumPlayers = 1;
    ShowCredits(g);
    StartGame(g);
    game.Playing = kTrue;
  }
  // Two players cost two credits; player two gets three lives and CurPlayer starts at 0.
  if (keyCode == kKey2 && game.Credits > 1 && !game.Playing) {
    game.Credits = static_cast<Integer>(game.Credits - 2);
    game.NumPlayers = 2;
    game.CurPlayer = 0;
    g.Players[1].Lives = 3;
    g.Players[1].FreshStart = kTrue;
    ShowCredits(g);
    StartGame(g);
    game.Playing = kTrue;
  }
  if (keyCode == kKeyP && game.Playing) TogglePause(g, p);
  if (keyCode == kKeyM) ToggleMute(g);
}

}  // namespace gulpo
