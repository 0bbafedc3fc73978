#include "replay/stamp.h"

#include <algorithm>
#include <charconv>

namespace gulpo::replay {
namespace {

constexpr std::string_view kTickLine = "{\"ev\":\"tick\",";
constexpr std::string_view kFormatKey = "gulpo-recording:";

std::uint16_t ShortDigest(std::string_view line) {
  Fnv1a64 h;
  h.Add(line);
  const std::uint64_t v = h.Value();
  return static_cast<std::uint16_t>(v ^ (v >> 16) ^ (v >> 32) ^ (v >> 48));
}

// 12340 as "12,340", as the one-line verdict shows it.
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return n < 0 ? "-" + digits : digits;
}

// The "t" of a trace line: every line begins {"ev":"NAME","t":T.
std::int64_t LineTime(std::string_view line) {
  const std::size_t at = line.find("\"t\":");
  if (at == std::string_view::npos) return 0;
  std::int64_t t = 0;
  const char* from = line.data() + at + 4;
  std::from_chars(from, line.data() + line.size(), t);
  return t;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = s.find(by);
    parts.push_back(Trim(s.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool ReadNumber(std::string_view word, std::int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size() && value >= 0;
}

bool ReadHex(std::string_view word, std::size_t digits, std::uint64_t& value) {
  if (word.size() != digits) return false;
  value = 0;
  for (const char c : word) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return true;
}

bool ReadCheck(std::string_view rest, StampCheck& check) {
  const auto words = Split(rest, ' ');
  std::uint64_t digest = 0;
  if (words.size() != 3 || !ReadNumber(words[0], check.lines) || !ReadHex(words[1], 16, digest)) return false;
  check.digest = digest;
  const std::string_view shorts = words[2];
  if (shorts.empty() || shorts.size() % 4 != 0 || shorts.size() / 4 > static_cast<std::size_t>(kLinesPerCheck)) {
    return false;
  }
  for (std::size_t at = 0; at < shorts.size(); at += 4) {
    std::uint64_t v = 0;
    if (!ReadHex(shorts.substr(at, 4), 4, v)) return false;
    check.shorts.push_back(static_cast<std::uint16_t>(v));
  }
  return true;
}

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
      if (!ReadNumber(w[1], number) || number != static_cast<std::int64_t>(result.players.size()) + 1 ||
          !ReadNumber(w[3], p.score) || !ReadNumber(w[5], p.level)) {
        return false;
      }
      result.players.push_back(p);
    } else {
      return false;
    }
  }
  return ticks && lines && digest;
}

}  // namespace

void Fnv1a64::Add(std::string_view bytes) {
  for (const char c : bytes) {
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
}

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

std::string CheckLine(const StampCheck& check) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string shorts;
  for (const std::uint16_t s : check.shorts) {
    for (int shift = 12; shift >= 0; shift -= 4) shorts += kDigits[(s >> shift) & 15];
  }
  return "# check " + std::to_string(check.lines) + " " + Hex64(check.digest) + " " + shorts + "\n";
}

std::string ResultLine(const StampResult& r) {
  std::string line = "# result: ticks " + std::to_string(r.ticks) + ", lines " + std::to_string(r.lines) +
                     ", digest " + Hex64(r.digest);
  for (std::size_t i = 0; i < r.players.size(); ++i) {
    line += ", player " + std::to_string(i + 1) + " score " + std::to_string(r.players[i].score) + " level " +
            std::to_string(r.players[i].level);
  }
  return line + "\n";
}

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
  whole_.Add(line);
  ++lines_;
  if (line.substr(0, kTickLine.size()) == kTickLine) ++ticks_;
  group_.shorts.push_back(ShortDigest(line));
  if (static_cast<std::int64_t>(group_.shorts.size()) == kLinesPerCheck) EndGroup();
}

void TraceStamp::Close() { EndGroup(); }

void TraceStamp::EndGroup() {
  if (group_.shorts.empty()) return;
  group_.lines = lines_;
  group_.digest = whole_.Value();
  OnCheck(group_);
  if (keepLines_) pending_ += CheckLine(group_);
  group_.shorts.clear();
}

std::string TraceStamp::TakeCheckLines() {
  std::string out;
  out.swap(pending_);
  return out;
}

