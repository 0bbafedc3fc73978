#pragma once
// The saved hi score: one line, a decimal number, in the data folder
// ($XDG_DATA_HOME/gulpo/hiscore). A missing file is the normal first run.
// A bad one (unreadable, not a number, too large, oversized) is warned
// about once and kept aside as hiscore.bad; a score is never written over a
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
  static constexpr int kLockWaitMs = 2000;

  // `folder` holds the file; empty: nothing is read or written.
  HiScoreFile(std::string folder, Warn warn);

  // The hi score to start with: the file's or `builtIn`, whichever is higher.
  std::int32_t Load(std::int32_t builtIn);

  // A game reached `score`: when it beats the best known, the file is read
  // again under the lock (another game may have saved a higher one) and
  // rewritten if `score` is still the higher. Returns whether it wrote.
  bool Offer(std::int32_t score);

  std::string Path() const;

 private:
  void WarnOnce(bool& warned, const std::string& message);

  std::string folder_;
  Warn warn_;
  std::int32_t best_ = 0;   // the best score the file is known to hold (or not worth writing)
  bool blocked_ = false;    // a bad file could not be kept aside: never write over it
  bool warnedWrite_ = false;
};

}  // namespace gulpo
