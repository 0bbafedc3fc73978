#pragma once
// The saved hi score: one line, a decimal number, in the data folder
// ($XDG_DATA_HOME/gulpo/hiscore). A missing file is the normal first run.
// A bad one (read whole and not a number, too large, oversized) is warned
// about once and kept aside as hiscore.bad (or .bad.1, ... beside an older
// one); one the system failed to read stays where it is, with a warning; a score is never written over a
// file that could not be kept aside. A failed write (read-only folder, full
// disk) is warned about once a run; the game plays on.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gulpo {

// The file's score, or nothing when the text is not one decimal number from
// 0 to 2147483647 (blanks around it are allowed). `why` says what is wrong.
std::optional<std::int32_t> ParseHiScore(std::string_view text, std::string& why);

class HiScoreFile {
 public:
  using Warn = std::function<void(const std::string&)>;
  static constexpr std::size_t kMaxBytes = 64;

  // `folder` holds the file; empty: nothing is read or written.
  HiScoreFile(std::string folder, Warn warn);

  // The hi score to start with: the file's or `builtIn`, whichever is higher.
  std::int32_t Load(std::int32_t builtIn);

  // A game reached `score`: when it beats the best known, the file is read
  // again under the lock (another game may have saved a higher one) and
  // rewritten if `score` is still the higher. Returns whether it wrote.
  // The lock is tried, never waited for: when another program holds it,
  // the score is offered again only once a higher one comes or at the
  // `last` offer (the program ends), which warns if it is still held.
  bool Offer(std::int32_t score, bool last = false);

  std::string Path() const;

 private:
  void WarnOnce(bool& warned, const std::string& message);

  std::string folder_;
  Warn warn_;
  std::int32_t best_ = 0;   // the best score the file is known to hold (or not worth writing)
  bool blocked_ = false;    // a bad file could not be kept aside: never write over it
  bool warnedWrite_ = false;
  std::optional<std::int32_t> busyFor_;  // the score the lock was busy for
};

}  // namespace gulpo
