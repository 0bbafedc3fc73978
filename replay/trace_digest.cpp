#include "replay/trace_digest.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace gulpo::replay {
namespace {

enum Kind : std::uint64_t { kTick = 1, kReady, kKey, kPause, kState, kGlance };

std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t Finish(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// `N` words (a multiple of 4), four lanes side by side; the count is the
// compiler's to know, so the rounds are laid out straight.
template <int N>
[[gnu::always_inline]] inline std::uint64_t HashBlock(std::uint64_t kind, const std::uint64_t (&w)[N]) {
  static_assert(N % 4 == 0, "four lanes");
  constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
  std::uint64_t a = kind ^ 0x243f6a8885a308d3ull, b = 0x13198a2e03707344ull, c = 0xa4093822299f31d0ull,
                d = 0x082efa98ec4e6c89ull;
  for (int i = 0; i < N; i += 4) {
    a = Rotl((a ^ w[i]) * kMul, 29);
    b = Rotl((b ^ w[i + 1]) * kMul, 29);
    c = Rotl((c ^ w[i + 2]) * kMul, 29);
    d = Rotl((d ^ w[i + 3]) * kMul, 29);
  }
  return Finish(a ^ Rotl(b, 17) ^ Rotl(c, 31) ^ Rotl(d, 47) ^ static_cast<std::uint64_t>(N));
}

// Four lanes side by side, so the multiplications of a long line overlap
// rather than wait on one another; a tick's line is digested in a few
// nanoseconds, far less than the tick itself.
class LineHash {
 public:
  explicit LineHash(std::uint64_t kind) : a_(kind ^ 0x243f6a8885a308d3ull) {}

  // Sixteen bits at a time, as the game's records hold most of their facts.
  void Add(std::int64_t v) {
    if (n_ == kBuffer) Drain();
    buffer_[n_++] = static_cast<std::uint16_t>(v);
  }
  void AddWide(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    Add(static_cast<std::int64_t>(u & 0xffff));
    Add(static_cast<std::int64_t>((u >> 16) & 0xffff));
    Add(static_cast<std::int64_t>((u >> 32) & 0xffff));
    Add(static_cast<std::int64_t>(u >> 48));
  }
  void Text(std::string_view s) {
    AddWide(static_cast<std::int64_t>(s.size()));
    for (const char c : s) Add(static_cast<unsigned char>(c));
  }
  void Sounds(const SoundIds& snd) {
    Add(static_cast<std::int64_t>(snd.size()));
    for (const Sound s : snd) Add(static_cast<std::int64_t>(s));
  }

  std::uint64_t Value() {
    Add(0x5a5a);  // an end mark: a short line never reads as a longer one's start
    Drain();
    return Finish(a_ ^ Rotl(b_, 17) ^ Rotl(c_, 31) ^ Rotl(d_, 47) ^ length_);
  }

 private:
  static constexpr int kBuffer = 64;  // 16 words
  static constexpr std::uint64_t kMul = 0x9e3779b97f4a7c15ull;
  static std::uint64_t Mix(std::uint64_t h, std::uint64_t w) { return Rotl((h ^ w) * kMul, 29); }

  void Drain() {
    while (n_ % 16 != 0) buffer_[n_++] = 0;
    std::uint64_t w[kBuffer / 4];
    std::memcpy(w, buffer_, sizeof(std::uint16_t) * static_cast<std::size_t>(n_));
    for (int i = 0; i < n_ / 4; i += 4) {
      a_ = Mix(a_, w[i]);
      b_ = Mix(b_, w[i + 1]);
      c_ = Mix(c_, w[i + 2]);
      d_ = Mix(d_, w[i + 3]);
    }
    length_ += static_cast<std::uint64_t>(n_);
    n_ = 0;
  }

  std::uint16_t buffer_[kBuffer];
  int n_ = 0;
  std::uint64_t a_, b_ = 0x13198a2e03707344ull, c_ = 0xa4093822299f31d0ull, d_ = 0x082efa98ec4e6c89ull;
  std::uint64_t length_ = 0;
};

void AddPlayer(LineHash& h, const PlayerInfo& p) {
  h.AddWide(p.Score);
  h.Add(p.Lives);
  h.Add(p.Level);
  h.Add(p.PillsLeft);
  h.Add(p.FreshStart);
}

}  // namespace

// Four 16-bit facts in a word.
constexpr std::uint64_t Pack(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(a)) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(b)) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(c)) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(d)) << 48;
}

// The ghosts' records are their ten facts and nothing else: copied whole.
static_assert(sizeof(GhostInfo) == 10 * sizeof(Integer), "a ghost's record holds its ten facts, unpadded");

