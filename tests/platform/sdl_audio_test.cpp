// The WAV header reader, the sounds with and without an audio device, and
// the real machine's clock and keys.

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl_app.h"
#include "platform/sdl_audio.h"
#include "view/services.h"

namespace gulpo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian, as RIFF stores numbers: 0xFFFE becomes FE then FF.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Appends the four bytes of v, lowest first.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters, so tag must have at least four.
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// The defaults describe 22050 Hz 16-bit mono PCM with no sound data.
struct WavSpec {
  // The WAV format tag: 1 is integer PCM, 3 is float and 2 is MS ADPCM.
  int format = 1;
  int channels = 1;
  std::uint32_t rate = 22050;
  int bits = 16;
  std::uint32_t dataBytes = 0;     // bytes actually written
  std::uint32_t declared = 0;      // data length in the header (0: as written)
  bool listBefore = false;         // an odd-length chunk before "fmt "
  int fact = -1;                   // a fact chunk with this many frames
  bool extensible = false;
};

// Lays out the RIFF header, an optional LIST chunk, a 16- or 40-byte fmt chunk, an optional fact
// chunk, then the data header and dataBytes bytes of 0x80. The RIFF size is patched in last, once
// the total is known.
Bytes MakeWav(const WavSpec& s) {
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // fixed below
  PutTag(b, "WAVE");
  if (s.listBefore) {
    PutTag(b, "LIST");
    Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes and the pad byte
  }
  PutTag(b, "fmt ");
  // Bytes per frame. Two channels of 16 bits give 4.
  const int block = s.channels * s.bits / 8;
  Put32(b, s.extensible ? 40 : 16);
  Put16(b, s.extensible ? 0xFFFE : static_cast<unsigned>(s.format));
  Put16(b, static_cast<unsigned>(s.channels));
  Put32(b, s.rate);
  Put32(b, s.rate * static_cast<std::uint32_t>(block));
  Put16(b, static_cast<unsigned>(block));
  Put16(b, static_cast<unsigned>(s.bits));
  // The extensible tail: the extension size 22, the valid bits, a zero channel mask, then the
  // subformat GUID. The GUID's first two bytes carry the real format and the other 14 are zero.
  if (s.extensible) {
    Put16(b, 22);
    Put16(b, static_cast<unsigned>(s.bits));
    Put32(b, 0);
    Put16(b, static_cast<unsigned>(s.format));
    b.insert(b.end(), 14, 0);
  }
  if (s.fact >= 0) {
    PutTag(b, "fact");
    Put32(b, 4);
    Put32(b, static_cast<std::uint32_t>(s.fact));
  }
  PutTag(b, "data");
  // A nonzero declared length lets the header claim more data than follows.
  Put32(b, s.declared != 0 ? s.declared : s.dataBytes);
  b.insert(b.end(), s.dataBytes, 0x80);
  // The RIFF size excludes the 8 bytes of the "RIFF" tag and the size field itself.
  const auto riff = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return b;
}

// Expects the read to succeed, and shows the reader's error if it fails.
WavInfo Read(const Bytes& b) {
  WavInfo info;
  std::string error;
  EXPECT_TRUE(ReadWavInfo(b.data(), b.size(), info, error)) << error;
  return info;
}

// Expects the read to fail with a message, and returns that message for matching.
std::string Error(const Bytes& b) {
  WavInfo info;
  std::string error;
  EXPECT_FALSE(ReadWavInfo(b.data(), b.size(), info, error));
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(WavInfo, SixteenBitMono) {
  WavSpec s;
  // 44100 bytes at 2 bytes a frame make 22050 frames, which is 1000 ms at 22050 Hz.
  s.dataBytes = 22050 * 2;
  const WavInfo w = Read(MakeWav(s));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.sampleRate, 22050u);
  EXPECT_EQ(w.frames, 22050u);
  EXPECT_EQ(w.durationMs, 1000);
  EXPECT_FALSE(w.truncated);
}

TEST(WavInfo, EightBitStereo) {
  WavSpec s;
  s.channels = 2;
  s.bits = 8;
  s.rate = 11025;
  // 11025 bytes at 2 bytes a frame make 5512 whole frames. At 11025 Hz that is 499.95 ms, which
  // rounds up to 500.
  s.dataBytes = 11025;  // half a second of two channels
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 500);
}

// One frame at 44100 Hz lasts about 0.023 ms and still counts as 1 ms. Only zero frames give 0.
TEST(WavInfo, RoundsUpToWholeMilliseconds) {
  WavSpec s;
  s.rate = 44100;
  s.dataBytes = 2;  // one frame
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 1);
  s.dataBytes = 0;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 0);
}

