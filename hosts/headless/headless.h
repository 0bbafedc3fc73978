#pragma once
// The host with no devices, and the template for a new host: a session
// driven by hand, with a virtual clock that moves only when told, arrows set
// by hand, sounds only noted, and the picture composed in memory when asked
// for. Tests and gulpo-sim run the very same handlers over it as the game
// does in its window. A host with devices adds to this what its devices
// need (see hosts/README.md); it drives the session the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/session.h"
#include "host/host.h"
#include "text/text_layout.h"
#include "game/form.h"

namespace gulpo {

// No sound device: a waiting sound takes no time here, unless a script says
// how long it held (GameClock::HoldNext).
class SilentSpeaker final : public Speaker {
 public:
  std::int64_t Play(Sound, bool) override { return 0; }
  void SetMuted(bool m) override { muted_ = m; }
  bool Muted() const override { return muted_; }

 private:
  bool muted_ = false;
};

// Makes the glyphs a shot's captions are drawn with: FreeType's for
// gulpo-sim, the baked ones in the browser. Empty: shots show no captions.
using GlyphsMaker = std::function<std::unique_ptr<GlyphSource>()>;

class HeadlessProgram {
 public:
  // Runs the load event; the clock then reads 0. `assets` must outlive this.
  // A program whose window keeps no pixels plays the same but cannot Shot().
  explicit HeadlessProgram(const Assets& assets, GlyphsMaker glyphs = {}, Pixels pixels = Pixels::Kept);
  ~HeadlessProgram();

  Session& session() { return *session_; }
  Cabinet& game() { return session_->game(); }
  GameClock& clock() { return session_->clock(); }
  Driver& driver() { return session_->driver(); }
  const KeyLatch& keys() const { return session_->keys(); }
  bool Muted() const { return speaker_.Muted(); }
  std::int64_t Now() const { return session_->Now(); }

  // Advances the clock by `ms`, firing every tick that falls due on the way.
  void Wait(std::int64_t ms, TickObserver* observer = nullptr);
  // One key-down event of the window at the current time. Unlike a host's
  // Session::Key, an arrow's code goes through as a key too, as an old
  // recording's "key CODE:37" line does.
  void Key(int code) { driver().Key(code); }
  void Press(int vk) { session_->Arrow(vk, true); }
  void Release(int vk) { session_->Arrow(vk, false); }
  bool Ended() const { return session_->Ended(); }

  // The window as it would show now, composed by the game's own composer.
  // Only for a program that keeps its pixels.
  const Frame& Shot();

  // The sounds asked for since the last call, as a trace names them.
  std::vector<std::string> TakeSounds();

 private:
  class SoundLog final : public DriverObserver {
   public:
    void OnSound(std::int64_t, Sound sound) override { names.emplace_back(FileOf(sound).trace); }
    std::vector<std::string> names;
  };

  SilentSpeaker speaker_;
  std::unique_ptr<Session> session_;
  SoundLog sounds_;
  GlyphsMaker makeGlyphs_;
  std::unique_ptr<GlyphSource> glyphs_;  // made at the first shot: a run without one opens no font
  std::unique_ptr<LabelText> text_;
};

}  // namespace gulpo
