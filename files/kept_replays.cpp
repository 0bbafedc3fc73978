#include "files/kept_replays.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "files/files.h"

namespace gulpo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLastName = "last.script";

// "best-20261213-180231-12340.script": false for any other name.
bool ReadBestName(const std::string& name, KeptBest& best) {
  unsigned date = 0, time = 0;
  long long score = 0;
  int used = 0;
  if (std::sscanf(name.c_str(), "best-%8u-%6u-%lld.script%n", &date, &time, &score, &used) != 3 ||
      used != static_cast<int>(name.size()) || score < 0 || name.size() < 29 || name[13] != '-') {
    return false;
  }
  best.when = name.substr(5, 15);
  best.score = score;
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
  std::vector<KeptBest> bests = Bests();
  std::size_t left = bests.size();
  for (std::size_t i = 0; i < bests.size() && left > kBestKept; ++i) {
    if (bests[i].path == path) continue;  // a clock set back: the new one stays anyway
    std::error_code ignored;
    if (fs::remove(bests[i].path, ignored)) --left;
  }
  return true;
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
