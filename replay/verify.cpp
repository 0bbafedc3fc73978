#include "replay/verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "files/settings_file.h"
#include "frontend/session.h"
#include "replay/player.h"
#include "replay/trace_digest.h"
#include "replay/trace_writer.h"

namespace gulpo::replay {
namespace {

constexpr std::string_view kTickLine = "{\"ev\":\"tick\",";
constexpr std::int64_t kTickMs = 10;     // the game tick's timer
constexpr std::int64_t kChunkMs = 1000;  // the replay looks up this often to stop early

// A dump writes its state line into the trace, as gulpo-sim's does (or,
// while stamping, nothing: the script's dumps are not the session's); a
// shot draws nothing here. It counts the lines played, so a departure can
// name the recording's own line.
class TraceOutputs final : public ScriptPlayer::Outputs {
 public:
  TraceOutputs(TraceWriter& trace, const Session& session, bool dumps)
      : trace_(&trace), session_(&session), dumps_(dumps) {}
  bool Dump(const Step&) override {
    if (dumps_) trace_->State(session_->Now());
    return true;
  }
  bool Shot(const Step&) override { return true; }
  void AfterLine() override { ++done_; }
  std::size_t done() const { return done_; }

 private:
  TraceWriter* trace_;
  const Session* session_;
  bool dumps_;
  std::size_t done_ = 0;
};

std::string GraphicsName(const Cabinet& g) { return g.Game.Enhanced == kTrue ? "enhanced" : "original"; }

// The games of the session, from the game's own state as it goes, and the
// settings it starts with (at its first timer tick, after the saved
// settings' keys at time 0).
class GameWatch final : public DriverObserver {
 public:
  GameWatch(const Cabinet& game, const TraceWriter& trace) : game_(&game), trace_(&trace) {}
  void OnTick(TimerId, std::int64_t) override {
    if (speed_.empty()) TakeSettings();
    Look();
  }
  void OnKey(std::int64_t, int) override { Look(); }

  // The replay is over: a game still going was cut off.
  void Finish() {
    if (speed_.empty()) TakeSettings();
    if (playing_) End(false);
  }
  const std::string& speed() const { return speed_; }
  const std::string& graphics() const { return graphics_; }
  std::vector<VerifiedGame>& games() { return games_; }

 private:
  void TakeSettings() {
    speed_ = SpeedName(game_->Game.Speed);
    graphics_ = GraphicsName(*game_);
  }
  // After every tick: inline, with the change itself apart.
  void Look() {
    if ((game_->Game.Playing != 0) != playing_) Changed();
  }
  void Changed() {
    const bool playing = !playing_;
    playing_ = playing;
    if (!playing) return End(true);
    VerifiedGame g;
    g.speed = SpeedName(game_->Game.Speed);
    g.graphics = GraphicsName(*game_);
    g.startTick = trace_->gameTicks();
    games_.push_back(std::move(g));
  }
  void End(bool gameOver) {
    VerifiedGame& g = games_.back();
    g.players = PlayersOf(*game_);
    g.endTick = trace_->gameTicks();
    g.gameOver = gameOver;
  }

  const Cabinet* game_;
  const TraceWriter* trace_;
  bool playing_ = false;
  std::string speed_, graphics_;
  std::vector<VerifiedGame> games_;
};

// The "t" of a trace line: every line begins {"ev":"NAME","t":T.
std::int64_t LineTime(std::string_view line) {
  const std::size_t at = line.find("\"t\":");
  if (at == std::string_view::npos) return 0;
  std::int64_t t = 0;
  std::from_chars(line.data() + at + 4, line.data() + line.size(), t);
  return t;
}

Verdict Refused(std::string why, std::string claim, std::int64_t line = 0) {
  Verdict v;
  v.kind = Verdict::Kind::Refused;
  v.message = std::move(why);
  v.claim = std::move(claim);
  v.line = line;
  return v;
}

std::string LineNo(std::int64_t line) { return "line " + Grouped(line); }

// Holds the replay's trace to the stamp's checks and result as it is
// written, line by line, and stops it at the first line that departs or
// goes past what the result claims. The checks were found to add up before
// (CheckTheChecks): group k is checks[k]. Each line's short digest is held
// to its check as it comes; only the first unlike line of a group and the
// last line are kept, to name them should the group depart.
class Checker final : public TraceTap {
 public:
  Checker(const Stamp& stamp, const std::vector<Step>& steps, const TraceOutputs& outputs, std::int64_t lastLine)
      : stamp_(&stamp),
        claim_(&*stamp.result),
        steps_(&steps),
        outputs_(&outputs),
        lastLine_(lastLine),
        claimedLines_(stamp.result->lines),
        claimedTicks_(stamp.result->ticks) {
    StartGroup();
  }

