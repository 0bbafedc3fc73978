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

class PageKeeping {
 public:
  PageKeeping();

  // The saved settings and hi score, read once at start-up. `applyKey`
  // presses a key of the game between games (E, S), as a player would.
  template <typename ApplyKey>
  void Start(Cabinet& game, Host& host, ApplyKey applyKey) {
    const Settings saved = LoadSettings();
    game.Game.HiScore = LoadHiScore(game.Game.HiScore);
    offered_ = game.Game.HiScore;
    if ((game.Game.Enhanced == kTrue) != saved.enhanced) applyKey(kKeyE);
    for (int presses = 0; presses < 3 && game.Game.Speed != saved.speed; ++presses) applyKey(kKeyS);
    if (saved.mute) host.SetMuted(true);
    saved_ = saved;
    keeper_.emplace(saved, Current(game, host));
  }

  // Called on every frame, and with `ending` when the page goes away: a
  // finished game's hi score and the settings the player changed go to the
  // store (at most once a second while the page is open).
  void Keep(const Cabinet& game, const Host& host, std::int64_t nowMs, bool ending);

  static constexpr int kKeyE = 'E';
  static constexpr int kKeyS = 'S';

 private:
  Settings LoadSettings();
  std::int32_t LoadHiScore(std::int32_t builtIn);
  Settings Current(const Cabinet& game, const Host& host) const;

  HiScoreFile hiscore_;
  SettingsFile settingsFile_;
  Settings saved_;
  std::optional<SettingsKeeper> keeper_;
  std::int32_t offered_ = 0;  // the highest score handed to the store so far
};

}  // namespace gulpo
