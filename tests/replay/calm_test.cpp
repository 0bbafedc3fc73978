// The calm picture changes what is shown and nothing else: one session
// played with it on and off writes the same trace, byte for byte, while the
// pictures differ exactly where a fast flash would be: the web address on
// the attract screen, held at one colour, and a ghost whose fright ends,
// drawn a steady lighter blue where it would blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/session_parts.h"
#include "game/form.h"
#include "game/sprites.h"
#include "hosts/headless/headless.h"
#include "replay/trace_writer.h"
#include "tests/support/fixture.h"
#include "text/freetype_glyphs.h"

namespace gulpo::replay {
namespace {

class Lines final : public TraceTap {
 public:
  void OnLine(std::string_view line) override { text.append(line); }
  std::string text;
};

// One program with its trace; the calm picture as asked.
struct Played {
  Played(const Assets& assets, bool calm)
      : program(assets, [] { return std::make_unique<FreeTypeGlyphs>(); }), trace(program.session().State(), nullptr) {
    trace.Tap(&lines);
    program.session().Watch(trace);
    program.session().SetCalm(calm);
  }
  HeadlessProgram program;
  TraceWriter trace;
  Lines lines;
};

bool Inside(int x, int y, const Rect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The frame's pixels where the two differ, as a box around them all
// (empty when they are the same) and whether all lie in one of `allowed`.
struct Difference {
  Rect box;
  bool onlyAllowed = true;
};
template <typename Allowed>
Difference Compare(const Frame& a, const Frame& b, Allowed allowed) {
  Difference d;
  int x0 = Frame::width, y0 = Frame::height, x1 = -1, y1 = -1;
  for (int y = 0; y < Frame::height; ++y) {
    for (int x = 0; x < Frame::width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      if (!allowed(x, y)) d.onlyAllowed = false;
    }
  }
  if (x1 >= 0) d.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return d;
}

// The sprite of ghost `i` as the window shows it (the play field lies 32
// pixels down the window).
Rect GhostRect(const Cabinet& g, std::size_t i) { return {g.Sprites[i].X, g.Sprites[i].Y + 32, 32, 32}; }

// Whether the ghost's block shows a pixel of `colour`, or one lighter than
// it in every channel.
bool Shows(const Frame& f, const Rect& r, Pixel colour, bool lighter) {
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, Frame::height); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, Frame::width); ++x) {
      const Pixel p = f.At(x, y);
      if (!lighter && p == colour) return true;
      const bool brighter = p != colour && (p & 0xFF) >= (colour & 0xFF) && (p & 0xFF00) >= (colour & 0xFF00) &&
                            (p & 0xFF0000) >= (colour & 0xFF0000);
      if (lighter && brighter) return true;
    }
  }
  return false;
}

TEST(CalmPicture, ChangesWhatIsShownAndNeverTheTrace) {
  const Assets assets = testing::MakeTestAssets();
  Played plain(assets, false), calm(assets, true);
  Played* both[] = {&plain, &calm};
  if (!FreeTypeGlyphs().Ok()) GTEST_SKIP() << "no typeface for the captions";

  // The attract screen: the web address changes colour ten times a second,
  // in the calm picture never; nothing else differs.
  const Rect link = plain.program.session().State().frm.lblLink.WindowRect();
  for (Played* p : both) p->program.Wait(1000);
  const Frame before = calm.program.Shot();
  const Difference attract =
      Compare(plain.program.Shot(), calm.program.Shot(), [&](int x, int y) { return Inside(x, y, link); });
  EXPECT_FALSE(attract.box.Empty()) << "the calm link looks as the changing one";
  EXPECT_TRUE(attract.onlyAllowed) << "the calm picture differs outside the web address";
  for (Played* p : both) p->program.Wait(300);
  const Difference held = Compare(before, calm.program.Shot(), [](int, int) { return false; });
  EXPECT_TRUE(held.box.Empty()) << "the calm link changed colour";

  // A game whose ghosts are near the end of a fright: the plain picture
  // blinks them, the calm one shows each a steady lighter blue.
  for (Played* p : both) {
    p->program.Key(kKeyI);
    p->program.Key(kKey1);
    p->program.Wait(4500);
    for (std::size_t i = 1; i <= 4; ++i) SessionParts::Game(p->program.session()).Ghosts[i].Scared = 150;
  }
  bool blueSeen = false, otherSeen = false;
  for (int tick = 0; tick < 32; ++tick) {
    for (Played* p : both) p->program.Wait(10);
    const Cabinet& g = calm.program.session().State();
    const Frame& shown = plain.program.Shot();
    const Frame& steady = calm.program.Shot();
    const auto inGhost = [&](int x, int y) {
      for (std::size_t i = 1; i <= 4; ++i) {
        if (Inside(x, y, GhostRect(g, i))) return true;
      }
      return false;
    };
    EXPECT_TRUE(Compare(shown, steady, inGhost).onlyAllowed) << "tick " << tick << ": a difference off the ghosts";
    for (std::size_t i = 1; i <= 4; ++i) {
      const Pixel blue = testing::CellColor(kBlueGhostX, g.Sprites[i].SrcY);
      EXPECT_TRUE(Shows(steady, GhostRect(g, i), blue, /*lighter=*/true)) << "tick " << tick << ", ghost " << i;
      EXPECT_FALSE(Shows(steady, GhostRect(g, i), blue, /*lighter=*/false)) << "tick " << tick << ", ghost " << i;
      (Shows(shown, GhostRect(g, i), blue, false) ? blueSeen : otherSeen) = true;
    }
  }
  EXPECT_TRUE(blueSeen && otherSeen) << "the plain picture did not blink";

  for (Played* p : both) {
    p->trace.State(p->program.Now());
    p->trace.Flush();
  }
  ASSERT_FALSE(plain.lines.text.empty());
  EXPECT_TRUE(plain.lines.text == calm.lines.text) << "the calm picture changed the trace";
}

}  // namespace
}  // namespace gulpo::replay
