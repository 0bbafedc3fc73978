/*
 * Builds the hall of fame from the best replays kept in a folder. ReadHallOfFame ranks them by
 * score, keeps the top kBestKept and reads each recording for its stamp and its game time;
 * FameLinesOf formats each entry as display strings. A recording that cannot be read or stamped
 * still gets a line, its problem filled in and the stamp's fields left unset.
 */
#include "replay/hall_of_fame.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "files/kept_replays.h"
#include "replay/stamp.h"
#include "replay/verify.h"

namespace gulpo::replay {
namespace {

// The game time of a script: its waits, catch-ups and holds.
std::int64_t GameTime(std::string_view text) {
  std::int64_t ms = 0;
  // A line adds nothing when it has no space, another first word, or a number that fails to parse
  // or is not positive: "wait 250" and "hold 50" sum to 300.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view word = line.substr(0, space);
    if (word != "wait" && word != "catchup" && word != "hold") continue;
    std::int64_t value = 0;
    const std::string_view number = line.substr(space + 1);
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc() && value > 0) ms += value;
  }
  return ms;
}

// YYYYMMDD-HHMMSS as YYYY-MM-DD: the day a kept name gives.
std::string DayOf(const std::string& when) {
  // A shorter string is shown as it stands.
  if (when.size() < 8) return when;
  return when.substr(0, 4) + "-" + when.substr(4, 2) + "-" + when.substr(6, 2);
}

void ReadEntry(const KeptBest& best, FameEntry& entry) {
  std::string bytes, error;
  if (!ReadRecordingFile(best.path, kMaxScriptBytes, bytes, error)) {
    entry.problem = error;
    return;
  }
  Stamp stamp;
  if (!ReadStamp(bytes, stamp, error)) {
    entry.problem = "a bad stamp at " + error;
    return;
  }
  entry.speed = stamp.speed;
  entry.pace = stamp.pace;
  entry.lengthMs = GameTime(bytes);
  if (stamp.result) {
    for (const PlayerResult& p : stamp.result->players) {
      // A player is taken while no level is set yet, and any player whose score equals the kept
      // score replaces it; when several match, the last one wins.
      if (p.score == best.score || entry.level == 0) entry.level = p.level;
    }
  }
}

}  // namespace

std::vector<FameEntry> ReadHallOfFame(const std::string& folder) {
  if (folder.empty()) return {};
  std::vector<KeptBest> bests = KeptReplays(folder).Bests();  // oldest first
  // Higher scores come first; equal scores put the larger when string first, and stable_sort keeps
  // full ties in their oldest-first order.
  std::stable_sort(bests.begin(), bests.end(), [](const KeptBest& a, const KeptBest& b) {
    return a.score != b.score ? a.score > b.score : a.when > b.when;
  });
  // Trimming after the sort keeps the highest scores rather than the oldest.
  if (bests.size() > KeptReplays::kBestKept) bests.resize(KeptReplays::kBestKept);
  std::vector<FameEntry> out;
  for (const KeptBest& best : bests) {
    FameEntry entry;
    entry.path = best.path;
    entry.score = best.score;
    entry.date = DayOf(best.when);
    ReadEntry(best, entry);
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<FameLine> FameLinesOf(const std::string& folder) {
  std::vector<FameLine> lines;
  for (const FameEntry& e : ReadHallOfFame(folder)) {
    FameLine l;
    l.score = Grouped(e.score);
    l.level = e.level > 0 ? std::to_string(e.level) : "?";
    // Upper-cases ASCII letters only; every other byte passes through unchanged.
    for (const char c : e.speed) l.speed += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The pace is shown only when it differs from full pace, as a suffix such as " 50%".
    if (e.pace != kFullPace) l.speed += " " + std::to_string(e.pace) + "%";
    l.date = e.date;
    l.length = SessionLength(e.lengthMs);
    l.problem = e.problem;
    l.path = e.path;
    lines.push_back(std::move(l));
  }
  return lines;
}

std::string SessionLength(std::int64_t ms) {
  // Negative lengths count as 0 and seconds truncate: 3599999 ms gives "59:59", 3600000 ms gives
  // "1:00:00".
  const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
  const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (seconds < 3600) return std::to_string(seconds / 60) + ":" + two(seconds % 60);
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

}  // namespace gulpo::replay
