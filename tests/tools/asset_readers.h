#pragma once
// Small, strict readers for the files the asset generator writes, so the
// tests look at the bytes on disk the way a player's machine would, without
// SDL. Each reader returns an empty `error` on success.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gulpo::testing {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

struct Rgb8 {
  int r = 0, g = 0, b = 0;
  bool Black() const { return r == 0 && g == 0 && b == 0; }
  bool White() const { return r == 255 && g == 255 && b == 255; }
  bool BlueDominant() const { return b >= 120 && b > r + 50 && b > g + 50; }
};

struct Bitmap {
  int width = 0, height = 0;
  std::vector<Rgb8> pixels;  // row 0 at the top
  Rgb8 At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// 24-bit uncompressed, bottom-up, BITMAPINFOHEADER only.
Bitmap ParseBmp(const std::vector<std::uint8_t>& bytes, std::string& error);

struct Wave {
  int rate = 0, channels = 0, bits = 0;
  std::vector<std::int16_t> samples;
  double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

// PCM only.
Wave ParseWav(const std::vector<std::uint8_t>& bytes, std::string& error);

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, row 0 at the top
};

// 8-bit RGBA, filter type 0 and stored deflate blocks (what our generator
// writes); checks every chunk CRC and the Adler-32 of the zlib stream.
RgbaImage ParsePng(const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace gulpo::testing
