#pragma once
// The game in its real window: the start-up checks, the borderless window
// (sdl_screen.h), the one-threaded event loop that sleeps until the next
// timer tick or input, the keys and game controllers, the clock and the sounds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/driver.h"
#include "frontend/pilot.h"
#include "host/host.h"
#include "files/settings_file.h"

namespace gulpo {

class SdlAudio;

// What the game asks of the real machine: the sounds, the arrow keys as the
// player holds them (fed from the window's key events), and the time from a
// GameClock the loop moves on. The machine's own real clock reads 0 right
// after the load event.
class SdlMachine final : public Host {
 public:
  SdlMachine(SdlAudio& audio, GameClock& clock) : audio_(&audio), clock_(&clock) {}

  // A sound the game waits for tells the game's clock how long it held.
  void PlaySound(std::string_view name, int flag) override;
  std::int16_t GetAsyncKeyState(int vk) override { return keys.Query(vk); }
  void SetMuted(bool muted) override;
  bool Muted() const override;
  int Volume() const;
  void SetVolume(int percent);
  std::int64_t NowMs() const override { return clock_->NowMs(); }
  // The real clock: microseconds since StartClock (0 before it), which the
  // loop schedules ticks on, and the same in whole milliseconds.
  std::int64_t NowUs() const { return started_ ? MonotonicUs() - startUs_ : 0; }
  std::int64_t WallMs() const { return NowUs() / 1000; }
  // When the real clock read 0, on MonotonicUs's scale.
  std::int64_t StartUs() const { return startUs_; }

  void StartClock();

  KeyLatch keys;
  std::vector<std::string> sounds;  // every sound asked for, until the pilot takes them

  // A monotonic counter in microseconds.
  static std::int64_t MonotonicUs();

 private:
  SdlAudio* audio_;
  GameClock* clock_;
  std::int64_t startUs_ = 0;
  bool started_ = false;
};

// Whether the player asked to quit (Esc, the window's close, SIGINT or
// SIGTERM) since the events were last handled. The events stay queued for
// the loop to handle.
bool QuitPending();

// Runs the game, moved on by `pilot`, until it ends, with the saved
// settings under what the command line asked for. Returns the process's
// exit status: 0 when the player quit, 1 when a file is missing or broken,
// no window can be opened or the pilot could not write its files (a message
// on stderr says which). A live run reads the hi score and the settings at
// start-up and writes them as they change (a problem with them is a
// warning); a replay leaves them alone. The labels use `fontFile` when it
// is given and usable, else the typeface found through fontconfig (see
// freetype_glyphs.h).
int RunGame(const SettingsOverride& options, Pilot& pilot, const std::string& fontFile = {});

// Whether a start-up failure may also be shown in a message box: not without
// a display, not with SDL's dummy or offscreen video driver, and not when
// GULPO_NO_MESSAGE_BOX is set (tests), so a box never blocks a test.
bool MessageBoxAllowed();

}  // namespace gulpo
