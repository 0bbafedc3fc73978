/*
 * Draws an error box on the CPU. WrapText measures the message's words with the TextRenderer and
 * breaks them into lines. ShowErrorBox paints those lines and an OK button into a Canvas of pixels
 * and uploads it once to a static texture of a software renderer. It then shows that texture again
 * after each batch of events until Closes accepts one. The window, renderer and texture are owned
 * handles, freed in reverse order on every return.
 */
#include "hosts/sdl/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "hosts/sdl/sdl_handles.h"

namespace gulpo {
namespace {

// Text size and wrap width fix the box: it is 440 + 2 * 20 = 480 wide, and with 3 lines and an
// 18-pixel line its height is 20 + 54 + 20 + 28 + 20 = 142.
constexpr float kPoints = 10.5f;
constexpr int kTextWidth = 440;
constexpr int kPadding = 20;
constexpr int kLineGap = 4;
constexpr int kButtonW = 88, kButtonH = 28;

constexpr std::uint32_t kBackground = 0x202020;
constexpr std::uint32_t kInk = 0xF0F0F0;
constexpr std::uint32_t kButton = 0x3A5A8C;

// An empty string is measured as 0 without asking the renderer to draw it.
int WidthOf(const std::string& s, float points, TextRenderer& text) {
  return s.empty() ? 0 : text.Render(s, points).width;
}

// The picture of the box, 0x00RRGGBB.
struct Canvas {
  int width, height;
  std::vector<std::uint32_t> pixels;

  // Only the part of the rectangle inside the canvas is written; a rectangle wholly outside, or
  // with w or h of 0 or less, writes nothing.
  void Fill(int x, int y, int w, int h, std::uint32_t color) {
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
      for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) {
        pixels[static_cast<std::size_t>(row) * width + col] = color;
      }
    }
  }
  // The caption's pen starts at x; its ink may start a little before.
  void Text(const TextImage& img, int x, int y, std::uint32_t color) {
    // Blends each of the three colour bytes by the glyph's coverage a (0..255), rounding to
    // nearest: an under byte of 32, an ink byte of 240 and a of 128 give (4064 + 30720 + 127) /
    // 255 = 136.
    for (int row = 0; row < img.height; ++row) {
      for (int col = 0; col < img.inkWidth; ++col) {
        const int px = x + img.left + col, py = y + row;
        // Ink falling outside the canvas is skipped, so captions near an edge are clipped.
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const unsigned a = img.coverage[static_cast<std::size_t>(row) * img.inkWidth + col];
        std::uint32_t& out = pixels[static_cast<std::size_t>(py) * width + px];
        std::uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const unsigned under = (out >> shift) & 0xFFu, ink = (color >> shift) & 0xFFu;
          mixed |= ((under * (255 - a) + ink * a + 127) / 255) << shift;
        }
        out = mixed;
      }
    }
  }
};

bool Closes(const SDL_Event& ev, const SDL_Rect& button) {
  switch (ev.type) {
    case SDL_QUIT: return true;
    case SDL_WINDOWEVENT: return ev.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
      return ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER ||
             ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_SPACE;
    // A release, not a press, of the left button, and only inside the button's rectangle.
    case SDL_MOUSEBUTTONUP: {
      const SDL_Point at{ev.button.x, ev.button.y};
      return ev.button.button == SDL_BUTTON_LEFT && SDL_PointInRect(&at, &button) == SDL_TRUE;
    }
    default: return false;
  }
}

}  // namespace

std::vector<std::string> WrapText(const std::string& message, int width, float points, TextRenderer& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {  // each paragraph (up to a line break) on lines of its own
    // With no further line break, find returns npos and min turns it into the message's end.
    const std::size_t end = std::min(message.find('\n', start), message.size());
    std::string line;
    std::size_t at = start;
    while (at < end) {
      const std::size_t space = std::min(message.find(' ', at), end);
      const std::string word = message.substr(at, space - at);
      // At the paragraph's last word this steps past end, which ends the loop.
      at = space + 1;
      std::string joined = line.empty() ? word : line + " " + word;
      if (WidthOf(joined, points, text) <= width) {
        line = std::move(joined);
        continue;
      }
      // The line built so far is kept before the word that did not fit starts a new one.
      if (!line.empty()) lines.push_back(line);
      // A word wider than a line (a long path) is cut where it must be.
      line.clear();
      // Each line takes at least one character, even one wider than the width, so every pass adds
      // to the line.
      for (const char c : word) {
        if (!line.empty() && WidthOf(line + c, points, text) > width) {
          lines.push_back(line);
          line.clear();
        }
        line += c;
      }
    }
    // The paragraph's last line is kept even when empty, so an empty message gives one empty line
    // and "\n\n" gives blank lines.
    lines.push_back(line);
    if (end == message.size()) break;
    start = end + 1;
  }
  return lines;
}

bool ShowErrorBox(const std::string& title, const std::string& message, TextRenderer& text) {
  // The OK caption's size doubles as the font check and gives the line height.
  const TextImage& ok = text.Render("OK", kPoints);
  if (ok.width == 0) return false;  // no font: nothing could be read
  const int lineHeight = ok.height + kLineGap;
  const std::vector<std::string> lines = WrapText(message, kTextWidth, kPoints, text);
  const int width = kTextWidth + 2 * kPadding;
  const int height = kPadding + static_cast<int>(lines.size()) * lineHeight + kPadding + kButtonH + kPadding;

  // Declared in the order they are made: they go in the opposite one.
  const WindowHandle window(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             width, height, SDL_WINDOW_SHOWN));
  if (!window) return false;
  // A software renderer, so the box needs no GPU.
  const RendererHandle renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer) return false;
  const TextureHandle texture(
      SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height));
  if (!texture) return false;

  Canvas canvas{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, kBackground)};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Empty lines draw nothing but still take their row.
    if (lines[i].empty()) continue;
    canvas.Text(text.Render(lines[i], kPoints), kPadding, kPadding + static_cast<int>(i) * lineHeight, kInk);
  }
  // The button sits in the bottom right corner, a padding away from both edges.
  const SDL_Rect button{width - kPadding - kButtonW, height - kPadding - kButtonH, kButtonW, kButtonH};
  canvas.Fill(button.x, button.y, button.w, button.h, kButton);
  const TextImage& label = text.Render("OK", kPoints);
  canvas.Text(label, button.x + (button.w - label.width) / 2, button.y + (button.h - label.height) / 2, kInk);
  // The canvas is sent once; the loop below only shows it again.
  SDL_UpdateTexture(texture.get(), nullptr, canvas.pixels.data(), width * static_cast<int>(sizeof(std::uint32_t)));

  SDL_RaiseWindow(window.get());
  SDL_Event ev;
  bool open = true;
  while (open) {
    SDL_RenderClear(renderer.get());
    SDL_RenderCopy(renderer.get(), texture.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer.get());
    // A failed wait leaves the loop and still returns true, as the box was shown.
    if (SDL_WaitEvent(&ev) == 0) break;
    // All queued events are read before the next redraw, so a burst of events costs one present.
    do {
      if (Closes(ev, button)) open = false;
    } while (open && SDL_PollEvent(&ev) != 0);
  }
  return true;
}

}  // namespace gulpo
