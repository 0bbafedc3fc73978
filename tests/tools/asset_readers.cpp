/*
 * Strict readers for the narrow formats the tests expect: 24-bit uncompressed bottom-up BMP,
 * 16-bit PCM WAVE, and 8-bit RGBA PNG made only of stored deflate blocks. Each reader takes a
 * whole file's bytes, clears error, and on the first mismatch sets error and returns whatever it
 * had filled in so far. The byte helpers have no bounds checks, so every read is preceded by a
 * size test.
 */
#include "tests/tools/asset_readers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace gulpo::testing {

namespace {

// Returns a 32-bit value so that Le32 can shift the high half by 16 without losing bits.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Le16(b, at) | (Le16(b, at + 2) << 16);
}

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Written independently of the generator's, from the PNG standard's table-free form.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
  }
  return c ^ 0xFFFFFFFFu;
}

// Moves out the partly filled result, so a caller that only checks error still gets the fields
// read so far.
template <class T>
T Fail(std::string& error, const std::string& why, T& partial) {
  error = why;
  return std::move(partial);
}

}  // namespace

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

Bitmap ParseBmp(const std::vector<std::uint8_t>& b, std::string& error) {
  Bitmap bmp;
  error.clear();
  // 54 bytes are the 14-byte file header plus the 40-byte info header.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return Fail(error, "not a BMP", bmp);
  if (Le32(b, 2) != b.size()) return Fail(error, "file size field is wrong", bmp);
  const std::uint32_t offset = Le32(b, 10);
  if (Le32(b, 14) != 40) return Fail(error, "header is not a BITMAPINFOHEADER", bmp);
  const auto w = static_cast<std::int32_t>(Le32(b, 18));
  const auto h = static_cast<std::int32_t>(Le32(b, 22));
  if (w <= 0 || h <= 0) return Fail(error, "not a bottom-up picture", bmp);
  if (Le16(b, 26) != 1 || Le16(b, 28) != 24) return Fail(error, "not 24 bits per pixel", bmp);
  if (Le32(b, 30) != 0) return Fail(error, "compressed", bmp);
  // Rounds each row up to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, which masks down
  // to 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~static_cast<std::size_t>(3);
  // The pixel rows must end exactly at the end of the file, with nothing left over.
  if (offset < 54 || offset + stride * static_cast<std::size_t>(h) != b.size())
    return Fail(error, "pixel data does not fill the file exactly", bmp);
  bmp.width = w;
  bmp.height = h;
  bmp.pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so picture row 0 is read from the last stored row.
    const std::size_t row = offset + stride * static_cast<std::size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * 3;
      // Each pixel is stored as blue, green, red, so the bytes are taken in reverse order.
      bmp.pixels[static_cast<std::size_t>(y) * w + x] = {b[p + 2], b[p + 1], b[p]};
    }
  }
  return bmp;
}

Wave ParseWav(const std::vector<std::uint8_t>& b, std::string& error) {
  Wave wav;
  error.clear();
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return Fail(error, "not a RIFF WAVE file", wav);
  // The RIFF size counts every byte after the first 8.
  if (Le32(b, 4) + 8 != b.size()) return Fail(error, "RIFF size field is wrong", wav);
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint32_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    if (body + size > b.size()) return Fail(error, "chunk " + id + " runs past the end", wav);
    if (id == "fmt ") {
      // Format tag 1 means PCM, and the 16 bytes read below must be present.
      if (size < 16 || Le16(b, body) != 1) return Fail(error, "not PCM", wav);
      wav.channels = static_cast<int>(Le16(b, body + 2));
      wav.rate = static_cast<int>(Le32(b, body + 4));
      wav.bits = static_cast<int>(Le16(b, body + 14));
      // For stereo 16-bit sound the block align must be 2 * 16 / 8 = 4, and at 44100 Hz the byte
      // rate must be 176400.
      if (Le16(b, body + 12) != static_cast<std::uint32_t>(wav.channels * wav.bits / 8))
        return Fail(error, "block align is wrong", wav);
      if (Le32(b, body + 8) != static_cast<std::uint32_t>(wav.rate * wav.channels * wav.bits / 8))
        return Fail(error, "byte rate is wrong", wav);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Fail(error, "data before fmt", wav);
      if (wav.bits != 16) return Fail(error, "not 16-bit", wav);
      // An odd trailing byte is dropped, because i + 1 < size stops before it.
      for (std::size_t i = 0; i + 1 < size; i += 2)
        wav.samples.push_back(static_cast<std::int16_t>(Le16(b, body + i)));
      // Returns at the first data chunk, so any chunks after it are never read.
      return wav;
    }
    // Chunks of odd size are followed by one pad byte, which is skipped here.
    at = body + size + (size & 1);
  }
  return Fail(error, "no data chunk", wav);
}

