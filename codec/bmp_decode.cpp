#include "codec/bmp_decode.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/bytes.h"

namespace gulpo {
namespace {


// The decoder believes the header's width and height and reserves memory
// for them before it reads a pixel, so a few bytes that claim a huge picture
// (run-length encoded ones can claim anything) would cost gigabytes: the
// claim is checked against what the picture is for, and the file, first.

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct Header {
  std::uint32_t size = 0;  // of the info header
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colorsUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::size_t paletteAt = 0;
  int paletteEntryBytes = 4;
};

bool Fail(std::string& error, std::string why) {
  error = std::move(why);
  return false;
}

bool ReadHeader(const std::uint8_t* b, std::size_t size, Header& h, std::string& error) {
  h.size = ReadLe32(b + 14);
  if (h.size == 12) {  // the oldest header: 16-bit sizes, never compressed
    h.width = ReadLe16(b + 18);
    h.height = ReadLe16(b + 20);
    h.bits = ReadLe16(b + 24);
    h.paletteEntryBytes = 3;
  } else if (h.size >= 40) {
    if (size < 14 + 40) return Fail(error, "the file is truncated");
    h.width = static_cast<std::int32_t>(ReadLe32(b + 18));
    h.height = static_cast<std::int32_t>(ReadLe32(b + 22));
    h.bits = ReadLe16(b + 28);
    h.compression = ReadLe32(b + 30);
    h.colorsUsed = ReadLe32(b + 46);
  } else {
    return Fail(error, "cannot decode the picture: unknown header size " + std::to_string(h.size));
  }
  if (h.height < 0) {  // a negative height is a picture stored top row first
    h.height = -h.height;
    h.topDown = true;
  }
  h.paletteAt = 14 + static_cast<std::size_t>(h.size);
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    // Later headers carry the masks; after the plain info header they follow it.
    const std::size_t at = h.size >= 52 ? 14 + 40 : h.paletteAt;
    if (at + 12 > size) return Fail(error, "the file is truncated");
    for (int i = 0; i < 3; ++i) h.masks[i] = ReadLe32(b + at + 4 * static_cast<std::size_t>(i));
    if (h.size < 52) h.paletteAt += h.compression == kAlphaBitFields ? 16 : 12;
  } else if (h.bits == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    h.masks[0] = 0x00FF0000, h.masks[1] = 0x0000FF00, h.masks[2] = 0x000000FF;
  }
  return true;
}

bool CheckHeader(const Header& h, std::size_t size, std::uint32_t pixelsAt, const PictureSize& fits,
                 std::string& error) {
  if (h.width > fits.maxW || h.height > fits.maxH) {
    return Fail(error, "the picture claims to be " + std::to_string(h.width) + " x " +
                           std::to_string(h.height) + " pixels, larger than the " +
                           std::to_string(fits.maxW) + " x " + std::to_string(fits.maxH) +
                           " the game accepts for it");
  }
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  // Uncompressed rows must all be in the file.
  const std::int64_t rowBytes = (h.width * h.bits + 31) / 32 * 4;
  if (!rle && h.width > 0 && rowBytes * h.height > static_cast<std::int64_t>(size - pixelsAt)) {
    return Fail(error, "the file is truncated");
  }
  if (h.width <= 0 || h.height == 0) {
    return Fail(error, "cannot decode the picture: it is " + std::to_string(h.width) + " x " +
                           std::to_string(h.height) + " pixels");
  }
  const int b = h.bits;
  const bool bitsOk = b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
  if (!bitsOk) return Fail(error, "cannot decode the picture: " + std::to_string(b) + " bits a pixel");
  const bool compressionOk =
      h.compression == kRgb || (h.compression == kRle8 && b == 8) || (h.compression == kRle4 && b == 4) ||
      ((h.compression == kBitFields || h.compression == kAlphaBitFields) && (b == 16 || b == 32));
  if (!compressionOk) {
    return Fail(error, "cannot decode the picture: compression " + std::to_string(h.compression) +
                           " with " + std::to_string(b) + " bits a pixel");
  }
  if (rle && h.topDown) return Fail(error, "cannot decode the picture: a compressed picture stored top-down");
  return true;
}

// Where the headers, the colour masks and the palette end: the pixels can
// only follow.
std::size_t PixelsEarliest(const Header& h) {
  if (h.bits > 8) return h.paletteAt;
  const std::uint32_t most = 1u << h.bits;
  const std::uint32_t count = h.colorsUsed == 0 || h.colorsUsed > most ? most : h.colorsUsed;
  return h.paletteAt + static_cast<std::size_t>(count) * static_cast<std::size_t>(h.paletteEntryBytes);
}

bool ReadPalette(const std::uint8_t* b, std::size_t size, const Header& h, std::vector<Pixel>& palette,
                 std::string& error) {
  if (h.bits > 8) return true;
  const std::uint32_t most = 1u << h.bits;
  const std::uint32_t count = h.colorsUsed == 0 || h.colorsUsed > most ? most : h.colorsUsed;
  const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(h.paletteEntryBytes);
  if (h.paletteAt > size || size - h.paletteAt < bytes) return Fail(error, "the file is truncated");
  palette.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = b + h.paletteAt + static_cast<std::size_t>(i) * h.paletteEntryBytes;
    palette[i] = (static_cast<Pixel>(e[2]) << 16) | (static_cast<Pixel>(e[1]) << 8) | e[0];
  }
  return true;
}

