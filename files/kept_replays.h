#pragma once
// The games kept without asking, as stamped recordings in one folder
// ($XDG_DATA_HOME/gulpo/replays): the last session played, as last.script,
// and every session that set a new hi score, as
// best-YYYYMMDD-HHMMSS-SCORE.script (when it began, UTC, so that names sort
// oldest first). At most kBestKept of those: a new one beyond that drops the
// oldest, under a lock (bests.lock) so that games ending at once keep
// exactly kBestKept. Only names of that form with a real date and time and
// a score a game can reach count as bests; other files are left alone.
// Each file is written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gulpo {

struct KeptBest {
  std::string path;
  std::string when;  // YYYYMMDD-HHMMSS
  std::int64_t score = 0;
};

class KeptReplays {
 public:
  static constexpr std::size_t kBestKept = 10;
  static constexpr std::int64_t kMaxKeptScore = 2147483647;  // the hi score's own limit

  explicit KeptReplays(std::string folder) : folder_(std::move(folder)) {}

  // Each makes the folder when it is missing; false with `why` when the
  // file could not be written (what was there stays).
  bool KeepLast(std::string_view text, std::string& why) const;
  bool KeepBest(std::string_view text, std::int64_t score, const std::string& when, std::string& why) const;

  // A session at its end (or, on the page, at each game's end): `text` as
  // the last game, and as a best too when the hi score went above the one
  // the session began with. What cannot be written is one line to `warn`
  // each; the other file is still tried. Returns the best's path when one
  // was written, else empty.
  std::string KeepSession(std::string_view text, std::int64_t hiScore, std::int64_t startHiScore,
                          const std::string& when, const std::function<void(const std::string&)>& warn) const;

  // Empty when there is none.
  std::string LastPath() const;
  // The highest score; the newest among equal ones.
  std::string BestPath() const;
  // Oldest first; files of other names are left alone.
  std::vector<KeptBest> Bests() const;

  // "YYYYMMDD-HHMMSS" for a time in seconds since 1970, UTC.
  static std::string When(std::int64_t secondsSinceEpoch);

 private:
  // Drops the oldest bests beyond kBestKept, never `fresh`.
  void CutToKept(const std::string& fresh) const;

  std::string folder_;
};

}  // namespace gulpo
