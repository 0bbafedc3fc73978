#pragma once
// A recording's stamp: what it claims and how to hold it to that. The
// session's trace (the very lines gulpo-sim writes for the recording) is
// digested as it is written, FNV-1a 64 over its bytes: every kLinesPerCheck
// lines a "# check" comment keeps the digest so far and a 16-bit digest of
// each of those lines, and the end a "# result" comment keeps each player's
// score and level, the game ticks and the digest of the whole trace. A
// verifier replays the recording and compares: the group whose digest
// differs, then the line in it whose short digest differs, names the first
// tick that departs, without the original trace at hand. All are comments
// to the script reader, so a stamped recording plays as any script does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/cabinet.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {

inline constexpr int kRecordingFormat = 1;
inline constexpr std::int64_t kLinesPerCheck = 64;

// FNV-1a, 64 bits: small, and enough to tell a changed trace from the one
// the recording was made with (it guards against accidents and edits, not
// against someone who forges a whole new stamp; a forged stamp must still
// replay to its claim).
class Fnv1a64 {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

std::string Hex64(std::uint64_t value);

// One group of trace lines: how many lines the trace holds at its end, the
// digest of the trace up to there, and a 16-bit digest of each of its lines.
struct StampCheck {
  std::int64_t lines = 0;
  std::uint64_t digest = 0;
  std::vector<std::uint16_t> shorts;
};

struct PlayerResult {
  std::int64_t score = 0;
  std::int64_t level = 0;
};

struct StampResult {
  std::vector<PlayerResult> players;  // those of the last game played; none when none was
  std::int64_t ticks = 0;             // game ticks in the whole trace
  std::int64_t lines = 0;             // lines in the whole trace
  std::uint64_t digest = 0;           // of the whole trace
  bool operator==(const StampResult& o) const;
};

// The result as the game's state shows it at the end.
std::vector<PlayerResult> PlayersOf(const Cabinet& game);

// The comment lines, newline included.
std::string CheckLine(const StampCheck& check);
std::string ResultLine(const StampResult& result);
// "player 1 scored 12,340 at level 3 in 41,200 ticks".
std::string DescribeResult(const StampResult& result);

// Digests the trace as it is written and gathers its checks.
class TraceStamp : public TraceTap {
 public:
  void OnLine(std::string_view line) override;
  // Ends the last group, however short: the trace is whole.
  void Close();
  // The checks completed since the last call, as comment lines.
  std::string TakeCheckLines();
  // The trace's part of the result (the players' is the caller's).
  StampResult Result() const;

  std::int64_t lines() const { return lines_; }

 protected:
  // A group is complete (the verifier compares it here).
  virtual void OnCheck(const StampCheck& /*check*/) {}

 private:
  void EndGroup();

  Fnv1a64 whole_;
  std::int64_t lines_ = 0;
  std::int64_t ticks_ = 0;
  StampCheck group_;
  std::string pending_;  // check lines not yet taken
  bool keepLines_ = true;
  friend class StampVerifier;
};

// What a recording's comments claim.
struct Stamp {
  int format = 0;  // 0: no "# gulpo-recording" line, an unstamped script
  std::string version, graphics, speed;
  std::vector<StampCheck> checks;
  std::optional<StampResult> result;
};

// Reads the stamp's comments; a malformed stamp line is an error naming it.
bool ReadStamp(std::string_view script, Stamp& stamp, std::string& error);

// Replays against a stamp: tap the replay's trace writer, then ask Verdict.
class StampVerifier final : public TraceStamp {
 public:
  explicit StampVerifier(const Stamp& stamp) : stamp_(&stamp) { keepLines_ = false; }
  void OnLine(std::string_view line) override;
  // One line: what the recording holds, or where it departs. True when it holds.
  bool Verdict(const Cabinet& game, std::string& message);

 protected:
  void OnCheck(const StampCheck& check) override;

 private:
  struct Seen {
    std::int64_t t = 0;     // the line's time
    std::int64_t tick = 0;  // game ticks up to and with it
  };
  const Stamp* stamp_;
  std::size_t checked_ = 0;  // groups compared so far
  std::vector<Seen> group_;  // the lines of the group being read
  std::optional<std::string> departure_;
};

}  // namespace gulpo::replay
