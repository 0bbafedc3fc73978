// gulpo-soak: plays the game for a long time with seeded random input and
// checks, after every tick, that nothing has drifted out of range.
//
//   gulpo-soak [STEPS] [--seed N] [--assets DIR]
//
// STEPS counts 10 ms steps of the virtual clock (default 10,000,000, about
// 28 hours of play). Without --assets it plays over pictures made in memory.
// Exits 0 when every check held, 1 on the first broken invariant (with the
// step and seed to replay it), 2 on bad arguments.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontend/attract.h"
#include "frontend/program.h"
#include "files/files.h"
#include "hosts/headless/headless.h"
#include "tests/soak/invariants.h"
#include "tests/support/fixture.h"

namespace gulpo::soak {
namespace {

constexpr std::int64_t kStepMs = 10;
constexpr std::int64_t kReportEvery = 1'000'000;
constexpr int kArrows[4] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};

struct Options {
  std::int64_t steps = 10'000'000;
  std::uint64_t seed = 1;
  std::string assets;  // a folder of real pictures, or empty for the test ones
};

bool ParseCount(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  out = v;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::uint64_t n = 0;
    if ((arg == "--seed" || arg == "--assets") && i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--seed") {
      if (!ParseCount(argv[++i], o.seed)) {
        error = std::string("bad seed '") + argv[i] + "'";
        return false;
      }
    } else if (arg == "--assets") {
      o.assets = argv[++i];
    } else if (ParseCount(arg, n)) {
      if (n == 0) {
        error = "STEPS must be at least 1";
        return false;
      }
      o.steps = static_cast<std::int64_t>(n);
    } else {
      error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  return true;
}

// The player at the keyboard: seeded, so a failure replays exactly.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : rng_(seed) {}
  bool OneIn(std::uint64_t n) { return rng_() % n == 0; }
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

 private:
  std::mt19937_64 rng_;
};

struct Stats {
  std::int64_t gameTicks = 0;
  std::int64_t games = 0;
  std::int64_t twoPlayerGames = 0;
  std::int64_t levelsCleared = 0;
  std::int64_t livesLost = 0;
  std::int64_t ghostsEaten = 0;
  std::int64_t forcedClears = 0;
  int highestLevel = 0;
};

// Runs the checks after every tick of any timer, and counts what happened.
class Watch final : public DriverObserver {
 public:
  explicit Watch(Cabinet& g) : g_(g), base_(TakeBaseline(g)) { Remember(); }

  void OnTick(TimerId id, std::int64_t /*due*/) override {
    if (id == TimerId::tmrKeyBoard) ++stats.gameTicks;
    Count();
    Check();
  }
  void Check() {
    if (failure.empty()) failure = CheckInvariants(g_, base_);
  }
  // The soak never presses Esc: an end can only be a fault.
  void OnEnd(std::int64_t /*t*/) override {
    if (failure.empty()) failure = "the program ended without Esc";
  }
  // After a key or a forced change: what changed there is no game event.
  void Remember() {
    pills_ = g_.Player.PillsLeft;
    lives_ = g_.Player.Lives;
    chain_ = g_.Player.GhostChain;
    player_ = g_.Game.CurPlayer;
  }

  Stats stats;
  std::string failure;

 private:
  void Count() {
    const PlayerInfo& p = g_.Player;
    if (g_.Game.CurPlayer == player_) {
      // Only a new maze puts pills back: the level was cleared (level 8
      // repeats, so the level number alone would miss those).
      if (p.PillsLeft > pills_) ++stats.levelsCleared;
      if (p.Lives < lives_) ++stats.livesLost;
      if (p.GhostChain > chain_) stats.ghostsEaten += p.GhostChain - chain_;
    } else {
      ++stats.livesLost;  // a turn changes hands only when a life was lost
    }
    if (p.Level > stats.highestLevel) stats.highestLevel = p.Level;
    Remember();
  }

