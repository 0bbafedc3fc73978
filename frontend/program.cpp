/*
 * Handles the window's events: Load shows the title picture, sets the startup defaults and shows
 * the attract screen, and OnTimer routes each timer's tick to its handler.
 */
#include "frontend/program.h"

#include "frontend/attract.h"
#include "frontend/mute.h"
#include "game/game.h"

namespace gulpo {

void Load(Cabinet& g) {
  g.frm.Image1.picture = &g.assets->title;
  SetStartupDefaults(g);
  ShowAttractScreen(g);
}

void OnTimer(Cabinet& g, TimerId id) {
  switch (id) {
    case TimerId::tmrReady: ReadyTick(g); break;
    case TimerId::tmrLink: LinkTick(g); break;
    case TimerId::tmrFlash: FlashTick(g); break;
    case TimerId::tmrKeyBoard: GameTick(g); break;
    case TimerId::tmrNotice: NoticeTick(g); break;
  }
}

}  // namespace gulpo
