#pragma once
// What must hold after every tick of the program, however it was played:
// the pill count matches the maze, every actor and sprite stays on the play
// field, every counter stays in its range and no block transfer ever needed
// clipping. The soak checks these after each tick; a test shows each check
// catches the fault it is for.

#include <array>
#include <cstdint>
#include <string>

#include "game/cabinet.h"

namespace gulpo::soak {

// What the checks compare against: the counts of clipped transfers when the
// soak began, per surface from the bottom of the window's stack.
struct Baseline {
  std::array<std::int64_t, Window::kSurfaceCount> clipped{};
};

Baseline TakeBaseline(Cabinet& g);

// Pills and power pills in the maze's rows 0 to 30.
int CountPills(const Cabinet& g);

// The first broken invariant, described with the values that broke it, or
// an empty string when all hold.
std::string CheckInvariants(Cabinet& g, const Baseline& base);

// Whether `name` is one of the game's sounds (letter case aside).
bool IsKnownSound(const std::string& name);

}  // namespace gulpo::soak
