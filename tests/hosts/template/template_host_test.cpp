// The template host's loop drives a session as gulpo-sim does: the same
// inputs at the same moments give gulpo-sim's trace byte for byte, the loop
// sleeps until the next tick (never forever while a timer runs), and the
// run ends on Esc or a quit from outside with the hi score to keep.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/template/template_host.h"
#include "replay/trace_writer.h"
#include "text/text_layout.h"
#include "tests/support/fixture.h"
#include "tests/support/sim_trace.h"

namespace gulpo {
namespace {

// No font: the captions stay blank, which no trace shows.
struct NoText {
  NoGlyphs glyphs;
  LabelText text{glyphs};
};

struct Timed {
  std::int64_t at;
  TemplateInput input;
};

// A port whose clock jumps to the moment the loop sleeps until, or to the
// next input's moment when that comes first.
class ScriptedPort final : public PortDevices {
 public:
  explicit ScriptedPort(std::vector<Timed> inputs) : inputs_(inputs.begin(), inputs.end()) {}

  std::int64_t NowMs() override { return now_; }
  std::optional<TemplateInput> NextInput() override {
    if (inputs_.empty() || inputs_.front().at > now_) return std::nullopt;
    const TemplateInput input = inputs_.front().input;
    inputs_.pop_front();
    return input;
  }
  void WaitUntil(std::optional<std::int64_t> dueMs) override {
    ++sleeps;
    std::optional<std::int64_t> next = dueMs;
    if (!inputs_.empty() && (!next || inputs_.front().at < *next)) next = inputs_.front().at;
    if (!next) {  // no tick and no input would come: a real port would sleep forever
      sleptForever = true;
      inputs_.push_back({now_, {TemplateInput::Kind::Quit, 0}});
      return;
    }
    if (*next < now_) wentBack = true;
    now_ = std::max(now_, *next);
  }
  void Present(const Frame&, const std::vector<Rect>& changed) override {
    ++presents;
    for (const Rect& r : changed) {
      if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > Frame::width || r.y + r.h > Frame::height) {
        badRect = true;
      }
    }
  }

  int sleeps = 0, presents = 0;
  bool sleptForever = false, wentBack = false, badRect = false;

