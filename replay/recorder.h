#pragma once
// A session written down as a gulpo-sim script while it is played: a
// comment header, then the waits between the things that happened, at the
// game clock's times, the keys, the arrows, and where the real clock let
// ticks go (catchup) or a waiting sound held the game (hold). gulpo-sim and
// the window's replay play it back tick for tick.

#include <cstdint>
#include <string>

#include "frontend/driver.h"

namespace gulpo::replay {

// The header's facts, each written as a "# name: value" line that a replay
// can read back.
struct RecordingHeader {
  std::string version;   // the program's
  std::string graphics;  // "enhanced" or "original"
  std::string speed;     // "normal", "turbo" or "expert"
  std::string date;      // when the session began
  int pace = 100;        // percent of the real pace the player's clock ran at
};

// The header's comment lines, in the current format, under these rules.
std::string HeaderText(const RecordingHeader& header);
// What the stamp's result digest ends with for this header (TraceStamp::Claims).
std::uint64_t HeaderClaims(const RecordingHeader& header);

class TraceStamp;

// A session whose games were played below full pace says so as it ends:
// the pace is known for sure only then. The header takes `slowest` (the
// slowest pace a game was played at), `stamp` takes the header's claims
// again, and the "# pace:" line to write is returned (a claim may stand
// anywhere after the format line); "" at full pace or once claimed.
std::string ClaimPace(RecordingHeader& header, TraceStamp& stamp, int slowest);

class ScriptRecorder final : public DriverObserver {
 public:
  void OnHold(std::int64_t due, std::int64_t ms) override;
  void OnPass(std::int64_t from, std::int64_t until, std::int64_t dropped) override;
  void OnKey(std::int64_t t, int code) override;
  void OnArrow(std::int64_t t, int vk, bool down) override;
  void OnHiScore(std::int64_t t, std::int32_t score) override;

  // Writes down the time the clock has reached, which otherwise waits for
  // the next thing that happens: called before the text is saved, so a
  // recording cut short still holds all the time it covered.
  void WriteTimeSoFar() { WaitUntil(reached_); }
  // The last lines: the time up to the end, and a dump.
  void Finish();
  // The text written since the last call.
  std::string Take();

 private:
  void WaitUntil(std::int64_t t);
  void Line(const std::string& line);

  std::string text_;
  std::int64_t written_ = 0;  // where the lines written so far leave the clock
  std::int64_t reached_ = 0;  // where the last pass left it
};

}  // namespace gulpo::replay