  bool WantsText() const override { return stamp_->format == 1; }
  bool WantsEvents() const override { return stamp_->format >= 2; }
  bool Glances() const override { return stamp_->format >= 3; }
  void OnLine(std::string_view line) override {
    if (stopped()) return;
    whole_.Add(line);
    Add(TextDigest(line), line.substr(0, kTickLine.size()) == kTickLine, LineTime(line));
  }
  void OnEvent(const TraceEvent& e) override {
    if (stopped()) return;
    folded_ = FoldDigest(folded_, e.digest);
    Add(e.digest, e.tick, e.t);
  }

  bool stopped() const { return departed_.kind == Verdict::Kind::Departs; }
  // The replay has ended: its last group, its length, then its result.
  void Finish(const Cabinet& game, std::uint64_t claims);
  Verdict& verdict() { return departed_; }
  std::int64_t ticks() const { return ticks_; }

 private:
  // A line as it was played: what names it should it depart.
  struct Seen {
    std::int64_t t = 0;
    std::int64_t tick = 0;       // game ticks up to and with it
    std::size_t step = 0;        // the recording's step playing (its line is looked up when named)
    std::int64_t traceLine = 0;  // its number in the trace, from 1
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void Add(std::uint64_t digest, bool tick, std::int64_t t) {
    ++lines_;
    if (tick) ++ticks_;
    last_ = {t, ticks_, outputs_->done(), lines_};
    if (lines_ > claimedLines_ || ticks_ > claimedTicks_) return PastTheResult();
    if (unlike_ == kNone && n_ < shortsCount_ && ShortDigest(digest) != shorts_[n_]) {
      unlike_ = n_;
      firstUnlike_ = last_;
    }
    if (++n_ == static_cast<std::size_t>(kLinesPerCheck)) Compare(/*whole=*/true);
  }

  // The next group's check, where one is left.
  void StartGroup() {
    n_ = 0;
    unlike_ = kNone;
    const bool left = static_cast<std::size_t>(groups_) < stamp_->checks.size();
    const std::vector<std::uint16_t>* shorts = left ? &stamp_->checks[static_cast<std::size_t>(groups_)].shorts : nullptr;
    shorts_ = shorts != nullptr ? shorts->data() : nullptr;
    shortsCount_ = shorts != nullptr ? shorts->size() : 0;
  }

  std::string CheckOn() const {
    return "(its check on " + LineNo(stamp_->checks[static_cast<std::size_t>(groups_)].at);
  }

  // The line just added goes past the result's claim. A line of this group
  // may have departed before: that one is named.
  void PastTheResult() {
    if (unlike_ != kNone) return Depart(firstUnlike_, "check", CheckOn() + ")");
    const bool byTicks = ticks_ > claimedTicks_;
    Depart(last_, "result",
           "goes on past the " + Grouped(byTicks ? claimedTicks_ : claimedLines_) +
               (byTicks ? " game ticks" : " trace lines") + " its result claims (" + LineNo(stamp_->resultLine) +
               ")");
  }

  std::uint64_t Digest() const { return stamp_->format == 1 ? whole_.Value() : folded_; }

  // The group so far against its check: whole, or the start of one the
  // replay ended inside.
  void Compare(bool whole) {
    const StampCheck& c = stamp_->checks[static_cast<std::size_t>(groups_)];
    if (whole && c.lines == lines_ && c.digest == Digest()) {
      // The group holds; so must every line's short digest it claims, or
      // the check line was edited and the stamp claims what did not happen.
      if (unlike_ != kNone) return Depart(firstUnlike_, "check", CheckOn() + " claims another line here)");
      ++groups_;
      return StartGroup();
    }
    if (unlike_ == kNone && !whole) return;  // all alike so far: the replay ended early
    // Every short digest alike, yet the group is not: its last line.
    Depart(unlike_ != kNone ? firstUnlike_ : last_, "check", CheckOn() + ")");
  }

