#pragma once
// A recording's stamp: what it claims and how to hold it to that. The
// session's trace (the very lines gulpo-sim writes for the recording) is
// digested as it is written: every kLinesPerCheck lines a "# check" comment
// keeps the digest so far and a 16-bit digest of each of those lines, and
// the end a "# result" comment keeps each player's score and level, the
// game ticks and the digest of the whole trace. A verifier replays the
// recording and compares: the group whose digest differs, then the line in
// it whose short digest differs, names the first tick that departs, without
// the original trace at hand. All are comments to the script reader, so a
// stamped recording plays as any script does.
//
// Format 1 digests the text of each line (FNV-1a 64 over its bytes); format
// 2, what the window writes now, digests the same lines' facts in binary
// (trace_digest.h), begins its digest with the header's claims, and names
// the rules the session was played under; format 3, what the window writes
// now, digests most tick lines from a glance at a few facts (TickGlance)
// and the whole line only every so often, so a replay departs at the
// edited line or a few ticks after it. A verifier reads all three.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/cabinet.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {

inline constexpr int kRecordingFormat = 3;
// The rules a session is played under. It changes when, and only when, some
// trace of some script would change (a rule, a timer, a line's facts): a
// recording made under other rules cannot replay here and is refused by
// name; one made by an older program under these rules verifies.
inline constexpr int kRulesVersion = 1;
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

// A line's 16-bit digest, from its 64-bit one (a verifier takes one for
// every line it replays: inline).
inline std::uint16_t ShortDigest(std::uint64_t v) {
  return static_cast<std::uint16_t>(v ^ (v >> 16) ^ (v >> 32) ^ (v >> 48));
}
// The 64-bit digest of a line of text, as format 1 takes it.
std::uint64_t TextDigest(std::string_view line);
// The header's claims, as format 2's result digest ends with them. A pace
// below full is among them, so an edited "# pace:" line departs as an
// edited speed does; full pace adds nothing, so recordings made before
// paces existed keep their digest.
inline constexpr int kFullPace = 100;
std::uint64_t ClaimsDigest(std::string_view version, std::string_view date, std::string_view graphics,
                           std::string_view speed, int rules, int pace = kFullPace);
// "12,340".
std::string Grouped(std::int64_t n);

// One group of trace lines: how many lines the trace holds at its end, the
// digest of the trace up to there, and a 16-bit digest of each of its lines.
struct StampCheck {
  std::int64_t at = 0;  // the recording's own line that holds it (as read)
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

// Digests the trace as it is written and gathers its checks, in the format
// given (the window's and gulpo-sim --stamp's: the current one).
class TraceStamp final : public TraceTap {
 public:
  explicit TraceStamp(int format = kRecordingFormat) : format_(format) {}
  // Format 2's result digest ends with the header's claims (ClaimsDigest),
  // so an edited header departs in the result though every line holds.
  void Claims(std::uint64_t claims) { claims_ = claims; }
  void OnLine(std::string_view line) override;
  void OnEvent(const TraceEvent& event) override;
  bool WantsText() const override { return format_ == 1; }
  bool WantsEvents() const override { return format_ >= 2; }
  bool Glances() const override { return format_ >= 3; }
  // Ends the last group, however short: the trace is whole.
  void Close();
  // The checks completed since the last call, as comment lines.
  std::string TakeCheckLines();
  // The trace's part of the result (the players' is the caller's).
  StampResult Result() const;

  std::int64_t lines() const { return lines_; }

 private:
  void Add(std::uint64_t lineDigest, bool tick);
  void EndGroup();

  int format_;
  Fnv1a64 whole_;             // format 1: over the text
  std::uint64_t folded_ = 0;  // format 2: the lines' digests folded
  std::uint64_t claims_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t ticks_ = 0;
  StampCheck group_;
  std::string pending_;  // check lines not yet taken
};

// What a recording's comments claim, with the recording's own line of each
// (0: not there).
struct Stamp {
  int format = 0;  // 0: no "# gulpo-recording" line, an unstamped script
  int rules = 0;   // 0: none named (format 1 recordings were all made under rules 1)
  std::string version, date, graphics, speed;
  // The pace the session was played at, in percent of the real one: how
  // the player's clock ran, never what the game did. None named: full.
  int pace = kFullPace;
  std::int64_t formatLine = 0, versionLine = 0, dateLine = 0, graphicsLine = 0, speedLine = 0, rulesLine = 0,
               resultLine = 0, paceLine = 0;
  std::vector<StampCheck> checks;
  std::optional<StampResult> result;
  // The rules named, or those a format 1 recording was made under.
  int Rules() const { return rules != 0 ? rules : format == 1 ? 1 : 0; }
};

// Reads the stamp's comments (a UTF-8 byte order mark first is skipped, as
// the script reader skips it); a malformed stamp line, or a claim made
// twice, is an error naming it.
bool ReadStamp(std::string_view script, Stamp& stamp, std::string& error);

}  // namespace gulpo::replay
