#pragma once
// The three model steps of a game tick: Gulpo, the ghosts, and what happens
// when they meet.

#include <array>

#include "game/cabinet.h"

namespace gulpo {

void MoveGulpo(Cabinet& g);
void MoveGhosts(Cabinet& g);
void CheckCollisions(Cabinet& g);

// One move of an actor: `speed` pixels in direction `dir`, its Offset along,
// and through the tunnel from one side of the maze to the other. Five moves
// a tick, so it is inline, and works on copies: writing the actor's fields
// one by one would make the compiler read each back.
// Each direction moves along one axis, so its Offset step is the sum of
// its steps on the two: one move's Offset follows from the move itself,
// with no third look-up and product.
constexpr bool OffsetStepIsTheMove() {
  for (std::size_t d = 0; d < 4; ++d) {
    if (kOffsetStep[d] != kDirX[d] + kDirY[d]) return false;
  }
  return true;
}
static_assert(OffsetStepIsTheMove(), "a direction's Offset step is its move along its axis");

inline void StepActor(Integer& x, Integer& y, Integer& offset, Integer dir, Integer speed) {
  const auto d = static_cast<std::size_t>(dir);
  const int dx = kDirX[d] * speed;
  const int dy = kDirY[d] * speed;
  auto nx = static_cast<Integer>(x + dx);
  const auto ny = static_cast<Integer>(y + dy);
  const auto no = static_cast<Integer>((offset + dx + dy + 16) % 16);
  if (nx > 416) nx = static_cast<Integer>(nx - 416);
  if (nx < 16) nx = static_cast<Integer>(nx + 416);
  x = nx;
  y = ny;
  offset = no;
}

// The ghost house and its door, in play-field pixels.
inline constexpr int kDoorX = 224, kDoorY = 184;
inline constexpr int kHouseCentreX = 224, kHouseCentreY = 224;
inline constexpr int kHouseLeftX = 192, kHouseRightX = 256;
inline constexpr int kBobTopY = 224, kBobBottomY = 240;
inline constexpr int kHomeCol = 14, kHomeRow = 11;

// Where an actor starts each life: its centre, heading and Offset in its
// tile. Ghost 1 starts at the door, heading left or right by chance.
struct StartPlace {
  Integer x, y, dir, offset;
};
inline constexpr StartPlace kGulpoStart{224, 376, kRight, 8};
inline constexpr std::array<StartPlace, 3> kHouseStarts{{
    {kHouseLeftX, kBobTopY, kUp, 8},        // ghost 2
    {kHouseCentreX, kBobBottomY, kDown, 8},  // ghost 3
    {kHouseRightX, kBobTopY, kUp, 0},       // ghost 4
}};

// The fruit's centre.
inline constexpr int kFruitX = 232, kFruitY = 280;

}  // namespace gulpo
