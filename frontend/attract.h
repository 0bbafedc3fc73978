#pragma once
// The attract screen between games and the cabinet's key commands.

#include "game/cabinet.h"

namespace gulpo {

void FlashTick(Cabinet& g);  // tmrFlash: "INSERT COINS" on and off
void LinkTick(Cabinet& g);   // tmrLink: the web address in a new colour
void ShowCredits(Cabinet& g);
void QuitGame(Cabinet& g);
// The graphics set and the speed, set as the E and S keys set them: the
// game's records and the attract screen's captions. Start-up applies the
// saved ones through these.
void SetGraphicsSet(Cabinet& g, bool enhanced);
void SetSpeed(Cabinet& g, Integer speed);  // 1, 2 or 4
// The window's key-down event, given the key's virtual-key code.
void KeyDown(Cabinet& g, int keyCode);

}  // namespace gulpo
