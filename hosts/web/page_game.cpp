#include "hosts/web/page_game.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

#include "files/settings_file.h"
#include "game/form.h"
#include "replay/recorder.h"
#include "replay/stamp.h"
#include "replay/trace_digest.h"
#include "replay/trace_lines.h"
#include "replay/trace_writer.h"

namespace gulpo {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

}  // namespace

double PageClock::Shown(double realMs) const { return std::max(0.0, (hidden_ ? hiddenSince_ : realMs) - origin_); }

double PageClock::Reading(double realMs) const {
  return paceFromGame_ + std::max(0.0, Shown(realMs) - paceFromShown_) * pace_ / 100.0;
}

std::int64_t PageClock::At(double realMs) const {
  // A reading a hair under a whole millisecond (70 % of a real time that
  // was itself a fraction) is that millisecond.
  constexpr double kRounding = 1e-6;
  return static_cast<std::int64_t>(std::floor(Reading(realMs) + kRounding));
}

void PageClock::SetPace(int percent, double realMs) {
  paceFromGame_ = Reading(realMs);
  paceFromShown_ = Shown(realMs);
  pace_ = std::clamp(percent, 1, 100);
}

void PageClock::Hide(double realMs) {
  if (hidden_) return;
  hidden_ = true;
  hiddenSince_ = realMs;
}

void PageClock::Show(double realMs) {
  if (!hidden_) return;
  hidden_ = false;
  origin_ += std::max(0.0, realMs - hiddenSince_);
}

void CopyToRgba(const Frame& frame, const Rect& r, std::uint8_t* rgba) {
  const Rect c = Intersect(r, {0, 0, Frame::width, Frame::height});
  for (int y = c.y; y < c.y + c.h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * Frame::width;
    for (int x = c.x; x < c.x + c.w; ++x) {
      const Pixel p = frame.pixels[row + static_cast<std::size_t>(x)];
      std::uint8_t* out = rgba + 4 * (row + static_cast<std::size_t>(x));
      if constexpr (std::endian::native == std::endian::little) {
        // One store a pixel rather than four (the page's memory is little
        // endian): red, green, blue and opaque alpha in byte order.
        const std::uint32_t bytes = ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16) | 0xFF000000u;
        std::memcpy(out, &bytes, sizeof bytes);
      } else {
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = 0xFF;
      }
    }
  }
}

std::int64_t PageSounds::Play(Sound sound, SoundWait wait) {
  const auto it = soundMs_.find(Lower(FileOf(sound).file));
  if (it == soundMs_.end()) return 0;  // unknown or broken: silent, and holds nothing
  speaker_->Start(it->first);
  // Whether or not the page may play sound yet, the game stands still as
  // long as the sound lasts, as long as any host holds it at most.
  return wait == SND_SYNC ? std::min(it->second, kLongestHoldMs) : 0;
}

void PageSounds::SetMuted(bool muted) {
  muted_ = muted;
  speaker_->SetMuted(muted);
}

// The trace and the recording, as they are written.
struct PageGame::Kept {
  explicit Kept(const Cabinet& game) : stream(open_memstream(&data, &size)) {
    if (stream == nullptr) return;
    trace.emplace(game, stream);
    trace->Tap(&stamp);
  }
  ~Kept() {
    trace.reset();  // its last lines go to the stream before it closes
    if (stream != nullptr) std::fclose(stream);
    std::free(data);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream;
  replay::TraceStamp stamp;  // digests the trace as it is written
  std::optional<replay::TraceWriter> trace;
  replay::ScriptRecorder recorder;
  replay::RecordingHeader header;
  std::string lines;  // the recorder's and the stamp's checks so far
};

namespace {

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) > 0 ? text : "";
}

}  // namespace

PageGame::PageGame(const Assets& assets, TextRenderer& text, PageSpeaker& speaker, RealClock real,
                   std::map<std::string, std::int64_t> soundMs)
    : real_(std::move(real)),
      clock_(real_()),
      sounds_(speaker, std::move(soundMs)),
      // The time a waiting sound holds the page is the game's time too, as
      // on the desktop.
      session_(assets, sounds_, {.measureHolds = true}),
      holds_(session_.Arrows()) {
  session_.UseText(text);
  session_.Watch(*this);
  kept_ = std::make_unique<Kept>(session_.State());
  if (kept_->stream == nullptr) {
    kept_.reset();
    keptWhole_ = false;
    return;
  }
  session_.Watch(*kept_->trace);
  session_.Watch(kept_->recorder);
  SettingsInPlace();
}

void PageGame::SettingsInPlace() {
  if (!kept_) return;
  const GameInfo& g = session_.State().Game;
  kept_->header = {GULPO_PAGE_VERSION, g.Enhanced == kTrue ? "enhanced" : "original", std::string(SpeedName(g.Speed)),
                   UtcNow()};
  kept_->stamp.Claims(replay::HeaderClaims(kept_->header));
}

PageGame::~PageGame() = default;

void PageGame::CatchUp() {
  const std::int64_t now = Now();
  // A game that plays now plays at the pace of now: it changes between games only.
  if (session_.State().Game.Playing) slowest_ = std::min(slowest_, clock_.Pace());
  session_.Advance(now);
  if (heldMs_ > 0) {
    holdUntil_ = now + heldMs_;
    heldMs_ = 0;
  }
}

void PageGame::WhenFree(std::function<void()> input) {
  if (session_.Ended()) return;
  if (Holding() || !waiting_.empty()) {
    waiting_.push_back(std::move(input));
    return;
  }
  CatchUp();
  input();
}