RgbaImage ParsePng(const std::vector<std::uint8_t>& b, std::string& error) {
  RgbaImage img;
  error.clear();
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() < 8 || !std::equal(signature, signature + 8, b.begin()))
    return Fail(error, "no PNG signature", img);
  std::vector<std::uint8_t> z;
  bool ended = false;
  std::size_t at = 8;
  // Each chunk is 4 length bytes, 4 type bytes, its data, and a 4-byte CRC, hence the 12 + len.
  while (at + 12 <= b.size() && !ended) {
    const std::uint32_t len = Be32(b, at);
    if (at + 12 + len > b.size()) return Fail(error, "chunk runs past the end", img);
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    // The CRC covers the type and the data, which is len + 4 bytes starting after the length
    // field.
    if (Crc(&b[at + 4], len + 4) != Be32(b, at + 8 + len))
      return Fail(error, "bad CRC in " + type, img);
    const std::size_t body = at + 8;
    if (type == "IHDR") {
      img.width = static_cast<int>(Be32(b, body));
      img.height = static_cast<int>(Be32(b, body + 4));
      // The bytes checked are bit depth 8, colour type 6 and interlace 0, at offsets 8, 9 and 12
      // of the header.
      if (b[body + 8] != 8 || b[body + 9] != 6 || b[body + 12] != 0)
        return Fail(error, "not 8-bit RGBA, no interlace", img);
    } else if (type == "IDAT") {
      // The data of every IDAT chunk is joined in order into one zlib stream.
      z.insert(z.end(), b.begin() + static_cast<std::ptrdiff_t>(body),
               b.begin() + static_cast<std::ptrdiff_t>(body + len));
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended || img.width <= 0) return Fail(error, "missing IHDR or IEND", img);
  // The zlib header's first two bytes, read as a big-endian number, must be a multiple of 31, and
  // its method must be 8.
  if (z.size() < 6 || (z[0] * 256 + z[1]) % 31 != 0 || (z[0] & 0x0F) != 8)
    return Fail(error, "bad zlib header", img);
  std::vector<std::uint8_t> raw;
  std::size_t p = 2;
  for (bool last = false; !last;) {
    if (p + 5 > z.size()) return Fail(error, "truncated deflate stream", img);
    // Bit 0 marks the last block, and bits 1 and 2 give its type, where 0 means stored.
    last = (z[p] & 1) != 0;
    if ((z[p] >> 1 & 3) != 0) return Fail(error, "only stored deflate blocks are expected", img);
    // The stored length and its one's complement follow the header byte, both little-endian; a
    // block of 5 bytes has nlen 0xFFFA.
    const std::uint32_t len = Le16(z, p + 1), nlen = Le16(z, p + 3);
    if ((len ^ 0xFFFF) != nlen) return Fail(error, "stored block length check failed", img);
    p += 5;
    if (p + len > z.size()) return Fail(error, "truncated stored block", img);
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
               z.begin() + static_cast<std::ptrdiff_t>(p + len));
    p += len;
  }
  // Adler-32 sums start at 1 and 0, and both are kept modulo 65521.
  std::uint32_t s1 = 1, s2 = 0;
  for (std::uint8_t v : raw) {
    s1 = (s1 + v) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  // The checksum is stored big-endian and must be the last four bytes of the stream.
  if (p + 4 != z.size() || Be32(z, p) != ((s2 << 16) | s1)) return Fail(error, "bad Adler-32", img);
  // Each row holds one filter byte and then 4 bytes per pixel, so a width of 2 needs 9 bytes.
  const std::size_t rowBytes = static_cast<std::size_t>(img.width) * 4 + 1;
  if (raw.size() != rowBytes * static_cast<std::size_t>(img.height))
    return Fail(error, "wrong amount of pixel data", img);
  for (int y = 0; y < img.height; ++y) {
    const std::size_t row = rowBytes * static_cast<std::size_t>(y);
    // Only filter 0 is accepted, which copies the row's bytes unchanged.
    if (raw[row] != 0) return Fail(error, "unexpected row filter", img);
    img.rgba.insert(img.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(row + 1),
                    raw.begin() + static_cast<std::ptrdiff_t>(row + rowBytes));
  }
  return img;
}

}  // namespace gulpo::testing
