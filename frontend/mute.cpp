#include "frontend/mute.h"

namespace gulpo {

void ToggleMute(Cabinet& g) {
  const bool muted = !g.host->Muted();
  g.host->SetMuted(muted);
  ShowNotice(g, muted ? kSoundOffNotice : kSoundOnNotice);
}

void ShowNotice(Cabinet& g, const std::string& text) {
  Window& w = g.frm;
  w.lblNotice.caption = text;
  w.lblNotice.visible = true;
  // A second notice within the second gets its own whole second.
  w.tmrNotice.Stop();
  g.StartTimer(w.tmrNotice);
}

void NoticeTick(Cabinet& g) {
  Window& w = g.frm;
  w.lblNotice.visible = false;
  w.lblNotice.caption.clear();
  w.tmrNotice.Stop();
}

}  // namespace gulpo
