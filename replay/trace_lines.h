#pragma once
// The simulator's trace: one compact JSON object a line, keys in a fixed
// order, so other tools can read it and two runs can be compared with diff.
// Each function appends one whole line, newline included, to a TraceText.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/cabinet.h"

namespace gulpo::replay {

using Sounds = std::vector<std::string>;

// The trace's characters as they are built: one block that grows to the
// largest size it ever needs and is then reused, so a long run allocates
// nothing per line.
class TraceText {
 public:
  std::string_view View() const { return {data_.get(), size_}; }
  std::size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

  // Room for at least `n` more characters: returns where they go. The
  // writer then says where it stopped.
  char* Reserve(std::size_t n);
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// After a game tick (tmrKeyBoard).
void AppendTickLine(TraceText& out, const Cabinet& g, std::int64_t t, const Sounds& snd);
// After a READY! tick (tmrReady).
void AppendReadyLine(TraceText& out, const Cabinet& g, std::int64_t t, const Sounds& snd);
// After a key-down event.
void AppendKeyLine(TraceText& out, std::int64_t t, int code, const Sounds& snd);
// After a key-down event that paused or resumed the game (it follows that
// event's key line): {"ev":"pause","t":T,"paused":-1 or 0}.
void AppendPauseLine(TraceText& out, std::int64_t t, bool paused);
// The whole state: for `dump` and at the end of the run.
void AppendStateLine(TraceText& out, const Cabinet& g, std::int64_t t);

// `s` as a JSON string, quotes included.
void AppendJsonString(TraceText& out, std::string_view s);

}  // namespace gulpo::replay