 private:
  std::deque<Timed> inputs_;
  std::int64_t now_ = 0;
};

std::string ArrowName(int vk) {
  switch (vk) {
    case VK_LEFT: return "LEFT";
    case VK_UP: return "UP";
    case VK_RIGHT: return "RIGHT";
    default: return "DOWN";
  }
}

// The port's inputs as a gulpo-sim script: a wait to each one's moment, then
// its line (turning away from a game running pauses it as P does, and is
// recorded so; the cases turn away only then).
std::string AsScript(const std::vector<Timed>& inputs) {
  std::string script;
  std::int64_t now = 0;
  for (const Timed& t : inputs) {
    if (t.at > now) script += "wait " + std::to_string(t.at - now) + "\n";
    now = t.at;
    const std::string code = "CODE:" + std::to_string(t.input.code);
    switch (t.input.kind) {
      case TemplateInput::Kind::Key: script += "key " + code + "\n"; break;
      case TemplateInput::Kind::ArrowDown: script += "press " + ArrowName(t.input.code) + "\n"; break;
      case TemplateInput::Kind::ArrowUp: script += "release " + ArrowName(t.input.code) + "\n"; break;
      case TemplateInput::Kind::Away: script += "key P\n"; break;
      case TemplateInput::Kind::Quit: break;  // the script ends here
    }
  }
  return script;
}

struct TracedRun {
  std::string trace;
  TemplateResult result;
};

// The template host over `port`, its trace written as gulpo-sim writes one.
TracedRun RunTraced(const Assets& assets, ScriptedPort& port) {
  SilentSpeaker speaker;
  NoText none;
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  std::unique_ptr<replay::TraceWriter> trace;
  TemplateOptions options;
  options.started = [&](Session& session) {
    trace = std::make_unique<replay::TraceWriter>(session.State(), out);
    session.Watch(*trace);
  };
  options.ending = [&](Session& session) {
    trace->State(session.Now());  // gulpo-sim's closing line
    session.Unwatch(*trace);
    trace.reset();
  };
  TracedRun run;
  run.result = RunTemplateHost(assets, speaker, none.text, port, options);
  std::fclose(out);
  run.trace.assign(data, size);
  std::free(data);
  return run;
}

constexpr TemplateInput Key(int code) { return {TemplateInput::Kind::Key, code}; }
constexpr TemplateInput Down(int vk) { return {TemplateInput::Kind::ArrowDown, vk}; }
constexpr TemplateInput Up(int vk) { return {TemplateInput::Kind::ArrowUp, vk}; }
constexpr TemplateInput kAway{TemplateInput::Kind::Away, 0};
constexpr TemplateInput kQuit{TemplateInput::Kind::Quit, 0};

struct Case {
  const char* what;
  std::vector<Timed> inputs;
  bool byKey;
};

TEST(TemplateHost, GivesGulpoSimsTraceForTheSameInputs) {
  const Assets assets = testing::MakeTestAssets();
  const std::vector<Case> cases = {
      {"a coin, a start, steering, then Esc",
       {{500, Key(kKeyI)}, {700, Key(kKey1)}, {5003, Down(VK_RIGHT)}, {5807, Up(VK_RIGHT)}, {6000, Down(VK_UP)},
        {7111, Up(VK_UP)}, {9000, Key(VK_ESCAPE)}},
       true},
      {"paused by turning away, resumed by P, caught, then closed",
       {{100, Key(kKeyI)}, {200, Key(kKey1)}, {5000, kAway}, {8000, Key(kKeyP)}, {14000, kQuit}},
       false},
      {"settings between games and the sound off",
       {{10, Key(kKeyE)}, {20, Key(kKeyS)}, {30, Key(kKeyM)}, {400, Key(kKeyI)}, {401, Key(kKeyI)},
        {402, Key(kKey2)}, {6500, Key(VK_ESCAPE)}},
       true},
  };
  for (const Case& c : cases) {
    ScriptedPort port(c.inputs);
    const TracedRun run = RunTraced(assets, port);
    EXPECT_EQ(run.trace, testing::SimTrace(AsScript(c.inputs), assets)) << c.what;
    EXPECT_EQ(run.result.endedByKey, c.byKey) << c.what;
    EXPECT_EQ(run.result.endedAt, c.inputs.back().at) << c.what;
    EXPECT_FALSE(port.sleptForever) << c.what << ": the loop slept with no input to come";
    EXPECT_FALSE(port.wentBack) << c.what << ": asked to sleep until a moment gone by";
    EXPECT_FALSE(port.badRect) << c.what;
    EXPECT_GT(port.presents, 1) << c.what << ": the picture was shown once at most";
  }
}

// A paused game has no tick to wake for: the loop sleeps until input, and
// the game's clock stands where the pause left it until then.
TEST(TemplateHost, APausedGameSleepsUntilInput) {
  const Assets assets = testing::MakeTestAssets();
  ScriptedPort port({{100, Key(kKeyI)}, {200, Key(kKey1)}, {5000, Key(kKeyP)}, {60000, Key(VK_ESCAPE)}});
  // Only the notice timer could still run; with no notice shown none does.
  const TracedRun run = RunTraced(assets, port);
  EXPECT_FALSE(port.sleptForever);
  EXPECT_EQ(run.result.endedAt, 60000);
  // From the pause to Esc the port slept once: it was not woken every tick.
  EXPECT_LT(port.sleeps, 5000 / 10 + 10);
}

// Where the hi score and settings saved begin the run, the session starts
// from them, and the hi score to keep is the one the run ended with.
TEST(TemplateHost, StartsFromTheSavedSettingsAndKeepsTheHiScore) {
  const Assets assets = testing::MakeTestAssets();
  ScriptedPort port({{100, Key(VK_ESCAPE)}});
  SilentSpeaker speaker;
  NoText none;
  TemplateOptions options;
  options.start = StartSettings{.enhanced = false, .speed = 4, .hiScore = 23456};
  Integer speed = 0;
  bool enhanced = true;
  options.ending = [&](Session& session) {
    speed = session.State().Game.Speed;
    enhanced = session.State().Game.Enhanced == kTrue;
  };
  const TemplateResult result = RunTemplateHost(assets, speaker, none.text, port, options);
  EXPECT_EQ(speed, 4);
  EXPECT_FALSE(enhanced);
  ASSERT_TRUE(result.hiScore.has_value());
  EXPECT_EQ(*result.hiScore, 23456);
}

}  // namespace
}  // namespace gulpo
