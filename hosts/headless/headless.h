#pragma once
// The program without a window, a sound device or a real clock: a virtual
// clock that moves only when told, arrow keys set by hand, sounds recorded by
// name, surfaces in memory. Tests and gulpo-sim run the very same handlers
// over it as the game does over the real window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/driver.h"
#include "frontend/program.h"
#include "game/cabinet.h"
#include "host/host.h"
#include "text/text_layout.h"
#include "game/form.h"

namespace gulpo {

class HeadlessMachine final : public Host {
 public:
  explicit HeadlessMachine(GameClock& clock) : clock_(&clock) {}
  std::int64_t NowMs() const override { return clock_->NowMs(); }
  // A sound the game waits for takes no time here, unless a script says how long it held.
  void PlaySound(std::string_view name, int flag) override {
    sounds.emplace_back(name);
    if (flag == SND_SYNC) clock_->SoundHeld(0);
  }
  std::int16_t GetAsyncKeyState(int vk) override { return keys.Query(vk); }
  void SetMuted(bool m) override { muted = m; }
  bool Muted() const override { return muted; }

  bool muted = false;
  KeyLatch keys;
  std::vector<std::string> sounds;  // names in the order they were asked for

 private:
  GameClock* clock_;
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

  Cabinet& game() { return *game_; }
  HeadlessMachine& machine() { return machine_; }
  GameClock& clock() { return clock_; }
  Driver& driver() { return *driver_; }
  std::int64_t Now() const { return clock_.NowMs(); }

  // Advances the clock by `ms`, firing every tick that falls due on the way.
  void Wait(std::int64_t ms, TickObserver* observer = nullptr);
  // One key-down event of the window at the current time.
  void Key(int code) { driver_->Key(code); }
  void KeyDown(int code) { driver_->Key(code); }
  void Press(int vk) { driver_->Press(vk); }
  void Release(int vk) { driver_->Release(vk); }
  bool Ended() const { return game_->frm.unloaded; }

  // The window as it would show now, composed by the game's own composer.
  // Only for a program that keeps its pixels.
  const Frame& Shot();

  // The sounds asked for since the last call.
  std::vector<std::string> TakeSounds();

 private:
  GameClock clock_;
  HeadlessMachine machine_{clock_};
  std::unique_ptr<Cabinet> game_;
  std::unique_ptr<Driver> driver_;
  GlyphsMaker makeGlyphs_;
  std::unique_ptr<GlyphSource> glyphs_;  // made at the first shot: a run without one opens no font
  std::unique_ptr<LabelText> text_;
  std::unique_ptr<Composer> composer_;
  std::unique_ptr<Frame> frame_;  // made by the first shot
};

}  // namespace gulpo
