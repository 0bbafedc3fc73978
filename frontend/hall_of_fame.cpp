/*
 * Lays out the hall of fame as a fixed set of labels built once in the constructor: a title, a
 * caption, a help line, five column heads and five cells per kept game. Every label's address is
 * gathered into all_, which Compose hands to the composer on each frame. After construction only
 * colours and the caption change. Key moves the selection and calls Mark, which recolours the rows
 * and rewrites the caption.
 */
#include "frontend/hall_of_fame.h"

#include <algorithm>

namespace gulpo {
namespace {

// Top of the first game's row. Line i sits at kTop + i * kLineHeight, so the tenth line (i = 9)
// lies at y 400, above the caption at 450.
constexpr int kTop = 130;              // the first line
constexpr int kLineHeight = 30;

// Each column's box on a line at `y`, and how its text lies in it.
struct Column {
  int x, w;
  Align align;
};
// The boxes follow FameLine's fields in order: score, level, speed, date, length. The cell loop
// indexes these, kHeads and the texts array with the same c, so all three must stay in step.
constexpr std::array<Column, 5> kColumnBoxes = {{{8, 90, Align::Right},
                                            {106, 56, Align::Center},
                                            {170, 112, Align::Left},
                                            {286, 104, Align::Left},
                                            {390, 58, Align::Right}}};
constexpr std::array<const char*, 5> kHeads = {"SCORE", "LEVEL", "SPEED", "DATE", "TIME"};

Label Caption(Rect r, std::string text, std::uint32_t bgr, Align align, float points) {
  return Label(r, std::move(text), bgr, /*opaque=*/false, align, points);
}

}  // namespace

HallOfFameScreen::HallOfFameScreen(std::vector<FameLine> lines, TextRenderer& text, FameWords words)
    : lines_(std::move(lines)),
      watch_(std::move(words.watch)),
      title_(Caption({4, 40, 441, 29}, "HALL OF FAME", kYellowBGR, Align::Center, kTitlePoints)),
      caption_(Caption({4, 450, 441, 24}, "", kGreyBGR, Align::Center, kLinePoints)),
      help_(Caption({4, 520, 441, 16}, std::move(words.help), kGreyBGR, Align::Center,
                    kHelpPoints)),
      heads_{Caption({}, "", 0, Align::Left, 0), Caption({}, "", 0, Align::Left, 0),
             Caption({}, "", 0, Align::Left, 0), Caption({}, "", 0, Align::Left, 0),
             Caption({}, "", 0, Align::Left, 0)},
      composer_(text) {
  // Keeps at most kLines (10) games and drops any beyond the tenth, which keeps every row above
  // the caption.
  if (lines_.size() > kLines) lines_.resize(kLines);
  for (std::size_t c = 0; c < kColumnBoxes.size(); ++c) {
    // The heads share the cells' x, width and alignment, on one row at y 100.
    heads_[c] = Caption({kColumnBoxes[c].x, 100, kColumnBoxes[c].w, 20}, kHeads[c], kBlueBGR, kColumnBoxes[c].align, kLinePoints);
  }
  // Each row has one cell per column, so the cell for line i and column c lies at index i * 5 + c,
  // the index Mark uses.
  cells_.reserve(lines_.size() * kColumnBoxes.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const FameLine& l = lines_[i];
    const std::string* texts[] = {&l.score, &l.level, &l.speed, &l.date, &l.length};
    const int y = kTop + static_cast<int>(i) * kLineHeight;
    for (std::size_t c = 0; c < kColumnBoxes.size(); ++c) {
      // A kept game that cannot be read keeps its place, its score and day
      // (from its name), and says so where its speed would be.
      const std::string shown = l.problem.empty() || c == 0 || c == 3 ? *texts[c] : c == 2 ? "UNREADABLE" : "";
      cells_.push_back(Caption({kColumnBoxes[c].x, y, kColumnBoxes[c].w, 24}, shown, kWhiteBGR, kColumnBoxes[c].align,
                               kLinePoints));
    }
  }
  // Addresses into heads_ and cells_ are taken only after both are complete; adding a cell later
  // could move cells_ and leave these pointers stale.
  all_ = {&title_, &caption_, &help_};
  for (const Label& h : heads_) all_.push_back(&h);
  for (const Label& cell : cells_) all_.push_back(&cell);
  // Colours the first line as chosen and sets the caption before anything is drawn.
  Mark();
}

// Selection outranks the grey of an unreadable line. The caption invites a first game when there
// are none, names the chosen line's problem when it has one, and otherwise shows the watch words.
void HallOfFameScreen::Mark() {
  // The chosen line in the attract screen's yellow; one that cannot be read in grey.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::uint32_t bgr = i == selected_ ? kYellowBGR : lines_[i].problem.empty() ? kWhiteBGR : kGreyBGR;
    for (std::size_t c = 0; c < kColumnBoxes.size(); ++c) cells_[i * kColumnBoxes.size() + c].SetColor(bgr);
  }
  if (lines_.empty()) {
    caption_.caption = "NO GAME KEPT YET: SET A HI SCORE";
  } else if (!lines_[selected_].problem.empty()) {
    caption_.caption = lines_[selected_].problem;
  } else {
    caption_.caption = watch_;
  }
}

// Esc and H go back even with no games. Every other key needs at least one line, which also keeps
// lines_[selected_] in range below.
HallOfFameScreen::Choice HallOfFameScreen::Key(int vk) {
  if (vk == VK_ESCAPE || vk == 'H') return Choice::kBack;
  if (lines_.empty()) return Choice::kNone;
  if (vk == VK_UP || vk == VK_DOWN) {
    const std::size_t n = lines_.size();
    // Wraps both ways: with 3 lines, Up from 0 gives (0 + 3 - 1) % 3 = 2 and Down from 2 gives 0.
    // Adding n before subtracting keeps the unsigned value from going below zero.
    selected_ = vk == VK_UP ? (selected_ + n - 1) % n : (selected_ + 1) % n;
    Mark();
    return Choice::kNone;
  }
  constexpr int kReturn = 13, kSpace = 32;
  const bool watch = vk == kReturn || vk == kSpace || vk == kKey1 || vk == kPadStart;
  // A watch key on an unreadable line returns kNone, so the host is asked to watch only a line
  // with no problem.
  if (watch && lines_[selected_].problem.empty()) return Choice::kWatch;
  return Choice::kNone;
}

const std::vector<Rect>& HallOfFameScreen::Compose(Frame& frame) {
  // Hands the composer only the labels in all_, with no image layer, over the frame's pixel
  // buffer.
  return composer_.Update({nullptr, all_, {}}, {frame.pixels.data(), Frame::width, Frame::height});
}

}  // namespace gulpo
