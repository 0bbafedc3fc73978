#include "frontend/pause.h"

#include "game/form.h"

namespace gulpo {
namespace {

// "PAUSED" takes READY!'s place; the captions under it keep their text and
// show again on resuming.
void ShowPaused(Window& w, bool paused) {
  w.lblPaused.visible = paused;
  w.lblReady.visible = !paused;
  w.lblPlayer.visible = !paused;
}

}  // namespace

bool GamePaused(const Cabinet& g) { return g.frm.pausedSince.has_value(); }

void PauseGame(Cabinet& g) {
  if (!g.Game.Playing || GamePaused(g)) return;
  FreezeGameTimers(g.frm, g.host->NowMs());
  ShowPaused(g.frm, true);
}

void ResumeGame(Cabinet& g) {
  if (!GamePaused(g)) return;
  ThawGameTimers(g.frm, g.host->NowMs());
  ShowPaused(g.frm, false);
}

void TogglePause(Cabinet& g) {
  if (GamePaused(g)) {
    ResumeGame(g);
  } else {
    PauseGame(g);
  }
}

}  // namespace gulpo
