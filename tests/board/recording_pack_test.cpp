// A recording's packed form: every recording comes back byte for byte, the
// checks' hex takes half the room, and bytes that packing cannot have made
// are refused without reading past them.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/recording_pack.h"

namespace gulpo::board {
namespace {

using namespace std::string_literals;

TEST(RecordingPackTest, ComesBackByteForByteAndPacksOnlyLongLowercaseRuns) {
  const std::string digits64 = "1cc4819b1cc43850db31b26cebc406d6668351a797e501a56e19025a985a9850";
  struct Case {
    const char* what;
    std::string recording;
    std::size_t packedSize;
  };
  const Case cases[] = {
      {"nothing", "", 0},
      {"text with no digits", "key I\nkey 1\n", 12},
      {"a run one short of packing stays text", "# check 64 0123456789abcde\n", 27},
      {"the shortest run packs to a mark, a length and eight bytes", "0123456789abcdef", 10},
      {"an odd run keeps its last digit", "0123456789abcdef0\n", 12},
      {"uppercase digits stay text", "0123456789ABCDEF0123\n", 21},
      {"a check line", "# check 64 c68b1cc292dd2c7d " + digits64 + "\n", 11 + 10 + 1 + 34 + 1},
      {"a run of 256 pairs takes two bytes of length", std::string(512, 'a'), 1 + 2 + 256},
      {"a zero byte of the recording", "a\0b"s, 4},
      {"zero bytes around a run", "\0"s + digits64 + "\0\0"s, 2 + 34 + 4},
      {"a zero byte after a short run", "abc\0"s, 5},
      {"every byte value", [] {
         std::string all;
         for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
         return all;
       }(), 257},
  };
  for (const Case& c : cases) {
    const std::string packed = PackRecording(c.recording);
    EXPECT_EQ(packed.size(), c.packedSize) << c.what;
    std::string back, error;
    ASSERT_TRUE(UnpackRecording(packed, back, error)) << c.what << ": " << error;
    EXPECT_EQ(back, c.recording) << c.what;
  }
}

// The packed size counted the slow way, byte by byte: each longest run of
// at least kShortestRun lowercase digits a mark, its length and its pairs
// (an odd digit kept), each zero byte two, every other byte one.
std::size_t PackedSizeByHand(const std::string& s) {
  const auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  std::size_t size = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t end = i;
    while (end < s.size() && digit(s[end])) ++end;
    const std::size_t run = end - i;
    if (run >= kShortestRun) {
      std::size_t lengthBytes = 1;
      for (std::size_t pairs = run / 2; pairs >= 0x80; pairs >>= 7) ++lengthBytes;
      size += 1 + lengthBytes + run / 2 + run % 2;
      i = end;
    } else if (run > 0) {
      size += run;
      i = end;
    } else {
      size += s[i] == '\0' ? 2 : 1;
      ++i;
    }
  }
  return size;
}

// Runs of every length at every place, beside zero bytes, other letters and
// uppercase digits: the search that skips ahead must find each long run
// whole, however it lies against the bytes it skips.
TEST(RecordingPackTest, FindsEveryLongRunWhereverItLies) {
  std::mt19937 random(7);
  const std::string alphabet = "0a9f\0 \nxF"s;
  for (int n = 0; n < 3000; ++n) {
    std::string recording;
    const int pieces = static_cast<int>(random() % 12);
    for (int p = 0; p < pieces; ++p) {
      const std::size_t length = random() % 40;
      const bool digits = random() % 2 == 0;
      for (std::size_t k = 0; k < length; ++k) {
        recording.push_back(digits ? "0123456789abcdef"[random() % 16] : alphabet[random() % alphabet.size()]);
      }
    }
    const std::string packed = PackRecording(recording);
    EXPECT_EQ(packed.size(), PackedSizeByHand(recording)) << testing::PrintToString(recording);
    std::string back, error;
    ASSERT_TRUE(UnpackRecording(packed, back, error)) << error;
    ASSERT_EQ(back, recording);
  }
}

TEST(RecordingPackTest, RefusesBytesPackingCannotHaveMade) {
  struct Case {
    const char* what;
    std::string packed;
  };
  const Case cases[] = {
      {"a mark with no length", "key\0"s},
      {"a length cut short", "\0\x81"s},
      {"a run cut short", "\0\x08\x01\x23"s},
      {"a length past any input", "\0\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s},
  };
  for (const Case& c : cases) {
    std::string back, error;
    EXPECT_FALSE(UnpackRecording(c.packed, back, error)) << c.what;
    EXPECT_NE(error, "") << c.what;
  }
}

}  // namespace
}  // namespace gulpo::board
