// The WAV header reader: lengths of good files, and bad or cut files read
// safely with a reason.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/wav_info.h"
#include "tests/codec/wav_maker.h"

namespace gulpo {
namespace {

using testing::Bytes;
using testing::MakeWav;
using testing::WavShape;

// Reads a WAV that must be accepted. If it is refused, the test fails with the reader's reason.
// The caller checks whatever ReadWavInfo filled in.
WavInfo Read(const Bytes& b) {
  WavInfo info;
  std::string error;
  EXPECT_TRUE(ReadWavInfo(b.data(), b.size(), info, error)) << error;
  return info;
}

// Reads bytes that must be refused, and checks that the refusal comes with a reason. The reason is
// returned so the caller can look for a phrase in it.
std::string Error(const Bytes& b) {
  WavInfo info;
  std::string error;
  EXPECT_FALSE(ReadWavInfo(b.data(), b.size(), info, error));
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(WavInfo, SixteenBitMono) {
  WavShape s;
  s.dataBytes = 22050 * 2;
  const WavInfo w = Read(MakeWav(s));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.sampleRate, 22050u);
  // At 16-bit mono a frame is 2 bytes, so 22050 * 2 bytes make 22050 frames: exactly one second at
  // 22050 Hz.
  EXPECT_EQ(w.frames, 22050u);
  EXPECT_EQ(w.durationMs, 1000);
  EXPECT_FALSE(w.truncated);
}

TEST(WavInfo, EightBitStereo) {
  WavShape s;
  s.channels = 2;
  s.bits = 8;
  s.rate = 11025;
  s.dataBytes = 11025;  // half a second of two channels
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 500);
}

TEST(WavInfo, RoundsUpToWholeMilliseconds) {
  WavShape s;
  s.rate = 44100;
  s.dataBytes = 2;  // one frame
  // One frame at 44100 Hz lasts about 0.023 ms, yet it must read as 1 ms, so durations round up.
  // Zero bytes stays at 0 ms.
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 1);
  s.dataBytes = 0;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 0);
}

TEST(WavInfo, SkipsOtherChunksWithTheirPadding) {
  WavShape s;
  // listBefore puts a 3-byte LIST chunk and its pad byte before "fmt ". The 2205 frames give 100
  // ms only if the reader steps over that pad byte.
  s.listBefore = true;
  s.dataBytes = 2205 * 2;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 100);
}

TEST(WavInfo, ExtensibleAndFloatFormats) {
  WavShape s;
  // The format tag written is 0xFFFE, with the real format (1) inside the extension, and the
  // reader must report that inner format.
  s.extensible = true;
  s.format = 1;
  s.channels = 2;
  s.dataBytes = 22050 * 4;
  WavInfo w = Read(MakeWav(s));
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.durationMs, 1000);
  WavShape f;
  f.format = 3;
  f.bits = 32;
  // 32-bit float mono is 4 bytes a frame, so 2205 frames at the default 22050 Hz give 100 ms.
  f.dataBytes = 2205 * 4;
  EXPECT_EQ(Read(MakeWav(f)).durationMs, 100);
}

TEST(WavInfo, CompressedFormatsCountTheFactChunk) {
  WavShape s;
  s.format = 2;  // MS ADPCM
  s.bits = 4;
  s.channels = 1;
  // The 500 ms comes from the fact chunk's 11025 frames at the default 22050 Hz, not from the 6000
  // data bytes.
  s.fact = 11025;
  s.dataBytes = 6000;
  EXPECT_EQ(Read(MakeWav(s)).durationMs, 500);
}

TEST(WavInfo, CutShortDataCountsWhatIsThere) {
  WavShape s;
  s.dataBytes = 22050;      // half a second present...
  s.declared = 22050 * 2;   // ...of a second declared
  // Only 22050 bytes are there: 11025 frames at 22050 Hz, which is 500 ms, flagged as truncated.
  const WavInfo w = Read(MakeWav(s));
  EXPECT_TRUE(w.truncated);
  EXPECT_EQ(w.durationMs, 500);
}

TEST(WavInfo, HugeDeclaredLengthsStayInBounds) {
  WavShape s;
  s.dataBytes = 100;
  s.declared = 0xFFFFFFFFu;
  const WavInfo w = Read(MakeWav(s));
  // The declared length is clamped to the 100 bytes actually present.
  EXPECT_EQ(w.dataBytes, 100u);
  EXPECT_EQ(w.durationMs, 3);  // 50 frames at 22050 Hz
}

