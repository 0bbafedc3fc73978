#pragma once
// The game loop: one GameTick per 10 ms while playing, and the operations
// around it that start a game, reset the actors, handle a lost life or a
// turn change, and run the READY! intro.

#include "game/cabinet.h"

namespace gulpo {

void GameTick(Cabinet& g);      // tmrKeyBoard's tick
void StartGame(Cabinet& g);
// How every level starts, a new game's first and each one after a cleared
// level: the maze filled and drawn, the actors home, the status bar, the
// start music and the READY! intro.
void StartLevel(Cabinet& g);
void ResetActors(Cabinet& g);
void GulpoDied(Cabinet& g);
void PlayIntro(Cabinet& g);
void PlayStartMusic(Cabinet& g);
void ReadyTick(Cabinet& g);     // tmrReady's tick
// The attract screen, from wherever the cabinet stands: at start-up, at game
// over, and when a replay ends mid-game or mid-intro. Starting its timers
// again leaves them on their phase when they already run.
void ShowAttractScreen(Cabinet& g);

// Where the fruit's sprite is drawn (its centre is 16 pixels in).
inline constexpr int kFruitLeft = 216, kFruitTop = 264;
inline constexpr int kFruitSlot = 5;

}  // namespace gulpo
