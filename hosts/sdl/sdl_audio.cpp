#include "hosts/sdl/sdl_audio.h"
#include "host/printable.h"

#include <SDL.h>
#include <SDL_mixer.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "game/assets.h"
#include "files/files.h"
#include "host/host.h"
#include "codec/bytes.h"
#include "codec/wav_info.h"

namespace gulpo {
namespace {

// While SDL looks for a device, ALSA itself prints a screenful about every
// card it cannot find (every time on a machine with none). The warning below
// says what matters, so ALSA is asked to keep quiet meanwhile. Its library is
// the one SDL loads; when it is not installed there is nothing to quiet.
class QuietAlsa {
 public:
  QuietAlsa() {
#if defined(__linux__)
    lib_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib_ != nullptr) {
      setHandler_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
      if (setHandler_ != nullptr) setHandler_(&Silent);
    }
#endif
  }
  ~QuietAlsa() {
#if defined(__linux__)
    if (setHandler_ != nullptr) setHandler_(nullptr);  // ALSA's own handler again
    if (lib_ != nullptr) dlclose(lib_);
#endif
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void Silent(const char*, int, const char*, int, const char*, ...) {}
  void* lib_ = nullptr;
  SetHandler setHandler_ = nullptr;
};

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

void SdlAudio::Warn(const std::string& message) {
  if (told_ != nullptr && !told_->insert(message).second) return;
  std::fprintf(stderr, "gulpo: warning: %s\n", Printable(message).c_str());
}

bool SdlAudio::Open() {
  if (mixerOpen_) return true;
  std::string why;
  const QuietAlsa quiet;
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystem_ = true;
    } else {
      why = SDL_GetError();
    }
  }
  if (subsystem_) mixerOpen_ = OpenMixer(why);
  if (!mixerOpen_) {
    // Let go of the audio subsystem too, so that nothing (ALSA's hot-plug
    // watch) keeps waking the silent program.
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    if (why.empty()) why = "unknown reason";
    Warn("no audio device (" + why + "); playing silently");
    return false;
  }
  return true;
}

bool SdlAudio::OpenMixer(std::string& why) {
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    why = Mix_GetError();
    return false;
  }
  Mix_QuerySpec(&freq_, &format_, &channels_);
  const int wanted = static_cast<int>(kSoundFileCount);
  if (Mix_AllocateChannels(std::max(wanted, 8)) < wanted) {
    Warn("too few mixer channels; sounds may cut each other");
  }
  Mix_Volume(-1, MixVolume());  // muted (or turned down) before the device opened: stays so
  return true;
}

void SdlAudio::SetMuted(bool muted) {
  muted_ = muted;
  if (mixerOpen_ && !resting_) Mix_Volume(-1, MixVolume());
}

void SdlAudio::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  if (mixerOpen_ && !resting_) Mix_Volume(-1, MixVolume());
}

int SdlAudio::MixVolume() const { return muted_ ? 0 : MIX_MAX_VOLUME * volume_ / 100; }

void SdlAudio::RestWhenSilent(std::uint64_t nowMs) {
  if (!mixerOpen_ || resting_) return;
  if (Mix_Playing(-1) > 0) {
    quiet_ = false;
    return;
  }
  if (!quiet_) {
    quiet_ = true;
    quietSinceMs_ = nowMs;
    return;
  }
  if (nowMs - quietSinceMs_ < kRestAfterMs) return;
  Mix_CloseAudio();  // the sounds stay loaded, in the device's format
  resting_ = true;
}

bool SdlAudio::Wake() {
  resting_ = false;
  quiet_ = false;
  const int freq = freq_, channels = channels_;
  const std::uint16_t format = format_;
  std::string why;
  const QuietAlsa quiet;
  if (!OpenMixer(why)) {
    Warn("the audio device is gone (" + why + "); playing silently");
    mixerOpen_ = false;
    FreeChunks();
    return false;
  }
  // A device that came back different needs the sounds converted anew.
  if (freq != freq_ || channels != channels_ || format != format_) LoadAll(folder_);
  return true;
}

