#pragma once
// The game's records. Every field keeps the width the game's arithmetic was
// made for: Integer fields are 16-bit, Long fields 32-bit, and a flag is an
// Integer holding -1 (true) or 0 (false).

#include <array>
#include <cstdint>

namespace gulpo {

using Integer = std::int16_t;
using Long = std::int32_t;
using Flag = std::int16_t;

inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

// Directions.
inline constexpr Integer kUp = 0, kDown = 1, kLeft = 2, kRight = 3;

// For each direction: one step's move on each axis, the way back, and which
// way it moves an actor's Offset within its tile.
inline constexpr std::array<Integer, 4> kDirX{0, 0, -1, 1};
inline constexpr std::array<Integer, 4> kDirY{-1, 1, 0, 0};
inline constexpr std::array<Integer, 4> kReverse{1, 0, 3, 2};
inline constexpr std::array<Integer, 4> kOffsetStep{-1, 1, -1, 1};

struct GameInfo {
  Flag Enhanced = 0;
  Long HiScore = 0;
  Integer Credits = 0;
  Integer NumPlayers = 0;
  Integer CurPlayer = 0;
  Integer Speed = 0;
  Flag Playing = 0;
};

struct PlayerInfo {
  Flag FruitShown = 0;
  Flag FruitGone = 0;
  Flag Dying = 0;
  Flag AtePill = 0;
  Flag FreshStart = 0;
  Long Score = 0;
  Long Ticks = 0;
  Integer X = 0, Y = 0;
  Integer Lives = 0;
  Integer Dir = 0;
  Integer Offset = 0;
  Integer Speed = 0;
  Integer Level = 0;
  Integer GhostChain = 0;
  Integer FlashCount = 0;
  Integer PillsLeft = 0;
  Integer AnimFrame = 0;
  Integer AnimStep = 0;
  Integer AnimDelay = 0;
};

struct GhostInfo {
  Flag Roaming = 0;
  Flag Eaten = 0;
  Integer X = 0, Y = 0;
  Integer Dir = 0;
  Integer Offset = 0;
  Integer HouseVisits = 0;
  Integer Speed = 0;
  Integer Scared = 0;
  Integer MoveToggle = 0;
};

struct SpriteInfo {
  Integer OldX = 0, OldY = 0;
  Integer X = 0, Y = 0;
  Integer SrcX = 0, SrcY = 0;
};

struct MazeCell {
  Flag Junction = 0;
  Flag OpenUp = 0, OpenDown = 0, OpenLeft = 0, OpenRight = 0;
  Integer Content = 0;  // -1 wall, 0 empty, 1 pill, 2 power pill
  Integer Stored = 0;   // the same, for the other player of a two-player game
};

inline constexpr int kMazeCols = 28;
inline constexpr int kMazeRows = 34;  // rows 0 to 30 hold the maze; 31 to 33 are never used
inline constexpr int kMazeUsedRows = 31;

inline constexpr Integer kWall = -1, kEmpty = 0, kPill = 1, kPowerPill = 2;

// The program's uniform generator: a 24-bit linear congruential generator,
// never seeded, so every run draws the same sequence.
struct Random {
  std::uint32_t state = 327680;
  float Next() {
    state = (state * 1140671485u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(state) / 16777216.0f;
  }
};

}  // namespace gulpo
