/*
 * Writes a recording's stamp comments as its trace is produced, and reads them back from a script.
 * TraceStamp is fed each trace line's text (format 1) or binary digest (formats 2 and up). It
 * counts lines and ticks and keeps a running digest and a short digest per line. Every
 * kLinesPerCheck lines, and once more at Close, it turns the gathered group into a "# check" line
 * queued until TakeCheckLines. ReadStamp walks a script line by line, ignores comments until the
 * format line, then parses claims, the result and the checks into a Stamp, failing with a message
 * that names the line.
 */
#include "replay/stamp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "files/settings_file.h"
#include "replay/trace_digest.h"

namespace gulpo::replay {
namespace {

// A format 1 line whose first bytes equal this is counted as a game tick by OnLine.
constexpr std::string_view kTickLine = "{\"ev\":\"tick\",";
// Compared with StampLine::key, which keeps its colon.
constexpr std::string_view kFormatKey = "gulpo-recording:";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strips spaces and tabs from both ends, and a carriage return from the end only, so CRLF scripts
// read as LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Always yields at least one part: an empty input gives one empty part, and two separators in a
// row give an empty part between them, each part trimmed.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = s.find(by);
    parts.push_back(Trim(s.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Accepts only plain non-negative decimals: no sign, no trailing bytes, and at most 18 digits,
// which always fit in int64 (999,999,999,999,999,999 is below 2^63).
bool ReadNumber(std::string_view word, std::int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size() && value >= 0;
}

// Each byte's value as a hexadecimal digit (lower case only), or -1: looked
// up, as a long recording's check lines hold a million of them.
constexpr std::array<std::int8_t, 256> kHexDigits = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // Upper-case letters map to -1 too, matching the lower-case digits Hex64 and CheckLine write.
    t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                     : -1);
  }
  return t;
}();

// The cast keeps bytes above 0x7f in table slots 128 to 255 instead of a negative index.
int HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// Two short digests from the eight digits at `p`, all eight bytes at once
// (checked as kHexDigits would, and false if any is not a digit): the check
// lines of an hour's recording hold three quarters of a million digits.
bool ReadTwoShorts(const char* p, std::uint16_t& first, std::uint16_t& second) {
  // After the memcpy, p[0] lands in the word's lowest byte.
  static_assert(std::endian::native == std::endian::little, "the first digit is the lowest byte");
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  std::uint64_t x = 0;
  // Reads eight bytes at p; ReadCheck only calls this while at least two whole shorts remain.
  std::memcpy(&x, p, sizeof x);
  // A byte b below 0x80 plus 0x80 - n has its high bit set when b >= n,
  // and carries into no other byte; a byte from 0x80 up is refused anyway.
  const auto atLeast = [x](std::uint64_t n) { return x + kOnes * (0x80 - n); };
  // A byte's high bit ends up set only where b >= '0' and b < ':', that is, for '0' to '9'; the
  // letter test works the same way for 'a' to 'f'.
  const std::uint64_t digits = atLeast('0') & ~atLeast('9' + 1);
  const std::uint64_t letters = atLeast('a') & ~atLeast('f' + 1);
  // Requires every one of the eight high bits: each byte is a digit or letter and is itself below
  // 0x80. A byte from 0x80 up may carry into its neighbour, but the whole read is refused then
  // anyway.
  if (((digits | letters) & ~x & kHigh) != kHigh) return false;
  // '0' to '9' are 0x30 to 0x39, 'a' to 'f' 0x61 to 0x66: the low four
  // bits, and 9 more where bit 6 is set.
  const std::uint64_t nibbles = (x & (kOnes * 0x0f)) + 9 * ((x >> 6) & kOnes);
  constexpr std::uint64_t kByteLanes = 0x00ff00ff00ff00ffull, kPairLanes = 0x0000ffff0000ffffull;
  // In each 16-bit lane, the earlier digit becomes the high nibble of one byte value.
  const std::uint64_t pairs = ((nibbles & kByteLanes) << 4) | ((nibbles >> 8) & kByteLanes);
  // The earlier byte value goes high in each 32-bit half, so "12ab34cd" gives first 0x12ab and
  // second 0x34cd, as CheckLine wrote them.
  const std::uint64_t shorts = ((pairs & kPairLanes) << 8) | ((pairs >> 16) & kPairLanes);
  first = static_cast<std::uint16_t>(shorts);
  second = static_cast<std::uint16_t>(shorts >> 32);
  return true;
}

// Needs exactly `digits` digits; with 16, the value fills the 64 bits without overflow.
bool ReadHex(std::string_view word, std::size_t digits, std::uint64_t& value) {
  if (word.size() != digits) return false;
  value = 0;
  for (const char c : word) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return true;
}

// "LINES DIGEST SHORTS": read in place, as a long recording holds thousands.
bool ReadCheck(std::string_view rest, StampCheck& check) {
  // At most a check for each line of a script as large as any: the counts stay far from overflowing.
  constexpr std::int64_t kMostLines = 1ll << 40;
  // The first two fields end at single spaces; a doubled space leaves an empty word that
  // ReadNumber or ReadHex refuses.
  const std::size_t first = rest.find(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t second = rest.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view shorts = Trim(rest.substr(second + 1));
  std::uint64_t digest = 0;
  if (!ReadNumber(rest.substr(0, first), check.lines) || check.lines > kMostLines ||
      !ReadHex(rest.substr(first + 1, second - first - 1), 16, digest)) {
    return false;
  }
  check.digest = digest;
  // From one to kLinesPerCheck shorts, four digits each: 256 digits give 64 shorts; any other
  // length fails.
  if (shorts.empty() || shorts.size() % 4 != 0 || shorts.size() / 4 > static_cast<std::size_t>(kLinesPerCheck)) {
    return false;
  }
  // Sized before reading; on failure the caller drops the whole check.
  check.shorts.resize(shorts.size() / 4);
  std::size_t k = 0;
  // Pairs of shorts, eight digits at a time; the loop stops with one or none left.
  for (; k + 1 < check.shorts.size(); k += 2) {
    if (!ReadTwoShorts(shorts.data() + 4 * k, check.shorts[k], check.shorts[k + 1])) return false;
  }
  if (k < check.shorts.size()) {  // an odd one last
    const std::size_t at = 4 * k;
    const int a = HexDigit(shorts[at]), b = HexDigit(shorts[at + 1]), c = HexDigit(shorts[at + 2]),
              d = HexDigit(shorts[at + 3]);
    // Valid digits are 0 to 15, so the OR is negative only when some digit was -1.
    if ((a | b | c | d) < 0) return false;  // any digit's -1 sets the sign bit
    // Example: "0a1f" gives 0x0a1f.
    check.shorts[k] = static_cast<std::uint16_t>((a << 12) | (b << 8) | (c << 4) | d);
  }
  return true;
}

// Parts are comma-separated, each split into words; a key given twice is decided by its last
// reading, and a part matching no form fails the line, as an empty value does.
bool ReadResult(std::string_view rest, StampResult& result) {
  bool ticks = false, lines = false, digest = false;
  for (const std::string_view part : Split(rest, ',')) {
    const auto w = Split(part, ' ');
    if (w.size() == 2 && w[0] == "ticks") ticks = ReadNumber(w[1], result.ticks);
    else if (w.size() == 2 && w[0] == "lines") lines = ReadNumber(w[1], result.lines);
    else if (w.size() == 2 && w[0] == "digest") digest = ReadHex(w[1], 16, result.digest);
    else if (w.size() == 6 && w[0] == "player" && w[2] == "score" && w[4] == "level") {
      std::int64_t number = 0;
      PlayerResult p;
      // Players must come numbered 1, 2, … in order: "player 2" first fails.
      if (!ReadNumber(w[1], number) || number != static_cast<std::int64_t>(result.players.size()) + 1 ||
          !ReadNumber(w[3], p.score) || !ReadNumber(w[5], p.level)) {
        return false;
      }
      result.players.push_back(p);
    } else {
      return false;
    }
  }
  // The three totals are required; player parts are optional, as a session with no game has none.
  return ticks && lines && digest;
}

// A claim of the header, once: a second one would leave the reader to guess.
bool ReadClaim(std::string_view value, std::int64_t number, std::string& claim, std::int64_t& line) {
  if (line != 0) return false;
  claim = value;
  line = number;
  return true;
}

}  // namespace

std::uint64_t TextDigest(std::string_view line) {
  Fnv1a64 h;
  h.Add(line);
  return h.Value();
}

// Each text claim ends with a newline, so "ab","c" digests differently from "a","bc".
std::uint64_t ClaimsDigest(std::string_view version, std::string_view date, std::string_view graphics,
                           std::string_view speed, int rules, int pace) {
  Fnv1a64 h;
  for (const std::string_view claim : {version, date, graphics, speed}) {
    h.Add(claim);
    h.Add("\n");
  }
  h.Add(std::to_string(rules));
  // Full pace adds nothing, so such a digest equals one taken without a pace.
  if (pace != kFullPace) h.Add("\npace " + std::to_string(pace));
  return h.Value();
}

// 12340 as "12,340", as the one-line verdict shows it.
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return n < 0 ? "-" + digits : digits;
}