  void Depart(const Seen& s, std::string claim, const std::string& why) {
    Verdict& v = departed_;
    v.kind = Verdict::Kind::Departs;
    v.line = s.step < steps_->size() ? (*steps_)[s.step].line : lastLine_;
    v.tick = s.tick;
    v.traceLine = s.traceLine;
    v.claim = std::move(claim);
    v.message = "departs from its stamp at " + LineNo(v.line) + ", t=" + Grouped(s.t) + " ms, game tick " +
                Grouped(s.tick) + " (trace line " + Grouped(v.traceLine) + "): " + why;
  }

  const Stamp* stamp_;
  const StampResult* claim_;
  const std::vector<Step>* steps_;
  const TraceOutputs* outputs_;
  std::int64_t lastLine_;
  std::int64_t claimedLines_, claimedTicks_;  // the claim's, kept at hand for every line
  Fnv1a64 whole_;
  std::uint64_t folded_ = 0;
  std::int64_t lines_ = 0, ticks_ = 0, groups_ = 0;
  const std::uint16_t* shorts_ = nullptr;  // the group's check's short digests
  std::size_t shortsCount_ = 0;
  std::size_t n_ = 0;           // lines of the group so far
  std::size_t unlike_ = kNone;  // the first of them whose short digest is not the check's
  Seen firstUnlike_, last_;
  Verdict departed_;
};

void Checker::Finish(const Cabinet& game, std::uint64_t claims) {
  if (stopped()) return;
  if (n_ > 0) {
    Compare(/*whole=*/lines_ == claim_->lines);
    if (stopped()) return;
  }
  Verdict& v = departed_;
  if (lines_ < claim_->lines) {
    v.kind = Verdict::Kind::Departs;
    v.claim = "result";
    v.line = lastLine_;
    v.tick = ticks_;
    v.traceLine = lines_ + 1;
    v.message = "departs from its stamp: the replay ends after " + Grouped(lines_) + " trace lines, at game tick " +
                Grouped(ticks_) + " (the recording's last line, " + LineNo(lastLine_) + "); its result (" +
                LineNo(stamp_->resultLine) + ") claims " + Grouped(claim_->lines);
    return;
  }
  StampResult actual;
  actual.ticks = ticks_;
  actual.lines = lines_;
  actual.digest = stamp_->format == 1 ? whole_.Value() : FoldDigest(folded_, claims);
  actual.players = PlayersOf(game);
  if (actual == *claim_) return;
  v.kind = Verdict::Kind::Departs;
  v.line = stamp_->resultLine;
  v.tick = ticks_;
  StampResult claimedOnly = *claim_;
  claimedOnly.digest = actual.digest;
  if (claimedOnly == actual) {
    // Every line as stamped, the counts and scores too: the header's claims are not those stamped.
    v.claim = "header";
    v.line = stamp_->versionLine;
    v.message = "departs from its header: its version, date, graphics, speed, pace or rules (lines " +
                Grouped(stamp_->formatLine) + " to " + Grouped(std::max({stamp_->versionLine, stamp_->dateLine,
                                                                        stamp_->graphicsLine, stamp_->speedLine,
                                                                        stamp_->rulesLine, stamp_->paceLine})) +
                ") are not those it was stamped with";
    return;
  }
  v.claim = "result";
  v.message = "departs from its stamp in its result (" + LineNo(stamp_->resultLine) + "): it claims " +
              DescribeResult(*claim_) + ", the replay gives " + DescribeResult(actual);
}

// The checks must add up to the result before anything runs: one for each
// kLinesPerCheck lines, in order, the last however short. A missing,
// repeated or stray check is named by its own line.
std::optional<Verdict> CheckTheChecks(const Stamp& stamp) {
  const StampResult& r = *stamp.result;
  const std::int64_t wanted = (r.lines + kLinesPerCheck - 1) / kLinesPerCheck;
  std::int64_t before = 0;  // the lines the checks so far cover
  for (std::size_t k = 0; k < stamp.checks.size(); ++k) {
    const StampCheck& c = stamp.checks[k];
    // Spelt out only for a bad check: a long recording holds thousands of good ones.
    const auto where = [&c] { return "has a bad stamp at " + LineNo(c.at) + ": "; };
    const std::int64_t expected = std::min(before + kLinesPerCheck, r.lines);
    if (before >= r.lines) {
      return Refused(where() + "a check past the " + Grouped(r.lines) + " trace lines its result claims (" +
                         LineNo(stamp.resultLine) + ")",
                     "check", c.at);
    }
    if (k > 0 && c.lines == before) {
      return Refused(where() + "it repeats the check on " + LineNo(stamp.checks[k - 1].at), "check", c.at);
    }
    if (c.lines != expected) {
      return Refused(where() + "it checks trace lines up to " + Grouped(c.lines) + ", where " + Grouped(expected) +
                         " is due" + (c.lines > expected ? ": a check before it is missing" : ""),
                     "check", c.at);
    }
    if (static_cast<std::int64_t>(c.shorts.size()) != expected - before) {
      return Refused(where() + "it holds " + Grouped(static_cast<std::int64_t>(c.shorts.size())) +
                         " lines' digests, not " + Grouped(expected - before),
                     "check", c.at);
    }
    before = expected;
  }
  if (static_cast<std::int64_t>(stamp.checks.size()) < wanted) {
    const std::string after = stamp.checks.empty() ? std::string("it has none")
                                                   : "the last is on " + LineNo(stamp.checks.back().at);
    return Refused("has a bad stamp: its checks cover " + Grouped(before) + " trace lines, its result (" +
                       LineNo(stamp.resultLine) + ") claims " + Grouped(r.lines) + "; " + after,
                   "check", stamp.resultLine);
  }
  return std::nullopt;
}

// "1.2.10" as numbers; nothing when it is not such a version.
std::optional<std::vector<std::int64_t>> VersionNumbers(std::string_view v) {
  std::vector<std::int64_t> parts;
  while (true) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end == v.data() || parts.size() == 4) return std::nullopt;
    parts.push_back(n);
    v.remove_prefix(static_cast<std::size_t>(end - v.data()));
    if (v.empty()) return parts;
    if (v.front() != '.') return std::nullopt;
    v.remove_prefix(1);
  }
}

// Format 1's digests do not cover its header, but every format 1 recording
// was made by a program no newer than this one.
bool VersionHolds(const Stamp& stamp, Verdict& v) {
  if (stamp.format != 1) return true;
  const auto claimed = VersionNumbers(stamp.version);
  const auto ours = VersionNumbers(GULPO_VERSION);
  if (claimed && ours && *claimed <= *ours) return true;
  v.kind = Verdict::Kind::Departs;
  v.claim = "version";
  v.line = stamp.versionLine;
  v.message = "departs from its header: " + LineNo(v.line) + " claims version " + Quote(stamp.version) +
              ", which never wrote this format (this program is " GULPO_VERSION ")";
  return false;
}

// Dumps are counted before the script is read: a file of millions of them
// is refused at once rather than parsed first.
std::optional<Verdict> TooManyDumps(std::string_view text, std::int64_t most) {
  std::int64_t dumps = 0, number = 0;
  for (std::size_t at = 0; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::size_t i = at;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (end - i >= 4 && (text[i] | 0x20) == 'd' && (text[i + 1] | 0x20) == 'u' && (text[i + 2] | 0x20) == 'm' &&
        (text[i + 3] | 0x20) == 'p' && ++dumps > most) {
      return Refused("asks for more than " + Grouped(most) + " dumps by its " + LineNo(number + 1) +
                         " (the game writes one, at the end)",
                     "dumps", number + 1);
    }
    at = end + 1;
  }
  return std::nullopt;
}

// What can be told from the text alone: the stamp, its claims against the
// limits, the script. Nothing has run yet.
std::optional<Verdict> Prepare(std::string_view recording, const VerifyLimits& limits, Stamp& stamp,
                               ParsedScript& script) {
  if (recording.size() > limits.maxBytes) {
    return Refused("is larger than " + Grouped(static_cast<std::int64_t>(limits.maxBytes)) + " bytes", "size");
  }
  if (std::optional<Verdict> bad = TooManyDumps(recording, limits.maxDumps)) return bad;
  std::string error;
  if (!ReadStamp(recording, stamp, error)) return Refused("has a bad stamp at " + error, "stamp");
  if (stamp.format == 0) return Refused("carries no stamp: it is not a stamped recording", "stamp");
  if (stamp.Rules() != kRulesVersion) {
    if (stamp.rules == 0) return Refused("names no rules: a recording of format 2 or later names them", "rules");
    return Refused("was played under rules " + std::to_string(stamp.rules) + " (" + LineNo(stamp.rulesLine) +
                       "); this program plays rules " + std::to_string(kRulesVersion) + " and cannot replay it",
                   "rules", stamp.rulesLine);
  }
  if (!stamp.result) return Refused("has no result line: the session that made it did not end", "result");
  if (stamp.speedLine == 0 || stamp.graphicsLine == 0) {
    return Refused(std::string("names no ") + (stamp.speedLine == 0 ? "speed" : "graphics") + " in its header",
                   "header");
  }
  if (stamp.result->ticks > limits.maxGameMs / kTickMs) {
    return Refused("claims " + Grouped(stamp.result->ticks) + " game ticks (" + LineNo(stamp.resultLine) +
                       "), more than the limit of " + Grouped(limits.maxGameMs / kTickMs),
                   "time", stamp.resultLine);
  }
  if (std::optional<Verdict> bad = CheckTheChecks(stamp)) return bad;
  script = ParseScript(recording);
  if (!script.Ok()) return Refused("is not a script the game can play: " + script.error, "script", script.errorLine);
  std::int64_t ms = 0;
  for (const Step& s : script.steps) {
    if (s.command == Command::Wait || s.command == Command::CatchUp || s.command == Command::Hold) ms += s.value;
    if (ms > limits.maxGameMs) {
      return Refused("plays more game time than the limit of " + Grouped(limits.maxGameMs / 1000) +
                         " seconds by its " + LineNo(s.line),
                     "time", s.line);
    }
  }
  return std::nullopt;
}

std::int64_t CountLines(std::string_view text) {
  const auto n = static_cast<std::int64_t>(CountNewlines(text));
  return text.empty() || text.back() == '\n' ? n : n + 1;
}

// The header's graphics and speed are those the session starts with.
bool HeaderHolds(const Stamp& stamp, const GameWatch& watch, Verdict& v) {
  const bool speed = stamp.speed == watch.speed();
  if (speed && stamp.graphics == watch.graphics()) return true;
  v.kind = Verdict::Kind::Departs;
  v.claim = speed ? "graphics" : "speed";
  v.line = speed ? stamp.graphicsLine : stamp.speedLine;
  v.message = "departs from its header: " + LineNo(v.line) + " claims " +
              (speed ? stamp.graphics + " graphics" : stamp.speed + " speed") + ", the session starts with " +
              (speed ? watch.graphics() + " graphics" : watch.speed() + " speed");
  return false;
}

}  // namespace

