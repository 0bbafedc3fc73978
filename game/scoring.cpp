/*
 * Every score change ends in ShowScore, which refreshes the label and raises the hi score. Only
 * AddScore checks the extra-life thresholds.
 */
#include "game/scoring.h"

#include <string>

#include "game/status_bar.h"

namespace gulpo {

void AddScore(Cabinet& g, Long points) {
  g.Player.Score += points;
  for (const Long threshold : {10000, 50000, 100000}) {
    // A life is given only when this addition crosses a threshold: 9990 plus 10 reaches 10000
    // once, and adding 0 never crosses one.
    if (g.Player.Score >= threshold && g.Player.Score - points < threshold) AwardExtraLife(g);
  }
  ShowScore(g);
}

void SetScore(Cabinet& g, Long score) {
  g.Player.Score = score;
  ShowScore(g);
}

void ShowScore(Cabinet& g) {
  g.frm.lblScore.caption = std::to_string(g.Player.Score);
  // The hi score follows the score past it, label and all.
  if (g.Player.Score > g.Game.HiScore) {
    g.Game.HiScore = g.Player.Score;
    g.frm.lblHiscore.caption = std::to_string(g.Game.HiScore);
  }
}

void AwardExtraLife(Cabinet& g) {
  ++g.Player.Lives;
  g.host->PlaySound(Sound::ExtraLife, SND_ASYNC);
  ShowStatus(g);
}

}  // namespace gulpo
