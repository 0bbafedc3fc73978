#pragma once
// The game in its real window: the start-up checks, the borderless window
// (sdl_screen.h), the one-threaded event loop that sleeps until the next
// timer tick or input, the keys and game controllers, the clock and the sounds.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "frontend/pilot.h"
#include "host/host.h"
#include "files/settings_file.h"

namespace gulpo {

class SdlAudio;

// The window's sound device: the game's sounds through SdlAudio. A sound
// the game waits for blocks until it ends (or the player asks to quit) and
// tells the session how long it held.
class SdlSpeaker final : public Speaker {
 public:
  explicit SdlSpeaker(SdlAudio& audio) : audio_(&audio) {}
  std::int64_t Play(Sound sound, SoundWait wait) override;
  void SetMuted(bool muted) override;
  bool Muted() const override;
  int Volume() const;
  void SetVolume(int percent);
  // A replay's pace shortens the waits for a sound (Session::PaceHolds).
  void PaceHoldsBy(const Session& session) { session_ = &session; }
  // The player's keys and buttons, whose quit lets go of a waiting sound;
  // without them, the default ones.
  void QuitBy(const KeyBindings& keys, const PadBindings& pad) { keys_ = &keys, pad_ = &pad; }

 private:
  SdlAudio* audio_;
  const Session* session_ = nullptr;
  const KeyBindings* keys_ = nullptr;
  const PadBindings* pad_ = nullptr;
};

// The clock the window drives its session by: microseconds since Start (0
// before it), and the same in whole milliseconds. It runs at the player's
// pace: at 70 it gains 70 ms for each 100 ms of the real clock, so the game
// (its ticks, its trace) is the same at any pace, only slower to watch.
class SdlClock {
 public:
  std::int64_t NowUs() const;
  std::int64_t WallMs() const { return NowUs() / 1000; }
  // When the clock read 0, on MonotonicUs's scale.
  std::int64_t StartUs() const { return startUs_; }
  void Start();
  // From now on the clock runs at `percent` of the real one (from 1 to 100);
  // what it reads now stays.
  void SetPace(int percent);
  int Pace() const { return pace_; }
  // How many real microseconds pass until the clock reads `us`.
  std::int64_t RealUsUntil(std::int64_t us) const;

  // A monotonic counter in microseconds.
  static std::int64_t MonotonicUs();

 private:
  std::int64_t startUs_ = 0;
  bool started_ = false;
  int pace_ = 100;
  std::int64_t paceFromUs_ = 0;    // what the clock read when the pace was set
  std::int64_t paceFromReal_ = 0;  // ... and MonotonicUs then
};

// Whether the player asked to quit (quit's key or button as `keys` and
// `pad` have them, the window's close, SIGINT or SIGTERM) since the events
// were last handled. The events stay queued for the loop to handle.
bool QuitPending(const KeyBindings& keys, const PadBindings& pad);

// Runs the game, moved on by `pilot`, until it ends, with the saved
// settings under what the command line asked for. Returns the process's
// exit status: 0 when the player quit, 1 when a file is missing or broken,
// no window can be opened or the pilot could not write its files (a message
// on stderr says which). A live run reads the hi score and the settings at
// start-up and writes them as they change (a problem with them is a
// warning); a replay leaves them alone. The labels use `fontFile` when it
// is given and usable, else the typeface found through fontconfig (see
// freetype_glyphs.h).
// `memory`, when given, carries from one run to the next in the same
// program (a replay watched again): the sound's warnings are told once.
struct RunMemory {
  std::set<std::string> audioTold;
  // A kept game the player chose in the hall of fame: the run ended to
  // watch it, and the game goes on after.
  std::string watchNext;
};
int RunGame(const SettingsOverride& options, Pilot& pilot, const std::string& fontFile = {},
            RunMemory* memory = nullptr);

// Whether a start-up failure may also be shown in a message box: not without
// a display, not with SDL's dummy or offscreen video driver, and not when
// GULPO_NO_MESSAGE_BOX is set (tests), so a box never blocks a test.
bool MessageBoxAllowed();

}  // namespace gulpo