// A tick's line, the one of nearly every line: its facts laid out in 20
// words and digested in one go.
std::uint64_t TickDigest(const Cabinet& g, std::int64_t t, const SoundIds& snd) {
  constexpr std::size_t kSoundsInBlock = 13;
  const PlayerInfo& p = g.Player;
  std::uint64_t w[20];
  w[0] = static_cast<std::uint64_t>(t);
  w[1] = Pack(g.Game.CurPlayer, p.Score, p.Score >> 16, g.Game.HiScore);
  w[2] = Pack(g.Game.HiScore >> 16, p.Lives, p.Level, p.PillsLeft);
  w[3] = Pack(p.Ticks, p.Ticks >> 16, p.GhostChain, p.FruitShown);
  w[4] = Pack(p.FruitGone, p.X, p.Y, p.Dir);
  w[5] = Pack(p.Offset, p.Speed, p.AnimFrame, p.AnimStep);
  std::memcpy(&w[7], &g.Ghosts[1], 4 * sizeof(GhostInfo));
  if (snd.empty()) {
    // Nearly every tick: no sound, so the sounds' words are all 0.
    w[6] = Pack(p.AnimDelay, p.FlashCount, 0, 0);
    w[17] = w[18] = w[19] = 0;
    return HashBlock(kTick, w);
  }
  // Each sound as its number + 1, and 0 past the last.
  std::int64_t sounds[kSoundsInBlock] = {};
  for (std::size_t i = 0; i < snd.size() && i < kSoundsInBlock; ++i) sounds[i] = static_cast<std::int64_t>(snd[i]) + 1;
  w[6] = Pack(p.AnimDelay, p.FlashCount, static_cast<std::int64_t>(snd.size()), sounds[0]);
  w[17] = Pack(sounds[1], sounds[2], sounds[3], sounds[4]);
  w[18] = Pack(sounds[5], sounds[6], sounds[7], sounds[8]);
  w[19] = Pack(sounds[9], sounds[10], sounds[11], sounds[12]);
  std::uint64_t h = HashBlock(kTick, w);
  // More sounds than the block holds (never yet): the rest digested after it.
  if (snd.size() > kSoundsInBlock) {
    LineHash rest(h);
    for (std::size_t i = kSoundsInBlock; i < snd.size(); ++i) rest.Add(static_cast<std::int64_t>(snd[i]));
    h = rest.Value();
  }
  return h;
}

std::uint64_t TickGlance(const Cabinet& g, std::int64_t t) {
  const PlayerInfo& p = g.Player;
  std::uint64_t w[8];
  w[0] = static_cast<std::uint64_t>(t);
  w[1] = Pack(p.X, p.Y, p.Score, p.Score >> 16);
  w[2] = Pack(p.PillsLeft, p.Lives, p.Dir, g.Game.CurPlayer);
  // A ghost's first four facts are its modes and position: one word each.
  static_assert(offsetof(GhostInfo, Y) == 3 * sizeof(Integer), "modes, then position");
  for (std::size_t i = 0; i < 4; ++i) std::memcpy(&w[3 + i], &g.Ghosts[i + 1], sizeof(std::uint64_t));
  w[7] = Pack(g.Ghosts[1].Scared, g.Ghosts[2].Scared, g.Ghosts[3].Scared, g.Ghosts[4].Scared);
  return HashBlock(kGlance, w);
}

std::uint64_t ReadyDigest(const Cabinet& g, std::int64_t t, const SoundIds& snd) {
  LineHash h(kReady);
  h.AddWide(t);
  h.Add(g.frm.ReadyCount);
  h.Text(g.frm.lblReady.caption);
  h.Text(g.frm.lblPlayer.caption);
  h.Sounds(snd);
  return h.Value();
}

std::uint64_t KeyDigest(std::int64_t t, int code, const SoundIds& snd) {
  LineHash h(kKey);
  h.AddWide(t);
  h.Add(code);
  h.Sounds(snd);
  return h.Value();
}

std::uint64_t PauseDigest(std::int64_t t, bool paused) {
  LineHash h(kPause);
  h.AddWide(t);
  h.Add(paused ? 1 : 0);
  return h.Value();
}

std::uint64_t StateDigest(const Cabinet& g, std::int64_t t) {
  const GameInfo& game = g.Game;
  const Window& f = g.frm;
  LineHash h(kState);
  h.AddWide(t);
  for (const std::int64_t v : {std::int64_t{game.Enhanced}, std::int64_t{game.HiScore}, std::int64_t{game.Credits},
                               std::int64_t{game.NumPlayers}, std::int64_t{game.CurPlayer},
                               std::int64_t{game.Speed}, std::int64_t{game.Playing}}) {
    h.AddWide(v);
  }
  AddPlayer(h, g.Players[0]);
  AddPlayer(h, g.Players[1]);
  AddPlayer(h, g.Player);
  for (const bool on : {f.tmrReady.enabled, f.tmrLink.enabled, f.tmrFlash.enabled, f.tmrKeyBoard.enabled,
                        f.pctScreen.visible, f.lblKeys.visible}) {
    h.Add(on ? 1 : 0);
  }
  h.AddWide(f.ReadyCount);
  h.AddWide(f.FlashOn);
  for (const std::string* c : {&f.lblScore.caption, &f.lblHiscore.caption, &f.lblCoins.caption,
                               &f.lblPlayers.caption, &f.lblTitle.caption, &f.lblSpeed.caption,
                               &f.lblReady.caption, &f.lblPlayer.caption}) {
    h.Text(*c);
  }
  h.AddWide(f.lblInsert.colorBGR);
  h.AddWide(f.lblLink.colorBGR);
  h.AddWide(f.lblReady.colorBGR);
  for (int r = 0; r < kMazeUsedRows; ++r) {
    for (int c = 0; c < kMazeCols; ++c) {
      const MazeCell& cell = g.Maze[c][r];
      h.Add(cell.Content);
      h.Add(cell.Stored);
      h.Add((cell.OpenUp ? 1 : 0) | (cell.OpenDown ? 2 : 0) | (cell.OpenLeft ? 4 : 0) | (cell.OpenRight ? 8 : 0) |
            (cell.Junction ? 16 : 0));
    }
  }
  return h.Value();
}

std::uint64_t StateLineDigest(const Cabinet& g, std::int64_t t, bool glances) {
  const std::uint64_t state = StateDigest(g, t);
  return glances ? FoldDigest(state, TickDigest(g, t, {})) : state;
}

}  // namespace gulpo::replay
