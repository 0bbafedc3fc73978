// The game's own BMP decoder reads every form of the format as SDL's does,
// pixel for pixel: pictures of each depth and encoding made here, the
// fuzzers' seed pictures and the game's own files.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/bmp_decode.h"

namespace gulpo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pictures of any size SDL itself would read.
constexpr PictureSize kAnySize{1, 1, 4096, 4096};

void PutLe(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Form {
  const char* name;
  int headerSize;            // 12 core, 40 info, 108 version 4
  int bits;
  std::uint32_t compression; // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t masks[3];    // for bit fields
  bool topDown;
  int colorsUsed;            // 0: all the depth allows
  int tolerance = 0;         // how far a channel may differ from SDL's
};

// A w x h picture of the form with pixels from a fixed sequence. Run-length
// forms get runs, literal stretches, a delta and a short last row.
Bytes Make(const Form& f, int w, int h) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const int paletteSize = f.bits <= 8 ? (f.colorsUsed ? f.colorsUsed : 1 << f.bits) : 0;
  const int entry = f.headerSize == 12 ? 3 : 4;
  Bytes palette;
  for (int i = 0; i < paletteSize; ++i) {
    for (int k = 0; k < 3; ++k) palette.push_back(static_cast<std::uint8_t>(next()));
    if (entry == 4) palette.push_back(0);
  }
  Bytes masks;
  if (f.compression == 3 && f.headerSize == 40) {
    for (std::uint32_t m : f.masks) PutLe(masks, m, 4);
  }
  Bytes pixels;
  if (f.compression == 1 || f.compression == 2) {
    const int perByte = f.compression == 1 ? 1 : 2;
    for (int y = 0; y < h; ++y) {
      int x = 0;
      if (y == 1) {  // a delta three to the right on the same row
        pixels.insert(pixels.end(), {0, 2, 3, 0});
        x = 3;
      }
      while (x < w - (y == h - 1 ? 5 : 0)) {
        const int left = w - x;
        if (next() % 2 == 0 || left < 4) {
          const int n = std::min(left, 1 + static_cast<int>(next() % 9));
          pixels.push_back(static_cast<std::uint8_t>(n));
          pixels.push_back(static_cast<std::uint8_t>(next() % (perByte == 1 ? paletteSize : 256) &
                                                     (perByte == 1 ? 0xFF : 0x77)));
          x += n;
        } else {
          const int n = std::min(left, 3 + static_cast<int>(next() % 7));
          pixels.push_back(0);
          pixels.push_back(static_cast<std::uint8_t>(n));
          const int bytes = (n + perByte - 1) / perByte;
          for (int i = 0; i < bytes; ++i) {
            pixels.push_back(static_cast<std::uint8_t>(perByte == 1 ? next() % paletteSize : next() & 0x77));
          }
          if (bytes % 2 == 1) pixels.push_back(0);
          x += n;
        }
      }
      pixels.insert(pixels.end(), {0, 0});
    }
    pixels.insert(pixels.end(), {0, 1});
  } else {
    const int stride = (w * f.bits + 31) / 32 * 4;
    for (int y = 0; y < h; ++y) {
      for (int i = 0; i < stride; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(next());
        if (f.bits == 8) v = static_cast<std::uint8_t>(v % paletteSize);
        pixels.push_back(v);
      }
    }
  }
  const auto headerEnd = static_cast<std::uint32_t>(14 + f.headerSize + masks.size() + palette.size());
  Bytes b{'B', 'M'};
  PutLe(b, headerEnd + static_cast<std::uint32_t>(pixels.size()), 4);
  PutLe(b, 0, 4);
  PutLe(b, headerEnd, 4);
  PutLe(b, static_cast<std::uint32_t>(f.headerSize), 4);
  if (f.headerSize == 12) {
    PutLe(b, static_cast<std::uint32_t>(w), 2);
    PutLe(b, static_cast<std::uint32_t>(h), 2);
    PutLe(b, 1, 2);
    PutLe(b, static_cast<std::uint32_t>(f.bits), 2);
  } else {
    PutLe(b, static_cast<std::uint32_t>(w), 4);
    PutLe(b, static_cast<std::uint32_t>(f.topDown ? -h : h), 4);
    PutLe(b, 1, 2);
    PutLe(b, static_cast<std::uint32_t>(f.bits), 2);
    PutLe(b, f.compression, 4);
    PutLe(b, static_cast<std::uint32_t>(pixels.size()), 4);
    PutLe(b, 2835, 4);
    PutLe(b, 2835, 4);
    PutLe(b, static_cast<std::uint32_t>(f.colorsUsed), 4);
    PutLe(b, 0, 4);
    if (f.headerSize == 108) {
      for (std::uint32_t m : f.masks) PutLe(b, m, 4);
      PutLe(b, 0, 4);               // alpha mask
      PutLe(b, 0x73524742, 4);      // sRGB
      b.resize(b.size() + 36 + 12, 0);  // end points and gamma
    }
  }
  b.insert(b.end(), masks.begin(), masks.end());
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// What SDL makes of the bytes, as the game's pixels; empty if it refuses.
Picture SdlDecode(const Bytes& b) {
  Picture p;
  SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
  SDL_Surface* raw = rw != nullptr ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (raw == nullptr) return p;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  if (rgb == nullptr) return p;
  p.width = rgb->w;
  p.height = rgb->h;
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rgb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) p.pixels.push_back(row[x] & 0x00FFFFFFu);
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return p;
}

