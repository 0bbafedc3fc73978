#pragma once
// The host with no devices: a session driven by hand, with a virtual clock
// that moves only when told, arrows set by hand, sounds only noted, and the
// picture composed in memory when asked for. Tests, gulpo-sim and the page's
// replays run the very same handlers over it as the game does in its
// window, and reach the game only through the session's verbs. A virtual
// clock never stalls: a wait fires every tick on the way, none dropped.
// hosts/template/ is the pattern for a host with a real clock and devices.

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
  const Session& session() const { return *session_; }
  bool Muted() const { return speaker_.Muted(); }
  std::int64_t Now() const { return session_->Now(); }

  // Advances the clock by `ms`, firing every tick that falls due on the way.
  void Wait(std::int64_t ms) { session_->Advance(Now() + ms); }
  // One key-down event of the window at the current time. Unlike a host's
  // Session::Key, an arrow's code goes through as a key too, as an old
  // recording's "key CODE:37" line does.
  void Key(int code) { session_->RecordedKey(code); }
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