Verdict Verify(std::string_view recording, const Assets& assets, const VerifyLimits& limits) {
  Stamp stamp;
  ParsedScript script;
  if (std::optional<Verdict> refused = Prepare(recording, limits, stamp, script)) {
    refused->version = stamp.version;
    return *refused;
  }
  SilentSpeaker speaker;  // a waiting sound holds only as far as the hold lines say
  Session session(assets, speaker, SessionOptions{.pixels = Pixels::NotKept});
  TraceWriter trace(session.State(), nullptr);
  TraceOutputs outputs(trace, session, /*dumps=*/true);
  Checker checker(stamp, script.steps, outputs, CountLines(recording));
  trace.Tap(&checker);
  GameWatch watch(session.State(), trace);
  session.Watch(trace);
  session.Watch(watch);
  ScriptPlayer player(script.steps, session, outputs);
  // In pieces, to stop as soon as it departs; a wait cut in pieces fires the very ticks it fires whole.
  for (std::int64_t target = 0; !checker.stopped();) {
    target = std::max(target + kChunkMs, player.NextStop());
    if (!player.PlayUntil(target)) break;
  }
  if (!checker.stopped()) trace.State(session.Now());  // the closing state line, as gulpo-sim writes it
  watch.Finish();
  checker.Finish(session.State(),
                 ClaimsDigest(stamp.version, stamp.date, stamp.graphics, stamp.speed, stamp.Rules(), stamp.pace));

  Verdict v = checker.verdict();
  v.version = stamp.version;
  v.rules = std::to_string(stamp.Rules());
  v.pace = stamp.pace;
  v.ticks = checker.ticks();
  // An edited speed or graphics is named as such, before the header's digest.
  if (v.kind == Verdict::Kind::Departs && v.claim != "header") return v;
  if (!HeaderHolds(stamp, watch, v) || v.kind == Verdict::Kind::Departs || !VersionHolds(stamp, v)) return v;
  v.kind = Verdict::Kind::Holds;
  StampResult shown = *stamp.result;
  v.message = DescribeResult(shown);
  if (stamp.pace != kFullPace) v.message += ", played at " + std::to_string(stamp.pace) + "% pace";
  v.games = std::move(watch.games());
  return v;
}

