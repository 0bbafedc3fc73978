#include "game/form.h"

#include <algorithm>

namespace gulpo {

namespace {
constexpr float kLarge = 18.0f;
constexpr float kScoreSize = 14.25f;
constexpr float kSmall = 8.25f;
constexpr float kNoticeSize = 9.75f;
// READY! shows in the corridor below the ghost house.
constexpr Rect kReadyBox{140, 264, 169, 33};
// PAUSED takes its place, wide enough to say how to go on.
constexpr Rect kPausedBox{24, 264, 401, 33};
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
      lblPaused(kPausedBox, "PAUSED - P RESUMES", kYellowBGR, false, Align::Center, kLarge, &pctScreen),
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
  lblPaused.visible = false;
  lblNotice.visible = false;
}

Surface* Window::Surfaces(int i) {
  // The play field reaches 7 rows into the status bar; it lies on top there,
  // so that the maze's bottom wall shows whole.
  Surface* stack[kSurfaceCount] = {&pctBack, &pctTiles, &pctpicture, &pctStats, &pctScreen};
  return stack[i];
}

namespace {
constexpr TimerId kOrder[] = {TimerId::tmrReady, TimerId::tmrLink, TimerId::tmrFlash,
                              TimerId::tmrKeyBoard, TimerId::tmrNotice};
constexpr std::size_t kTimerCount = std::size(kOrder);
static_assert(kOrder[kTimerCount - 1] == TimerId::tmrNotice, "the window's own timer comes last");

// In kOrder, spelt out: this runs before every tick.
std::array<TimerSlot, kTimerCount> Slots(const Window& w, bool paused) {
  return {{{&w.tmrReady, paused}, {&w.tmrLink, paused}, {&w.tmrFlash, paused}, {&w.tmrKeyBoard, paused},
           {&w.tmrNotice, false}}};
}
}  // namespace

std::array<const Label*, kLabelCount> AllLabels(const Window& w) {
  return {&w.lblSpeed,  &w.lblPlayers, &w.lblCoins,   &w.lblLink,  &w.lblTitle,
          &w.lblInsert, &w.Label3,     &w.lblScore,   &w.lblHiscore, &w.Label1,
          &w.lblNotice, &w.lblPlayer,  &w.lblReady,   &w.lblPaused, &w.lblKeys, &w.lblReplay};
}

const std::vector<Rect>& Composer::Update(Window& w, Frame& frame, bool calm) {
  auto labels = AllLabels(w);
  if (calm) {
    // The composer knows a label by its place in the list: the calm copy
    // takes the link's place, so a switch of colour is composed as a change.
    calmLink_ = w.lblLink;
    calmLink_.SetColor(kCalmLinkBGR);
    std::replace(labels.begin(), labels.end(), static_cast<const Label*>(&w.lblLink),
                 static_cast<const Label*>(&calmLink_));
  }
  std::array<Surface*, Window::kSurfaceCount> surfaces{};
  for (int i = 0; i < Window::kSurfaceCount; ++i) surfaces[static_cast<std::size_t>(i)] = w.Surfaces(i);
  return layers_.Update({&w.Image1, labels, surfaces}, {frame.pixels.data(), Frame::width, Frame::height});
}

bool IsGameTimer(TimerId id) { return id != TimerId::tmrNotice; }

std::optional<std::int64_t> EarliestDue(const Window& w, bool gamePaused) {
  return EarliestDue(Slots(w, gamePaused));
}

void PostponeGameTimers(Window& w, std::int64_t pausedMs) {
  std::array<Timer*, kTimerCount - 1> game{};
  std::size_t n = 0;
  for (const TimerId id : kOrder) {
    if (IsGameTimer(id)) game[n++] = &w.TimerFor(id);
  }
  PostponeRunning(game, pausedMs);
}

}  // namespace gulpo
