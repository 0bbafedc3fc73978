#pragma once
// WAV files made in memory for the tests, header field by header field.

#include <cstdint>
#include <vector>

namespace gulpo::testing {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

struct WavShape {
  int format = 1;
  int channels = 1;
  std::uint32_t rate = 22050;
  int bits = 16;
  std::uint32_t dataBytes = 0;     // bytes actually written
  std::uint32_t declared = 0;      // data length in the header (0: as written)
  bool listBefore = false;         // an odd-length chunk before "fmt "
  int fact = -1;                   // a fact chunk with this many frames
  bool extensible = false;
};

inline Bytes MakeWav(const WavShape& s) {
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // fixed below
  PutTag(b, "WAVE");
  if (s.listBefore) {
    PutTag(b, "LIST");
    Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and the pad byte
  }
  PutTag(b, "fmt ");
  const int block = s.channels * s.bits / 8;
  Put32(b, s.extensible ? 40 : 16);
  Put16(b, s.extensible ? 0xFFFE : static_cast<unsigned>(s.format));
  Put16(b, static_cast<unsigned>(s.channels));
  Put32(b, s.rate);
  Put32(b, s.rate * static_cast<std::uint32_t>(block));
  Put16(b, static_cast<unsigned>(block));
  Put16(b, static_cast<unsigned>(s.bits));
  if (s.extensible) {
    Put16(b, 22);
    Put16(b, static_cast<unsigned>(s.bits));
    Put32(b, 0);
    Put16(b, static_cast<unsigned>(s.format));
    b.insert(b.end(), 14, 0);
  }
  if (s.fact >= 0) {
    PutTag(b, "fact");
    Put32(b, 4);
    Put32(b, static_cast<std::uint32_t>(s.fact));
  }
  PutTag(b, "data");
  Put32(b, s.declared != 0 ? s.declared : s.dataBytes);
  b.insert(b.end(), s.dataBytes, 0x80);
  const auto riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return b;
}

}  // namespace gulpo::testing