TEST(WavInfo, RejectsWhatIsNotASound) {
  EXPECT_NE(Error({}).find("empty"), std::string::npos);
  EXPECT_NE(Error({'R', 'I', 'F', 'F'}).find("not a WAV"), std::string::npos);
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_NE(Error(bmp).find("not a WAV"), std::string::npos);
  Bytes wavx = MakeWav({});
  // Byte 11 is the last letter of "WAVE", so the RIFF header stays intact but the form type no
  // longer matches.
  wavx[11] = 'X';
  EXPECT_NE(Error(wavx).find("not a WAV"), std::string::npos);
}

TEST(WavInfo, RejectsBrokenHeaders) {
  // A RIFF/WAVE header with no chunk after it.
  Bytes bare = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_NE(Error(bare).find("no format"), std::string::npos);

  Bytes noData = MakeWav({});
  // With an empty shape MakeWav writes no sample bytes, so the last 8 bytes are exactly the "data"
  // tag and its length.
  noData.resize(noData.size() - 8);  // drop the (empty) data chunk's header
  EXPECT_NE(Error(noData).find("no sound data"), std::string::npos);

  Bytes shortFmt = MakeWav({});
  // The 12 bytes of the RIFF header, the 8 of the fmt chunk's header, and only 10 of its 16 body
  // bytes.
  shortFmt.resize(12 + 8 + 10);  // the format chunk cut off
  EXPECT_NE(Error(shortFmt).find("format chunk is truncated"), std::string::npos);

  WavShape zeroRate;
  zeroRate.rate = 0;
  EXPECT_NE(Error(MakeWav(zeroRate)).find("sample rate"), std::string::npos);

  WavShape zeroChannels;
  zeroChannels.channels = 0;
  EXPECT_NE(Error(MakeWav(zeroChannels)).find("channels"), std::string::npos);

  WavShape oddBits;
  oddBits.bits = 12;
  EXPECT_NE(Error(MakeWav(oddBits)).find("12 bits"), std::string::npos);
}

// A sound the game could not use is refused from its header, before a
// sample is decoded: a very low rate makes a few bytes last for minutes and
// take gigabytes once converted to the device's rate.
TEST(WavInfo, RefusesRatesAndSizesTheGameCannotUse) {
  // Shapes are in WavShape's field order: format, channels, rate, bits, dataBytes, then declared,
  // listBefore and fact. The ADPCM case is format 2, mono, 8000 Hz, 4 bits, 2,000,000 bytes and a
  // fact of 100 frames.
  struct Case {
    const char* what;
    WavShape shape;
    const char* error;  // "" when the sound is fine
  } cases[] = {
      {"1000 bytes at 1 Hz", {1, 1, 1, 8, 1000}, "sample rate of 1 Hz is outside the 8 to 192 kHz"},
      {"just below 8 kHz", {1, 1, 7999, 8, 1000}, "sample rate of 7999 Hz"},
      {"8 kHz", {1, 1, 8000, 8, 1000}, ""},
      {"192 kHz", {1, 2, 192000, 16, 1000}, ""},
      {"just above 192 kHz", {1, 2, 192001, 16, 1000}, "sample rate of 192001 Hz"},
      {"20 s at 8 kHz", {1, 1, 8000, 8, 20 * 8000}, ""},
      {"30 s at 8 kHz", {1, 1, 8000, 8, 30 * 8000}, "once decoded, more than the 8 MB"},
      {"ADPCM whose fact chunk hides its length",
       {2, 1, 8000, 4, 2'000'000, 0, false, 100}, "once decoded"},
      {"10 MB in 64 channels of 32 bits", {1, 64, 44100, 32, 10'000'000}, "once decoded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes wav = MakeWav(c.shape);
    WavInfo info;
    std::string error;
    const bool ok = ReadWavInfo(wav.data(), wav.size(), info, error);
    // An empty expected error means the sound must pass, with its decoded size within
    // kMaxDecodedBytes.
    if (*c.error == '\0') {
      EXPECT_TRUE(ok) << error;
      EXPECT_LE(info.decodedBytes, kMaxDecodedBytes);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(WavInfo, EveryCutOfAGoodFileIsReadSafely) {
  WavShape s;
  s.listBefore = true;
  s.dataBytes = 64;
  const Bytes whole = MakeWav(s);
  // Every prefix length from 0 up to the whole file is tried, so each header field is cut at every
  // byte. An accepted prefix may never claim more data than it holds.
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
  // A fixed seed makes any failing round repeat.
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    Bytes b = MakeWav({});
    // The 12-byte RIFF/WAVE header is kept, so most rounds get past the first check. The length
    // runs from 12 to 91 bytes, and about a third of the bytes after the header are randomized.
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
}  // namespace
}  // namespace gulpo
