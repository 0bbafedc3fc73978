#pragma once
// The contract between the game and its hosts, both ways.
//
// What the game asks of a host: a sound device (Speaker), pictures
// (PictureLoader), captions in its typeface (TextRenderer), and the key
// codes all of these speak in. The game itself sees only Host, which the
// session (frontend/session.h) answers from the host's parts: nothing above
// this header knows which host it runs on.
//
// How a host drives the game: it makes one Session over the pictures and
// its Speaker (the load event runs; the game's clock reads 0 from the
// host's moment of start), gives it a TextRenderer before the first
// picture, and then, on every turn of its loop:
//   1. Advance(now), `now` being its own clock in ms since the start (never
//      going back). Every tick due by then runs at its own due time. A host
//      that was held up past the catch-up limit gets one tick per timer,
//      not a burst; a host with a hidden or paused clock simply does not
//      move `now`.
//   2. The input that came since, each at the time just advanced to:
//      Key(code) for a key-down (repeats too), Arrow(vk, down) (or its
//      Arrows() sink through input/'s ArrowHolds) for the arrows, which are
//      never keys. Away() when the player turns away (focus lost,
//      minimised): a game in progress pauses as P pauses it. Quit() when
//      the host closes.
//   3. Refresh(), then show the changed regions of Picture().
//   4. Sleep until NextDue() (or input). Stop once Ended() says so.
// A sound the game waits for: the Speaker's Play(sound, true) returns how
// long it holds the game; the session moves the game's clock by that much
// (with SessionOptions::measureHolds) and tells its observers (a recording
// writes a `hold` line). A host that can block (the window) blocks; one
// that cannot (the page) takes no input and advances no time until its
// own clock has passed the hold, then goes on from step 1.
// Observers (frontend/driver.h's DriverObserver) see ticks, keys, arrows,
// holds, sounds, pauses and the end: a trace, a recording or a test.
// hosts/template is the pattern for a new host, hosts/headless the smallest
// one; hosts/README.md
// says how to add one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace gulpo {

// ---- Key codes -------------------------------------------------------------

// Virtual-key codes: the cabinet's commands and the arrows the game polls.
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int kKeyE = 69, kKeyS = 83, kKeyI = 73, kKey1 = 49, kKey2 = 50;
// P pauses and resumes a game, M turns the sound off and on.
inline constexpr int kKeyP = 80, kKeyM = 77;
// A pad's Start button (the code of a pad's menu button): P during a game,
// the 1 key between games.
inline constexpr int kPadStart = 207;

inline constexpr bool IsArrowKey(int vk) { return vk >= VK_LEFT && vk <= VK_DOWN; }

// ---- Sounds ----------------------------------------------------------------

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two sound names are the same, ignoring letter case.
constexpr bool SameSoundName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Every sound the game plays; host/sounds.inc lists them, once.
enum class Sound {
#define GULPO_SOUND(name, file, trace) name,
#include "host/sounds.inc"
#undef GULPO_SOUND
};

struct SoundFile {
  Sound sound;
  const char* file;   // "<file>.wav" in the program's folder
  const char* trace;  // how a trace names it
};

// Each sound's file, in the enum's order. A file name matches whatever its
// letter case on disk or in a request: names ignore case.
inline constexpr SoundFile kSounds[] = {
#define GULPO_SOUND(name, file, trace) {Sound::name, #file, #trace},
#include "host/sounds.inc"
#undef GULPO_SOUND
};

constexpr const SoundFile& FileOf(Sound s) { return kSounds[static_cast<std::size_t>(s)]; }

// The sounds whose file no sound before them plays: the distinct files, in
// the list's order, for the hosts that load them all.
constexpr bool FirstToPlayItsFile(std::size_t i) {
  for (std::size_t j = 0; j < i; ++j) {
    if (SameSoundName(kSounds[j].file, kSounds[i].file)) return false;
  }
  return true;
}
constexpr std::size_t CountSoundFiles() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kSounds); ++i) n += FirstToPlayItsFile(i) ? 1 : 0;
  return n;
}
inline constexpr std::size_t kSoundFileCount = CountSoundFiles();
inline constexpr std::array<SoundFile, kSoundFileCount> kSoundFiles = [] {
  std::array<SoundFile, kSoundFileCount> files{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(kSounds); ++i) {
    if (FirstToPlayItsFile(i)) files[n++] = kSounds[i];
  }
  return files;
}();

// Whether the game waits for a sound to finish: the one way it is said,
// from the rules that ask for a sound down to the device that plays it.
enum class SoundWait {
  kUntilEnd,  // return when the sound has finished (the game stands still)
  kNo,        // start it and return at once
};
inline constexpr SoundWait SND_SYNC = SoundWait::kUntilEnd;
inline constexpr SoundWait SND_ASYNC = SoundWait::kNo;

