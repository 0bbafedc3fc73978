#pragma once
// The game's sounds through SDL_mixer, one mixer channel per sound so that a
// sound asked for again restarts instead of piling up. Without an audio
// device (a normal case on machines with no sound card) every sound is
// silent, but a synchronous one still holds the game for the wave's length.
// A synchronous sound never holds the game longer than kLongestHoldMs, and
// lets go as soon as the player asks to quit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

struct Mix_Chunk;

namespace gulpo {

// Frees a decoded sound; every one must go before the mixer closes.
struct ChunkFree {
  void operator()(Mix_Chunk* chunk) const;
};

class SdlAudio {
 public:
  explicit SdlAudio(std::int64_t longestHoldMs = kLongestHoldMs) : longestHoldMs_(longestHoldMs) {}
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Each warning in `told` is not told again, and each told is added: a
  // replay watched again in a new window says what the first one said once.
  void TellOnce(std::set<std::string>* told) { told_ = told; }

  // Opens the audio device. On failure warns once on stderr and plays
  // silently from then on. Returns whether a device is open.
  bool Open();
  bool DeviceOpen() const { return mixerOpen_; }

  // Loads every sound file of kSoundFiles from `folder`, matching file names
  // without regard to case. A missing or broken file is warned about once
  // and stays silent.
  void LoadAll(const std::string& folder);

  // Plays a sound by name (letter case ignored). SND_ASYNC returns at once;
  // SND_SYNC returns when the sound has finished (without a device, after
  // the wave's length), after the longest hold at most, or as soon as
  // `stopWaiting` says so (asked every few milliseconds). A sound that is
  // let go plays on. Returns how long it held the caller, in ms.
  std::int64_t Play(std::string_view name, SoundWait wait, const std::function<bool()>& stopWaiting = {});

  // The wave's length in ms, or -1 when the sound is unknown or broken.
  std::int64_t DurationMs(std::string_view name) const;

  // Silences every channel, the sounds playing now included, or gives them
  // their volume back. A sound asked for while muted plays unheard (and a
  // waiting one still holds the game for its length).
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }
  // 0 to 100: how loud the sounds play when not muted.
  void SetVolume(int percent);
  int Volume() const { return volume_; }

  // Lets go of the device once nothing has played for kRestAfterMs (call it
  // now and then with SDL's milliseconds): an open device keeps SDL's audio
  // thread waking at every buffer, some 43 times a second, paused or not.
  // It lets go only in silence, so no sound is cut; the next sound takes the
  // device back and plays from its beginning.
  void RestWhenSilent(std::uint64_t nowMs);
  bool Resting() const { return resting_; }
  static constexpr std::uint64_t kRestAfterMs = 3000;

  // Stops every sound and closes the device.
  void Close();

 private:
  struct Sound {
    std::string key;  // the name in lower case
    int channel = -1;
    std::unique_ptr<Mix_Chunk, ChunkFree> chunk;
    std::int64_t durationMs = -1;  // -1: not loaded
  };
  Sound* Find(std::string_view name);
  const Sound* Find(std::string_view name) const;
  bool Load(const std::string& folder, Sound& s, const std::string& name);
  bool OpenMixer(std::string& why);
  // Takes the device back after a rest; false (and silent from then on)
  // when it cannot.
  bool Wake();
  void FreeChunks();
  void Warn(const std::string& message);

  std::int64_t longestHoldMs_;
  std::vector<Sound> sounds_;
  std::string folder_;
  bool subsystem_ = false;
  bool mixerOpen_ = false;   // a device is ours, open or resting
  bool resting_ = false;     // ... let go of while silent
  bool muted_ = false;
  int volume_ = 100;
  int MixVolume() const;
  bool quiet_ = false;       // nothing played when last asked ...
  std::uint64_t quietSinceMs_ = 0;  // ... since then
  int freq_ = 0, channels_ = 0;     // what the device plays, as the sounds were converted for
  std::uint16_t format_ = 0;
  std::set<std::string>* told_ = nullptr;
};

}  // namespace gulpo
