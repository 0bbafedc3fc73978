// gulpo-glyphs: draws the labels' glyphs with the desktop's FreeType glyph
// source, at every point size the window's labels and the hall of fame use,
// into one glyph file (baked_glyphs.h) for the web page, so its captions are
// the desktop's.
//   gulpo-glyphs OUT_FILE

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/hall_of_fame.h"
#include "game/form.h"
#include "text/baked_glyphs.h"
#include "text/freetype_glyphs.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "gulpo-glyphs: %s\n", message.c_str());
  return 1;
}

// The file whole or not at all: written beside, flushed to the disk, then
// put in its place.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string temp = path + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    error = temp + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == bytes.size() && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(written ? errno : savedErrno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: gulpo-glyphs OUT_FILE");

  // Every size a label of the window is drawn at.
  const gulpo::Window window;
  std::set<int> sizes;
  for (const gulpo::Label* label : gulpo::AllLabels(window)) sizes.insert(gulpo::PixelsForPoints(label->points));
  // ... and every size of the screens the page shows over it.
  for (const float points : gulpo::HallOfFameScreen::kPointSizes) sizes.insert(gulpo::PixelsForPoints(points));
  // Every printable ASCII character: captions are made of these (scores,
  // credits and the fixed texts alike).
  std::u32string codes;
  for (char32_t c = 0x20; c < 0x7F; ++c) codes.push_back(c);

  gulpo::FreeTypeGlyphs freetype;
  if (!freetype.Ok()) return Fail("no font found (install fonts-wine)");
  std::vector<std::uint8_t> file;
  std::string error;
  if (!gulpo::BakeGlyphs(freetype, {sizes.begin(), sizes.end()}, codes, file, error) ||
      !WriteWhole(argv[1], file, error)) {
    return Fail(error);
  }
  return 0;
}
