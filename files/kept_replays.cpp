#include "files/kept_replays.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/files.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLastName = "last.script";
constexpr const char* kBestsLock = "bests.lock";

// The number `digits` spell, when each is a digit and it lies in [low, high].
bool Number(std::string_view digits, std::int64_t low, std::int64_t high, std::int64_t& value) {
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !digits.empty() && value >= low && value <= high;
}

// "best-20261213-180231-12340.script", as KeepBest names it: a date and a
// time that can be, and a score a game can reach, without a sign or a
// leading zero. False for any other name, which is never counted, picked
// or removed.
bool ReadBestName(std::string_view name, KeptBest& best) {
  constexpr std::string_view kHead = "best-", kTail = ".script";
  constexpr std::size_t kWhen = 15;  // YYYYMMDD-HHMMSS
  constexpr std::size_t kMaxScoreDigits = 10;
  if (name.size() < kHead.size() + kWhen + 2 + kTail.size() || !name.starts_with(kHead) || !name.ends_with(kTail)) {
    return false;
  }
  const std::string_view when = name.substr(kHead.size(), kWhen);
  const std::string_view score = name.substr(kHead.size() + kWhen + 1,
                                             name.size() - kHead.size() - kWhen - 1 - kTail.size());
  std::int64_t v = 0;
  const bool whenOk = when[8] == '-' && Number(when.substr(0, 4), 1970, 9999, v) &&
                      Number(when.substr(4, 2), 1, 12, v) && Number(when.substr(6, 2), 1, 31, v) &&
                      Number(when.substr(9, 2), 0, 23, v) && Number(when.substr(11, 2), 0, 59, v) &&
                      Number(when.substr(13, 2), 0, 60, v);
  if (!whenOk || name[kHead.size() + kWhen] != '-' || score.size() > kMaxScoreDigits ||
      (score.size() > 1 && score[0] == '0') || !Number(score, 0, KeptReplays::kMaxKeptScore, best.score)) {
    return false;
  }
  best.when = std::string(when);
  return true;
}

}  // namespace

std::string KeptReplays::When(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  return std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc) > 0 ? text : "00000000-000000";
}

bool KeptReplays::KeepLast(std::string_view text, std::string& why) const {
  return MakeFolders(folder_, why) && WriteWholeFile(folder_ + "/" + kLastName, text, why);
}

bool KeptReplays::KeepBest(std::string_view text, std::int64_t score, const std::string& when,
                           std::string& why) const {
  const std::string name = "best-" + when + "-" + std::to_string(score) + ".script";
  KeptBest check;
  if (!ReadBestName(name, check)) return why = "bad time " + when, false;
  const std::string path = folder_ + "/" + name;
  if (!MakeFolders(folder_, why) || !WriteWholeFile(path, text, why)) return false;
  // Two games ending at once must not both drop the oldest: the list is
  // cut under a lock, tried and never waited for. A game that finds it
  // held leaves its new file to the holder, which looks again once it has
  // let go; so the last to let go sees every file written meanwhile.
  constexpr int kMostRounds = 8;
  for (int round = 0; round < kMostRounds && Bests().size() > kBestKept; ++round) {
    FileLock lock;
    std::string lockWhy;
    if (!lock.Acquire(folder_ + "/" + kBestsLock, /*timeoutMs=*/0, lockWhy) && lock.HeldByAnother()) break;
    CutToKept(path);
  }
  return true;
}

std::string KeptReplays::KeepSession(std::string_view text, std::int64_t hiScore, std::int64_t startHiScore,
                                     const std::string& when,
                                     const std::function<void(const std::string&)>& warn) const {
  std::string why;
  if (!KeepLast(text, why)) warn("cannot keep the last game in " + folder_ + ": " + why);
  if (hiScore <= startHiScore) return "";
  why.clear();
  if (!KeepBest(text, hiScore, when, why)) {
    warn("cannot keep the hi score's game in " + folder_ + ": " + why);
    return "";
  }
  return folder_ + "/best-" + when + "-" + std::to_string(hiScore) + ".script";
}

void KeptReplays::CutToKept(const std::string& fresh) const {
  const std::vector<KeptBest> bests = Bests();
  std::size_t left = bests.size();
  for (std::size_t i = 0; i < bests.size() && left > kBestKept; ++i) {
    if (bests[i].path == fresh) continue;  // a clock set back: the new one stays anyway
    std::error_code ignored;
    if (fs::remove(bests[i].path, ignored)) --left;
  }
}

std::string KeptReplays::LastPath() const {
  const std::string path = folder_ + "/" + kLastName;
  std::error_code ec;
  return fs::is_regular_file(path, ec) ? path : "";
}

std::string KeptReplays::BestPath() const {
  const std::vector<KeptBest> bests = Bests();
  const KeptBest* best = nullptr;
  for (const KeptBest& b : bests) {
    if (best == nullptr || b.score >= best->score) best = &b;  // oldest first: a tie goes to the newer
  }
  return best != nullptr ? best->path : "";
}

std::vector<KeptBest> KeptReplays::Bests() const {
  std::vector<KeptBest> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    KeptBest best;
    std::error_code typeError;
    if (!ReadBestName(it->path().filename().string(), best) || !it->is_regular_file(typeError)) continue;
    best.path = it->path().string();
    out.push_back(std::move(best));
  }
  std::sort(out.begin(), out.end(), [](const KeptBest& a, const KeptBest& b) {
    return a.when != b.when ? a.when < b.when : a.path < b.path;
  });
  return out;
}

}  // namespace gulpo