// The longest any host holds the game for a synchronous sound, however long
// the sound: the game stands still meanwhile, and the player must not wait
// on a file that claims minutes.
inline constexpr std::int64_t kLongestHoldMs = 4000;

// ---- Pictures --------------------------------------------------------------

// 0x00RRGGBB, one per pixel.
using Pixel = std::uint32_t;

// A decoded picture, immutable once loaded.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // width * height, row by row from the top; empty when not kept
  Pixel At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Whether pictures and the window's surfaces hold their pixels. A run that
// never shows or saves a picture (a simulator script without a shot) keeps
// none: every transfer is still made, clipped and counted in the same order,
// but nothing is drawn, and a picture is checked but keeps only its size.
enum class Pixels { Kept, NotKept };

// What a picture is for: the least size its drawing needs, and the largest
// the game decodes for it, a few times what it can use, so that a small file
// claiming a huge picture is refused before any pixel is decoded.
struct PictureSize {
  int minW, minH;
  int maxW, maxH;
};

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Loads the picture the program keeps under `file` (letter case as given),
  // of a size within `size`. On failure `error` names the file and the
  // problem, and `out` is left as it was.
  virtual bool LoadPicture(std::string_view file, const PictureSize& size, Picture& out,
                           std::string& error) = 0;
};

// ---- Text ------------------------------------------------------------------

// A caption as coverage, one byte of ink per pixel (0 none to 255 full),
// coloured when composed, so a label that only changes colour costs no new
// rendering. Row 0 is the label's top line.
struct TextImage {
  int width = 0;   // the caption's advance: what alignment centres or right-aligns
  int height = 0;  // rows of coverage
  int left = 0;    // where coverage column 0 lies, from the caption's start (ink may overhang)
  int inkWidth = 0;
  std::vector<std::uint8_t> coverage;  // inkWidth * height
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // The caption in the window's typeface at `points` (96 dots per inch).
  // The reference stays valid until the next call.
  virtual const TextImage& Render(const std::string& text, float points) = 0;
};

// ---- Keys ------------------------------------------------------------------

// Where the arrow keys' presses and releases go: the latch itself, or
// something that passes them on to it (and tells a recording).
class ArrowSink {
 public:
  virtual ~ArrowSink() = default;
  virtual void Press(int vk) = 0;
  virtual void Release(int vk) = 0;
};

// ---- The host --------------------------------------------------------------

// A host's sound device, as a session plays the game's sounds on it.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts the sound (unheard while muted, silent when its file is missing
  // or broken). With SND_SYNC the game waits for it: returns how long that
  // holds the game, in milliseconds, at most kLongestHoldMs: how long the
  // call blocked (the window), how long the host will hold the game without
  // blocking (the page), or 0 (a host without time of its own).
  virtual std::int64_t Play(Sound sound, SoundWait wait) = 0;
  // All sound off (sounds playing fall silent) or back on.
  virtual void SetMuted(bool muted) = 0;
  virtual bool Muted() const = 0;
};

// No sound device (gulpo-sim, a verification, a test): a waiting sound takes
// no time, unless a script says how long it held (Session::HoldNextSound).
class SilentSpeaker final : public Speaker {
 public:
  std::int64_t Play(Sound, SoundWait) override { return 0; }
  void SetMuted(bool m) override { muted_ = m; }
  bool Muted() const override { return muted_; }

 private:
  bool muted_ = false;
};

// What the running game calls while it plays. The session answers it; a
// host implements Speaker instead.
class Host {
 public:
  virtual ~Host() = default;
  // Plays the sound; with SND_SYNC the game's clock reads its end after.
  virtual void PlaySound(Sound sound, SoundWait wait) = 0;
  // The arrow keys, each down now or pressed since the last query, as bits
  // 0 to 3 in the order up, down, left, right. The game asks for all four
  // every tick, so they come in one call.
  virtual unsigned QueryArrows() = 0;
  // Milliseconds on the game's clock, 0 right after the load event.
  virtual std::int64_t NowMs() const = 0;
  // All sound off (sounds playing fall silent) or back on. The game asks
  // for its sounds as ever while muted.
  virtual void SetMuted(bool muted) = 0;
  virtual bool Muted() const = 0;
  // Whether the player asked for a calm picture: nothing on screen flashes
  // faster than three times a second. Only what is drawn may depend on it,
  // never the game's records, so a trace is the same either way.
  virtual bool Calm() const { return false; }
};

}  // namespace gulpo
