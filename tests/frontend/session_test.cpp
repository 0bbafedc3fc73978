// The session every host drives: ticks run at their own due times whatever
// the host's clock, a stall past the catch-up limit ticks once, arrows are
// not key events, turning away pauses a game, a waiting sound holds the
// clock, and the sounds reach the observers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/between_games.h"
#include "frontend/pause.h"
#include "frontend/session.h"
#include "tests/support/fixture.h"

namespace gulpo {
namespace {

// A speaker that holds the game a set time for a sound it must wait for.
class HoldingSpeaker final : public Speaker {
 public:
  explicit HoldingSpeaker(std::int64_t holdMs) : holdMs_(holdMs) {}
  std::int64_t Play(Sound sound, SoundWait wait) override {
    played.push_back(sound);
    return wait == SND_SYNC ? holdMs_ : 0;
  }
  void SetMuted(bool m) override { muted_ = m; }
  bool Muted() const override { return muted_; }
  std::vector<Sound> played;

 private:
  std::int64_t holdMs_;
  bool muted_ = false;
};

// What the observers hear, as text.
class Log final : public DriverObserver {
 public:
  void OnTick(TimerId id, std::int64_t due) override {
    if (id == TimerId::tmrKeyBoard) ++gameTicks, lastGameTick = due;
  }
  void OnPass(std::int64_t, std::int64_t, std::int64_t n) override { dropped += n; }
  void OnKey(std::int64_t t, int code) override { Add("key " + std::to_string(code) + "@" + std::to_string(t)); }
  void OnArrow(std::int64_t t, int vk, bool down) override {
    Add((down ? "press " : "release ") + std::to_string(vk) + "@" + std::to_string(t));
  }
  void OnHold(std::int64_t due, std::int64_t ms) override { Add("hold " + std::to_string(ms) + "@" + std::to_string(due)); }
  void OnSound(std::int64_t, Sound s) override { Add(std::string("sound ") + FileOf(s).trace); }
  void OnPause(std::int64_t t, bool paused) override { Add((paused ? "pause@" : "resume@") + std::to_string(t)); }
  void OnEnd(std::int64_t t) override { Add("end@" + std::to_string(t)); }

  void Add(const std::string& line) { lines.push_back(line); }
  std::vector<std::string> lines;
  std::int64_t gameTicks = 0, lastGameTick = 0, dropped = 0;
};

class SessionRig : public ::testing::Test {
 protected:
  explicit SessionRig(std::int64_t holdMs = 0, SessionOptions options = {.pixels = Pixels::NotKept})
      : speaker_(holdMs), session_(assets_, speaker_, options) {
    session_.Watch(log_);
  }
  void StartGame() {
    session_.Key(kKeyI);
    session_.Key(kKey1);
    AdvanceTo(4500);  // the intro; the game tick starts with its last READY! tick
    ASSERT_TRUE(session_.State().frm.tmrKeyBoard.enabled);
    log_.lines.clear();
  }

  // As a host with frames every 10 ms would.
  void AdvanceTo(std::int64_t t) {
    while (session_.Now() + 10 < t) session_.Advance(session_.Now() + 10);
    session_.Advance(t);
  }

