#pragma once
// The status bar beneath the play field: a Gulpo for each life after the
// one in play from the left, and a fruit for each level reached from the
// right, drawn from the sprite sheet.

#include "game/cabinet.h"

namespace gulpo {

void ShowStatus(Cabinet& g);

}  // namespace gulpo
