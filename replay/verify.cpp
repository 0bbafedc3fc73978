#include "replay/verify.h"

#include "frontend/session.h"
#include "replay/player.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {
namespace {

// A verification plays no sound: a waiting sound holds the clock only as
// far as the recording's hold lines say.
class NoSpeaker final : public Speaker {
 public:
  std::int64_t Play(Sound, bool) override { return 0; }
  void SetMuted(bool m) override { muted_ = m; }
  bool Muted() const override { return muted_; }

 private:
  bool muted_ = false;
};

// A dump writes its state line into the trace, as gulpo-sim's does; a shot
// draws nothing here (the picture is no part of the trace).
class TraceOutputs final : public ScriptPlayer::Outputs {
 public:
  TraceOutputs(TraceWriter& trace, const Session& session) : trace_(&trace), session_(&session) {}
  bool Dump(const Step&) override {
    trace_->State(session_->Now());
    return true;
  }
  bool Shot(const Step&) override { return true; }

 private:
  TraceWriter* trace_;
  const Session* session_;
};

Verdict Refused(std::string why) {
  Verdict v;
  v.kind = Verdict::Kind::Refused;
  v.message = std::move(why);
  return v;
}

}  // namespace

Verdict Verify(std::string_view recording, const Assets& assets, const VerifyLimits& limits) {
  if (recording.size() > limits.maxBytes) {
    return Refused("is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  Stamp stamp;
  std::string error;
  if (!ReadStamp(recording, stamp, error)) return Refused(error);
  if (stamp.format == 0) return Refused("carries no stamp: it is not a stamped recording");
  if (!stamp.result) return Refused("has no result line: the session that made it did not end");
  ParsedScript script = ParseScript(recording);
  if (!script.Ok()) return Refused(script.error);

  NoSpeaker speaker;
  Session session(assets, speaker, SessionOptions{.pixels = Pixels::NotKept});
  TraceWriter trace(session.game(), nullptr);
  StampVerifier verifier(stamp);
  trace.Tap(&verifier);
  session.Watch(trace);
  TraceOutputs outputs(trace, session);
  ScriptPlayer player(script.steps, session.driver(), session.clock(), outputs);
  player.PlayUntil(ScriptPlayer::kNoLimit);
  trace.State(session.Now());
  session.Unwatch(trace);

  Verdict v;
  v.version = stamp.version;
  v.kind = verifier.Verdict(session.game(), v.message) ? Verdict::Kind::Holds : Verdict::Kind::Departs;
  v.ticks = trace.gameTicks();
  return v;
}

}  // namespace gulpo::replay
