// The composed window: which element shows where surfaces overlap.
#include <gtest/gtest.h>

#include "view/compose.h"

namespace gulpo {
namespace {

// No labels drawn: these tests look at the surfaces only.
class NoText final : public TextRenderer {
 public:
  const TextImage& Render(const std::string&, float) override { return none_; }

 private:
  TextImage none_;
};

// The play field reaches 7 rows into the status bar (down to row 526); the
// maze's bottom wall lies there, so the play field lies on top.
TEST(Compose, ThePlayFieldLiesOverTheStatusBarWhereTheyMeet) {
  Window w;
  // A maze whose every row has a colour of its own, and a status bar in
  // another, so that neither can pass for the other.
  Picture maze;
  maze.width = 448;
  maze.height = 496;
  for (int y = 0; y < maze.height; ++y) maze.pixels.insert(maze.pixels.end(), 448, static_cast<Pixel>(0x010000 * y + 7));
  w.pctScreen.SetPicture(&maze);
  constexpr Pixel kBar = 0x123456;
  w.pctStats.backColor = kBar;
  w.pctStats.Clear();
  w.lblKeys.visible = false;  // as in play: only the surfaces show

  struct Case {
    const char* what;
    bool playing;
  } cases[] = {{"in play", true}, {"on the attract screen", false}};
  for (const Case& c : cases) {
    if (c.playing) {
      w.pctScreen.Show();
    } else {
      w.pctScreen.Hide();
    }
    NoText text;
    Composer composer(text);
    Frame frame;
    composer.Update(w, frame);
    const int fieldBottom = w.pctScreen.top + w.pctScreen.height;
    ASSERT_GT(fieldBottom, w.pctStats.top);
    for (int y = w.pctStats.top; y < w.pctStats.top + w.pctStats.height; ++y) {
      for (const int x : {0, 100, 224, 447}) {
        const bool field = c.playing && y < fieldBottom;
        const Pixel want = field ? maze.At(x, y - w.pctScreen.top) : kBar;
        ASSERT_EQ(frame.At(x, y), want) << c.what << ": window pixel (" << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace gulpo
