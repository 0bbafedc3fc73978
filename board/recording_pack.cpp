#include "board/recording_pack.h"

#include <algorithm>

namespace gulpo::board {
namespace {

constexpr char kMark = '\0';
constexpr char kDigits[] = "0123456789abcdef";

// The value of each byte as a lowercase hex digit, or -1: uppercase digits
// stay text, so that a packed run always comes back as the same letters.
struct DigitValues {
  signed char of[256];
  constexpr DigitValues() : of() {
    for (int b = 0; b < 256; ++b) of[b] = -1;
    for (int d = 0; d < 16; ++d) of[static_cast<unsigned char>(kDigits[d])] = static_cast<signed char>(d);
  }
};
constexpr DigitValues kValues;

int DigitValue(char c) { return kValues.of[static_cast<unsigned char>(c)]; }

void PutLength(std::size_t n, std::string& out) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

bool TakeLength(std::string_view in, std::size_t& at, std::size_t& n) {
  n = 0;
  for (unsigned shift = 0; at < in.size() && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// Packs the run recording[from, to) of hex digits onto `out`: a mark, the
// count of pairs, the pairs; an odd last digit is left to the text after.
std::size_t PackRun(std::string_view recording, std::size_t from, std::size_t to, std::string& out) {
  const std::size_t pairs = (to - from) / 2;
  out.push_back(kMark);
  PutLength(pairs, out);
  const std::size_t at = out.size();
  out.resize(at + pairs);
  char* bytes = out.data() + at;
  for (std::size_t i = 0; i < pairs; ++i, from += 2) {
    bytes[i] = static_cast<char>(DigitValue(recording[from]) << 4 | DigitValue(recording[from + 1]));
  }
  return from;
}

}  // namespace

// Most of a recording is short words and numbers between its long runs, so
// the search looks kShortestRun - 1 bytes ahead: when that byte is no digit,
// no run long enough to pack can begin before it, and all between is text
// not worth a glance. A zero byte (rare: a recording is text) is found with
// memchr and splits the search.
std::string PackRecording(std::string_view recording) {
  std::string out;
  out.reserve(recording.size());
  const std::size_t size = recording.size();
  const auto digit = [&](std::size_t i) { return DigitValue(recording[i]) >= 0; };
  std::size_t text = 0;  // where the bytes not yet written out begin
  std::size_t from = 0;  // where the part with no zero byte begins
  while (from <= size) {
    const std::size_t mark = std::min(recording.find(kMark, from), size);
    // Here and on, `at` is where a run may begin: the byte before it is no digit.
    for (std::size_t at = from; at + kShortestRun <= mark;) {
      const std::size_t ahead = at + kShortestRun - 1;
      if (!digit(ahead)) {
        at = ahead + 1;
        continue;
      }
      std::size_t begin = ahead, end = ahead + 1;
      while (begin > at && digit(begin - 1)) --begin;
      while (end < mark && digit(end)) ++end;
      if (end - begin >= kShortestRun) {
        out.append(recording.substr(text, begin - text));
        text = PackRun(recording, begin, end, out);
      }
      at = end + 1;  // the byte at `end` is no digit (or is the mark)
    }
    if (mark == size) break;
    out.append(recording.substr(text, mark + 1 - text));
    out.push_back('\0');
    text = from = mark + 1;
  }
  out.append(recording.substr(text));
  return out;
}

bool UnpackRecording(std::string_view packed, std::string& recording, std::string& error) {
  recording.clear();
  recording.reserve(packed.size() * 3 / 2);
  std::size_t at = 0;
  while (at < packed.size()) {
    const std::size_t mark = packed.find(kMark, at);
    recording.append(packed.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at));
    if (mark == std::string_view::npos) break;
    at = mark + 1;
    std::size_t pairs = 0;
    if (!TakeLength(packed, at, pairs)) {
      error = "a packed recording ends inside a run's length";
      return false;
    }
    if (pairs == 0) {
      recording.push_back(kMark);
      continue;
    }
    if (pairs > packed.size() - at) {
      error = "a packed recording ends inside a run of digits";
      return false;
    }
    for (std::size_t i = 0; i < pairs; ++i) {
      const auto byte = static_cast<unsigned char>(packed[at++]);
      recording.push_back(kDigits[byte >> 4]);
      recording.push_back(kDigits[byte & 0x0f]);
    }
  }
  return true;
}

}  // namespace gulpo::board