void Fnv1a64::Add(std::string_view bytes) {
  for (const char c : bytes) {
    // The byte is widened as unsigned char, so bytes above 0x7f do not sign-extend.
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
}

// Always 16 lower-case digits, zero-padded, most significant first: the form ReadHex(…, 16)
// accepts.
std::string Hex64(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

bool StampResult::operator==(const StampResult& o) const {
  if (ticks != o.ticks || lines != o.lines || digest != o.digest || players.size() != o.players.size()) return false;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (players[i].score != o.players[i].score || players[i].level != o.players[i].level) return false;
  }
  return true;
}

// NumPlayers is clamped to 0..2, so at most two records are read and a negative count reads none.
std::vector<PlayerResult> PlayersOf(const Cabinet& game) {
  std::vector<PlayerResult> out;
  const Integer count = std::clamp<Integer>(game.Game.NumPlayers, 0, 2);
  for (Integer i = 0; i < count; ++i) {
    // The one playing is in Player; the other waits in Players.
    const PlayerInfo& p = i == game.Game.CurPlayer ? game.Player : game.Players[static_cast<std::size_t>(i)];
    out.push_back({p.Score, p.Level});
  }
  return out;
}

// Each short becomes four lower-case digits, most significant first, the order ReadTwoShorts and
// ReadCheck expect.
std::string CheckLine(const StampCheck& check) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shorts;
  for (const std::uint16_t s : check.shorts) {
    for (int shift = 12; shift >= 0; shift -= 4) shorts += kDigits[(s >> shift) & 15];
  }
  return "# check " + std::to_string(check.lines) + " " + Hex64(check.digest) + " " + shorts + "\n";
}

