#include "tests/soak/invariants.h"

#include <cctype>
#include <sstream>

#include "game/assets.h"

namespace gulpo::soak {
namespace {

// Actors move on the 448 x 496 play field; the tunnel wrap keeps X short of
// its right edge.
constexpr int kFieldWidth = 448, kFieldHeight = 496;
// A sprite is 32 x 32 and may overhang the maze surface by a whole sprite.
constexpr int kSpriteMinX = -32, kSpriteMaxX = 448, kSpriteMinY = -32, kSpriteMaxY = 495;

// A record field, named only when a check fails: the checks run after
// every tick, so they build no strings while all is well.
struct Field {
  const char* record;
  int index;  // -1 for a record that is not an array
  const char* name;
  std::string Describe() const {
    std::string s = record;
    if (index >= 0) s += "[" + std::to_string(index) + "]";
    return s + "." + name;
  }
};

// Collects the first failure; later checks are skipped once one failed.
class Checks {
 public:
  void Range(Field f, long value, long lo, long hi) {
    if (!failure_.empty() || (value >= lo && value <= hi)) return;
    std::ostringstream out;
    out << f.Describe() << " is " << value << ", outside " << lo << ".." << hi;
    failure_ = out.str();
  }
  template <typename Why>
  void That(bool ok, Why why) {
    if (failure_.empty() && !ok) failure_ = why();
  }
  const std::string& failure() const { return failure_; }