  Assets assets_ = testing::MakeTestAssets();
  HoldingSpeaker speaker_;
  Session session_;
  Log log_;
};

TEST_F(SessionRig, AdvancingInAnyStepsRunsEveryTickAtItsDueTime) {
  StartGame();
  const std::int64_t ticks = log_.gameTicks;
  for (std::int64_t t = 4500; t < 5500; t += 37) session_.Advance(t);
  session_.Advance(5500);
  EXPECT_EQ(log_.gameTicks - ticks, 100);
  EXPECT_EQ(log_.lastGameTick, 5500);
  EXPECT_EQ(log_.dropped, 0);
  EXPECT_EQ(session_.Now(), 5500);
  session_.Advance(5400);
  EXPECT_EQ(session_.Now(), 5500) << "the clock never goes back";
}

struct StallCase {
  std::int64_t late;  // how far behind the next tick the host advances
  std::int64_t ticks;  // game ticks the gap brings
  const char* what;
};

TEST_F(SessionRig, AStallPastTheCatchUpLimitTicksOnceAndKeepsTheGrid) {
  StartGame();
  const StallCase cases[] = {
      {100, 11, "at the limit: every tick"},
      {101, 1, "past it: one tick, the rest dropped"},
      {3000, 1, "a long stall: still one"},
  };
  for (const StallCase& c : cases) {
    const std::int64_t ticks = log_.gameTicks;
    const auto next = session_.NextDue();
    ASSERT_TRUE(next.has_value());
    ASSERT_EQ(*next, session_.State().frm.tmrKeyBoard.due) << "the game tick is the next due";
    session_.Advance(*next + c.late);
    EXPECT_EQ(log_.gameTicks - ticks, c.ticks) << c.what;
    EXPECT_EQ(session_.State().frm.tmrKeyBoard.due % 10, 0) << c.what << ": off the 10 ms grid";
    EXPECT_GT(session_.State().frm.tmrKeyBoard.due, session_.Now()) << c.what;
  }
}

TEST_F(SessionRig, ArrowsReachTheObserversOnceAndAreNotKeys) {
  session_.Advance(30);
  session_.Key(VK_LEFT);
  session_.Arrow(VK_LEFT, true);
  session_.Arrow(VK_LEFT, false);
  session_.Key(kKeyI);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"press 37@30", "release 37@30", "sound fruiteat", "key 73@30"}));
  EXPECT_EQ(session_.ArrowDown(VK_LEFT), false);
}

TEST_F(SessionRig, TurningAwayPausesAGameAsPDoesAndOnlyOnce) {
  session_.Away();
  EXPECT_TRUE(log_.lines.empty()) << "no game, nothing to pause";
  StartGame();
  session_.Away();
  session_.Away();
  EXPECT_TRUE(session_.Paused());
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"key 80@4500", "pause@4500"}));
  session_.Key(kKeyP);
  EXPECT_FALSE(session_.Paused());
}

// The pause the observers hear of is the game's own: a game that left its
// pause outside a key (a replay ending on the attract screen) is not told
// as resumed at the next key, and the next P pauses the next game.
TEST_F(SessionRig, APauseLeftOutsideAKeyIsNotToldLater) {
  StartGame();
  session_.Key(kKeyP);
  ASSERT_TRUE(session_.Paused());
  session_.BackToAttract();
  EXPECT_FALSE(session_.Paused());
  log_.lines.clear();
  session_.Key(kKeyI);
  session_.Key(kKey1);
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{"sound fruiteat", "key 73@4500", "sound startMusic", "key 49@4500"}))
      << "a coin and a start are no resume";
  AdvanceTo(9000);
  log_.lines.clear();
  session_.Key(kKeyP);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"key 80@9000", "pause@9000"}));
}

TEST_F(SessionRig, TheEndIsToldOnceAndNothingActsAfterIt) {
  session_.Advance(10);
  session_.Key(VK_ESCAPE);
  ASSERT_TRUE(session_.Ended());
  session_.Quit();
  session_.Key(kKeyI);
  session_.Advance(1000);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"key 27@10", "end@10"}));
  EXPECT_EQ(session_.Now(), 10);
}

class HeldSession : public SessionRig {
 protected:
  HeldSession() : SessionRig(1500, {.pixels = Pixels::NotKept, .measureHolds = true}) {}
};

// Standing still at the start, Gulpo is caught at 7470.
TEST_F(HeldSession, AWaitingSoundHoldsTheClockAndIsToldBeforeItsTick) {
  StartGame();
  AdvanceTo(7470);
  ASSERT_FALSE(speaker_.played.empty());
  EXPECT_EQ(speaker_.played.back(), Sound::Killed);
  const std::vector<std::string> tail(log_.lines.end() - 2, log_.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"sound killed", "hold 1500@7470"}));
}

