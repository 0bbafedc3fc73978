#pragma once
// The simulator's script: one command a line, read and checked whole before
// anything runs, so a typo on the last line never leaves a half-written trace.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gulpo::replay {

// CatchUp: the clock moves on as the real one does after a stall, each timer
// ticking at most once for the ticks that fell due (recordings of the real
// window need it). Hold: the next sound the game waits for holds the clock.
// HiScore: the hi score a recorded session began with (its saved one).
enum class Command : std::uint8_t { Wait, Key, Press, Release, Dump, Shot, CatchUp, Hold, HiScore };

// A shot's file, kept out of line: a script may hold millions of steps and
// only a few shots, so a step without one pays for a pointer, not a string.
class StepPath {
 public:
  StepPath() = default;
  StepPath(std::string path)  // NOLINT: a path is given as a string
      : path_(path.empty() ? nullptr : std::make_unique<std::string>(std::move(path))) {}
  StepPath(const StepPath& other) : StepPath(other.str()) {}
  StepPath& operator=(const StepPath& other) {
    if (this != &other) *this = StepPath(other.str());
    return *this;
  }
  StepPath(StepPath&&) noexcept = default;
  StepPath& operator=(StepPath&&) noexcept = default;

  const std::string& str() const {
    static const std::string kNone;
    return path_ ? *path_ : kNone;
  }
  operator const std::string&() const { return str(); }  // NOLINT: reads as the string it holds
  operator std::string_view() const { return str(); }     // NOLINT
  bool empty() const { return path_ == nullptr; }
  friend bool operator==(const StepPath& a, std::string_view b) { return a.str() == b; }

 private:
  std::unique_ptr<std::string> path_;
};

// 24 bytes: the parsed script stays within a few times the size of its
// text even when every line is as short as "hold 0".
struct Step {
  StepPath path;           // Shot's file
  std::int32_t value = 0;  // milliseconds for Wait, CatchUp and Hold (at most kMaxWaitMs), a
                           // virtual-key code for Key, Press, Release, a score for HiScore
  std::int32_t line = 0;   // where it stood in the script, counting from 1 (a script of at
                           // most kMaxScriptBytes has fewer lines than this holds)
  Command command = Command::Dump;
};

struct ParsedScript {
  std::vector<Step> steps;
  std::int64_t errorLine = 0;  // 0 when the script is good
  std::string error;   // "line N: what is wrong"
  bool Ok() const { return errorLine == 0; }
};

// Parses a whole script. Stops at the first bad line; then `steps` is empty.
// Takes room for its steps once (no doubling while it grows); out of memory
// it says so as an error instead of throwing.
// A UTF-8 byte order mark at its very start (as some editors write) is skipped.
ParsedScript ParseScript(std::string_view text);

// How many '\n' the text holds, found with memchr: a verification counts
// the lines of a megabyte-sized recording more than once.
std::size_t CountNewlines(std::string_view text);

// Reads the script file, or standard input for "-", up to kMaxScriptBytes.
// Returns false with a reason naming the file when it cannot be read or is
// larger than that.
inline constexpr std::size_t kMaxScriptBytes = 64u * 1024 * 1024;
bool ReadScript(const std::string& path, std::string& text, std::string& error);

// A word as a message may show it: quoted, unprintable bytes as '?', and
// cut short after its start with "..." when long.
std::string Quote(std::string_view word);
// The same for a path, whose end (the file's name) matters most: a long one
// keeps its end after "...".
std::string QuotePath(std::string_view path);

// How a script names a key-down's code (ESC, E, ... or CODE:N) and an arrow
// (UP, DOWN, LEFT, RIGHT); the reader reads each name back to its code.
std::string KeyName(int code);
std::string ArrowName(int vk);

// The highest hi score, as the hi score file holds it.
inline constexpr std::int64_t kMaxHiScore = 2147483647;

// The longest single wait (catchup, hold); keeps the clock far from overflowing.
inline constexpr std::int64_t kMaxWaitMs = 2147483647;

}  // namespace gulpo::replay
