#pragma once
// The attract screen between games and the cabinet's key commands.

#include "frontend/program_state.h"
#include "game/cabinet.h"

namespace gulpo {

void FlashTick(Cabinet& g);  // tmrFlash: "INSERT COINS" on and off
void LinkTick(Cabinet& g);   // tmrLink: the web address in a new colour
void ShowCredits(Cabinet& g);
void QuitGame(ProgramState& p);
// Leaves whatever the cabinet was showing (a game, paused or not, its intro)
// for the attract screen, as a game over does; a replay ends this way.
void ShowAttract(Cabinet& g, ProgramState& p);
// The window's key-down event, given the key's virtual-key code.
void KeyDown(Cabinet& g, ProgramState& p, int keyCode);

}  // namespace gulpo
