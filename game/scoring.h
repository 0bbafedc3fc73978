#pragma once
// Points, extra lives and the score labels.

#include <array>

#include "game/cabinet.h"

namespace gulpo {

// Adds points, hands out extra lives at 10000, 50000 and 100000, and keeps
// the score labels and the run's hi score up to date.
void AddScore(Cabinet& g, Long points);
void AwardExtraLife(Cabinet& g);
// The score set outright (no extra lives for the way there), shown as
// ShowScore shows it.
void SetScore(Cabinet& g, Long score);
// The score label, and the hi score with its label where the score passed it.
void ShowScore(Cabinet& g);

// What the first to fourth ghost caught on one power pill is worth (0 unused).
inline constexpr std::array<Long, 5> kGhostPoints{0, 200, 400, 800, 1600};

}  // namespace gulpo