std::string DescribeGame(const VerifiedGame& g, std::size_t number) {
  std::string text = "game " + std::to_string(number) + ":";
  for (std::size_t i = 0; i < g.players.size(); ++i) {
    text += (i > 0 ? ", player " : " player ") + std::to_string(i + 1) + " scored " + Grouped(g.players[i].score) +
            " at level " + Grouped(g.players[i].level);
  }
  return text + ", " + g.speed + " speed, " + g.graphics + " graphics, ticks " + Grouped(g.startTick) + " to " +
         Grouped(g.endTick) + (g.gameOver ? ", game over" : ", cut off");
}

bool ReadRecordingFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error) {
  const std::string shown = QuotePath(path);
  // Without O_NONBLOCK, opening a FIFO nobody writes to waits forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error = "cannot open the recording " + shown + ": " + std::strerror(errno), false;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  const int why = errno;
  if (!stated || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (!stated) return error = "cannot read the recording " + shown + ": " + std::strerror(why), false;
    const char* what = S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISDIR(st.st_mode) ? "a folder"
                       : (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? "a device"
                                                                       : "not a regular file";
    return error = "the recording " + shown + " is " + what + ": only a regular file is verified", false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return error = "the recording " + shown + " is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB",
           false;
  }
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  ssize_t got = 0;
  // A file growing while it is read stops one block past the limit.
  while (bytes.size() <= maxBytes && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int readWhy = errno;
      ::close(fd);
      return error = "cannot read the recording " + shown + ": " + std::strerror(readWhy), false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (bytes.size() > maxBytes) {
    bytes.clear();
    return error = "the recording " + shown + " is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB",
           false;
  }
  return true;
}

std::string StampScript(const std::vector<Step>& steps, const Assets& assets, RecordingHeader header, int format) {
  SilentSpeaker speaker;  // a waiting sound holds only as far as the hold lines say
  Session session(assets, speaker, SessionOptions{.pixels = Pixels::NotKept});
  TraceWriter trace(session.State(), nullptr);
  TraceStamp stamp(format);
  trace.Tap(&stamp);
  ScriptRecorder recorder;
  GameWatch watch(session.State(), trace);
  session.Watch(trace);
  session.Watch(recorder);
  session.Watch(watch);
  TraceOutputs outputs(trace, session, /*dumps=*/false);
  ScriptPlayer player(steps, session, outputs);
  player.PlayUntil(ScriptPlayer::kNoLimit);
  // As the window ends its recording: the time up to the end and a dump
  // (which a replay ended by Esc never reaches), then gulpo-sim's closing state.
  recorder.Finish();
  if (!session.EndedByKey()) trace.State(session.Now());
  trace.State(session.Now());
  watch.Finish();
  stamp.Close();
  header.graphics = watch.graphics();
  header.speed = watch.speed();
  stamp.Claims(HeaderClaims(header));
  StampResult result = stamp.Result();
  result.players = PlayersOf(session.State());
  std::string text = HeaderText(header);
  // An older format, as its own program wrote it (format 1 named no rules).
  text.replace(text.find("recording: ") + 11, 1, std::to_string(format));
  if (format == 1) text.erase(text.find("# rules: "));
  return text + recorder.Take() + stamp.TakeCheckLines() + ResultLine(result);
}

}  // namespace gulpo::replay