bool SdlAudio::Load(const std::string& folder, Sound& s, const std::string& name) {
  const std::string file = name + ".wav";
  const std::string path = FindFileNoCase(folder, file);
  const std::string shown = path.empty() ? (std::filesystem::path(folder) / file).string() : path;
  const auto warn = [this, &shown](const std::string& why) { Warn(shown + ": " + why + "; that sound stays silent"); };
  if (path.empty()) {
    warn("missing");
    return false;
  }
  std::vector<char> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why)) {
    warn(why);
    return false;
  }
  WavInfo info;
  if (!ReadWavInfo(bytes.data(), bytes.size(), info, why)) {
    warn(why);
    return false;
  }
  s.durationMs = info.durationMs;
  if (!mixerOpen_) return true;

  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  s.chunk.reset(rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr);
  if (!s.chunk) {
    warn(std::string("cannot decode the sound: ") + Mix_GetError());
    s.durationMs = -1;
    return false;
  }
  // The length as the device plays it.
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) != 0 && freq > 0 && channels > 0) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    if (frameBytes > 0) {
      const std::uint64_t frames = s.chunk->alen / frameBytes;
      s.durationMs = static_cast<std::int64_t>((frames * 1000 + static_cast<std::uint64_t>(freq) - 1) /
                                               static_cast<std::uint64_t>(freq));
    }
  }
  return true;
}

void ChunkFree::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

void SdlAudio::FreeChunks() {
  for (Sound& s : sounds_) s.chunk.reset();
}

void SdlAudio::LoadAll(const std::string& folder) {
  folder_ = folder;
  FreeChunks();
  sounds_.clear();
  int channel = 0;
  for (std::size_t i = 0; i < kSoundFileCount; ++i) {
    const char* name = kSoundFiles[i].file;
    Sound s;
    s.key = AsciiLower(name);
    s.channel = channel++;
    if (!Load(folder, s, name)) s.durationMs = -1;
    sounds_.push_back(std::move(s));
  }
}

SdlAudio::Sound* SdlAudio::Find(std::string_view name) {
  const std::string key = AsciiLower(name);
  for (Sound& s : sounds_) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

const SdlAudio::Sound* SdlAudio::Find(std::string_view name) const {
  return const_cast<SdlAudio*>(this)->Find(name);
}

std::int64_t SdlAudio::DurationMs(std::string_view name) const {
  const Sound* s = Find(name);
  return s != nullptr ? s->durationMs : -1;
}

std::int64_t SdlAudio::Play(std::string_view name, SoundWait wait, const std::function<bool()>& stopWaiting) {
  Sound* s = Find(name);
  if (s == nullptr || s->durationMs < 0) return 0;  // unknown or broken: silent
  const bool sync = wait == SND_SYNC;
  if (resting_ && Wake()) s = Find(name);  // the sounds may have been loaded anew
  if (s == nullptr) return 0;
  quiet_ = false;
  // Its own channel: a sound asked for again starts over. Without a device
  // (or a channel) it is silent, but the game stands still as long as it
  // would have played.
  const bool playing = s->chunk && Mix_PlayChannel(s->channel, s->chunk.get(), 0) >= 0;
  if (!sync) return 0;
  // Nothing else happens meanwhile; a device that stalls cannot hold the
  // game much longer than the sound lasts, and no sound longer than the
  // longest hold.
  const Uint64 start = SDL_GetTicks64();
  const std::int64_t slack = playing ? 1000 : 0;
  const Uint64 limit = start + static_cast<Uint64>(std::min(s->durationMs + slack, longestHoldMs_));
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= limit || (playing && Mix_Playing(s->channel) == 0)) break;
    if (stopWaiting && stopWaiting()) break;
    SDL_Delay(static_cast<Uint32>(std::min<Uint64>(limit - now, 5)));
  }
  return static_cast<std::int64_t>(SDL_GetTicks64() - start);
}

void SdlAudio::Close() {
  const bool open = mixerOpen_ && !resting_;
  if (open) Mix_HaltChannel(-1);
  FreeChunks();
  sounds_.clear();
  if (open) Mix_CloseAudio();
  mixerOpen_ = false;
  resting_ = false;
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

}  // namespace gulpo