// Whether two pixels differ by at most `tolerance` in every channel.
bool Near(Pixel a, Pixel b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

void ExpectSameAsSdl(const Bytes& b, int tolerance = 0) {
  const Picture expected = SdlDecode(b);
  ASSERT_FALSE(expected.pixels.empty()) << "SDL refuses the picture: " << SDL_GetError();
  Picture ours;
  std::string error;
  ASSERT_TRUE(DecodeBmp(b.data(), b.size(), kAnySize, ours, error)) << error;
  ASSERT_EQ(ours.width, expected.width);
  ASSERT_EQ(ours.height, expected.height);
  int differing = 0;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      if (!Near(ours.At(x, y), expected.At(x, y), tolerance) && ++differing <= 3) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << std::hex << ours.At(x, y) << ", SDL's "
                      << expected.At(x, y);
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

constexpr Form kForms[] = {
    {"1 bit", 40, 1, 0, {}, false, 0},
    {"2 bits", 40, 2, 0, {}, false, 0},
    {"4 bits", 40, 4, 0, {}, false, 0},
    {"8 bits", 40, 8, 0, {}, false, 0},
    {"8 bits, a short palette", 40, 8, 0, {}, false, 20},
    {"8 bits, top-down", 40, 8, 0, {}, true, 0},
    {"core header, 8 bits", 12, 8, 0, {}, false, 0},
    {"core header, 24 bits", 12, 24, 0, {}, false, 0},
    {"16 bits, 5-5-5", 40, 16, 0, {}, false, 0},
    // SDL's fast path for exactly these fields scales the top and the bottom
    // bits of green apart, a step below the even scale in places.
    {"16 bits, 5-6-5 fields", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, false, 0, 1},
    {"24 bits", 40, 24, 0, {}, false, 0},
    {"24 bits, top-down", 40, 24, 0, {}, true, 0},
    {"32 bits", 40, 32, 0, {}, false, 0},
    {"32 bits, fields in another order", 40, 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, false, 0},
    {"32 bits, version 4 header with fields", 108, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, false, 0},
    {"RLE8", 40, 8, 1, {}, false, 0},
    {"RLE4", 40, 4, 2, {}, false, 0},
};

TEST(BmpDecode, EveryFormReadsAsSdlReadsIt) {
  for (const Form& f : kForms) {
    for (const int w : {1, 7, 33}) {
      SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(w) + " pixels wide");
      ExpectSameAsSdl(Make(f, w, 5), f.tolerance);
    }
  }
}

TEST(BmpDecode, TheGamesPicturesAndTheFuzzSeedsReadAsSdlReadsThem) {
  namespace fs = std::filesystem;
  int checked = 0;
  for (const char* dir : {GULPO_ASSETS_DIR, GULPO_FUZZ_DIR "/corpus/picture"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".bmp") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      SCOPED_TRACE(entry.path().string());
      const Picture sdl = SdlDecode(b);
      Picture ours;
      std::string error;
      const bool decoded = DecodeBmp(b.data(), b.size(), kAnySize, ours, error);
      if (sdl.pixels.empty()) {
        EXPECT_FALSE(decoded) << "a picture SDL refuses was read";
        EXPECT_FALSE(error.empty());
      } else {
        ExpectSameAsSdl(b);
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

TEST(BmpDecode, CheckingRefusesExactlyWhatDecodingRefuses) {
  // Every form whole, cut short at many lengths, with pixel indices beyond
  // a short palette and with garbage in the pixels; the game's pictures and
  // the fuzz seeds; and the least size missed by one.
  std::vector<Bytes> inputs;
  for (const Form& f : kForms) {
    const Bytes whole = Make(f, 9, 4);
    for (std::size_t n = 0; n <= whole.size(); n += 3) inputs.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    Bytes noise = whole;
    for (std::size_t i = 60; i < noise.size(); i += 2) noise[i] = static_cast<std::uint8_t>(0xF7 ^ i);
    inputs.push_back(noise);
  }
  namespace fs = std::filesystem;
  for (const char* dir : {GULPO_ASSETS_DIR, GULPO_FUZZ_DIR "/corpus/picture", GULPO_FUZZ_DIR "/regressions/picture"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  int refused = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Bytes& b = inputs[i];
    for (const int least : {1, 9}) {
      const PictureSize fits{least, 1, 4096, 4096};
      Picture decoded, checked;
      std::string decodeError, checkError;
      const bool decodes = DecodeBmp(b.data(), b.size(), fits, decoded, decodeError);
      const bool checks = CheckBmp(b.data(), b.size(), fits, checked, checkError);
      ASSERT_EQ(checks, decodes) << "input " << i << ": " << decodeError << checkError;
      EXPECT_EQ(checkError, decodeError) << "input " << i;
      EXPECT_EQ(checked.width, decoded.width) << "input " << i;
      EXPECT_EQ(checked.height, decoded.height) << "input " << i;
      EXPECT_TRUE(checked.pixels.empty()) << "input " << i;
      // Checked from the bytes it says it needs (read from a head of the
      // file, as a program keeping no pixels reads it): the same again.
      const std::size_t head = std::min<std::size_t>(b.size(), 4096);
      const std::size_t needs = std::max(std::min(BmpBytesChecked(b.data(), head, b.size()), b.size()), head);
      Picture fromHead;
      std::string headError;
      EXPECT_EQ(CheckBmpHead(b.data(), needs, b.size(), fits, fromHead, headError), decodes) << "input " << i;
      EXPECT_EQ(headError, decodeError) << "input " << i;
      EXPECT_EQ(fromHead.width, decoded.width) << "input " << i;
      refused += decodes ? 0 : 1;
    }
  }
  EXPECT_GT(refused, 50) << "the inputs must include many a bad picture";
}

// A program that keeps no pixels reads only the headers of the game's own
// pictures: their rows need no check.
TEST(BmpDecode, TheGamesPicturesAreCheckedFromTheirHeadersAlone) {
  namespace fs = std::filesystem;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(GULPO_ASSETS_DIR)) {
    if (entry.path().extension() != ".bmp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t needs = BmpBytesChecked(b.data(), std::min<std::size_t>(b.size(), 4096), b.size());
    EXPECT_LE(needs, 4096u) << entry.path();
    Picture head, whole;
    std::string headError, wholeError;
    ASSERT_TRUE(CheckBmpHead(b.data(), needs, b.size(), kAnySize, head, headError)) << entry.path() << headError;
    ASSERT_TRUE(DecodeBmp(b.data(), b.size(), kAnySize, whole, wholeError)) << wholeError;
    EXPECT_EQ(head.width, whole.width);
    EXPECT_EQ(head.height, whole.height);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

}  // namespace
}  // namespace gulpo
