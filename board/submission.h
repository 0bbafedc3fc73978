#pragma once
// What a submitted recording puts on the board, decided from the verifier's
// verdict alone: the board keeps no game logic of its own.
//
// The entry is the session's best game: of every game the verdict lists
// (finished or cut off) and every player in it, the highest score reached;
// its speed is that game's speed and its level that player's level. On a
// tie the earlier game wins, then the lower player number. So one recording
// is one entry, at the speed its best game was played, on the list of the
// pace the stamp claims (which its digest covers: an edited pace departs).

#include <string>
#include <string_view>

#include "board/store.h"
#include "replay/verify.h"

namespace gulpo::board {

// Fills all of `out` but the name and the recording from a verdict that
// holds; false with `why` when it lists no game or a speed the board has no
// table for.
bool EntryFromVerdict(const replay::Verdict& verdict, Submission& out, std::string& why);

// A name as shown on the board: trimmed of spaces at both ends, then 1 to
// kMaxNameChars characters of valid UTF-8 with no control characters.
inline constexpr std::size_t kMaxNameChars = 16;
bool CheckName(std::string_view raw, std::string& name, std::string& why);

// The recording's digest, SHA-256 in lowercase hex: two submissions with
// the same bytes are the same entry.
std::string Digest(std::string_view bytes);

// The board's three tables.
bool IsSpeed(std::string_view speed);

}  // namespace gulpo::board
