#include "hosts/web/web_kept.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" {
// library.js: copy localStorage's entry for NAME (and NAME.bad) into the
// kept folder, or the folder's file back into localStorage.
void gulpo_page_kept_pull(const char* name);
void gulpo_page_kept_push(const char* name);
// library.js: store the games folder's changes in IndexedDB.
void gulpo_page_games_kept();
}

namespace gulpo {
namespace {

constexpr const char* kHiScoreName = "hiscore";
constexpr const char* kSettingsName = "settings.ini";

// Emscripten's stderr is the console; the page's script makes it a warning.
void Warn(const std::string& message) { std::fprintf(stderr, "gulpo: warning: %s\n", message.c_str()); }

}  // namespace

PageKeeping::PageKeeping() : hiscore_(kKeptFolder, Warn), settingsFile_(kKeptFolder, Warn) {
  // Emscripten's file system starts with a mask that leaves a new file no
  // permission at all, so the page's script could not read back what the
  // game wrote; a desktop's usual mask instead.
  umask(022);
}

KeptAtStart PageKeeping::Load(std::int32_t builtIn) {
  KeptAtStart kept;
  gulpo_page_kept_pull(kSettingsName);
  kept.settings = settingsFile_.Load();
  gulpo_page_kept_push(kSettingsName);  // a bad value is now NAME.bad
  gulpo_page_kept_pull(kHiScoreName);
  kept.hiScore = hiscore_.Load(builtIn);
  gulpo_page_kept_push(kHiScoreName);
  saved_ = kept.settings;
  keys_ = kept.settings.keys;
  pad_ = kept.settings.pad;
  offered_ = kept.hiScore;
  return kept;
}

void PageKeeping::Started(const Session& session, bool muted) {
  keeper_.emplace(saved_, Current(session.State(), muted));
}

Settings PageKeeping::Current(const Cabinet& game, bool muted) const {
  Settings s = saved_;  // the window's own settings are the desktop's, kept as they were
  s.enhanced = game.Game.Enhanced == kTrue;
  s.speed = game.Game.Speed;
  s.mute = muted;
  s.keys = keys_;
  s.pad = pad_;
  return s;
}

void PageKeeping::Keep(const Session& session, bool muted, std::int64_t nowMs, bool ending) {
  if (!keeper_) return;
  if (const auto score = session.HiScoreToKeep(ending); score && *score > offered_) {
    offered_ = *score;
    gulpo_page_kept_pull(kHiScoreName);  // another tab may have saved since
    if (hiscore_.Offer(*score)) gulpo_page_kept_push(kHiScoreName);
  }
  if (const auto due = keeper_->Due(Current(session.State(), muted), nowMs, ending)) {
    const bool ok = settingsFile_.Save(*due);
    if (ok) gulpo_page_kept_push(kSettingsName);
    keeper_->Written(*due, nowMs, ok);
  }
}

void PageGames::Started(std::int32_t hiScore, std::int64_t startedAt) {
  startHiScore_ = hiScore;
  startedAt_ = startedAt;
}

void PageGames::Keep(const Cabinet& game, std::int64_t ticks, const std::function<std::string()>& recording,
                     bool leaving) {
  const bool ended = wasPlaying_ && game.Game.Playing == 0;
  wasPlaying_ = game.Game.Playing != 0;
  // A glance at the attract screen keeps nothing: the last real game stays.
  if ((!ended && !leaving) || ticks == keptTicks_) return;
  const std::string text = recording();
  if (text.empty()) {
    if (!warnedWhole_) Warn("this visit played more than the page keeps: its games are not kept");
    warnedWhole_ = true;
    return;
  }
  keptTicks_ = ticks;
  const std::string best =
      kept_.KeepSession(text, game.Game.HiScore, startHiScore_, KeptReplays::When(startedAt_), Warn);
  if (!best.empty() && best != best_ && !best_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(best_, ignored);
  }
  if (!best.empty()) best_ = best;
  gulpo_page_games_kept();
}

std::string PageGames::List() const {
  std::string json = "[";
  const auto add = [&json](const std::string& path, std::int64_t score, const std::string& when) {
    if (json.size() > 1) json += ",";
    const std::string name = std::filesystem::path(path).filename().string();
    json += "{\"name\":\"" + name + "\",\"score\":" + std::to_string(score) + ",\"when\":\"" + when + "\"}";
  };
  if (const std::string last = kept_.LastPath(); !last.empty()) add(last, 0, "");
  std::vector<KeptBest> bests = kept_.Bests();
  // Oldest first, so a stable sort by score puts the newer of equal ones first once reversed.
  std::stable_sort(bests.begin(), bests.end(), [](const KeptBest& a, const KeptBest& b) { return a.score < b.score; });
  for (auto it = bests.rbegin(); it != bests.rend(); ++it) add(it->path, it->score, it->when);
  return json + "]";
}

}  // namespace gulpo
