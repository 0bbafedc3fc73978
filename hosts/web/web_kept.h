#pragma once
// What the page keeps between visits: the hi score and the settings the
// player changed (graphics set, speed, mute), in the browser's localStorage.
// The page's script mirrors each stored value as a file in kKeptFolder, so
// the desktop's own readers and writers (files/) apply their rules here too:
// the hi score is read again just before it is written (another tab may have
// saved a higher one), a bad value gives one warning (on the console) and
// the defaults, and is kept aside as NAME.bad rather than lost.
// Built only for the browser.

#include <cstdint>
#include <optional>

#include "files/hiscore_file.h"
#include "files/settings_file.h"
#include "game/cabinet.h"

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
  void Started(const Cabinet& game, bool muted);

  // Called on every frame, and with `ending` when the page goes away: a
  // finished game's hi score and the settings the player changed go to the
  // store (at most once a second while the page is open).
  void Keep(const Cabinet& game, bool muted, std::int64_t nowMs, bool ending);

  // The player's keys, as the store held them; the page's keys panel
  // changes them in place and Keep stores them.
  KeyBindings& keys() { return keys_; }

 private:
  Settings Current(const Cabinet& game, bool muted) const;

  HiScoreFile hiscore_;
  SettingsFile settingsFile_;
  Settings saved_;
  KeyBindings keys_;
  std::optional<SettingsKeeper> keeper_;
  std::int32_t offered_ = 0;  // the highest score handed to the store so far
};

}  // namespace gulpo
