/*
 * Wires a Cabinet to its host through the session itself. The cabinet is built with the session as
 * its Host, so the game's sounds, arrow queries, clock reads and mute come back through the
 * private overrides. Time and input reach the game through driver_, which holds the cabinet, the
 * program state, the clock and the key latch together. The constructor runs Load and then sets the
 * clock to 0.
 */
#include "frontend/session.h"

#include "frontend/attract.h"
#include "frontend/mute.h"
#include "frontend/pause.h"
#include "frontend/program.h"
#include "game/form.h"
#include "game/scoring.h"
#include "view/scheduler.h"

namespace gulpo {

Session::Session(const Assets& assets, Speaker& speaker, SessionOptions options)
    : speaker_(&speaker),
      options_(options),
      game_(std::make_unique<Cabinet>(static_cast<Host&>(*this), assets, options.pixels)),
      driver_(*game_, program_, clock_, keys_) {
  clock_.MeasureHolds(options.measureHolds);
  Load(*game_);
  clock_.Set(0);
}

Session::~Session() = default;

void Session::Advance(std::int64_t now) {
  // A finished program, or a time earlier than the game clock, changes nothing, so the clock never
  // runs backwards.
  if (Ended() || now < Now()) return;
  const auto earliest = EarliestDue(game_->frm, GamePaused(program_));
  // With the default limit of 100, a timer due at 1000 and a now of 1150 is 150 behind, so the
  // pass coalesces and the timer ticks once.
  const bool stalled = earliest && now - *earliest > options_.catchUpAfterMs;
  driver_.Pass(now, stalled);
}

std::optional<std::int64_t> Session::NextDue() const { return EarliestDue(game_->frm, GamePaused(program_)); }

void Session::Key(int code) {
  // Arrows are dropped here and reach the game only through Arrow.
  if (IsArrowKey(code) || Ended()) return;
  driver_.Key(code);
}

void Session::Arrow(int vk, bool down) {
  if (down) {
    driver_.Press(vk);
  } else {
    driver_.Release(vk);
  }
}

void Session::Away() {
  // Sends P only when it would pause a running game, since P on a paused game would resume it.
  if (!Ended() && game_->Game.Playing && !GamePaused(program_)) driver_.Key(kKeyP);
}

bool Session::Paused() const { return GamePaused(program_); }

void Session::Start(const StartSettings& start) {
  const GameInfo& game = game_->Game;
  // The hi score goes in first, then E only if the enhanced flag differs. S is pressed at most
  // three times, stopping as soon as the speed matches, so the loop always ends.
  if (start.hiScore != game.HiScore) driver_.SetHiScore(start.hiScore);
  if ((game.Enhanced == kTrue) != start.enhanced) driver_.Key(kKeyE);
  for (int presses = 0; presses < 3 && game.Speed != start.speed; ++presses) driver_.Key(kKeyS);
}

void Session::SetHiScore(std::int32_t score) { driver_.SetHiScore(score); }

std::optional<std::int32_t> Session::HiScoreToKeep(bool ending) const {
  // Nothing is kept while a game is on, unless the program is ending.
  if (!ending && game_->Game.Playing) return std::nullopt;
  return static_cast<std::int32_t>(game_->Game.HiScore);
}

void Session::ReachScore(std::int32_t score) { SetScore(*game_, score); }

void Session::ShowNotice(const std::string& text) { gulpo::ShowNotice(*game_, text); }

void Session::ShowHelp(const std::string& keys, const std::string& paused) {
  game_->frm.lblKeys.caption = keys;
  game_->frm.lblPaused.caption = paused;
}

std::string Session::HelpCaption() const { return game_->frm.lblKeys.caption; }
std::string Session::PausedCaption() const { return game_->frm.lblPaused.caption; }

void Session::PassTo(std::int64_t until, bool coalesce) { driver_.Pass(until, coalesce); }

void Session::RecordedKey(int code) { driver_.Key(code); }

void Session::ShowReplayCaption(const std::string& caption) {
  Window& w = game_->frm;
  w.lblReplay.caption = caption;
  // A notice (the script turned the sound off) takes the caption's place a while.
  w.lblReplay.visible = !w.lblNotice.visible;
}

void Session::BackToAttract() {
  // Clears ended, which a recorded Esc may have set, so this program goes on at the attract
  // screen.
  program_.ended = false;
  ShowAttract(*game_, program_);
}

void Session::ShowWatchAgain(const std::string& keys, const std::string& invite) {
  Window& w = game_->frm;
  w.lblKeys.caption = keys;
  w.lblInsert.caption = invite;
  w.lblCoins.caption.clear();
  w.lblPlayers.caption.clear();
}

void Session::UseText(TextRenderer& text) {
  // Each call makes a new composer; the frame is made on the first call only and kept after that.
  composer_ = std::make_unique<Composer>(text);
  if (!frame_) frame_ = std::make_unique<Frame>();
}

const std::vector<Rect>& Session::Refresh() {
  static const std::vector<Rect> kNothing;
  if (!composer_) return kNothing;  // no typeface given: nothing is composed
  return composer_->Update(game_->frm, *frame_, calm_);
}

void Session::PlaySound(Sound sound, SoundWait wait) {
  // The driver hears of the sound before it plays. For a synchronous sound, the hold time the
  // speaker reports then goes to the clock.
  driver_.Sounded(sound);
  const std::int64_t held = speaker_->Play(sound, wait);
  if (wait == SND_SYNC) clock_.SoundHeld(held);
}

}  // namespace gulpo
