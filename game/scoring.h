#pragma once
#include "game/cabinet.h"

namespace gulpo {

// Adds points, hands out extra lives at 10000, 50000 and 100000, and keeps
// the score labels and the run's hi score up to date.
void AddScore(Cabinet& g, Long points);
void AwardExtraLife(Cabinet& g);

}  // namespace gulpo
