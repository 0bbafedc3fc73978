/*
 * Runs the property checks that the fuzz targets apply to each input. CheckScript parses the bytes
 * as a replay script. A refused script is judged only on its report: no steps, and a short
 * printable message that names a line of the text. An accepted script has its steps walked in
 * order, with the previous step's line carried along, and each value range-checked by command.
 * CheckPicture decodes the bytes as a BMP no smaller than the sheet, checks a refusal or the
 * accepted pixels, then draws the picture as sheet and as maze. Each check returns the first
 * broken property as text, or an empty string.
 */
#include "tests/fuzz/fuzz_checks.h"

#include <algorithm>
#include <string_view>

#include "game/assets.h"
#include "codec/bmp_decode.h"
#include "host/host.h"
#include "replay/script.h"
#include "view/surface.h"

namespace gulpo::fuzz {
namespace {

// Long enough for any message the reader writes; a longer one quotes too
// much of the input back.
constexpr std::size_t kLongestMessage = 300;

bool Printable(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Only bytes 0x20 to 0x7E pass, so tabs, newlines and any byte with the high bit set fail; an
    // empty string passes.
    return u >= 0x20 && u < 0x7F;
  });
}

std::int64_t LineCount(std::string_view text) {
  // A text with no newline is one line, and a trailing newline adds an empty last line: "a\nb\n"
  // counts 3.
  return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string CheckStep(const replay::Step& step, std::int64_t lastLine, std::int64_t lines) {
  // lastLine starts at 0, so the first step may sit on any line from 1; two steps on one line fail
  // because the test is less-or-equal.
  if (step.line <= lastLine || step.line > lines) {
    return "step on line " + std::to_string(step.line) + " is out of order or past the end";
  }
  switch (step.command) {
    case replay::Command::Wait:
    case replay::Command::CatchUp:
    case replay::Command::Hold:
      if (step.value < 0 || step.value > replay::kMaxWaitMs) return "a time out of range";
      break;
    case replay::Command::HiScore:
      if (step.value < 0 || step.value > replay::kMaxHiScore) return "a hi score out of range";
      break;
    case replay::Command::Key:
      if (step.value < 0 || step.value > 255) return "key code out of range";
      break;
    case replay::Command::Press:
    case replay::Command::Release:
      // VK_LEFT to VK_DOWN spans the four arrow codes, 37 to 40, so one range test covers all of
      // them.
      if (step.value < VK_LEFT || step.value > VK_DOWN) return "arrow code out of range";
      break;
    case replay::Command::Shot:
      if (step.path.empty()) return "shot without a path";
      break;
    // Dump carries no value to check.
    case replay::Command::Dump:
      break;
  }
  return {};
}

std::string CheckBadScript(const replay::ParsedScript& parsed, std::int64_t lines) {
  if (!parsed.steps.empty()) return "a bad script kept its steps";
  if (parsed.errorLine < 1 || parsed.errorLine > lines) return "the error names no line of the script";
  const std::string prefix = "line " + std::to_string(parsed.errorLine) + ": ";
  if (parsed.error.rfind(prefix, 0) != 0) return "the message does not start with '" + prefix + "'";
  if (parsed.error.size() == prefix.size()) return "the message says nothing after the line";
  if (parsed.error.size() > kLongestMessage) return "the message is too long to read";
  if (!Printable(parsed.error)) return "the message holds unprintable bytes";
  return {};
}

// The sprite pattern of the game over a picture as the sheet: save the
// block beneath, AND the mask, OR the picture, restore; every place lies
// inside the 256 x 352 the sheet is known to hold.
std::string DrawAsSheet(const Picture& pic) {
  Surface tiles(0, 0, kSheetWidth, kSheetHeight, 0, false, /*autoSize=*/true);
  Surface screen(0, 0, kMazeWidth, kMazeHeight - 1, 0x800080, false);
  Surface back(0, 0, 32, 192, 0x404080, false);
  tiles.SetPicture(&pic);
  // After SetPicture the surface must have taken the picture's dimensions.
  if (tiles.width != pic.width || tiles.height != pic.height) return "the sheet surface kept its old size";
  struct Place {
    int x, y, srcX, srcY, maskX;
  };
  // The source blocks reach at most column 224+32 = 256 and row 320+32 = 352, the sheet's least
  // size, so no accepted picture should make them clip.
  constexpr Place kPlaces[] = {
      {0, 0, 0, 0, 192}, {416, 463, 96, 224, 224}, {200, 240, 128, 96, 192}, {16, 16, 0, 320, 128}};
  for (const Place& p : kPlaces) {
    // The screen block is saved before the mask and picture change it, so the last copy can put
    // the maze back.
    BitBlt(back, 0, 0, 32, 32, screen, p.x, p.y, RasterOp::SRCCOPY);
    BitBlt(screen, p.x, p.y, 32, 32, tiles, p.maskX, p.srcY, RasterOp::SRCAND);
    BitBlt(screen, p.x, p.y, 32, 32, tiles, p.srcX, p.srcY, RasterOp::SRCPAINT);
    BitBlt(screen, p.x, p.y, 32, 32, back, 0, 0, RasterOp::SRCCOPY);
  }
  if (screen.clippedBlits != 0 || back.clippedBlits != 0) return "a transfer inside the sheet was clipped";
  // Past the far corner of the picture: clipped, never beyond it.
  const Rect r = BitBlt(screen, 0, 0, 64, 64, tiles, pic.width - 16, pic.height - 16, RasterOp::SRCCOPY);
  if (r != Rect{0, 0, 16, 16}) return "a transfer past the picture's corner wrote the wrong block";
  return {};
}

// The same picture as the maze background: it is copied only as far as
// both it and the surface reach.
std::string DrawAsMaze(const Picture& pic) {
  Surface screen(0, 0, kMazeWidth, kMazeHeight - 1, 0x800080, false);
  screen.SetPicture(&pic);
  // This is the overlap of picture and surface: a 256-wide picture on a wider surface gives w =
  // 256, and column 256 must still show backColor.
  const int w = std::min(screen.width, pic.width), h = std::min(screen.height, pic.height);
  if (screen.At(w - 1, h - 1) != pic.At(w - 1, h - 1)) return "the maze surface lost the picture's corner";
  if (w < screen.width && screen.At(w, 0) != screen.backColor) return "the maze surface was painted past the picture";
  return {};
}

}  // namespace