 private:
  std::string failure_;
};

void CheckCounters(const Cabinet& g, Checks& c) {
  const GameInfo& game = g.Game;
  const PlayerInfo& p = g.Player;
  c.Range({"Game", -1, "Credits"}, game.Credits, 0, 99);
  c.Range({"Game", -1, "NumPlayers"}, game.NumPlayers, 0, 2);
  c.Range({"Game", -1, "CurPlayer"}, game.CurPlayer, 0, 1);
  c.That(game.Speed == 1 || game.Speed == 2 || game.Speed == 4,
         [&] { return "Game.Speed is " + std::to_string(game.Speed) + ", not 1, 2 or 4"; });
  // Level 0 only before the first game.
  c.Range({"Player", -1, "Level"}, p.Level, game.Playing ? 1 : 0, 8);
  c.Range({"Player", -1, "Lives"}, p.Lives, 0, 32767);
  c.Range({"Player", -1, "GhostChain"}, p.GhostChain, 0, 4);
  c.Range({"Player", -1, "FlashCount"}, p.FlashCount, 0, 15);
  c.Range({"Player", -1, "AnimFrame"}, p.AnimFrame, 0, 3);
  c.Range({"Player", -1, "Score"}, p.Score, 0, 2147483647);
  for (std::size_t i = 0; i < g.Players.size(); ++i) {
    c.Range({"Players", static_cast<int>(i), "Lives"}, g.Players[i].Lives, 0, 32767);
  }
}

void CheckActor(const char* record, int index, Integer x, Integer y, Integer offset, Integer dir,
                Checks& c) {
  c.Range({record, index, "X"}, x, 0, kFieldWidth - 1);
  c.Range({record, index, "Y"}, y, 0, kFieldHeight - 1);
  c.Range({record, index, "Offset"}, offset, 0, 15);
  c.Range({record, index, "Dir"}, dir, 0, 3);
}

void CheckActors(const Cabinet& g, Checks& c) {
  const PlayerInfo& p = g.Player;
  CheckActor("Player", -1, p.X, p.Y, p.Offset, p.Dir, c);
  for (int i = 1; i <= 4; ++i) {
    const GhostInfo& ghost = g.Ghosts[static_cast<std::size_t>(i)];
    CheckActor("Ghosts", i, ghost.X, ghost.Y, ghost.Offset, ghost.Dir, c);
    c.Range({"Ghosts", i, "Scared"}, ghost.Scared, 0, 1000);
  }
}

void CheckSprites(const Cabinet& g, Checks& c) {
  for (int i = 0; i < static_cast<int>(g.Sprites.size()); ++i) {
    const SpriteInfo& s = g.Sprites[static_cast<std::size_t>(i)];
    c.Range({"Sprites", i, "X"}, s.X, kSpriteMinX, kSpriteMaxX);
    c.Range({"Sprites", i, "Y"}, s.Y, kSpriteMinY, kSpriteMaxY);
    c.Range({"Sprites", i, "OldX"}, s.OldX, kSpriteMinX, kSpriteMaxX);
    c.Range({"Sprites", i, "OldY"}, s.OldY, kSpriteMinY, kSpriteMaxY);
  }
}

void CheckPills(const Cabinet& g, Checks& c) {
  const int counted = CountPills(g);
  c.That(g.Player.PillsLeft == counted, [&] {
    return "Player.PillsLeft is " + std::to_string(g.Player.PillsLeft) + " but the maze holds " +
           std::to_string(counted) + " pills";
  });
}

// In a two-player game the other player's pills wait in the Stored layer,
// counted in their saved record, once they have had a turn.
void CheckStoredPills(const Cabinet& g, Checks& c) {
  if (g.Game.NumPlayers != 2 || !g.Game.Playing) return;
  const PlayerInfo& other = g.Players[static_cast<std::size_t>(1 - g.Game.CurPlayer)];
  if (other.FreshStart) return;
  int stored = 0;
  for (int col = 0; col < kMazeCols; ++col) {
    for (int r = 0; r < kMazeUsedRows; ++r) {
      const Integer content = g.Maze[col][r].Stored;
      if (content == kPill || content == kPowerPill) ++stored;
    }
  }
  c.That(other.PillsLeft == stored, [&] {
    return "the waiting player's PillsLeft is " + std::to_string(other.PillsLeft) +
           " but their stored maze holds " + std::to_string(stored) + " pills";
  });
}

// While a game is on, either its intro or its game tick runs, never both;
// between games neither does.
void CheckTimers(const Cabinet& g, Checks& c) {
  const Window& w = g.frm;
  if (g.Game.Playing) {
    c.That(w.tmrReady.enabled != w.tmrKeyBoard.enabled, [&] {
      return std::string("playing with tmrReady ") + (w.tmrReady.enabled ? "on" : "off") +
             " and tmrKeyBoard " + (w.tmrKeyBoard.enabled ? "on" : "off");
    });
  } else {
    c.That(!w.tmrReady.enabled && !w.tmrKeyBoard.enabled, [] {
      return std::string("between games with the intro or the game tick still running");
    });
  }
}

const char* SurfaceName(const Window& w, const Surface* s) {
  if (s == &w.pctBack) return "pctBack";
  if (s == &w.pctTiles) return "pctTiles";
  if (s == &w.pctScreen) return "pctScreen";
  if (s == &w.pctpicture) return "pctpicture";
  return "pctStats";
}

void CheckTransfers(Cabinet& g, const Baseline& base, Checks& c) {
  for (int i = 0; i < Window::kSurfaceCount; ++i) {
    const Surface* s = g.frm.Surfaces(i);
    const std::int64_t clipped = s->clippedBlits - base.clipped[static_cast<std::size_t>(i)];
    c.That(clipped == 0, [&] {
      return std::string("a block transfer into ") + SurfaceName(g.frm, s) + " had to be clipped (" +
             std::to_string(clipped) + " so far)";
    });
  }
}

}  // namespace

Baseline TakeBaseline(Cabinet& g) {
  Baseline b;
  for (int i = 0; i < Window::kSurfaceCount; ++i) {
    b.clipped[static_cast<std::size_t>(i)] = g.frm.Surfaces(i)->clippedBlits;
  }
  return b;
}

int CountPills(const Cabinet& g) {
  int n = 0;
  for (int c = 0; c < kMazeCols; ++c) {
    for (int r = 0; r < kMazeUsedRows; ++r) {
      const Integer content = g.Maze[c][r].Content;
      if (content == kPill || content == kPowerPill) ++n;
    }
  }
  return n;
}

std::string CheckInvariants(Cabinet& g, const Baseline& base) {
  Checks c;
  CheckCounters(g, c);
  CheckActors(g, c);
  CheckSprites(g, c);
  CheckPills(g, c);
  CheckStoredPills(g, c);
  CheckTimers(g, c);
  CheckTransfers(g, base, c);
  return c.failure();
}

bool IsKnownSound(const std::string& name) {
  for (const SoundFile& known : kSoundFiles) {
    if (SameSoundName(known.file, name)) return true;
  }
  return false;
}

}  // namespace gulpo::soak
