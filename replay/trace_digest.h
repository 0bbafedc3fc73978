#pragma once
// The trace's lines as 64-bit digests, straight from the game's state: one
// digest for each line the trace writer would write (tick, READY! tick,
// key, pause, state), over the very facts the line shows, in binary. A
// stamp of format 2 or 3 holds these rather than digests of the text, so a
// verifier checks a replay without formatting a single line; the lines and
// their count are the trace's own, so a departure still names its trace
// line. Same facts, same digest: a change to what a trace line shows must
// change these too (the trace tests keep the two in step).

#include <cstdint>
#include <vector>

#include "game/cabinet.h"
#include "host/host.h"

namespace gulpo::replay {

// The sounds a line carries, in the order they were asked for.
using SoundIds = std::vector<Sound>;

std::uint64_t TickDigest(const Cabinet& g, std::int64_t t, const SoundIds& snd);
// Format 3's digest of most tick lines: a handful of the facts that any
// change to the play soon moves (the time, the positions, score, pills
// left, lives, the ghosts' modes), for a fraction of the whole line's cost.
// A tick with sounds, every kWholeTickEvery-th tick and each state line
// digest the whole line (TickDigest) instead, so a fact left out here still
// departs, if some ticks later than it first differs.
std::uint64_t TickGlance(const Cabinet& g, std::int64_t t);
inline constexpr std::int64_t kWholeTickEvery = 1024;
std::uint64_t ReadyDigest(const Cabinet& g, std::int64_t t, const SoundIds& snd);
std::uint64_t KeyDigest(std::int64_t t, int code, const SoundIds& snd);
std::uint64_t PauseDigest(std::int64_t t, bool paused);
std::uint64_t StateDigest(const Cabinet& g, std::int64_t t);
// A state line's digest as a tap takes it: for format 3's (`glances`), the
// whole tick line's folded in, so the ticks glanced at since the last whole
// one are whole at the trace's end.
std::uint64_t StateLineDigest(const Cabinet& g, std::int64_t t, bool glances);

// A trace's digest so far: each line's digest folded into the last.
inline std::uint64_t FoldDigest(std::uint64_t whole, std::uint64_t line) {
  whole ^= line + 0x9e3779b97f4a7c15ull + (whole << 6) + (whole >> 2);
  return whole * 0xff51afd7ed558ccdull;
}

}  // namespace gulpo::replay
