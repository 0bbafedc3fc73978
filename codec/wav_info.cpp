#include "codec/wav_info.h"

#include <algorithm>
#include <cstring>

#include "codec/bytes.h"

namespace gulpo {
namespace {

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

constexpr int kFormatPcm = 1, kFormatFloat = 3, kFormatAlaw = 6, kFormatMulaw = 7, kFormatExtensible = 0xFFFE;

// The most samples per channel the data can decode to, whatever the header
// claims about them: ADPCM packs at most two samples in a byte, the 8-bit
// companded formats one.
std::uint64_t MostFrames(const WavInfo& info) {
  const auto channels = static_cast<std::uint64_t>(info.channels);
  switch (info.format) {
    case kFormatPcm:
    case kFormatFloat: return info.frames;
    case kFormatAlaw:
    case kFormatMulaw: return info.dataBytes / channels;
    default: return info.dataBytes * 2 / channels + 2;
  }
}

// The decoder's samples (at most 4 bytes each) or the ones converted to the
// device's rate in two channels (4 bytes each while converting).
std::uint64_t DecodedBytes(const WavInfo& info) {
  const std::uint64_t frames = MostFrames(info);
  const std::uint64_t own = frames * static_cast<std::uint64_t>(info.channels) * 4;
  const std::uint64_t converted = (frames * kDeviceRate / info.sampleRate + 1) * 2 * 4;
  return std::max(own, converted);
}

std::string Megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

// The chunks a duration is worked out from, as found in the file.
struct Chunks {
  bool haveFormat = false, haveData = false, haveFact = false;
  std::uint64_t factFrames = 0;
};

// Walks the RIFF chunks after the header, filling the format and the data
// size into `info`. Chunks are padded to even lengths.
bool ReadChunks(const std::uint8_t* bytes, std::size_t size, WavInfo& info, Chunks& found,
                std::string& error) {
  std::uint64_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint64_t length = ReadLe32(chunk + 4);
    const std::uint64_t body = at + 8;
    const std::uint64_t present = std::min<std::uint64_t>(length, size - body);
    if (Tag(chunk, "fmt ")) {
      if (present < 16) {
        error = "the format chunk is truncated";
        return false;
      }
      const std::uint8_t* f = bytes + body;
      info.format = ReadLe16(f);
      info.channels = ReadLe16(f + 2);
      info.sampleRate = ReadLe32(f + 4);
      info.byteRate = ReadLe32(f + 8);
      info.blockAlign = ReadLe16(f + 12);
      info.bitsPerSample = ReadLe16(f + 14);
      if (info.format == kFormatExtensible && present >= 26) info.format = ReadLe16(f + 24);
      found.haveFormat = true;
    } else if (Tag(chunk, "fact") && present >= 4) {
      found.factFrames = ReadLe32(bytes + body);
      found.haveFact = true;
    } else if (Tag(chunk, "data")) {
      info.dataBytes = present;
      info.truncated = present < length;
      found.haveData = true;
    }
    at = body + length + (length & 1);
  }
  if (!found.haveFormat) {
    error = "the file is truncated or broken (no format chunk)";
    return false;
  }
  if (!found.haveData) {
    error = "the file is truncated or broken (no sound data)";
    return false;
  }
  return true;
}

// How many samples a channel holds, from the format and the data size.
bool CountFrames(WavInfo& info, const Chunks& found, std::string& error) {
  if (info.channels <= 0) {
    error = "the header gives no channels";
    return false;
  }
  if (info.sampleRate < kLowestRate || info.sampleRate > kHighestRate) {
    // At 1 Hz a few bytes last for minutes, and converting them to the
    // device's rate takes gigabytes.
    error = "the sample rate of " + std::to_string(info.sampleRate) + " Hz is outside the " +
            std::to_string(kLowestRate / 1000) + " to " + std::to_string(kHighestRate / 1000) +
            " kHz the game plays";
    return false;
  }
  if (info.format == kFormatPcm || info.format == kFormatFloat) {
    const int bits = info.bitsPerSample;
    const bool bitsOk = info.format == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                                                  : (bits == 32 || bits == 64);
    if (!bitsOk) {
      error = "unsupported sample size (" + std::to_string(bits) + " bits)";
      return false;
    }
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(info.channels) * (bits / 8);
    info.frames = info.dataBytes / frameBytes;
  } else if (found.haveFact) {
    // Compressed: the fact chunk counts the samples; no format packs a
    // sample into less than a bit.
    info.frames = std::min<std::uint64_t>(found.factFrames, info.dataBytes * 8);
  } else if (info.byteRate != 0) {
    info.frames = info.dataBytes * info.sampleRate / info.byteRate;
  } else {
    error = "unsupported sound format " + std::to_string(info.format);
    return false;
  }
  return true;
}

}  // namespace

bool ReadWavInfo(const void* data, std::size_t size, WavInfo& out, std::string& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  if (size < 12 || !Tag(bytes, "RIFF") || !Tag(bytes + 8, "WAVE")) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }
  WavInfo info;
  Chunks found;
  if (!ReadChunks(bytes, size, info, found, error) || !CountFrames(info, found, error)) return false;
  info.decodedBytes = DecodedBytes(info);
  if (info.decodedBytes > kMaxDecodedBytes) {
    error = "the sound would take " + Megabytes(info.decodedBytes) + " once decoded, more than the " +
            Megabytes(kMaxDecodedBytes) + " the game allows";
    return false;
  }
  info.durationMs = static_cast<std::int64_t>((info.frames * 1000 + info.sampleRate - 1) / info.sampleRate);
  out = info;
  return true;
}

}  // namespace gulpo
