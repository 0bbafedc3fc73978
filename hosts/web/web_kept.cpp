#include "hosts/web/web_kept.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "replay/hall_of_fame.h"
#include "replay/trace_lines.h"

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

void PageKeeping::Started(const PageGame& game) { keeper_.emplace(saved_, Current(game)); }

Settings PageKeeping::Current(const PageGame& game) const {
  Settings s = saved_;  // the window's own settings are the desktop's, kept as they were
  const Cabinet& g = game.session().State();
  s.enhanced = g.Game.Enhanced == kTrue;
  s.speed = g.Game.Speed;
  s.mute = game.Muted();
  s.calm = game.session().Calm();
  s.pace = game.Pace();
  s.keys = keys_;
  s.pad = pad_;
  return s;
}

void PageKeeping::Keep(const PageGame& game, std::int64_t nowMs, bool ending) {
  if (!keeper_) return;
  const Session& session = game.session();
  if (const auto score = session.HiScoreToKeep(ending); score && *score > offered_) {
    offered_ = *score;
    gulpo_page_kept_pull(kHiScoreName);  // another tab may have saved since
    if (hiscore_.Offer(*score)) gulpo_page_kept_push(kHiScoreName);
  }
  if (const auto due = keeper_->Due(Current(game), nowMs, ending)) {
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
  const auto quoted = [](std::string_view text) {
    replay::TraceText out;
    replay::AppendJsonString(out, text);
    return std::string(out.View());
  };
  const auto add = [&json, &quoted](const std::string& path, const FameLine& line) {
    if (json.size() > 1) json += ",";
    json += "{\"name\":" + quoted(std::filesystem::path(path).filename().string()) + ",\"score\":" +
            quoted(line.score) + ",\"level\":" + quoted(line.level) + ",\"speed\":" + quoted(line.speed) +
            ",\"date\":" + quoted(line.date) + ",\"length\":" + quoted(line.length) + ",\"problem\":" +
            quoted(line.problem) + "}";
  };
  if (const std::string last = kept_.LastPath(); !last.empty()) add(last, FameLine{});
  // The bests as the hall of fame lists them, best first.
  for (const FameLine& line : replay::FameLinesOf(kGamesFolder)) add(line.path, line);
  return json + "]";
}

}  // namespace gulpo