void PageGame::KeyDown(int vk) {
  // Repeats too: holding I keeps adding credits, as on the desktop.
  WhenFree([this, vk] {
    if (IsArrowKey(vk)) {
      holds_.Press(ArrowHolds::kKeyboard, vk);
    } else {
      session_.Key(vk);
    }
  });
}

void PageGame::KeyUp(int vk) {
  if (!IsArrowKey(vk)) return;
  WhenFree([this, vk] { holds_.Release(ArrowHolds::kKeyboard, vk); });
}

void PageGame::Blur() {
  WhenFree([this] { holds_.ReleaseHolder(ArrowHolds::kKeyboard); });
}

void PageGame::PadKeys(int pad, const std::vector<PadKey>& keys) {
  WhenFree([this, pad, keys] { ApplyPadKeys(pad, keys, holds_, [this](int vk) { session_.Key(vk); }); });
}

const std::vector<Rect>& PageGame::AnimationFrame() {
  if (session_.Ended() || Hidden() || Holding()) return none_;
  // The ticks due by now, then the input that came while a sound held the
  // game, each after the ticks due before it... all of it at the frame's
  // moment, as the window handles its queued events after catching up.
  CatchUp();
  std::vector<std::function<void()>> inputs;
  inputs.swap(waiting_);
  for (auto& input : inputs) {
    if (Holding()) {
      waiting_.push_back(std::move(input));  // a key started another hold
      continue;
    }
    if (!session_.Ended()) input();
  }
  KeepWithinBounds();
  return session_.Refresh();
}

namespace {

Rect Around(const Rect& a, const Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

std::int64_t Area(const Rect& r) { return static_cast<std::int64_t>(r.w) * r.h; }

}  // namespace

std::vector<Rect> FewerRegions(const std::vector<Rect>& rects) {
  std::vector<Rect> out;
  out.reserve(rects.size());
  for (const Rect& given : rects) {
    Rect r = Intersect(given, {0, 0, Frame::width, Frame::height});
    if (r.Empty()) continue;
    // A box that grew may now take in one kept before it: look again.
    for (std::size_t i = 0; i < out.size();) {
      const Rect both = Around(out[i], r);
      if (Area(both) <= Area(out[i]) + Area(r)) {
        r = both;
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;
      } else {
        ++i;
      }
    }
    out.push_back(r);
  }
  return out;
}

double PageGame::RealMsToNextTick() const {
  if (Holding() || !waiting_.empty()) return 0;
  const std::optional<std::int64_t> due = session_.NextDue();
  if (session_.Ended() || !due) return std::numeric_limits<double>::infinity();
  // The clock gains Pace() ms for each 100 real ones.
  return static_cast<double>(std::max<std::int64_t>(0, *due - Now())) * 100.0 / Pace();
}

void PageGame::OnTick(TimerId id, std::int64_t) {
  if (id == TimerId::tmrKeyBoard) ++gameTicks_;
}

void PageGame::OnHold(std::int64_t, std::int64_t ms) { heldMs_ += ms; }

void PageGame::TakeWritten() {
  kept_->recorder.WriteTimeSoFar();
  kept_->trace->Flush();
  // The checks are comments: where they stand among the lines is no matter.
  kept_->lines += kept_->recorder.Take() + kept_->stamp.TakeCheckLines();
  std::fflush(kept_->stream);
}

void PageGame::KeepWithinBounds() {
  if (!kept_) return;
  TakeWritten();
  if (kept_->size <= kMaxKeptBytes && kept_->lines.size() <= kMaxKeptBytes) return;
  session_.Unwatch(*kept_->trace);
  session_.Unwatch(kept_->recorder);
  kept_.reset();
  keptWhole_ = false;
}

std::string PageGame::ClosingLines() {
  replay::TraceText end;
  const std::int64_t now = session_.Now();
  if (!session_.EndedByKey()) replay::AppendStateLine(end, session_.State(), now);
  replay::AppendStateLine(end, session_.State(), now);
  return std::string(end.View());
}

std::string PageGame::Trace() {
  if (!kept_) return {};
  TakeWritten();
  return std::string(kept_->data, kept_->size) + ClosingLines();
}

std::string PageGame::Recording() {
  if (!kept_) return {};
  TakeWritten();
  // The recording ends here, as a quit would end it: its dump, and a stamp
  // whose digest takes in the closing lines gulpo-sim writes for it. A copy
  // of the stamp takes them, so the session and its own stamp go on.
  replay::TraceStamp ended = kept_->stamp;
  const std::int64_t now = session_.Now();
  for (int i = session_.EndedByKey() ? 1 : 0; i < 2; ++i) {
    if (ended.WantsText()) {
      replay::TraceText line;
      replay::AppendStateLine(line, session_.State(), now);
      ended.OnLine(line.View());
    }
    if (ended.WantsEvents()) {
      ended.OnEvent({replay::StateLineDigest(session_.State(), now, ended.Glances()), now, false});
    }
  }
  ended.Close();
  replay::RecordingHeader header = kept_->header;
  const std::string claim = replay::ClaimPace(header, ended, slowest_);
  replay::StampResult result = ended.Result();
  result.players = replay::PlayersOf(session_.State());
  return replay::HeaderText(kept_->header) + kept_->lines + "dump\n" + ended.TakeCheckLines() + claim +
         replay::ResultLine(result);
}

}  // namespace gulpo
