// The hall of fame screen's keys: up and down go round the lines, Enter
// watches a line that can be watched, Esc or H goes back; and its picture
// marks the chosen line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/hall_of_fame.h"

namespace gulpo {
namespace {

// Each caption a block of its own colour: enough to see where a line is drawn.
class BlockText final : public TextRenderer {
 public:
  const TextImage& Render(const std::string& text, float) override {
    image_ = TextImage{};
    image_.width = image_.inkWidth = static_cast<int>(text.size()) * 4;
    image_.height = 8;
    image_.coverage.assign(static_cast<std::size_t>(image_.inkWidth * image_.height), 255);
    return image_;
  }

 private:
  TextImage image_;
};

std::vector<FameLine> Lines() {
  return {{"900", "3", "TURBO", "2026-11-02", "4:10", "", "a"},
          {"700", "", "", "2026-11-04", "", "a bad stamp", "b"},
          {"500", "1", "NORMAL 70%", "2026-11-03", "0:20", "", "c"}};
}

TEST(HallOfFameScreen, KeysChooseWatchAndGoBack) {
  using Choice = HallOfFameScreen::Choice;
  constexpr int kReturn = 13;
  const struct {
    const char* what;
    std::vector<int> keys;
    Choice last;
    std::size_t selected;
  } cases[] = {
      {"Enter watches the best", {kReturn}, Choice::kWatch, 0},
      {"a pad's Start watches too", {VK_DOWN, VK_DOWN, kPadStart}, Choice::kWatch, 2},
      {"down, down: the third", {VK_DOWN, VK_DOWN, kReturn}, Choice::kWatch, 2},
      {"up from the first goes round to the last", {VK_UP}, Choice::kNone, 2},
      {"down from the last goes round to the first", {VK_DOWN, VK_DOWN, VK_DOWN}, Choice::kNone, 0},
      {"a line that cannot be read is not watched", {VK_DOWN, kReturn}, Choice::kNone, 1},
      {"Esc goes back", {VK_DOWN, VK_ESCAPE}, Choice::kBack, 1},
      {"H goes back", {'H'}, Choice::kBack, 0},
      {"the game's keys do nothing here", {kKeyI, kKey2, kKeyP}, Choice::kNone, 0},
  };
  BlockText text;
  for (const auto& c : cases) {
    HallOfFameScreen screen(Lines(), text);
    Choice last = Choice::kNone;
    for (const int vk : c.keys) last = screen.Key(vk);
    EXPECT_EQ(last, c.last) << c.what;
    EXPECT_EQ(screen.Selected(), c.selected) << c.what;
  }
  HallOfFameScreen empty({}, text);
  EXPECT_EQ(empty.Key(kReturn), Choice::kNone);
  EXPECT_EQ(empty.Key(VK_DOWN), Choice::kNone);
  EXPECT_EQ(empty.Key(VK_ESCAPE), Choice::kBack);
}

TEST(HallOfFameScreen, RedrawsOnlyTheLinesAChoiceChanges) {
  BlockText text;
  HallOfFameScreen screen(Lines(), text);
  Frame frame;
  EXPECT_FALSE(screen.Compose(frame).empty()) << "the first picture is drawn whole";
  EXPECT_TRUE(screen.Compose(frame).empty()) << "nothing changed";
  screen.Key(VK_DOWN);
  const std::vector<Rect> changed = screen.Compose(frame);
  ASSERT_FALSE(changed.empty());
  // The first and second lines change colour (and the caption below says
  // why the second cannot be watched); the third stays.
  int top = Frame::height, bottom = 0;
  for (const Rect& r : changed) {
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + r.h);
  }
  EXPECT_GE(top, 130) << "above the first line";
  for (const Rect& r : changed) EXPECT_FALSE(r.y >= 190 && r.y < 214) << "the third line was drawn again";
}

}  // namespace
}  // namespace gulpo
