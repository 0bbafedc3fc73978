#pragma once
// The small byte helpers the file formats share: little-endian numbers read
// from and appended to byte buffers, and ASCII lower-casing for names that
// ignore case. Readers take a pointer the caller has checked has room.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gulpo {

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  AppendLe16(out, v & 0xFFFFu);
  AppendLe16(out, v >> 16);
}

// Only A to Z change: a name's other bytes, UTF-8 included, stay as they are,
// whatever the program's locale.
inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace gulpo