// The LIST chunk's odd length of 3 is padded to 4. The reader must skip that pad byte to land on
// "fmt ". The data is 4410 bytes, or 2205 frames, which makes 100 ms.
TEST(WavInfo, SkipsOtherChunksWithTheirPadding) {
  WavSpec s;
  s.listBefore = true;
  s.dataBytes = 2205 * 2;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 100);
}

TEST(WavInfo, ExtensibleAndFloatFormats) {
  WavSpec s;
  s.extensible = true;
  s.format = 1;
  s.channels = 2;
  s.dataBytes = 22050 * 4;
  // The format reported is the subformat's, 1, not the extensible tag. 88200 bytes at 4 bytes a
  // frame make 22050 frames, or 1000 ms.
  WavInfo w = Read(MakeWav(s));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.durationMs, 1000);
  WavSpec f;
  f.format = 3;
  f.bits = 32;
  f.dataBytes = 2205 * 4;
  // 8820 bytes of 32-bit mono float make 2205 frames, or 100 ms.
  EXPECT_EQ(Read(MakeWav(f)).durationMs, 100);
}

TEST(WavInfo, CompressedFormatsCountTheFactChunk) {
  WavSpec s;
  s.format = 2;  // MS ADPCM
  s.bits = 4;
  s.channels = 1;
  // The length comes from the fact chunk: 11025 frames at 22050 Hz make 500 ms, whatever the 6000
  // data bytes hold.
  s.fact = 11025;
  s.dataBytes = 6000;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 500);
}

TEST(WavInfo, CutShortDataCountsWhatIsThere) {
  WavSpec s;
  s.dataBytes = 22050;      // half a second present...
  s.declared = 22050 * 2;   // ...of a second declared
  // The frames are counted from the bytes present: 22050 bytes / 2 gives 11025 frames, or 500 ms.
  const WavInfo w = Read(MakeWav(s));
  EXPECT_TRUE(w.truncated);
  EXPECT_EQ(w.durationMs, 500);
}

TEST(WavInfo, HugeDeclaredLengthsStayInBounds) {
  WavSpec s;
  s.dataBytes = 100;
  s.declared = 0xFFFFFFFFu;
  // The data length is clamped to the 100 bytes present: 50 frames at 22050 Hz last 2.27 ms, which
  // rounds up to 3.
  const WavInfo w = Read(MakeWav(s));
  EXPECT_EQ(w.dataBytes, 100u);
  EXPECT_EQ(w.durationMs, 3);  // 50 frames at 22050 Hz
}

TEST(WavInfo, RejectsWhatIsNotASound) {
  // Empty input, a bare RIFF tag, a bitmap header, and a WAV whose "WAVE" tag has its last byte
  // (index 11) changed.
  EXPECT_NE(Error({}).find("empty"), std::string::npos);
  EXPECT_NE(Error({'R', 'I', 'F', 'F'}).find("not a WAV"), std::string::npos);
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NE(Error(bmp).find("not a WAV"), std::string::npos);
  Bytes wavx = MakeWav({});
  wavx[11] = 'X';
  EXPECT_NE(Error(wavx).find("not a WAV"), std::string::npos);
}

TEST(WavInfo, RejectsBrokenHeaders) {
  // The RIFF size of 4 covers only "WAVE", so no chunk follows.
  Bytes bare = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_NE(Error(bare).find("no format"), std::string::npos);

  Bytes noData = MakeWav({});
  // With the default dataBytes of 0, the last 8 bytes are exactly the data chunk's header.
  noData.resize(noData.size() - 8);  // drop the (empty) data chunk's header
  EXPECT_NE(Error(noData).find("no sound data"), std::string::npos);

  Bytes shortFmt = MakeWav({});
  // 12 bytes of RIFF header, 8 of the fmt chunk's header, then only 10 of its 16 body bytes.
  shortFmt.resize(12 + 8 + 10);  // the format chunk cut off
  EXPECT_NE(Error(shortFmt).find("format chunk is truncated"), std::string::npos);

  WavSpec zeroRate;
  zeroRate.rate = 0;
  EXPECT_NE(Error(MakeWav(zeroRate)).find("sample rate"), std::string::npos);

  WavSpec zeroChannels;
  zeroChannels.channels = 0;
  EXPECT_NE(Error(MakeWav(zeroChannels)).find("channels"), std::string::npos);

  WavSpec oddBits;
  oddBits.bits = 12;
  EXPECT_NE(Error(MakeWav(oddBits)).find("12 bits"), std::string::npos);
}

