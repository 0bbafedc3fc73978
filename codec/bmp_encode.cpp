#include "codec/bmp_encode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/bytes.h"

namespace gulpo {
namespace {

constexpr std::uint32_t kHeaderSize = 54;
// Large enough that a picture of the window takes a dozen writes, small
// enough to stay in the cache while it is filled and written.
constexpr std::size_t kPieceBytes = 64 * 1024;

// One row of 0x00RRGGBB pixels as three bytes each, blue first. On a
// little-endian machine each pixel is written as four bytes, the fourth
// (zero) overwritten by the next pixel; the last pixel writes its three
// alone, so nothing lands past the row.
void EncodeRow24(const Pixel* row, std::size_t w, std::uint8_t* out) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < w; ++x) std::memcpy(out + 3 * x, &row[x], 4);
  }
  for (; x < w; ++x) {
    out[3 * x] = static_cast<std::uint8_t>(row[x]);
    out[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(row[x] >> 16);
  }
}

void AppendHeader(std::vector<std::uint8_t>& b, int width, int height, std::uint32_t dataSize) {
  b.push_back('B');
  b.push_back('M');
  AppendLe32(b, kHeaderSize + dataSize);
  AppendLe32(b, 0);
  AppendLe32(b, kHeaderSize);
  AppendLe32(b, 40);
  AppendLe32(b, static_cast<std::uint32_t>(width));
  AppendLe32(b, static_cast<std::uint32_t>(height));
  AppendLe16(b, 1);
  AppendLe16(b, 24);
  AppendLe32(b, 0);
  AppendLe32(b, dataSize);
  AppendLe32(b, 2835);
  AppendLe32(b, 2835);
  AppendLe32(b, 0);
  AppendLe32(b, 0);
}

}  // namespace

Bmp24Pieces::Bmp24Pieces(const Pixel* pixels, int width, int height)
    : pixels_(pixels),
      width_(width),
      height_(height),
      stride_((static_cast<std::uint32_t>(width) * 3 + 3) & ~3u),
      nextRow_(-1) {}

std::size_t Bmp24Pieces::FileSize() const { return kHeaderSize + std::size_t{stride_} * height_; }

std::span<const std::uint8_t> Bmp24Pieces::Next() {
  std::size_t used = 0;
  if (nextRow_ < 0) {
    // The buffer is sized once and never cleared: every byte of a piece is
    // written before it goes.
    buffer_.resize(std::max<std::size_t>(kPieceBytes, kHeaderSize + stride_));
    std::vector<std::uint8_t> header;
    AppendHeader(header, width_, height_, stride_ * static_cast<std::uint32_t>(height_));
    std::copy(header.begin(), header.end(), buffer_.begin());
    used = header.size();
    nextRow_ = 0;
  }
  // As many whole rows as fit, each padded with zeros to its stride.
  const std::size_t fit = stride_ == 0 ? height_ : (buffer_.size() - used) / stride_;
  const int rows = static_cast<int>(std::min<std::size_t>(height_ - nextRow_, fit));
  const std::size_t rowBytes = std::size_t{3} * width_;
  std::uint8_t* out = buffer_.data() + used;
  for (int i = 0; i < rows; ++i, out += stride_) {
    const int y = height_ - 1 - (nextRow_ + i);
    EncodeRow24(pixels_ + static_cast<std::ptrdiff_t>(y) * width_, static_cast<std::size_t>(width_), out);
    std::fill(out + rowBytes, out + stride_, std::uint8_t{0});
  }
  nextRow_ += rows;
  used += std::size_t{stride_} * rows;
  return {buffer_.data(), used};
}

std::vector<std::uint8_t> EncodeBmp24(const Pixel* pixels, int width, int height) {
  Bmp24Pieces pieces(pixels, width, height);
  std::vector<std::uint8_t> b;
  b.reserve(pieces.FileSize());
  for (std::span<const std::uint8_t> piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
    b.insert(b.end(), piece.begin(), piece.end());
  }
  return b;
}

}  // namespace gulpo
