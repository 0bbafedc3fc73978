#pragma once
// A recording's packed form, for storing it in fewer bytes. Half of a
// stamped recording is long runs of hex digits (its checks), which take a
// byte a digit as text; packed, each pair of digits is one byte, and the
// database then writes, logs and reads a third less (and its own
// compression, which gains little on hex, has less to scan).
//
// Packing is exact for any bytes at all: Unpack(Pack(x)) == x, so a
// recording comes back byte for byte as it was submitted. A run of at
// least kShortestRun lowercase hex digits becomes a 0x00 byte, its length
// in pairs as a little-endian base-128 number, and the pairs as bytes (an
// odd last digit stays as it was); a 0x00 of the recording itself becomes
// 0x00 and a length of zero. Every other byte stays as it was.
//
// Unpack refuses (false, with the reason in words) bytes that Pack cannot
// have made, such as a run cut short; it never reads past its input.

#include <cstddef>
#include <string>
#include <string_view>

namespace gulpo::board {

inline constexpr std::size_t kShortestRun = 16;

std::string PackRecording(std::string_view recording);
bool UnpackRecording(std::string_view packed, std::string& recording, std::string& error);

}  // namespace gulpo::board
