/*
 * Deterministic maths, the Image canvas and the file encoders behind every generated asset. Sin,
 * Cos and Exp reduce their argument and then sum a fixed number of series terms, so results depend
 * only on basic arithmetic. Drawing code writes pixels through Set and SetRgb, and the encoders
 * read them back through At. EncodePng lays out scanlines, wraps them in a zlib stream of stored
 * blocks closed by an Adler-32, and PutChunk frames each chunk with a CRC-32.
 */
#include "tools/assets_image.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace gulpo::assets {

namespace {

// Folds x into [-pi/2, pi/2] keeping sin(x), then sums the Taylor series;
// the error at the ends of the range is below 1e-11.
double SinReduced(double x) {
  const double twoPi = 2.0 * kPi;
  // k is the nearest whole number of turns, so r lands in [-pi, pi]; the reflections then use
  // sin(pi - r) = sin(r). For example, x = 2.5 gives k = 0, and r becomes pi - 2.5 = 0.6416.
  double k = std::floor(x / twoPi + 0.5);
  double r = x - k * twoPi;
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  double r2 = r * r;
  double term = r;
  double sum = r;
  for (int n = 1; n <= 8; ++n) {
    // Each term comes from the previous one by a factor of -r^2/((2n)(2n+1)), so the loop adds
    // r^3/3! through r^17/17! without factorials or powers.
    term *= -r2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (const char* c = tag; *c; ++c) out.push_back(static_cast<std::uint8_t>(*c));
}

void Put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>((v >> 24) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& body) {
  // The length counts the body alone, while the CRC covers the four type bytes plus the body,
  // which is why they are joined into one buffer.
  Put32BigEndian(png, static_cast<std::uint32_t>(body.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32BigEndian(png, Crc32(typed.data(), typed.size()));
}

}  // namespace

double Sin(double x) { return SinReduced(x); }
double Cos(double x) { return SinReduced(x + kPi / 2); }

double Exp(double x) {
  const double ln2 = 0.69314718055994530942;
  // Very negative inputs return exactly 0 instead of going through ldexp with a huge negative
  // exponent.
  if (x < -700) return 0.0;
  // x = k*ln2 + r with |r| <= ln2/2, so e^x = 2^k * e^r and ldexp applies 2^k exactly. For x = 1,
  // k = 1 and r = 0.3069, so e^r = 1.3591, doubled to 2.718.
  double k = std::floor(x / ln2 + 0.5);
  double r = x - k * ln2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 14; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double Exp2(double x) { return Exp(x * 0.69314718055994530942); }

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
double Mix(double a, double b, double t) { return a + (b - a) * t; }

double SmoothStep(double e0, double e1, double x) {
  double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double PowInt(double x, int n) {
  double r = 1.0;
  // For n <= 0 the loop does not run and the result is 1.
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

Rgb operator*(const Rgb& c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb MixRgb(const Rgb& a, const Rgb& b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
Rgb Hex(std::uint32_t rgb) {
  return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
          static_cast<double>(rgb & 0xFF)};
}

std::uint8_t ToByte(double v) {
  // Clamps, then rounds half up: 127.5 gives 128, -3 gives 0 and 300 gives 255.
  return static_cast<std::uint8_t>(std::floor(Clamp(v, 0.0, 255.0) + 0.5));
}

Image::Image(int width, int height)
    : width_(width), height_(height), data_(static_cast<std::size_t>(width) * height * 3, 0) {}

void Image::Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Writes outside the picture are dropped, so Fill and the drawing code may run past the edges.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
  data_[i] = r;
  data_[i + 1] = g;
  data_[i + 2] = b;
}

void Image::SetRgb(int x, int y, const Rgb& c) { Set(x, y, ToByte(c.r), ToByte(c.g), ToByte(c.b)); }

void Image::Fill(int x, int y, int w, int h, std::uint8_t v) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Set(i, j, v, v, v);
}

const std::uint8_t* Image::At(int x, int y) const {
  // No range check here; callers keep x and y inside the picture.
  return &data_[(static_cast<std::size_t>(y) * width_ + x) * 3];
}

std::vector<std::uint8_t> EncodeBmp(const Image& img) {
  const auto w = static_cast<std::uint32_t>(img.width());
  const auto h = static_cast<std::uint32_t>(img.height());
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, which becomes 16.
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * h;
  std::vector<std::uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);  // positive: rows stored bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // Rows go out from the bottom up and each pixel as blue, green, red.
  for (int y = img.height() - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < img.width(); ++x) {
      const std::uint8_t* p = img.At(x, y);
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      written += 3;
    }
    for (; written < stride; ++written) out.push_back(0);
  }
  return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones only when the low bit is set, so the reflected polynomial is
    // xored in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Taking the modulus after every byte keeps a and b far from 32-bit overflow.
    a = (a + data[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::vector<std::uint8_t> EncodePng(const Image& img, const std::vector<std::uint8_t>& alpha) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < img.height(); ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < img.width(); ++x) {
      const std::uint8_t* p = img.At(x, y);
      raw.insert(raw.end(), p, p + 3);
      // alpha is read row by row and must hold width * height bytes.
      raw.push_back(alpha[static_cast<std::size_t>(y) * img.width() + x]);
    }
  }

  // The zlib header for deflate with a 32K window and no dictionary; 0x7801 is a multiple of 31,
  // as the check bits require.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  // Each stored block holds at most 65535 bytes, so 70000 raw bytes become blocks of 65535 and
  // 4465. Because this is a do-while, an empty image still gets one final, empty block.
  do {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(len));
    Put16(z, static_cast<std::uint32_t>(~len & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
  } while (pos < raw.size());
  Put32BigEndian(z, Adler32(raw.data(), raw.size()));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> ihdr;
  Put32BigEndian(ihdr, static_cast<std::uint32_t>(img.width()));
  Put32BigEndian(ihdr, static_cast<std::uint32_t>(img.height()));
  // The five bytes are bit depth 8, colour type 6 (RGBA), then compression, filter and interlace
  // methods 0.
  for (int v : {8, 6, 0, 0, 0})
    ihdr.push_back(static_cast<std::uint8_t>(v));  // 8-bit RGBA, no interlace
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<double>& samples, int rate) {
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  PutTag(out, "RIFF");
  // 36 is the 44-byte header minus the 8 bytes of the RIFF tag and this size field.
  Put32(out, 36 + dataSize);
  PutTag(out, "WAVEfmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<std::uint32_t>(rate));
  // Byte rate and block align assume one 16-bit channel, that is 2 bytes per frame.
  Put32(out, static_cast<std::uint32_t>(rate * 2));
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataSize);
  for (double s : samples) {
    // Samples are clamped, scaled and rounded, so 1 maps to 32767 and -1 to -32767.
    const double v = std::floor(Clamp(s, -1.0, 1.0) * 32767.0 + 0.5);
    const auto q = static_cast<std::int16_t>(v);
    Put16(out, static_cast<std::uint16_t>(q));
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False if the file could not be opened or the write failed.
  return static_cast<bool>(f);
}

}  // namespace gulpo::assets