// One colour channel under `mask`, scaled to eight bits so that its largest
// value is 255 (a 5-bit 31 becomes 255, not 248), rounding down.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  int bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
  const std::uint32_t v = (value & mask) >> shift;
  if (bits >= 8) return (v >> (bits - 8)) & 0xFFu;
  return v * 255u / ((1u << bits) - 1u);
}

// Rows as stored, into the picture's rows from the top.
std::size_t RowOf(const Header& h, std::int64_t stored) {
  return static_cast<std::size_t>(h.topDown ? stored : h.height - 1 - stored);
}

// One row of three bytes a pixel, blue first. On a little-endian machine
// four bytes read at once are the pixel with the next one's first byte
// above it, masked off; the row's last pixel is read byte by byte, since
// its fourth byte may lie past the file's end.
void DecodeRow24(const std::uint8_t* row, std::size_t w, Pixel* out) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < w; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 3 * x, sizeof v);
      out[x] = v & 0x00FFFFFFu;
    }
  }
  for (; x < w; ++x) {
    const std::uint8_t* p = row + 3 * x;
    out[x] = (static_cast<Pixel>(p[2]) << 16) | (static_cast<Pixel>(p[1]) << 8) | p[0];
  }
}

// `pixels` null: the rows are checked alone.
bool DecodeRows(const std::uint8_t* data, const Header& h, const std::vector<Pixel>& palette,
                Pixel* pixels, std::string& error) {
  const auto w = static_cast<std::size_t>(h.width);
  const std::size_t stride = static_cast<std::size_t>((h.width * h.bits + 31) / 32 * 4);
  // Every byte is a colour at 16 bits and more: nothing to check there.
  if (pixels == nullptr && h.bits > 8) return true;
  for (std::int64_t r = 0; r < h.height; ++r) {
    const std::uint8_t* row = data + static_cast<std::size_t>(r) * stride;
    Pixel* out = pixels == nullptr ? nullptr : pixels + RowOf(h, r) * w;
    if (h.bits == 24) {  // the game's own pictures: the bulk of every start that keeps pixels
      DecodeRow24(row, w, out);
      continue;
    }
    for (std::size_t x = 0; x < w; ++x) {
      if (h.bits <= 8) {
        const std::size_t bit = x * static_cast<std::size_t>(h.bits);
        const auto shift = static_cast<unsigned>(8 - h.bits - static_cast<int>(bit % 8));
        const std::uint32_t index = (row[bit / 8] >> shift) & ((1u << h.bits) - 1);
        if (index >= palette.size()) return Fail(error, "a pixel's colour is not in the palette");
        if (out != nullptr) out[x] = palette[index];
        continue;
      }
      const std::uint32_t v = h.bits == 16 ? ReadLe16(row + 2 * x) : ReadLe32(row + 4 * x);
      out[x] = (Channel(v, h.masks[0]) << 16) | (Channel(v, h.masks[1]) << 8) | Channel(v, h.masks[2]);
    }
  }
  return true;
}

// Run-length encoded indices (8 or 4 bits), bottom row first. Runs that go
// past a row's end are cut there; pixels no run reaches keep index 0.
bool DecodeRle(const std::uint8_t* data, std::size_t size, const Header& h,
               const std::vector<Pixel>& palette, Pixel* pixels, std::string& error) {
  const bool four = h.compression == kRle4;
  std::vector<std::uint8_t> index(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height), 0);
  const std::int64_t w = h.width;
  std::int64_t x = 0, y = 0;  // y counts stored rows, from the bottom
  const auto put = [&](std::uint8_t i) {
    if (x < w && y < h.height) index[RowOf(h, y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = i;
    ++x;
  };
  std::size_t at = 0;
  const auto truncated = [&error] { return Fail(error, "the compressed pixels end before the picture does"); };
  for (;;) {
    if (at + 2 > size) return truncated();
    const std::uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index, or of two alternating ones
      for (int k = 0; k < count; ++k) put(four ? ((k % 2 == 0) ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) {  // end of the row
      x = 0;
      ++y;
    } else if (value == 1) {  // end of the picture
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > size) return truncated();
      x += data[at];
      y += data[at + 1];
      at += 2;
    } else {  // `value` indices as they are, padded to a whole 16-bit word
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (at + bytes > size) return truncated();
      for (int k = 0; k < value; ++k) {
        put(four ? ((k % 2 == 0) ? data[at + k / 2] >> 4 : data[at + k / 2] & 0x0F) : data[at + k]);
      }
      at += bytes + (bytes & 1);
    }
  }
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index[i] >= palette.size()) return Fail(error, "a pixel's colour is not in the palette");
    if (pixels != nullptr) pixels[i] = palette[index[i]];
  }
  return true;
}

