/*
 * Builds the window's elements at their fixed design places and offers two lookups: a timer by its
 * id, and a surface by its stacking position. A label given a parent surface keeps its rect
 * relative to that surface, and WindowRect turns it into window coordinates.
 */
#include "view/window.h"

#include <utility>

namespace gulpo {

Label::Label(Rect r, std::string text, std::uint32_t bgr, bool opq, Align al, float pt,
             const Surface* in)
    : rect(r),
      caption(std::move(text)),
      colorBGR(bgr),
      opaque(opq),
      align(al),
      points(pt),
      parent(in) {}

// Without a parent the rect is already in window coordinates; otherwise the parent's offset is
// added and the size is kept. For example, a rect at (140, 264) in a surface whose left is 0 and
// top is 32 lands at (140, 296).
Rect Label::WindowRect() const {
  if (parent == nullptr) return rect;
  return {rect.x + parent->left, rect.y + parent->top, rect.w, rect.h};
}

namespace {
constexpr float kLarge = 18.0f;
constexpr float kScoreSize = 14.25f;
constexpr float kSmall = 8.25f;
constexpr float kNoticeSize = 9.75f;
// READY! and PAUSED share one place in the corridor below the ghost house.
constexpr Rect kReadyBox{140, 264, 169, 33};
}  // namespace

Window::Window(Pixels pixels)
    : pctBack(688, 300, 32, 192, FromBGR(0x00404080), false, false, pixels),
      pctTiles(480, 24, 256, 352, 0, false, /*autoSize=*/true, pixels),
      pctScreen(0, 32, 448, 495, FromBGR(0x00800080), false, false, pixels),
      pctpicture(448, 24, 448, 495, FromBGR(0x00800000), false, false, pixels),
      pctStats(0, 520, 448, 32, 0, true, false, pixels),
      lblPlayer({140, 312, 169, 33}, "", kYellowBGR, false, Align::Center, kLarge, &pctScreen),
      lblReady(kReadyBox, "", kYellowBGR, false, Align::Center, kLarge, &pctScreen),
      lblKeys({0, 16, 441, 13}, kKeyHelp, kGreyBGR, true, Align::Center, kSmall, &pctStats),
      lblPaused(kReadyBox, "PAUSED", kYellowBGR, false, Align::Center, kLarge, &pctScreen),
      Image1{{152, -32, 139, 120}, nullptr},
      lblSpeed({4, 152, 441, 29}, "NORMAL SPEED", kBlueBGR, true, Align::Center, kLarge),
      lblPlayers({4, 328, 441, 29}, "", kWhiteBGR, true, Align::Center, kLarge),
      lblCoins({4, 468, 441, 25}, "0 CREDITS", kWhiteBGR, true, Align::Center, kLarge),
      lblLink({4, 248, 441, 29}, kHomePage, kWhiteBGR, true, Align::Center, kLarge),
      lblTitle({4, 88, 441, 29}, "ENHANCED GULPO", kYellowBGR, true, Align::Center, kLarge),
      lblInsert({4, 404, 441, 29}, "INSERT COINS", kWhiteBGR, true, Align::Center, kLarge),
      Label3({-24, 0, 81, 25}, "SCORE", kWhiteBGR, true, Align::Right, kScoreSize),
      lblScore({64, 0, 81, 25}, "0", kWhiteBGR, true, Align::Left, kScoreSize),
      lblHiscore({280, 0, 89, 25}, "0", kWhiteBGR, true, Align::Right, kScoreSize),
      Label1({352, 0, 105, 25}, "HI SCORE", kWhiteBGR, true, Align::Right, kScoreSize),
      lblNotice({163, 4, 110, 18}, "", kWhiteBGR, true, Align::Center, kNoticeSize),
      lblReplay({145, 0, 135, 25}, "", kYellowBGR, true, Align::Center, kScoreSize) {
  // PAUSED lies in the same box as READY!, so it starts hidden to keep the two from drawing over
  // each other; the notice stays hidden until a notice is shown.
  lblPaused.visible = false;
  lblNotice.visible = false;
}

// tmrKeyBoard has no return of its own in the switch; it takes the return after it, as does any
// value outside the five named ids.
Timer& Window::TimerFor(TimerId id) {
  switch (id) {
    case TimerId::tmrReady: return tmrReady;
    case TimerId::tmrLink: return tmrLink;
    case TimerId::tmrFlash: return tmrFlash;
    case TimerId::tmrNotice: return tmrNotice;
    case TimerId::tmrKeyBoard: break;
  }
  return tmrKeyBoard;
}

// i must lie in 0..kSurfaceCount-1, with 0 at the bottom, because the index goes straight into a
// fixed array.
Surface* Window::Surfaces(int i) {
  // The play field reaches 7 rows into the status bar; it lies on top there,
  // so that the maze's bottom wall shows whole.
  Surface* stack[kSurfaceCount] = {&pctBack, &pctTiles, &pctpicture, &pctStats, &pctScreen};
  return stack[i];
}

}  // namespace gulpo
