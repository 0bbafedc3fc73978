#include "replay/script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "files/files.h"
#include "host/host.h"

namespace gulpo::replay {
namespace {

struct Name {
  std::string_view name;
  int code;
};

constexpr Name kKeyNames[] = {{"ESC", VK_ESCAPE}, {"E", kKeyE}, {"S", kKeyS}, {"I", kKeyI},
                              {"1", kKey1},       {"2", kKey2}, {"P", kKeyP}, {"M", kKeyM}};
constexpr Name kArrowNames[] = {{"UP", VK_UP}, {"DOWN", VK_DOWN}, {"LEFT", VK_LEFT},
                                {"RIGHT", VK_RIGHT}};
constexpr std::string_view kCodePrefix = "CODE:";
constexpr int kMaxKeyCode = 255;  // virtual-key codes fit in a byte

// Each byte as a name is matched: a to z as A to Z, any other as itself.
// Looked up, for it is asked for each letter of each line's words.
constexpr std::array<char, 256> kCapitalOf = [] {
  std::array<char, 256> capital{};
  for (int b = 0; b < 256; ++b) {
    capital[static_cast<std::size_t>(b)] = static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  return capital;
}();

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = kCapitalOf[static_cast<unsigned char>(c)];
  return out;
}

// Whether `word` is `name` (in capitals) in any case: a name is looked up
// for every line of a script, so without making a copy of the word.
bool SameName(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (kCapitalOf[static_cast<unsigned char>(word[i])] != name[i]) return false;
  }
  return true;
}

// Whether a byte parts words: a space or a tab. One look-up rather than two
// comparisons, for every byte of every line.
constexpr std::array<bool, 256> kBlank = [] {
  std::array<bool, 256> blank{};
  blank[' '] = blank['\t'] = true;
  return blank;
}();
bool Blank(char c) { return kBlank[static_cast<unsigned char>(c)]; }

// A line's first three words: no command takes more than one argument, and
// a third word is only named, as unexpected. No allocation for a line.
class Words {
 public:
  explicit Words(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && count_ < kMost) {
      while (i < line.size() && Blank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !Blank(line[i])) ++i;
      if (i > start) words_[count_++] = line.substr(start, i - start);
    }
  }
  // At most three: a line with more has three.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t i) const { return words_[i]; }

 private:
  static constexpr std::size_t kMost = 3;
  std::array<std::string_view, kMost> words_{};
  std::size_t count_ = 0;
};

enum class NumberProblem { None, NotWhole, Negative, TooLarge };

// Plain decimal digits only: "+5", "5.0", "0x10" and "1e3" are all refused.
NumberProblem ReadWhole(std::string_view word, std::int64_t limit, std::int64_t& value) {
  if (word.size() > 1 && word[0] == '-') {
    std::int64_t ignored = 0;
    const NumberProblem magnitude = ReadWhole(word.substr(1), limit, ignored);
    const bool digits = magnitude == NumberProblem::None || magnitude == NumberProblem::TooLarge;
    return digits ? NumberProblem::Negative : NumberProblem::NotWhole;
  }
  if (word.empty()) return NumberProblem::NotWhole;
  value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return NumberProblem::NotWhole;
    value = value * 10 + (c - '0');
    if (value > limit) return NumberProblem::TooLarge;
  }
  return NumberProblem::None;
}

// Each reader returns the problem with the line, or nothing when it is good.
using Problem = std::optional<std::string>;

// A time in milliseconds after `verb`, as in "wait 500".
Problem ReadMilliseconds(const Words& w, Step& step) {
  // Named only in a message: a known verb, letters only.
  const auto verb = [&w] {
    std::string lower(w[0]);
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    return lower;
  };
  if (w.size() < 2) return verb() + " needs a time in milliseconds, as in \"" + verb() + " 500\"";
  std::int64_t value = 0;
  switch (ReadWhole(w[1], kMaxWaitMs, value)) {
    case NumberProblem::None: step.value = static_cast<std::int32_t>(value); return std::nullopt;
    case NumberProblem::NotWhole: return verb() + " takes whole milliseconds, not " + Quote(w[1]);
    case NumberProblem::Negative: return verb() + " cannot go back in time: " + Quote(w[1]);
    case NumberProblem::TooLarge: break;
  }
  return verb() + " " + Quote(w[1]) + " is too long; at most " + std::to_string(kMaxWaitMs) + " ms";
}

Problem ReadKey(const Words& w, Step& step) {
  if (w.size() < 2) return "key needs a key name: ESC, E, S, I, 1, 2, P, M or CODE:N";
  for (const Name& k : kKeyNames) {
    if (SameName(w[1], k.name)) {
      step.value = k.code;
      return std::nullopt;
    }
  }
  const std::string name = Upper(w[1]);
  if (name.rfind(kCodePrefix, 0) != 0) {
    return "unknown key " + Quote(w[1]) + "; use ESC, E, S, I, 1, 2, P, M or CODE:N";
  }
  std::int64_t code = 0;
  if (ReadWhole(std::string_view(name).substr(kCodePrefix.size()), kMaxKeyCode, code) != NumberProblem::None) {
    return "bad key code " + Quote(w[1]) + "; CODE:N takes N from 0 to " +
           std::to_string(kMaxKeyCode);
  }
  step.value = static_cast<std::int32_t>(code);
  return std::nullopt;
}

Problem ReadArrow(const Words& w, Step& step) {
  if (w.size() < 2) return std::string(w[0]) + " needs an arrow: UP, DOWN, LEFT or RIGHT";
  for (const Name& k : kArrowNames) {
    if (SameName(w[1], k.name)) {
      step.value = k.code;
      return std::nullopt;
    }
  }
  return std::string(w[0]) + " takes an arrow (UP, DOWN, LEFT or RIGHT), not " + Quote(w[1]);
}