bool Decode(const void* data, std::size_t size, const PictureSize& fits, bool keepPixels, Picture& out,
            std::string& error) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size == 0) return Fail(error, "the file is empty");
  if (size < 26 || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "not a BMP picture");
  // The header states how long the file is; a shorter file was cut off.
  const std::uint32_t declared = ReadLe32(bytes + 2);
  const std::uint32_t pixelsAt = ReadLe32(bytes + 10);
  if (pixelsAt >= size || (declared > size && declared - size > 2)) return Fail(error, "the file is truncated");

  Header h;
  if (!ReadHeader(bytes, size, h, error) || !CheckHeader(h, size, pixelsAt, fits, error)) return false;
  std::vector<Pixel> palette;
  if (!ReadPalette(bytes, size, h, palette, error)) return false;
  // An offset back into the headers would decode them as pixels.
  if (const std::size_t earliest = PixelsEarliest(h); pixelsAt < earliest) {
    return Fail(error, "the pixel data would start at byte " + std::to_string(pixelsAt) +
                           ", inside the headers (which end at byte " + std::to_string(earliest) + ")");
  }

  Picture pic;
  pic.width = static_cast<int>(h.width);
  pic.height = static_cast<int>(h.height);
  if (keepPixels) pic.pixels.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height));
  Pixel* pixels = keepPixels ? pic.pixels.data() : nullptr;
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const bool decoded = rle ? DecodeRle(bytes + pixelsAt, size - pixelsAt, h, palette, pixels, error)
                           : DecodeRows(bytes + pixelsAt, h, palette, pixels, error);
  if (!decoded) return false;
  if (pic.width < fits.minW || pic.height < fits.minH) {
    return Fail(error, "the picture is " + std::to_string(pic.width) + " x " + std::to_string(pic.height) +
                           " pixels, smaller than the " + std::to_string(fits.minW) + " x " +
                           std::to_string(fits.minH) + " the game needs");
  }
  out = std::move(pic);
  return true;
}

}  // namespace

bool DecodeBmp(const void* data, std::size_t size, const PictureSize& fits, Picture& out, std::string& error) {
  return Decode(data, size, fits, /*keepPixels=*/true, out, error);
}

bool CheckBmp(const void* data, std::size_t size, const PictureSize& fits, Picture& out, std::string& error) {
  return Decode(data, size, fits, /*keepPixels=*/false, out, error);
}

std::size_t BmpBytesChecked(const void* head, std::size_t have, std::size_t fileSize) {
  constexpr std::size_t kInfoEnd = 14 + 40;
  const auto* b = static_cast<const std::uint8_t*>(head);
  if (have < kInfoEnd || fileSize < kInfoEnd || b[0] != 'B' || b[1] != 'M') return fileSize;
  const std::uint64_t pixelsAt = ReadLe32(b + 10);
  const std::uint64_t headerSize = ReadLe32(b + 14);
  const int bits = ReadLe16(b + 28);
  const std::uint32_t compression = ReadLe32(b + 30);
  const bool fields = compression == kBitFields || compression == kAlphaBitFields;
  if (headerSize < 40 || bits <= 8 || (compression != kRgb && !fields)) return fileSize;
  // Where the headers and the colour masks end, as Decode reads them.
  std::uint64_t end = 14 + headerSize;
  if (fields) end = headerSize >= 52 ? kInfoEnd + 12 : end + 12;
  if (end > pixelsAt || pixelsAt >= fileSize) return fileSize;  // refused: let the whole file say why
  return static_cast<std::size_t>(pixelsAt);
}

bool CheckBmpHead(const void* data, std::size_t have, std::size_t fileSize, const PictureSize& fits, Picture& out,
                  std::string& error) {
  if (have >= fileSize) return CheckBmp(data, fileSize, fits, out, error);
  // Decode checking a picture of 16 bits and more reads nothing past its
  // headers: the rest of the file counts only by its size.
  if (BmpBytesChecked(data, have, fileSize) > have) return Fail(error, "the file was not read whole");
  return Decode(data, fileSize, fits, /*keepPixels=*/false, out, error);
}

}  // namespace gulpo
