#pragma once
// What a WAV file's header says about its sound: the format and how long it
// plays. Pure parsing, no sound library: the real host uses it to warn about
// a broken sound and to hold the game while a synchronous one would play.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gulpo {

struct WavInfo {
  int format = 0;           // 1 PCM, 3 IEEE float, 0xFFFE extensible, ...
  int channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t byteRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;
  std::uint64_t dataBytes = 0;  // the sound data present in the file
  bool truncated = false;       // the data chunk is shorter than it says
  std::uint64_t frames = 0;     // samples per channel
  std::int64_t durationMs = 0;  // rounded up
  // The most memory decoding it for the game's device can take: the
  // decoder's own samples, or the converted ones, whichever is more.
  std::uint64_t decodedBytes = 0;
};

// The rates a sound of the game may have, and the most memory one may take
// once decoded (some 20 seconds at the device's rate).
inline constexpr std::uint32_t kLowestRate = 8000, kHighestRate = 192000;
inline constexpr std::uint64_t kMaxDecodedBytes = 8u * 1024 * 1024;
// The device's rate, two channels of 16 bits.
inline constexpr std::uint32_t kDeviceRate = 44100;

// Reads a RIFF/WAVE header held in memory, never past `size`, and refuses a
// sound the game could not use: a rate outside kLowestRate to kHighestRate,
// or one that would take more than kMaxDecodedBytes once decoded. A data
// chunk cut short counts with what is there (as it plays). On failure
// `error` says why.
bool ReadWavInfo(const void* data, std::size_t size, WavInfo& out, std::string& error);

}  // namespace gulpo