// The parts and their order are the ones ReadResult accepts, players numbered from 1.
std::string ResultLine(const StampResult& r) {
  std::string line = "# result: ticks " + std::to_string(r.ticks) + ", lines " + std::to_string(r.lines) +
                     ", digest " + Hex64(r.digest);
  for (std::size_t i = 0; i < r.players.size(); ++i) {
    line += ", player " + std::to_string(i + 1) + " score " + std::to_string(r.players[i].score) + " level " +
            std::to_string(r.players[i].level);
  }
  return line + "\n";
}

// With no players, reads "no game played in 41,200 ticks".
std::string DescribeResult(const StampResult& r) {
  std::string text;
  for (std::size_t i = 0; i < r.players.size(); ++i) {
    if (i > 0) text += ", ";
    text += "player " + std::to_string(i + 1) + " scored " + Grouped(r.players[i].score) + " at level " +
            Grouped(r.players[i].level);
  }
  if (text.empty()) text = "no game played";
  return text + " in " + Grouped(r.ticks) + " ticks";
}

void TraceStamp::OnLine(std::string_view line) {
  if (format_ != 1) return;
  // whole_ runs on across lines, so each check and the result carry the digest of the trace so
  // far.
  whole_.Add(line);
  Add(TextDigest(line), line.substr(0, kTickLine.size()) == kTickLine);
}

void TraceStamp::OnEvent(const TraceEvent& event) {
  if (format_ < 2) return;
  // folded_ is the running digest of formats 2 and up; the claims are folded in only by Result,
  // never into the checks.
  folded_ = FoldDigest(folded_, event.digest);
  Add(event.digest, event.tick);
}

void TraceStamp::Add(std::uint64_t lineDigest, bool tick) {
  ++lines_;
  if (tick) ++ticks_;
  group_.shorts.push_back(ShortDigest(lineDigest));
  // Groups therefore hold exactly kLinesPerCheck shorts, except possibly the last one, written by
  // Close.
  if (static_cast<std::int64_t>(group_.shorts.size()) == kLinesPerCheck) EndGroup();
}

void TraceStamp::Close() { EndGroup(); }

void TraceStamp::EndGroup() {
  // An empty group writes nothing, so a second Close, or a Close just after a full group, adds no
  // line.
  if (group_.shorts.empty()) return;
  // The running totals, not the group's own, are recorded.
  group_.lines = lines_;
  group_.digest = format_ == 1 ? whole_.Value() : folded_;
  pending_ += CheckLine(group_);
  group_.shorts.clear();
}

std::string TraceStamp::TakeCheckLines() {
  std::string out;
  // The swap leaves pending_ empty for the next checks.
  out.swap(pending_);
  return out;
}

StampResult TraceStamp::Result() const {
  StampResult r;
  r.ticks = ticks_;
  r.lines = lines_;
  // players is left empty; the caller fills it, e.g. from PlayersOf.
  r.digest = format_ == 1 ? whole_.Value() : FoldDigest(folded_, claims_);
  return r;
}