  Cabinet& g_;
  Baseline base_;
  int pills_ = 0, lives_ = 0, chain_ = 0, player_ = 0;
};

// Empties the maze but for a few pills (sometimes none, so the next tick
// clears the level), keeping the count right: levels come round quickly.
void LeaveFewPills(Cabinet& g, Dice& dice) {
  int needed = dice.Below(6);
  int present = CountPills(g);
  for (int c = 0; c < kMazeCols; ++c) {
    for (int r = 0; r < kMazeUsedRows; ++r) {
      Integer& content = g.Maze[c][r].Content;
      if (content != kPill && content != kPowerPill) continue;
      // Each pill is kept with the chance that leaves exactly `needed`,
      // spread evenly over the maze.
      if (dice.Below(present) < needed) {
        --needed;
      } else {
        content = kEmpty;
      }
      --present;
    }
  }
  g.Player.PillsLeft = static_cast<Integer>(CountPills(g));
}

void AttractInput(HeadlessProgram& p, Dice& dice) {
  if (dice.OneIn(40)) p.Key(kKeyI);
  if (dice.OneIn(20000)) {
    for (int i = 0; i < 120; ++i) p.Key(kKeyI);  // past the credit limit
  }
  if (dice.OneIn(60)) p.Key(kKey1);
  if (dice.OneIn(120)) p.Key(kKey2);
  if (dice.OneIn(400)) p.Key(kKeyE);
  if (dice.OneIn(400)) p.Key(kKeyS);
}

// The cabinet keys that only work between games must change nothing now.
std::string PressIgnoredKey(HeadlessProgram& p, Dice& dice) {
  Cabinet& g = SessionParts::Game(p.session());
  const GameInfo before = g.Game;
  const Long score = g.Player.Score;
  static constexpr int kKeys[] = {kKeyE, kKeyS, kKey1, kKey2};
  const int key = kKeys[dice.Below(4)];
  p.Key(key);
  if (g.Game.Enhanced != before.Enhanced || g.Game.Speed != before.Speed ||
      g.Game.Credits != before.Credits || g.Game.NumPlayers != before.NumPlayers ||
      g.Player.Score != score) {
    return "key " + std::to_string(key) + " changed the game while playing";
  }
  return {};
}

void SteerRandomly(HeadlessProgram& p, Dice& dice) {
  if (dice.OneIn(6)) p.Press(kArrows[dice.Below(4)]);
  if (dice.OneIn(6)) p.Release(kArrows[dice.Below(4)]);
  if (dice.OneIn(40)) {  // a tap between two ticks
    const int vk = kArrows[dice.Below(4)];
    p.Press(vk);
    p.Release(vk);
  }
  if (dice.OneIn(50)) {
    for (int vk : kArrows) p.Release(vk);
  }
}

// Every pill becomes a power pill (the count stays): the ghosts are
// frightened most of the time, and Gulpo eats them in chains.
void PowerUpPills(Cabinet& g) {
  for (auto& column : g.Maze) {
    for (MazeCell& cell : column) {
      if (cell.Content == kPill) cell.Content = kPowerPill;
    }
  }
}

// How a game is pushed along besides the random keys.
enum class Push { None, Rush, Power };

Push ChoosePush(Dice& dice) {
  switch (dice.Below(4)) {
    case 0: return Push::Rush;   // through the levels, to reach the last and stay there
    case 1: return Push::Power;  // ghosts eaten in chains
    default: return Push::None;  // a level cleared by force only now and then
  }
}

std::string PlayInput(HeadlessProgram& p, Dice& dice, Push push, Stats& stats) {
  Cabinet& g = SessionParts::Game(p.session());
  SteerRandomly(p, dice);
  if (dice.OneIn(3000)) p.Key(kKeyI);
  if (dice.OneIn(2000)) {
    std::string failure = PressIgnoredKey(p, dice);
    if (!failure.empty()) return failure;
  }
  if (g.frm.tmrKeyBoard.enabled && dice.OneIn(push == Push::Rush ? 150 : 5000)) {
    LeaveFewPills(g, dice);
    ++stats.forcedClears;
  }
  if (push == Push::Power && dice.OneIn(200)) PowerUpPills(g);
  return {};
}

std::string CheckSounds(HeadlessProgram& p) {
  for (const std::string& name : p.TakeSounds()) {
    if (!IsKnownSound(name)) return "the game asked for an unknown sound '" + name + "'";
  }
  return {};
}

void Report(const char* what, std::int64_t step, const Stats& s, double seconds) {
  std::fprintf(stderr,
               "gulpo-soak: %s %lld steps (%lld s of play), %lld game ticks, %lld games (%lld for two), "
               "%lld levels cleared (%lld forced), highest level %d, %lld lives lost, "
               "%lld ghosts eaten, in %.1f s\n",
               what, static_cast<long long>(step), static_cast<long long>(step * kStepMs / 1000),
               static_cast<long long>(s.gameTicks), static_cast<long long>(s.games),
               static_cast<long long>(s.twoPlayerGames),
               static_cast<long long>(s.levelsCleared), static_cast<long long>(s.forcedClears),
               s.highestLevel, static_cast<long long>(s.livesLost),
               static_cast<long long>(s.ghostsEaten), seconds);
}

void DescribeState(const Cabinet& g) {
  const PlayerInfo& p = g.Player;
  std::fprintf(stderr,
               "  playing %d, players %d, current %d, level %d, lives %d, score %d, pills %d, "
               "Gulpo at (%d, %d) dir %d offset %d\n",
               g.Game.Playing, g.Game.NumPlayers, g.Game.CurPlayer, p.Level, p.Lives, p.Score,
               p.PillsLeft, p.X, p.Y, p.Dir, p.Offset);
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& gh = g.Ghosts[i];
    std::fprintf(stderr, "  ghost %zu at (%d, %d) dir %d offset %d scared %d eaten %d roaming %d\n",
                 i, gh.X, gh.Y, gh.Dir, gh.Offset, gh.Scared, gh.Eaten, gh.Roaming);
  }
}

