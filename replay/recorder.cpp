#include "replay/recorder.h"

#include <algorithm>

#include "replay/script.h"
#include "replay/stamp.h"

namespace gulpo::replay {

std::string HeaderText(const RecordingHeader& h) {
  return "# gulpo-recording: " + std::to_string(kRecordingFormat) + "\n" +
          "# Gulpo " + h.version + ", a recorded session. Play it again with\n" +
          "# gulpo --replay FILE, or check it with gulpo-sim --verify FILE.\n" +
          "# version: " + h.version + "\n" +
          "# date: " + h.date + "\n" +
          "# graphics: " + h.graphics + "\n" +
          "# speed: " + h.speed + "\n" +
          // Full pace is said by saying nothing, as before paces existed.
          (h.pace != kFullPace ? "# pace: " + std::to_string(h.pace) + "\n" : std::string()) +
          "# rules: " + std::to_string(kRulesVersion) + "\n";
}

std::uint64_t HeaderClaims(const RecordingHeader& h) {
  return ClaimsDigest(h.version, h.date, h.graphics, h.speed, kRulesVersion, h.pace);
}

std::string ClaimPace(RecordingHeader& header, TraceStamp& stamp, int slowest) {
  if (slowest == header.pace || header.pace != kFullPace) return {};
  header.pace = slowest;
  stamp.Claims(HeaderClaims(header));
  return "# pace: " + std::to_string(slowest) + "\n";
}

void ScriptRecorder::OnHold(std::int64_t /*due*/, std::int64_t ms) {
  // The pass in progress began where the last one ended; the hold must come
  // before the wait that fires its tick.
  WaitUntil(reached_);
  Line("hold " + std::to_string(ms));
}

void ScriptRecorder::OnPass(std::int64_t from, std::int64_t until, std::int64_t dropped) {
  if (dropped > 0) {
    // Coalescing depends on how far one pass went, so it is written as one.
    WaitUntil(from);
    Line("catchup " + std::to_string(until - from));
    written_ = until;
  }
  reached_ = until;
}

void ScriptRecorder::OnKey(std::int64_t t, int code) {
  WaitUntil(t);
  Line("key " + KeyName(code));
}

void ScriptRecorder::OnArrow(std::int64_t t, int vk, bool down) {
  WaitUntil(t);
  Line((down ? "press " : "release ") + ArrowName(vk));
}

void ScriptRecorder::OnHiScore(std::int64_t t, std::int32_t score) {
  WaitUntil(t);
  Line("hiscore " + std::to_string(score));
}

void ScriptRecorder::Finish() {
  WaitUntil(reached_);
  Line("dump");
}

std::string ScriptRecorder::Take() {
  std::string out;
  out.swap(text_);
  return out;
}

void ScriptRecorder::WaitUntil(std::int64_t t) {
  while (t > written_) {
    const std::int64_t step = std::min(t - written_, kMaxWaitMs);
    Line("wait " + std::to_string(step));
    written_ += step;
  }
}

void ScriptRecorder::Line(const std::string& line) {
  text_ += line;
  text_ += '\n';
}

}  // namespace gulpo::replay
