// The sounds with and without an audio device, and the real machine's
// clock and keys.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "hosts/sdl/sdl_app.h"
#include "hosts/sdl/sdl_audio.h"
#include "tests/codec/wav_maker.h"

namespace gulpo {
namespace {

using testing::Bytes;
using testing::MakeWav;
using testing::WavShape;

// A folder with some of the game's sounds, named in odd letter cases, and a
// broken one.
class SoundFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("gulpo-sound-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    WavShape hundred;
    hundred.dataBytes = 2205 * 2;  // 100 ms
    Write("EatPill.WAV", MakeWav(hundred));
    WavShape fifty;
    fifty.dataBytes = 2205;        // 50 ms
    Write("fruiteat.wav", MakeWav(fifty));
    WavShape killed;
    killed.dataBytes = 22050 * 2 * 3 / 10;  // 300 ms
    Write("killed.wav", MakeWav(killed));
    Write("ghosteat.wav", {'n', 'o', 'p', 'e'});
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const Bytes& b) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::filesystem::path dir_;
};

void CheckDurations(const SdlAudio& audio) {
  EXPECT_EQ(audio.DurationMs("eatpill"), 100);
  EXPECT_EQ(audio.DurationMs("EATPILL"), 100);
  EXPECT_EQ(audio.DurationMs("fruiteat"), 50);
  EXPECT_EQ(audio.DurationMs("Fruiteat"), 50);  // the same file
  EXPECT_EQ(audio.DurationMs("killed"), 300);
  EXPECT_EQ(audio.DurationMs("ghosteat"), -1);   // broken
  EXPECT_EQ(audio.DurationMs("extralife"), -1);  // missing
  EXPECT_EQ(audio.DurationMs("nosuchsound"), -1);
}

TEST_F(SoundFolder, WithADeviceEverySoundHasItsLength) {
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
  SdlAudio audio;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(audio.Open());
  audio.LoadAll(dir_.string());
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(audio.DeviceOpen());
  CheckDurations(audio);
  // One warning for each missing or broken file, naming it.
  EXPECT_NE(warnings.find("ghosteat.wav"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("extralife.wav"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("startMusic.wav"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("eatpill"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("EatPill"), std::string::npos) << warnings;

  // Asynchronous sounds return at once, again and again (a repeat restarts
  // on its channel); silent ones too.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(audio.Play("eatpill", SND_ASYNC), 0);
  EXPECT_EQ(audio.Play("Fruiteat", SND_ASYNC), 0);
  EXPECT_EQ(audio.Play("extralife", SND_SYNC), 0);
  EXPECT_EQ(audio.Play("ghosteat", SND_SYNC), 0);
  // A synchronous one returns once it has played (the device may stall, but
  // never holds the game more than a second past the sound).
  const std::int64_t held = audio.Play("killed", SND_SYNC);
  EXPECT_GE(held, 0);
  EXPECT_LE(held, 300 + 1000 + 500);
  audio.Close();
  EXPECT_FALSE(audio.DeviceOpen());
}

TEST_F(SoundFolder, LetsGoOfTheDeviceInSilenceAndTakesItBackForTheNextSound) {
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
  SdlAudio audio;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(audio.Open());
  audio.LoadAll(dir_.string());
  ::testing::internal::GetCapturedStderr();
  const auto deviceOpen = [] { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; };
  constexpr std::uint64_t kRest = SdlAudio::kRestAfterMs;

  // Silent from 1000 on: kept until the rest is due, let go of then.
  audio.RestWhenSilent(1000);
  audio.RestWhenSilent(1000 + kRest - 1);
  EXPECT_TRUE(deviceOpen());
  audio.RestWhenSilent(1000 + kRest);
  EXPECT_TRUE(audio.Resting());
  EXPECT_FALSE(deviceOpen());
  EXPECT_TRUE(audio.DeviceOpen()) << "still ours, only resting";

  // The next sound takes it back and plays from its start.
  EXPECT_EQ(audio.Play("eatpill", SND_ASYNC), 0);
  EXPECT_FALSE(audio.Resting());
  EXPECT_TRUE(deviceOpen());
  EXPECT_GT(Mix_Playing(-1), 0);
  // Never while something plays, however long since the last rest began.
  audio.RestWhenSilent(100000);
  audio.RestWhenSilent(100000 + kRest);
  EXPECT_FALSE(audio.Resting());
  // A synchronous sound after a rest still holds the game for its length;
  // muted while resting, it comes back muted.
  Mix_HaltChannel(-1);
  audio.RestWhenSilent(200000);
  audio.RestWhenSilent(200000 + kRest);
  ASSERT_TRUE(audio.Resting());
  audio.SetMuted(true);
  EXPECT_GE(audio.Play("fruiteat", SND_SYNC), 40);
  EXPECT_EQ(Mix_Volume(0, -1), 0);
  audio.SetMuted(false);
  EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
  audio.Close();
  EXPECT_FALSE(deviceOpen());
}

TEST_F(SoundFolder, WithoutADeviceSoundsAreSilentButSyncHolds) {
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "gulpo-no-such-driver", 1), 0);
  SdlAudio audio;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(audio.Open());
  audio.LoadAll(dir_.string());
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
  EXPECT_FALSE(audio.DeviceOpen());
  // One warning about the device, then one for each bad file.
  const std::string device = "gulpo: warning: no audio device (";
  ASSERT_NE(warnings.find(device), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find(device, warnings.find(device) + 1), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("; playing silently\n"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("ghosteat.wav"), std::string::npos) << warnings;

  CheckDurations(audio);
  EXPECT_EQ(audio.Play("eatpill", SND_ASYNC), 0);
  EXPECT_EQ(audio.Play("extralife", SND_SYNC), 0);
  // The catch holds the game for the wave's length even in silence.
  const std::int64_t held = audio.Play("fruiteat", SND_SYNC);
  EXPECT_GE(held, 50 - 1);  // a lower bound only: SDL_Delay sleeps at least that long
}

// A synchronous sound holds the game for its length, but never longer than
// the longest hold, and lets go as soon as it is told to.
TEST_F(SoundFolder, AWaitingSoundIsCappedAndLetsGoWhenTold) {
  WavShape long3s;
  long3s.dataBytes = 22050 * 2 * 3;  // 3 s
  Write("killed.wav", MakeWav(long3s));
  struct Case {
    const char* what;
    const char* driver;
    int stopAfterAsks;  // 0: never asked to stop
  } cases[] = {
      {"with a device, held to the cap", "dummy", 0},
      {"without a device, held to the cap", "gulpo-no-such-driver", 0},
      {"with a device, let go when told", "dummy", 3},
      {"without a device, let go when told", "gulpo-no-such-driver", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", c.driver, 1), 0);
    // Held to the cap, a short one keeps the case quick; let go when told,
    // a long one keeps a busy machine's slow asks from looking like the cap.
    const std::int64_t cap = c.stopAfterAsks == 0 ? 300 : 2500;
    SdlAudio audio(cap);
    ::testing::internal::CaptureStderr();
    audio.Open();
    audio.LoadAll(dir_.string());
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(audio.DurationMs("killed"), 3000);
    int asks = 0;
    const std::int64_t held = audio.Play("killed", SND_SYNC, [&] { return ++asks == c.stopAfterAsks; });
    if (c.stopAfterAsks == 0) {
      EXPECT_GE(held, 300 - 1);
      // Uncapped it holds the wave's 3 s; below that, a busy machine's
      // lateness is not the cap's fault.
      EXPECT_LT(held, 2500) << "held far past the cap";
    } else {
      EXPECT_EQ(asks, c.stopAfterAsks) << "asked again after it was told to stop";
      EXPECT_LT(held, cap) << "held to the cap though told to stop";
    }
    audio.Close();
  }
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
}

TEST(SdlClock, ReadsZeroUntilStartedThenCountsFromThere) {
  SdlClock clock;
  EXPECT_EQ(clock.WallMs(), 0);
  // However long the machine keeps us waiting, the clock has run no longer
  // than the time since just before its start.
  const auto before = std::chrono::steady_clock::now();
  clock.Start();
  const std::int64_t read = clock.WallMs();
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
  EXPECT_GE(read, 0);
  EXPECT_LE(read, since.count() + 1);
}

TEST(SdlSpeaker, PlaysByFileNameAndMutesTheAudio) {
  SdlAudio audio;  // never opened: every sound silent
  SdlSpeaker speaker(audio);
  EXPECT_EQ(speaker.Play(Sound::Killed, SND_SYNC), 0) << "a sound unknown to an unloaded audio holds nothing";
  speaker.SetMuted(true);
  EXPECT_TRUE(audio.Muted());
  EXPECT_TRUE(speaker.Muted());
  speaker.SetMuted(false);
  EXPECT_FALSE(audio.Muted());
}

class Env {
 public:
  explicit Env(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
  }
  ~Env() { had_ ? setenv(name_.c_str(), old_.c_str(), 1) : unsetenv(name_.c_str()); }
  void Set(const char* v) { v ? setenv(name_.c_str(), v, 1) : unsetenv(name_.c_str()); }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// While the catch's sound holds the game, quit's key or button as the
// player bound it, the window's close and the signals that end the game are
// seen, and stay queued for the loop.
TEST(SdlApp, AQuitIsSeenWhileTheGameStandsStill) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  const auto keyDown = [](SDL_Keycode sym, SDL_Scancode scan = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    return e;
  };
  const auto buttonDown = [](SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const KeyBindings ownKeys;
  KeyBindings quitOnQ;
  ASSERT_EQ(quitOnQ.Bind(Action::kQuit, 'Q').refusal, Bindings::Refusal::kNone);
  const PadBindings ownButtons;
  PadBindings quitOnGuide;
  ASSERT_EQ(quitOnGuide.Bind(Action::kQuit, PadButton::kGuide).refusal, Bindings::Refusal::kNone);
  struct Case {
    const char* what;
    std::vector<SDL_Event> queued;
    const KeyBindings& keys;
    const PadBindings& pad;
    bool quits;
  } cases[] = {
      {"nothing", {}, ownKeys, ownButtons, false},
      {"an arrow key", {keyDown(SDLK_LEFT)}, ownKeys, ownButtons, false},
      {"Esc after another key", {keyDown(SDLK_i), keyDown(SDLK_ESCAPE)}, ownKeys, ownButtons, true},
      {"the window closed, or SIGTERM", {quit}, ownKeys, ownButtons, true},
      {"Esc once quit is on Q", {keyDown(SDLK_ESCAPE)}, quitOnQ, ownButtons, false},
      {"Q once quit is on it", {keyDown(SDLK_q, SDL_SCANCODE_Q)}, quitOnQ, ownButtons, true},
      {"a pad's button of no quit", {buttonDown(SDL_CONTROLLER_BUTTON_GUIDE)}, ownKeys, ownButtons, false},
      {"the pad's button quit is on", {buttonDown(SDL_CONTROLLER_BUTTON_GUIDE)}, ownKeys, quitOnGuide, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Event& e : c.queued) ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(QuitPending(c.keys, c.pad), c.quits);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT),
              static_cast<int>(c.queued.size()))
        << "the events are left for the loop";
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(SdlApp, AMessageBoxNeverBlocksATest) {
  Env display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER"),
      off("GULPO_NO_MESSAGE_BOX");
  display.Set(":0");
  wayland.Set(nullptr);
  driver.Set(nullptr);
  off.Set(nullptr);
  EXPECT_TRUE(MessageBoxAllowed());
  off.Set("1");
  EXPECT_FALSE(MessageBoxAllowed());
  off.Set(nullptr);
  driver.Set("dummy");
  EXPECT_FALSE(MessageBoxAllowed());
  driver.Set("offscreen");
  EXPECT_FALSE(MessageBoxAllowed());
  driver.Set("x11");
  EXPECT_TRUE(MessageBoxAllowed());
  display.Set(nullptr);
  EXPECT_FALSE(MessageBoxAllowed());  // no display to show it on
}

}  // namespace
}  // namespace gulpo
