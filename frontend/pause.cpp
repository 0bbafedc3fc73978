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

bool GamePaused(const ProgramState& p) { return p.pausedSince.has_value(); }

void PauseGame(Cabinet& g, ProgramState& p) {
  if (!g.Game.Playing || GamePaused(p)) return;
  p.pausedSince = g.host->NowMs();
  ShowPaused(g.frm, true);
}

void ResumeGame(Cabinet& g, ProgramState& p) {
  if (!GamePaused(p)) return;
  PostponeGameTimers(g.frm, g.host->NowMs() - *p.pausedSince);
  p.pausedSince.reset();
  ShowPaused(g.frm, false);
}

void TogglePause(Cabinet& g, ProgramState& p) {
  if (GamePaused(p)) {
    ResumeGame(g, p);
  } else {
    PauseGame(g, p);
  }
}

}  // namespace gulpo