std::string CheckScript(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const replay::ParsedScript parsed = replay::ParseScript(text);
  const std::int64_t lines = LineCount(text);
  if (!parsed.Ok()) return CheckBadScript(parsed, lines);
  if (!parsed.error.empty()) return "a good script came with a message";
  std::int64_t lastLine = 0;
  for (const replay::Step& step : parsed.steps) {
    std::string broken = CheckStep(step, lastLine, lines);
    if (!broken.empty()) return broken;
    lastLine = step.line;
  }
  return {};
}

std::string CheckPicture(const std::uint8_t* data, std::size_t size) {
  Picture pic;
  std::string error;
  if (!DecodeBmp(data, size, kSheetSize, pic, error)) {
    if (error.empty()) return "a refused picture came without a reason";
    if (!pic.pixels.empty()) return "a refused picture kept pixels";
    return {};
  }
  if (pic.width < kSheetWidth || pic.height < kSheetHeight) return "a picture below the least size was accepted";
  if (pic.pixels.size() != static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height)) {
    return "the pixel count does not match the size";
  }
  // Pixels hold 24-bit colour, so any bit above 0xFFFFFF fails.
  if (std::any_of(pic.pixels.begin(), pic.pixels.end(), [](Pixel p) { return p > 0xFFFFFFu; })) {
    return "a pixel has bits above the colour";
  }
  std::string broken = DrawAsSheet(pic);
  // The maze is drawn only if the sheet passed, so only the first broken property is reported.
  if (broken.empty()) broken = DrawAsMaze(pic);
  return broken;
}

}  // namespace gulpo::fuzz
