// The error box's text, broken into lines that fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sdl/sdl_message_box.h"

namespace gulpo {
namespace {

// Every character 10 pixels wide, 12 high.
class TenPixels final : public TextRenderer {
 public:
  // Every string comes out 10 pixels per byte wide and 12 high, fully inked, whatever size is
  // asked, so the 100-pixel width below holds exactly ten characters.
  const TextImage& Render(const std::string& s, float) override {
    image_.width = image_.inkWidth = 10 * static_cast<int>(s.size());
    image_.height = 12;
    image_.coverage.assign(static_cast<std::size_t>(image_.inkWidth) * image_.height, 255);
    return image_;
  }

 private:
  TextImage image_;
};

TEST(ErrorBox, TextIsWrappedToTheBoxWidth) {
  struct Case {
    const char* what;
    std::string message;
    std::vector<std::string> lines;  // at 100 pixels, ten characters
  } cases[] = {
      {"fits on one line", "level1.bmp", {"level1.bmp"}},
      {"breaks at spaces", "the file is truncated", {"the file", "is", "truncated"}},
      {"a word longer than a line is cut", "/opt/gulpo/share/x.bmp: missing",
       {"/opt/gulpo", "/share/x.b", "mp:", "missing"}},
      {"a line break starts a new line", "cannot start:\nmissing", {"cannot", "start:", "missing"}},
      {"an empty message is one empty line", "", {""}},
  };
  // The count can be traced by hand: "the file" is 8, adding " is" makes 11, which is over ten, so
  // "is" starts a line, and "is truncated" at 12 breaks again.
  for (const Case& c : cases) {
    TenPixels text;
    EXPECT_EQ(WrapText(c.message, 100, 10.5f, text), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace gulpo