TEST(KeyLatch, PressedWhenDownOrPressedSinceTheLastQuery) {
  KeyLatch keys;
  EXPECT_EQ(keys.Query(VK_UP), 0);
  keys.Press(VK_UP);
  keys.Release(VK_UP);
  EXPECT_NE(keys.Query(VK_UP), 0) << "a tap between two queries counts once";
  EXPECT_EQ(keys.Query(VK_UP), 0);
  keys.Press(VK_LEFT);
  EXPECT_NE(keys.Query(VK_LEFT), 0);
  EXPECT_NE(keys.Query(VK_LEFT), 0) << "held down";
  EXPECT_EQ(keys.Query(VK_RIGHT), 0) << "keys are independent";
  keys.ReleaseAll();
  EXPECT_EQ(keys.Query(VK_LEFT), 0);
  keys.Press(65);  // not an arrow: ignored
  EXPECT_EQ(keys.Query(65), 0);
}

// The game asks for the four arrows at once: bit 0 to 3 up, down, left,
// right, each as Query gives it and with its latch cleared as Query clears it.
TEST(KeyLatch, QueriesTheFourArrowsAtOnce) {
  const struct {
    const char* what;
    std::vector<std::pair<int, bool>> moves;  // an arrow going down (true) or up
    unsigned first, second;                   // two queries in a row
  } cases[] = {
      {"none", {}, 0u, 0u},
      {"up held", {{VK_UP, true}}, 1u, 1u},
      {"down tapped", {{VK_DOWN, true}, {VK_DOWN, false}}, 2u, 0u},
      {"left held, right tapped", {{VK_LEFT, true}, {VK_RIGHT, true}, {VK_RIGHT, false}}, 12u, 4u},
      {"all four held", {{VK_UP, true}, {VK_DOWN, true}, {VK_LEFT, true}, {VK_RIGHT, true}}, 15u, 15u},
  };
  for (const auto& c : cases) {
    KeyLatch keys, one;  // `one` asked key by key
    for (const auto& [vk, down] : c.moves) {
      for (KeyLatch* k : {&keys, &one}) down ? k->Press(vk) : k->Release(vk);
    }
    EXPECT_EQ(keys.QueryArrows(), c.first) << c.what;
    unsigned byKey = 0, bit = 1;
    for (const int vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) {
      if (one.Query(vk) != 0) byKey |= bit;
      bit <<= 1;
    }
    EXPECT_EQ(byKey, c.first) << c.what << ": as four queries";
    EXPECT_EQ(keys.QueryArrows(), c.second) << c.what << ": queried again";
  }
}

// C, H and T are the host's between games (the window's and the page's
// alike): C for anyone, a watcher too; H and T for a player only; during a
// game none of them, and the game hears them as ever.
TEST_F(SessionRig, CHAndTAreTheHostsBetweenGamesOnly) {
  using B = BetweenGames;
  const struct {
    int vk;
    bool player;
    B between;
  } kCases[] = {{'C', true, B::kCalm},  {'C', false, B::kCalm}, {'H', true, B::kHallOfFame}, {'H', false, B::kNone},
                {'T', true, B::kPace}, {'T', false, B::kNone}, {kKeyI, true, B::kNone}};
  for (const auto& c : kCases) {
    EXPECT_EQ(BetweenGamesKey(c.vk, session_, c.player), c.between) << static_cast<char>(c.vk) << " " << c.player;
  }
  StartGame();
  for (const auto& c : kCases) {
    EXPECT_EQ(BetweenGamesKey(c.vk, session_, c.player), B::kNone) << static_cast<char>(c.vk) << " in a game";
  }
}

}  // namespace
}  // namespace gulpo
