#pragma once
// The simulator's trace: one compact JSON object a line, keys in a fixed
// order, so other tools can read it and two runs can be compared with diff.
// Each function appends one whole line, newline included, to `out`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/cabinet.h"

namespace gulpo::sim {

using Sounds = std::vector<std::string>;

// After a game tick (tmrKeyBoard).
void AppendTickLine(std::string& out, const Cabinet& g, std::int64_t t, const Sounds& snd);
// After a READY! tick (tmrReady).
void AppendReadyLine(std::string& out, const Cabinet& g, std::int64_t t, const Sounds& snd);
// After a key-down event.
void AppendKeyLine(std::string& out, std::int64_t t, int code, const Sounds& snd);
// After a key-down event that paused or resumed the game (it follows that
// event's key line): {"ev":"pause","t":T,"paused":-1 or 0}.
void AppendPauseLine(std::string& out, std::int64_t t, bool paused);
// The whole state: for `dump` and at the end of the run.
void AppendStateLine(std::string& out, const Cabinet& g, std::int64_t t);

// `s` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace gulpo::sim
