// Checks what the game's window shows against a picture of the window made
// by gulpo-sim: the picture at the window's whole scale, centred, every game
// pixel a square block of its colour, black around it. The two labels of
// the attract screen that change colour by themselves are left out.
//
//   window_picture WINDOW-ID PICTURE.bmp      (DISPLAY names the X server)
//
// Exit status 0 when they match, 1 when they do not (the first differences
// are listed), 2 when the window or the picture cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/bmp_decode.h"
#include "hosts/sdl/sdl_scale.h"
#include "game/form.h"

namespace {

using gulpo::Pixel;
using gulpo::Rect;

// The colour of an X pixel as 0x00RRGGBB, whatever the visual's masks.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long most = mask >> shift;
  return static_cast<unsigned>(value * 255 / most);
}

bool Inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_picture WINDOW-ID PICTURE.bmp\n");
    return 2;
  }
  const Window id = std::strtoul(argv[1], nullptr, 0);
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  gulpo::Picture picture;
  std::string error;
  if (!gulpo::DecodeBmp(bytes.data(), bytes.size(),
                        gulpo::PictureSize{gulpo::kWindowWidth, gulpo::kWindowHeight, gulpo::kWindowWidth, gulpo::kWindowHeight},
                        picture, error)) {
    std::fprintf(stderr, "window_picture: %s: %s\n", argv[2], error.c_str());
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_picture: cannot open the display\n");
    return 2;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, id, &attributes) == 0) {
    std::fprintf(stderr, "window_picture: no window %s\n", argv[1]);
    return 2;
  }
  XImage* image = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "window_picture: cannot read the window's pixels\n");
    return 2;
  }
  const auto colourAt = [image](int x, int y) -> Pixel {
    const unsigned long p = XGetPixel(image, x, y);
    return (Channel(p, image->red_mask) << 16) | (Channel(p, image->green_mask) << 8) |
           Channel(p, image->blue_mask);
  };

  const Rect at = gulpo::PictureRect(attributes.width, attributes.height);
  const int scale = at.w / gulpo::kWindowWidth;
  if (scale < 1 || at.w != scale * gulpo::kWindowWidth) {
    std::fprintf(stderr, "window_picture: the window (%d x %d) is smaller than the picture\n", attributes.width,
                 attributes.height);
    return 2;
  }
  const gulpo::Window elements;
  const Rect changing[] = {elements.lblLink.WindowRect(), elements.lblInsert.WindowRect()};
  std::printf("window %d x %d, the picture at %d,%d, %dx\n", attributes.width, attributes.height, at.x,
              at.y, scale);

  long differing = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      Pixel expected = 0;  // black around the picture
      if (Inside(at, x, y)) {
        const int px = (x - at.x) / scale, py = (y - at.y) / scale;
        if (Inside(changing[0], px, py) || Inside(changing[1], px, py)) continue;
        expected = picture.At(px, py);
      }
      const Pixel shown = colourAt(x, y);
      if (shown != expected && ++differing <= 5) {
        std::printf("at %d,%d the window shows %06x, not %06x\n", x, y, shown, expected);
      }
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  if (differing > 0) {
    std::printf("%ld pixels differ\n", differing);
    return 1;
  }
  return 0;
}
