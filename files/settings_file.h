#pragma once
// The remembered settings: graphics set, speed, window scale, fullscreen,
// mute, how fullscreen scales, the calm picture, the pace and the player's
// own keys and pad buttons (`bind.ACTION = KEY` and `bind.pad.ACTION =
// BUTTON` lines, see input/key_bindings.h and input/pad_bindings.h), in
// $XDG_CONFIG_HOME/gulpo/settings.ini as
// plain `key = value` lines under a comment header. Unknown keys and bad
// values are skipped with one warning each. Unknown keys and the player's
// comments are kept as they are when the game writes its own keys; a bad
// value or a repeated line of one of those is written back at once as one
// good line (the default for a bad value), so it is told about at one start
// only. A file that is no text at all
// (unreadable, oversized, binary) is warned about once and kept aside as
// settings.ini.bad. The file is written whole or not at all, only when
// something the player changed differs from it, at most once a second, and
// when the game ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_bindings.h"
#include "input/pad_bindings.h"

namespace gulpo {

// How fullscreen fills the screen: the next whole step up, smoothed down to
// the screen's height (crisp pixels, no black bars above and below), or the
// largest whole step that fits.
enum class Scaling { kSmooth, kInteger };

struct Settings {
  static constexpr int kMaxScale = 16;
  static constexpr int kMaxVolume = 100;

  bool enhanced = true;
  int speed = 1;             // 1 normal, 2 turbo, 4 expert
  std::optional<int> scale;  // the window's whole step; none: chosen for the screen
  bool fullscreen = false;
  bool mute = false;
  int volume = kMaxVolume;   // 0 to kMaxVolume, the sounds' loudness when not muted
  Scaling scaling = Scaling::kSmooth;
  // What is shown without fast flashes: the attract link in one colour, a
  // steady cue where a frightened ghost would blink. Never the game itself.
  bool calm = false;
  // How fast the game's clock runs against the wall clock, in percent (one
  // of kPaces); the game's ticks are the same at every pace.
  int pace = 100;
  KeyBindings keys;
  PadBindings pad;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// What the command line asks for this run: each given one wins over the
// saved setting, and is not saved.
struct SettingsOverride {
  std::optional<bool> enhanced;
  std::optional<int> speed;
  std::optional<int> scale;
  std::optional<bool> fullscreen;
  std::optional<bool> mute;
};
Settings Overridden(Settings s, const SettingsOverride& o);

// The paces a player may choose, fastest first: full pace and the slower ones.
inline constexpr int kPaces[] = {100, 90, 80, 70, 60, 50};
std::optional<int> PaceFromText(std::string_view);  // "70" -> 70; only one of kPaces
int NextPace(int pace);  // the next slower pace, and full pace after the slowest

// The words used in the file and on the command line.
std::string_view SpeedName(int speed);               // "normal", "turbo", "expert"
std::optional<int> SpeedFromName(std::string_view);  // letter case ignored
bool IsSpeedName(std::string_view);                  // exactly as SpeedName spells it
std::optional<bool> GraphicsFromName(std::string_view);  // "enhanced" true, "original" false
std::optional<int> ScaleFromText(std::string_view);  // 1 to kMaxScale

// Reads settings text over `base`; each line it cannot use adds a warning
// naming its line number. `mend`, when given, is set when a line of one of
// the game's own keys holds a bad value or repeats one before it: the file
// needs writing back with one good line of each.
Settings ParseSettings(std::string_view text, const Settings& base, std::vector<std::string>& warnings,
                       bool* mend = nullptr);
std::string FormatSettings(const Settings& s);
// `text` (a settings file) with the game's keys set to `s`: every other
// line, comment or key the game does not know stays as it was, missing keys
// are added at the end.
std::string MergeSettings(std::string_view text, const Settings& s);

class SettingsFile {
 public:
  using Warn = std::function<void(const std::string&)>;
  static constexpr std::size_t kMaxBytes = 64 * 1024;
  static constexpr std::size_t kMaxWarnings = 20;  // then one line says how many more

  // `folder` holds the file; empty: nothing is read or written.
  SettingsFile(std::string folder, Warn warn);

  // The saved settings, defaults where the file says nothing usable. A
  // file whose own keys need mending (see ParseSettings) is written back.
  Settings Load();
  // Writes `s`; on failure warns once a run and returns false.
  bool Save(const Settings& s);
  std::string Path() const;

 private:
  std::string folder_;
  Warn warn_;
  bool blocked_ = false;  // a bad file could not be kept aside: never write over it
  bool warnedWrite_ = false;
};

// When to write: the file's own values, with every setting the player
// changed during this run (not those a command-line option set), written
// when they differ from what the file holds, at most once a second, and at
// the end.
class SettingsKeeper {
 public:
  static constexpr std::int64_t kMinGapMs = 1000;

  // `saved`: what the file holds; `atStart`: the run's settings once
  // start-up applied the file and the command line.
  SettingsKeeper(const Settings& saved, const Settings& atStart) : saved_(saved), atStart_(atStart) {}

  // What the file should hold, the run's settings being `now`. A setting
  // the player once changed follows the run's from then on (also back to
  // what the command line set).
  Settings Wanted(const Settings& now);
  // The settings to write at `nowMs`, if a write is due (`ending`: the game
  // ends, so the once-a-second gap does not hold).
  std::optional<Settings> Due(const Settings& now, std::int64_t nowMs, bool ending);
  // A write that is waiting for its gap: the moment it falls due.
  std::optional<std::int64_t> NextDueMs(const Settings& now);
  // Records a write of `s` at `nowMs`; a failed one (`ok` false) is tried
  // again after the gap.
  void Written(const Settings& s, std::int64_t nowMs, bool ok);

 private:
  struct Touched {
    bool enhanced = false, speed = false, scale = false, fullscreen = false, mute = false, scaling = false,
         volume = false, calm = false, pace = false, keys = false, pad = false;
  };
  Settings saved_;
  Settings atStart_;
  Touched touched_;
  std::optional<std::int64_t> lastWriteMs_;
};

}  // namespace gulpo
