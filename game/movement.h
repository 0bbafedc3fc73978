#pragma once
// The three model steps of a game tick: Gulpo, the ghosts, and what happens
// when they meet.

#include "game/cabinet.h"

namespace gulpo {

void MoveGulpo(Cabinet& g);
void MoveGhosts(Cabinet& g);
void CheckCollisions(Cabinet& g);

// One move of an actor: `speed` pixels in direction `dir`, its Offset along,
// and through the tunnel from one side of the maze to the other.
void StepActor(const Cabinet& g, Integer& x, Integer& y, Integer& offset, Integer dir, Integer speed);

// The ghost house and its door, in play-field pixels.
inline constexpr int kDoorX = 224, kDoorY = 184;
inline constexpr int kHouseCentreX = 224, kHouseCentreY = 224;
inline constexpr int kHouseLeftX = 192, kHouseRightX = 256;
inline constexpr int kBobTopY = 224, kBobBottomY = 240;
inline constexpr int kHomeCol = 14, kHomeRow = 11;

// The fruit's centre.
inline constexpr int kFruitX = 232, kFruitY = 280;

}  // namespace gulpo
