#pragma once
// The attract screen between games and the cabinet's key commands.

#include "game/cabinet.h"

namespace gulpo {

void FlashTick(Cabinet& g);  // tmrFlash: "INSERT COINS" on and off
void LinkTick(Cabinet& g);   // tmrLink: the web address in a new colour
void ShowCredits(Cabinet& g);
void QuitGame(Cabinet& g);
// The window's key-down event, given the key's virtual-key code.
void KeyDown(Cabinet& g, int keyCode);

// Key codes of the cabinet's commands.
inline constexpr int kKeyE = 69, kKeyS = 83, kKeyI = 73, kKey1 = 49, kKey2 = 50;

}  // namespace gulpo