Problem ReadHiScore(const Words& w, Step& step) {
  if (w.size() < 2) return "hiscore needs a score, as in \"hiscore 25000\"";
  std::int64_t score = 0;
  if (ReadWhole(w[1], kMaxHiScore, score) == NumberProblem::None) {
    step.value = static_cast<std::int32_t>(score);
    return std::nullopt;
  }
  return "hiscore takes a whole score from 0 to " + std::to_string(kMaxHiScore) + ", not " + Quote(w[1]);
}

Problem ReadShot(const Words& w, Step& step) {
  if (w.size() < 2) return "shot needs the path of the picture to write";
  // The system would take the path only as far as the NUL and write there.
  if (w[1].find('\0') != std::string_view::npos) return "the path " + QuotePath(w[1]) + " holds a NUL byte";
  step.path = std::string(w[1]);
  return std::nullopt;
}

struct Verb {
  std::string_view name;
  Command command;
  std::size_t arguments;
};

constexpr Verb kVerbs[] = {{"WAIT", Command::Wait, 1},       {"KEY", Command::Key, 1},
                           {"PRESS", Command::Press, 1},     {"RELEASE", Command::Release, 1},
                           {"DUMP", Command::Dump, 0},       {"SHOT", Command::Shot, 1},
                           {"CATCHUP", Command::CatchUp, 1}, {"HOLD", Command::Hold, 1},
                           {"HISCORE", Command::HiScore, 1}};

Problem ReadStep(const Words& w, Step& step) {
  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs) {
    if (SameName(w[0], v.name)) {
      verb = &v;
      break;
    }
  }
  if (verb == nullptr) {
    return "unknown command " + Quote(w[0]) +
           "; use wait, key, press, release, dump, shot, catchup, hold or hiscore";
  }
  step.command = verb->command;
  if (w.size() > verb->arguments + 1) {
    const std::string allowed = verb->arguments == 0 ? " takes nothing" : " takes one word";
    return std::string(w[0]) + allowed + "; unexpected " + Quote(w[verb->arguments + 1]);
  }
  switch (verb->command) {
    case Command::Wait:
    case Command::CatchUp:
    case Command::Hold: return ReadMilliseconds(w, step);
    case Command::Key: return ReadKey(w, step);
    case Command::Press:
    case Command::Release: return ReadArrow(w, step);
    case Command::Shot: return ReadShot(w, step);
    case Command::HiScore: return ReadHiScore(w, step);
    case Command::Dump: break;
  }
  return std::nullopt;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

namespace {

std::string Printable(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c >= 0x20 && c < 0x7F) ? ch : '?';
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view word) {
  // Not so long that it floods the terminal.
  constexpr std::size_t kMaxShown = 40;
  if (word.size() <= kMaxShown) return "\"" + Printable(word) + "\"";
  return "\"" + Printable(word.substr(0, kMaxShown)) + "...\"";
}

std::string QuotePath(std::string_view path) {
  constexpr std::size_t kMaxShown = 60;
  if (path.size() <= kMaxShown) return "\"" + Printable(path) + "\"";
  return "\"..." + Printable(path.substr(path.size() - kMaxShown)) + "\"";
}

std::string KeyName(int code) {
  for (const Name& k : kKeyNames) {
    if (k.code == code) return std::string(k.name);
  }
  return std::string(kCodePrefix) + std::to_string(code);
}

std::string ArrowName(int vk) {
  for (const Name& k : kArrowNames) {
    if (k.code == vk) return std::string(k.name);
  }
  return "CODE:" + std::to_string(vk);  // no arrow: the reader refuses it
}

std::size_t CountNewlines(std::string_view text) {
  std::size_t n = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    ++n;
    at = static_cast<const char*>(found) + 1;
  }
  return n;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  std::int32_t lineNumber = 0;
  std::size_t at = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  // At most a step a line: room for all of them at once, rather than
  // doubling as they come (which would hold two copies at its peak).
  const std::size_t lines = CountNewlines(text) + 1;
  try {
    out.steps.reserve(lines);
  } catch (const std::bad_alloc&) {
    out.errorLine = 1;
    out.error = "line 1: not enough memory for a script of " + std::to_string(lines) + " lines";
    return out;
  }
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // written on Windows

    const Words words(line);
    if (words.empty() || words[0][0] == '#') continue;
    Step step;
    step.line = lineNumber;
    if (Problem problem = ReadStep(words, step)) {
      out.steps.clear();
      out.errorLine = lineNumber;
      out.error = "line " + std::to_string(lineNumber) + ": " + *problem;
      return out;
    }
    out.steps.push_back(std::move(step));
  }
  // Blank lines and comments took room too: give it back when it is much.
  if (out.steps.size() < out.steps.capacity() / 2) out.steps.shrink_to_fit();
  return out;
}

bool ReadScript(const std::string& path, std::string& text, std::string& error) {
  const std::string shown = path == "-" ? std::string("on standard input") : QuotePath(path);
  // A pipe or a device may never end (/dev/zero): the reader stops one byte
  // past the limit.
  bool opened = false;
  FileContents in = ReadInputUpTo(path, kMaxScriptBytes, opened);
  text.clear();
  switch (in.status) {
    case FileContents::Status::kRead: text = std::move(in.bytes); return true;
    case FileContents::Status::kTooLarge:
      error = "the script " + shown + " is larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) +
              " MiB";
      return false;
    default:
      error = (opened ? "cannot read the script " : "cannot open the script ") + shown + ": " + in.why;
      return false;
  }
}

}  // namespace gulpo::replay
