#pragma once
// What the page keeps between visits: the hi score and the settings the
// player changed (graphics set, speed, mute, the calm picture, the pace,
// the player's keys), in the browser's localStorage.
// The page's script mirrors each stored value as a file in kKeptFolder, so
// the desktop's own readers and writers (files/) apply their rules here too:
// the hi score is read again just before it is written (another tab may have
// saved a higher one), a bad value gives one warning (on the console) and
// the defaults, and is kept aside as NAME.bad rather than lost.
// Built only for the browser.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/hiscore_file.h"
#include "files/kept_replays.h"
#include "files/settings_file.h"
#include "frontend/session.h"
#include "game/cabinet.h"
#include "hosts/web/page_game.h"

namespace gulpo {

// The in-memory folder that mirrors localStorage's "gulpo/NAME" entries.
inline constexpr const char* kKeptFolder = "/localStorage";

// What the store held at start-up: the page puts it in place as a player
// would (E and S between games, the hi score as the saved one).
struct KeptAtStart {
  Settings settings;
  std::int32_t hiScore = 0;
};

class PageKeeping {
 public:
  PageKeeping();

  // The saved settings, and the hi score: the saved one or `builtIn`,
  // whichever is higher. Read once, at start-up.
  KeptAtStart Load(std::int32_t builtIn);
  // The game as it starts, once what Load gave is in place: what the player
  // changes from here on is kept.
  void Started(const PageGame& game);

  // Called on every frame, and with `ending` when the page goes away: a
  // finished game's hi score and the settings the player changed go to the
  // store (at most once a second while the page is open).
  void Keep(const PageGame& game, std::int64_t nowMs, bool ending);

  // The player's keys and pad buttons, as the store held them; the page's
  // keys panel changes them in place and Keep stores them.
  KeyBindings& bindings() { return keys_; }
  PadBindings& padBindings() { return pad_; }

 private:
  Settings Current(const PageGame& game) const;

  HiScoreFile hiscore_;
  SettingsFile settingsFile_;
  Settings saved_;
  KeyBindings keys_;
  PadBindings pad_;
  std::optional<SettingsKeeper> keeper_;
  std::int32_t offered_ = 0;  // the highest score handed to the store so far
};

// The games the page keeps, the last one and the ten best, by the rules and
// names of the desktop's replays folder (files/kept_replays.h), in
// kGamesFolder. The page's script fills that folder from the browser's
// IndexedDB before the program starts and stores there what changed each
// time the program says it kept a game (gulpo_page_games_kept).
inline constexpr const char* kGamesFolder = "/keptGames";

class PageGames {
 public:
  PageGames() : kept_(kGamesFolder) {}

  // The visit begins: with this hi score (the kept one, in place), at this
  // time (seconds since 1970).
  void Started(std::int32_t hiScore, std::int64_t startedAt);
  // Called on every frame, and with `leaving` as the page goes away: when a
  // game has just ended, or the page leaves after play, the visit so far
  // is kept as the desktop keeps a closed window's session. `recording`
  // gives the visit's recording (empty once it outgrew what the page keeps);
  // `ticks` counts the game ticks played so far.
  void Keep(const Cabinet& game, std::int64_t ticks, const std::function<std::string()>& recording, bool leaving);
  // The kept games as JSON, the last first, then the best as the hall of
  // fame lists them (replay::FameLinesOf), each with its words:
  // [{"name": "last.script", "score": "", ...}, {"name": "best-...",
  // "score": "12,340", "level": "3", "speed": "TURBO 70%", "date":
  // "YYYY-MM-DD", "length": "4:05", "problem": ""}].
  std::string List() const;

 private:
  KeptReplays kept_;
  std::int32_t startHiScore_ = 0;
  std::int64_t startedAt_ = 0;
  bool wasPlaying_ = false;
  std::int64_t keptTicks_ = 0;  // the game ticks when the visit was last kept
  bool warnedWhole_ = false;
  // The best this visit kept: a better one later in the visit replaces it,
  // as the desktop keeps one file for a whole session.
  std::string best_;
};

}  // namespace gulpo