StampResult TraceStamp::Result() const {
  StampResult r;
  r.ticks = ticks_;
  r.lines = lines_;
  r.digest = whole_.Value();
  return r;
}

bool ReadStamp(std::string_view script, Stamp& stamp, std::string& error) {
  std::int64_t number = 0;
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    const std::string_view line = Trim(script.substr(0, end));
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    ++number;
    if (line.empty() || line[0] != '#') continue;
    const std::string_view comment = Trim(line.substr(1));
    const std::size_t colon = comment.find(':');
    const std::string_view key = comment.substr(0, colon == std::string_view::npos ? 0 : colon + 1);
    const std::string_view value = colon == std::string_view::npos ? "" : Trim(comment.substr(colon + 1));
    const std::string where = "line " + std::to_string(number) + ": ";
    if (key == kFormatKey) {
      std::int64_t format = 0;
      if (!ReadNumber(value, format) || format < 1) return error = where + "bad recording format", false;
      if (format > kRecordingFormat) {
        return error = where + "recording format " + std::to_string(format) + " is newer than this program's (" +
                       std::to_string(kRecordingFormat) + ")",
               false;
      }
      stamp.format = static_cast<int>(format);
      continue;
    }
    // Before the format line these are a script's own comments.
    if (stamp.format == 0) continue;
    if (key == "version:") stamp.version = value;
    else if (key == "graphics:") stamp.graphics = value;
    else if (key == "speed:") stamp.speed = value;
    else if (key == "result:") {
      StampResult result;
      if (stamp.result || !ReadResult(value, result)) return error = where + "bad result line", false;
      stamp.result = result;
    } else if (comment.substr(0, 6) == "check ") {
      StampCheck check;
      if (!ReadCheck(comment.substr(6), check)) return error = where + "bad check line", false;
      stamp.checks.push_back(std::move(check));
    }
  }
  return true;
}

void StampVerifier::OnLine(std::string_view line) {
  const bool tick = line.substr(0, kTickLine.size()) == kTickLine;
  group_.push_back({LineTime(line), ticks_ + (tick ? 1 : 0)});
  TraceStamp::OnLine(line);
}

void StampVerifier::OnCheck(const StampCheck& check) {
  std::vector<Seen> seen;
  seen.swap(group_);
  const std::size_t index = checked_++;
  if (departure_) return;
  const std::int64_t firstLine = check.lines - static_cast<std::int64_t>(check.shorts.size()) + 1;
  std::size_t at = 0;
  if (index < stamp_->checks.size()) {
    const StampCheck& claimed = stamp_->checks[index];
    if (claimed.lines == check.lines && claimed.digest == check.digest) return;
    while (at < check.shorts.size() && at < claimed.shorts.size() && check.shorts[at] == claimed.shorts[at]) ++at;
    // Every short digest alike (or the claim ran out): the first line past them.
    at = std::min(at, check.shorts.size() - 1);
  }
  const Seen& s = seen[at];
  departure_ = "departs from its stamp at t=" + Grouped(s.t) + " ms, game tick " + Grouped(s.tick) +
               " (trace line " + Grouped(firstLine + static_cast<std::int64_t>(at)) + ")";
}

bool StampVerifier::Verdict(const Cabinet& game, std::string& message) {
  Close();
  if (stamp_->format == 0) return message = "carries no stamp: it is not a stamped recording", false;
  if (!stamp_->result) return message = "has no result line: the session that made it did not end", false;
  if (departure_) return message = *departure_, false;
  StampResult actual = Result();
  actual.players = PlayersOf(game);
  if (checked_ < stamp_->checks.size() || actual.lines < stamp_->result->lines) {
    return message = "departs from its stamp: the replay ends after " + Grouped(actual.lines) +
                     " trace lines, the stamp holds " + Grouped(stamp_->result->lines),
           false;
  }
  if (!(actual == *stamp_->result)) {
    return message = "departs from its stamp in its result: it claims " + DescribeResult(*stamp_->result) +
                     ", the replay gives " + DescribeResult(actual),
           false;
  }
  message = DescribeResult(actual);
  return true;
}

}  // namespace gulpo::replay