namespace {

// One comment line of a recording, split at its colon, by its line number.
struct StampLine {
  // number counts every line of the script from 1; key keeps its colon and is empty when the
  // comment has none.
  std::int64_t number = 0;
  std::string_view comment, key, value;
  // Named only in a message: a recording holds thousands of check lines.
  std::string Where() const { return "line " + std::to_string(number) + ": "; }
};

bool ReadFormatLine(const StampLine& line, Stamp& stamp, std::string& error) {
  std::int64_t format = 0;
  // format is 0 until set, and values below 1 are refused, so 0 always means no format line yet.
  if (stamp.format != 0) return error = line.Where() + "a second recording format line", false;
  if (!ReadNumber(line.value, format) || format < 1) return error = line.Where() + "bad recording format", false;
  if (format > kRecordingFormat) {
    return error = line.Where() + "recording format " + std::to_string(format) + " is newer than this program's (" +
                   std::to_string(kRecordingFormat) + ")",
           false;
  }
  stamp.format = static_cast<int>(format);
  stamp.formatLine = line.number;
  return true;
}

// A line after the format line: a claim, the result or a check.
bool ReadStampLine(const StampLine& line, Stamp& stamp, std::string& error) {
  const std::string_view key = line.key, value = line.value;
  const std::int64_t number = line.number;
  bool good = true;
  // A repeated claim sets good to false instead of returning, and is reported below.
  if (key == "version:") good = ReadClaim(value, number, stamp.version, stamp.versionLine);
  else if (key == "date:") good = ReadClaim(value, number, stamp.date, stamp.dateLine);
  else if (key == "graphics:") good = ReadClaim(value, number, stamp.graphics, stamp.graphicsLine);
  else if (key == "speed:") good = ReadClaim(value, number, stamp.speed, stamp.speedLine);
  else if (key == "rules:") {
    std::int64_t rules = 0;
    // Rules are accepted from 1 to 1,000,000; a repeat is named before a bad value.
    if (stamp.rulesLine != 0 || !ReadNumber(value, rules) || rules < 1 || rules > 1000000) {
      return error = line.Where() + (stamp.rulesLine != 0 ? "a second rules line" : "bad rules line"), false;
    }
    stamp.rules = static_cast<int>(rules);
    stamp.rulesLine = number;
  } else if (key == "pace:") {
    const std::optional<int> pace = PaceFromText(value);
    if (stamp.paceLine != 0 || !pace) {
      return error = line.Where() + (stamp.paceLine != 0 ? "a second pace line" : "bad pace line"), false;
    }
    stamp.pace = *pace;
    stamp.paceLine = number;
  } else if (key == "result:") {
    StampResult result;
    // A second result line fails before its value is even parsed.
    if (stamp.result) {
      return error = line.Where() + "a second result line (the first is line " + std::to_string(stamp.resultLine) +
                     ")",
             false;
    }
    if (!ReadResult(value, result)) return error = line.Where() + "bad result line", false;
    stamp.result = result;
    stamp.resultLine = number;
  } else if (line.comment.substr(0, 6) == "check ") {
    StampCheck check;
    check.at = number;
    if (!ReadCheck(line.comment.substr(6), check)) return error = line.Where() + "bad check line", false;
    stamp.checks.push_back(std::move(check));
  }
  // good is false only for a repeated claim; the key minus its colon names it, e.g. "a second
  // version line".
  if (!good) return error = line.Where() + "a second " + std::string(key.substr(0, key.size() - 1)) + " line", false;
  return true;
}

}  // namespace

bool ReadStamp(std::string_view script, Stamp& stamp, std::string& error) {
  if (script.substr(0, kByteOrderMark.size()) == kByteOrderMark) script.remove_prefix(kByteOrderMark.size());
  StampLine line;
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    const std::string_view text = Trim(script.substr(0, end));
    // A last line without a newline is still read, then the loop ends.
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    ++line.number;
    // Blank and non-comment lines still count toward the line numbers.
    if (text.empty() || text[0] != '#') continue;
    line.comment = Trim(text.substr(1));
    const std::size_t colon = line.comment.find(':');
    line.key = line.comment.substr(0, colon == std::string_view::npos ? 0 : colon + 1);
    line.value = colon == std::string_view::npos ? "" : Trim(line.comment.substr(colon + 1));
    // The format line is recognised anywhere, but a second one is an error.
    if (line.key == kFormatKey) {
      if (!ReadFormatLine(line, stamp, error)) return false;
      continue;
    }
    // Before the format line these are a script's own comments.
    if (stamp.format != 0 && !ReadStampLine(line, stamp, error)) return false;
  }
  return true;
}

}  // namespace gulpo::replay
