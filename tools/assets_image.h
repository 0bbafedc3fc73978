#pragma once
// Building blocks of the asset generator: a little maths that gives the same
// bits on every machine, an RGB canvas, and the BMP, PNG and WAV encoders.
//
// Every asset must come out byte for byte the same on a fresh clone, so the
// trigonometry and exponentials here are our own series, built only on
// + - * / and sqrt (which IEEE 754 rounds exactly), never on libm.

#include <cstdint>
#include <string>
#include <vector>

namespace gulpo::assets {

inline constexpr double kPi = 3.14159265358979323846;

double Sin(double x);
double Cos(double x);
double Exp(double x);
// 2 to the power x.
double Exp2(double x);
double Clamp(double v, double lo, double hi);
double Mix(double a, double b, double t);
double SmoothStep(double e0, double e1, double x);
// x to a small whole power, by repeated multiplication.
double PowInt(double x, int n);

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb operator*(const Rgb& c, double k);
Rgb operator+(const Rgb& a, const Rgb& b);
Rgb MixRgb(const Rgb& a, const Rgb& b, double t);
// 0xRRGGBB written the way colour pickers show it.
Rgb Hex(std::uint32_t rgb);

// 8-bit RGB picture, row 0 at the top.
class Image {
 public:
  Image(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Rounds a 0..255 colour and clamps it.
  void SetRgb(int x, int y, const Rgb& c);
  void Fill(int x, int y, int w, int h, std::uint8_t v);
  const std::uint8_t* At(int x, int y) const;
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> data_;  // r, g, b per pixel
};

std::uint8_t ToByte(double v);

// 24-bit bottom-up BMP with a BITMAPINFOHEADER.
std::vector<std::uint8_t> EncodeBmp(const Image& img);
// 8-bit RGBA PNG; `alpha` has one byte per pixel. The zlib stream uses stored
// blocks only, which every reader accepts and which needs no compressor.
std::vector<std::uint8_t> EncodePng(const Image& img, const std::vector<std::uint8_t>& alpha);
// 16-bit mono PCM. Samples are in -1..1.
std::vector<std::uint8_t> EncodeWav(const std::vector<double>& samples, int rate);

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size);

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace gulpo::assets