// Tries every prefix, from empty to whole. A successful read may never report more data bytes than
// the prefix holds, and a failed one must say why.
TEST(WavInfo, EveryCutOfAGoodFileIsReadSafely) {
  WavSpec s;
  s.listBefore = true;
  s.dataBytes = 64;
  const Bytes whole = MakeWav(s);
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    WavInfo info;
    std::string error;
    if (ReadWavInfo(cut.data(), cut.size(), info, error)) {
      EXPECT_LE(info.dataBytes, n);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(WavInfo, GarbageIsReadSafely) {
  // A fixed seed makes every run try the same inputs.
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    Bytes b = MakeWav({});
    // Keeps the 12-byte RIFF header and cuts the rest to between 0 and 79 bytes, of which about
    // one in three is replaced.
    b.resize(12 + rng() % 80);
    for (std::size_t i = 12; i < b.size(); ++i) {
      if (rng() % 3 == 0) b[i] = static_cast<std::uint8_t>(rng());
    }
    WavInfo info;
    std::string error;
    if (ReadWavInfo(b.data(), b.size(), info, error)) {
      EXPECT_GE(info.durationMs, 0);
      EXPECT_LE(info.dataBytes, b.size());
    }
  }
}

// A folder with some of the game's sounds, named in odd letter cases, and a
// broken one.
class SoundFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name give each test in each run its own folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("gulpo-sound-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    WavSpec hundred;
    hundred.dataBytes = 2205 * 2;  // 100 ms
    Write("EatPill.WAV", MakeWav(hundred));
    WavSpec fifty;
    fifty.dataBytes = 2205;        // 50 ms
    Write("fruiteat.wav", MakeWav(fifty));
    WavSpec killed;
    // 13230 bytes make 6615 frames, which is 300 ms at 22050 Hz.
    killed.dataBytes = 22050 * 2 * 3 / 10;  // 300 ms
    Write("killed.wav", MakeWav(killed));
    // Four bytes that are no WAV, for the broken-file paths.
    Write("ghosteat.wav", {'n', 'o', 'p', 'e'});
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const Bytes& b) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::filesystem::path dir_;
};

// Sounds are looked up by name without extension and in any letter case. Broken, missing and
// unknown names all report -1.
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
  // SDL's dummy audio driver opens a device without any hardware.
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
  // A sound that loaded well gives no warning in either letter case.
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

TEST_F(SoundFolder, WithoutADeviceSoundsAreSilentButSyncHolds) {
  // An unknown driver name makes Open fail, exercising the silent path.
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "gulpo-no-such-driver", 1), 0);
  SdlAudio audio;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(audio.Open());
  audio.LoadAll(dir_.string());
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  // Puts the dummy driver back so later tests in this process can open a device.
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
  EXPECT_FALSE(audio.DeviceOpen());
  // One warning about the device, then one for each bad file.
  const std::string device = "gulpo: warning: no audio device (";
  ASSERT_NE(warnings.find(device), std::string::npos) << warnings;
  // Searching again from just past the first match must find nothing: exactly one device warning.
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

TEST(SdlMachine, ClockStartsAtZeroAndKeysComeFromTheLatch) {
  // Without a loaded sound, the SND_SYNC call at the end returns at once.
  SdlAudio audio;  // never opened: every sound silent
  SdlMachine machine(audio);
  // The clock reads 0 until StartClock is called.
  EXPECT_EQ(machine.NowMs(), 0);
  machine.StartClock();
  EXPECT_GE(machine.NowMs(), 0);
  EXPECT_LT(machine.NowMs(), 1000);
  EXPECT_EQ(machine.GetAsyncKeyState(VK_LEFT), 0);
  machine.keys.Press(VK_LEFT);
  machine.keys.Release(VK_LEFT);
  // A press and release before the query still reports once, then reports 0.
  EXPECT_NE(machine.GetAsyncKeyState(VK_LEFT), 0);  // a tap counts once
  EXPECT_EQ(machine.GetAsyncKeyState(VK_LEFT), 0);
  machine.keys.Press(VK_UP);
  // ReleaseAll leaves the press latched, so the next query still sees it.
  machine.keys.ReleaseAll();  // focus lost
  EXPECT_NE(machine.GetAsyncKeyState(VK_UP), 0);
  EXPECT_EQ(machine.GetAsyncKeyState(VK_UP), 0);
  machine.PlaySound("killed", SND_SYNC);  // unknown to an unloaded audio: returns
}

// Saves an environment variable on construction, then restores it, or unsets it if it was absent,
// on destruction. Set(nullptr) unsets it.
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

TEST(SdlApp, AMessageBoxNeverBlocksATest) {
  // WAYLAND_DISPLAY is cleared so only DISPLAY decides whether a display exists.
  Env display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER"),
      off("GULPO_NO_MESSAGE_BOX");
  display.Set(":0");
  wayland.Set(nullptr);
  driver.Set(nullptr);
  off.Set(nullptr);
  // With a display and neither override, a box is allowed. Setting GULPO_NO_MESSAGE_BOX, or a
  // dummy or offscreen video driver, forbids it, and x11 allows it again.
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