int Soak(const Options& o, const Assets& assets) {
  HeadlessProgram program(assets);
  Cabinet& g = SessionParts::Game(program.session());
  Dice dice(o.seed);
  Watch watch(g);
  program.session().Watch(watch);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  Push push = Push::None;
  for (std::int64_t step = 1; step <= o.steps; ++step) {
    std::string failure = g.Game.Playing ? PlayInput(program, dice, push, watch.stats) : "";
    if (!g.Game.Playing) {
      AttractInput(program, dice);
      if (g.Game.Playing) {
        ++watch.stats.games;
        if (g.Game.NumPlayers == 2) ++watch.stats.twoPlayerGames;
        push = ChoosePush(dice);
      }
    }
    watch.Remember();
    watch.Check();
    program.Wait(kStepMs);
    if (failure.empty()) failure = watch.failure;
    if (failure.empty()) failure = CheckSounds(program);
    if (!failure.empty()) {
      std::fprintf(stderr, "gulpo-soak: FAILED at step %lld (clock %lld ms, seed %llu): %s\n",
                   static_cast<long long>(step), static_cast<long long>(g.host->NowMs()),
                   static_cast<unsigned long long>(o.seed), failure.c_str());
      DescribeState(g);
      return 1;
    }
    if (step % kReportEvery == 0 && step != o.steps) Report("after", step, watch.stats, elapsed());
  }
  Report("passed:", o.steps, watch.stats, elapsed());
  return 0;
}

}  // namespace
}  // namespace gulpo::soak

int main(int argc, char** argv) {
  using namespace gulpo;
  soak::Options options;
  std::string error;
  if (!soak::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "gulpo-soak: %s\nusage: gulpo-soak [STEPS] [--seed N] [--assets DIR]\n",
                 error.c_str());
    return 2;
  }
  Assets assets;
  if (options.assets.empty()) {
    assets = testing::MakeTestAssets();
  } else if (FolderPictures pictures(options.assets); !LoadAssets(pictures, assets, error)) {
    std::fprintf(stderr, "gulpo-soak: %s\n", error.c_str());
    return 2;
  }
  return soak::Soak(options, assets);
}
