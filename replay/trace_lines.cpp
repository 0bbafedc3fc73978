/*
 * Builds the trace's JSON lines straight into a TraceText's growing buffer. Each Append function
 * first works out the longest its line could be, from fixed text, numbers at kMostPerNumber
 * characters each and strings at six characters per character. A Writer then reserves that room
 * once, writes every piece without checking space, and commits where it stopped when it goes out
 * of scope. Player and MazeRows write the sub-objects that the state line repeats.
 */
#include "replay/trace_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace gulpo::replay {

// Grows to the larger of what is asked and double the old capacity. For example, size 100,
// capacity 128 and n 200 give max(300, 256) = 300. Only the used bytes are copied.
char* TraceText::Reserve(std::size_t n) {
  if (capacity_ - size_ < n) {
    const std::size_t wanted = std::max(size_ + n, 2 * capacity_);
    auto bigger = std::make_unique<char[]>(wanted);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = wanted;
  }
  // A pointer returned here lasts only until a later Reserve grows the block, so only one Writer
  // may be open on a TraceText at a time.
  return data_.get() + size_;
}

namespace {

// The longest a number or an escaped character can take.
constexpr std::size_t kMostPerNumber = 20;
constexpr std::size_t kMostPerCharacter = 6;  // \u00XX

std::size_t MostFor(std::string_view s) { return 2 + kMostPerCharacter * s.size(); }

std::size_t MostFor(const Sounds& snd) {
  // The 16 covers the fixed ,"snd":[ and ]}\n around the list. Each string adds one for its comma.
  std::size_t n = 16;
  for (const std::string& s : snd) n += 1 + MostFor(s);
  return n;
}

// Writes a line into room reserved for its longest form, so that no piece
// checks for space; a long run writes tens of millions of pieces.
class Writer {
 public:
  // Reserving here and committing in the destructor means a line is only ever committed whole.
  Writer(TraceText& out, std::size_t most) : out_(out), at_(out.Reserve(most)) {}
  ~Writer() { out_.Commit(at_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  template <std::size_t N>
  Writer& Text(const char (&s)[N]) {
    // N - 1 leaves out the literal's terminating NUL.
    std::memcpy(at_, s, N - 1);
    at_ += N - 1;
    return *this;
  }
  Writer& Char(char c) {
    *at_++ = c;
    return *this;
  }
  Writer& Int(std::int64_t v) {
    // Twenty characters hold any int64, including "-9223372036854775808".
    at_ = std::to_chars(at_, at_ + kMostPerNumber, v).ptr;
    return *this;
  }
  // Numbers separated by commas, in brackets.
  template <typename... Values>
  Writer& Ints(Values... values) {
    Char('[');
    bool first = true;
    ((first ? void(first = false) : void(Char(',')), Int(values)), ...);
    return Char(']');
  }
  Writer& String(std::string_view s) {
    *at_++ = '"';
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      // Quotes and backslashes get a backslash in front. Other bytes, including those of 0x80 and
      // above, pass through unchanged.
      if (c == '"' || c == '\\') {
        *at_++ = '\\';
        *at_++ = ch;
      } else if (c < 0x20) {
        constexpr char kHex[] = "0123456789abcdef";
        Text("\\u00");
        *at_++ = kHex[c >> 4];
        *at_++ = kHex[c & 0xF];
      } else {
        *at_++ = ch;
      }
    }
    *at_++ = '"';
    return *this;
  }
  Writer& SoundsAndEnd(const Sounds& snd) {
    Text(",\"snd\":[");
    for (std::size_t i = 0; i < snd.size(); ++i) {
      if (i > 0) Char(',');
      String(snd[i]);
    }
    return Text("]}\n");
  }

 private:
  TraceText& out_;
  char* at_;
};

void Player(Writer& w, const PlayerInfo& p) {
  w.Text("{\"score\":").Int(p.Score);
  w.Text(",\"lives\":").Int(p.Lives);
  w.Text(",\"level\":").Int(p.Level);
  w.Text(",\"pills\":").Int(p.PillsLeft);
  w.Text(",\"fresh\":").Int(p.FreshStart).Char('}');
}

// A content value outside the four known ones shows as '?' rather than failing.
char ContentChar(Integer content) {
  switch (content) {
    case kWall: return 'W';
    case kEmpty: return ' ';
    case kPill: return '.';
    case kPowerPill: return 'o';
    default: return '?';
  }
}

char OpenChar(const MazeCell& cell) {
  // Each open side adds its own bit, so the sum is 0 to 15 and picks one hex digit. For example,
  // open up and right gives 1 + 8 = 9, written '9'.
  const int sum = (cell.OpenUp ? 1 : 0) + (cell.OpenDown ? 2 : 0) + (cell.OpenLeft ? 4 : 0) +
                  (cell.OpenRight ? 8 : 0);
  return "0123456789abcdef"[sum];
}

// 31 strings of 28 characters, one per maze row, top row first.
constexpr std::size_t kMazeField = 16 + kMazeUsedRows * (kMazeCols + 3);

template <typename CharOf>
void MazeRows(Writer& w, const Cabinet& g, CharOf charOf) {
  w.Char('[');
  for (int r = 0; r < kMazeUsedRows; ++r) {
    if (r > 0) w.Char(',');
    w.Char('"');
    // The maze is indexed column first, so g.Maze[c][r] walks along row r.
    for (int c = 0; c < kMazeCols; ++c) w.Char(charOf(g.Maze[c][r]));
    w.Char('"');
  }
  w.Char(']');
}

Flag FlagOf(bool b) { return b ? kTrue : kFalse; }

}  // namespace

// The temporary Writer commits at the end of this full expression.
void AppendJsonString(TraceText& out, std::string_view s) { Writer(out, MostFor(s)).String(s); }

void AppendTickLine(TraceText& out, const Cabinet& g, std::int64_t t, const Sounds& snd) {
  const PlayerInfo& p = g.Player;
  // The 60 numbers are the nine top-level values, two fruit values, nine player values and ten for
  // each of the four ghosts.
  Writer w(out, 200 + 60 * kMostPerNumber + MostFor(snd));
  w.Text("{\"ev\":\"tick\",\"t\":").Int(t);
  w.Text(",\"cur\":").Int(g.Game.CurPlayer);
  w.Text(",\"score\":").Int(p.Score);
  w.Text(",\"hi\":").Int(g.Game.HiScore);
  w.Text(",\"lives\":").Int(p.Lives);
  w.Text(",\"level\":").Int(p.Level);
  w.Text(",\"pills\":").Int(p.PillsLeft);
  w.Text(",\"ticks\":").Int(p.Ticks);
  w.Text(",\"chain\":").Int(p.GhostChain);
  w.Text(",\"fruit\":").Ints(p.FruitShown, p.FruitGone);
  w.Text(",\"p\":").Ints(p.X, p.Y, p.Dir, p.Offset, p.Speed, p.AnimFrame, p.AnimStep, p.AnimDelay,
                         p.FlashCount);
  w.Text(",\"g\":[");
  // Ghosts are read from slots 1 to 4; slot 0 is not written.
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& gh = g.Ghosts[i];
    if (i > 1) w.Char(',');
    w.Ints(gh.X, gh.Y, gh.Dir, gh.Offset, gh.Roaming, gh.Eaten, gh.Scared, gh.Speed, gh.HouseVisits,
           gh.MoveToggle);
  }
  // This closes the ghost array, then adds the sounds and ends the line.
  w.Char(']').SoundsAndEnd(snd);
}

void AppendReadyLine(TraceText& out, const Cabinet& g, std::int64_t t, const Sounds& snd) {
  const Window& f = g.frm;
  Writer w(out, 100 + 2 * kMostPerNumber + MostFor(f.lblReady.caption) +
                    MostFor(f.lblPlayer.caption) + MostFor(snd));
  w.Text("{\"ev\":\"ready\",\"t\":").Int(t);
  w.Text(",\"count\":").Int(f.ReadyCount);
  w.Text(",\"ready\":").String(f.lblReady.caption);
  w.Text(",\"player\":").String(f.lblPlayer.caption);
  w.SoundsAndEnd(snd);
}

void AppendKeyLine(TraceText& out, std::int64_t t, int code, const Sounds& snd) {
  Writer w(out, 50 + 2 * kMostPerNumber + MostFor(snd));
  w.Text("{\"ev\":\"key\",\"t\":").Int(t);
  w.Text(",\"code\":").Int(code);
  w.SoundsAndEnd(snd);
}

void AppendPauseLine(TraceText& out, std::int64_t t, bool paused) {
  Writer w(out, 50 + 2 * kMostPerNumber);
  w.Text("{\"ev\":\"pause\",\"t\":").Int(t);
  // A pause line carries no sounds, so it closes its own object and line.
  w.Text(",\"paused\":").Int(FlagOf(paused)).Text("}\n");
}

void AppendStateLine(TraceText& out, const Cabinet& g, std::int64_t t) {
  const GameInfo& game = g.Game;
  const Window& f = g.frm;
  const std::string* captions[] = {&f.lblScore.caption,   &f.lblHiscore.caption, &f.lblCoins.caption,
                                   &f.lblPlayers.caption, &f.lblTitle.caption,   &f.lblSpeed.caption,
                                   &f.lblReady.caption,   &f.lblPlayer.caption};
  // The four maze fields are content, stored, open and junction. Each caption's allowance is added
  // below, since captions have no fixed length.
  std::size_t most = 1000 + 40 * kMostPerNumber + 4 * kMazeField;
  for (const std::string* c : captions) most += MostFor(*c);
  Writer w(out, most);

  w.Text("{\"ev\":\"state\",\"t\":").Int(t);
  w.Text(",\"game\":{\"enhanced\":").Int(game.Enhanced);
  w.Text(",\"hi\":").Int(game.HiScore);
  w.Text(",\"credits\":").Int(game.Credits);
  w.Text(",\"players\":").Int(game.NumPlayers);
  w.Text(",\"cur\":").Int(game.CurPlayer);
  w.Text(",\"speed\":").Int(game.Speed);
  w.Text(",\"playing\":").Int(game.Playing).Char('}');

  w.Text(",\"players\":[");
  // Both saved player slots are written first, then the current player on its own.
  Player(w, g.Players[0]);
  w.Char(',');
  Player(w, g.Players[1]);
  w.Text("],\"player\":");
  Player(w, g.Player);

  w.Text(",\"timers\":{\"tmrReady\":").Int(FlagOf(f.tmrReady.enabled));
  w.Text(",\"tmrLink\":").Int(FlagOf(f.tmrLink.enabled));
  w.Text(",\"tmrFlash\":").Int(FlagOf(f.tmrFlash.enabled));
  w.Text(",\"tmrKeyBoard\":").Int(FlagOf(f.tmrKeyBoard.enabled)).Char('}');

  w.Text(",\"screen\":").Int(FlagOf(f.pctScreen.visible));
  w.Text(",\"keys\":").Int(FlagOf(f.lblKeys.visible));
  w.Text(",\"readyCount\":").Int(f.ReadyCount);
  w.Text(",\"flashOn\":").Int(f.FlashOn);

  w.Text(",\"labels\":{\"lblScore\":").String(f.lblScore.caption);
  w.Text(",\"lblHiscore\":").String(f.lblHiscore.caption);
  w.Text(",\"lblCoins\":").String(f.lblCoins.caption);
  w.Text(",\"lblPlayers\":").String(f.lblPlayers.caption);
  w.Text(",\"lblTitle\":").String(f.lblTitle.caption);
  w.Text(",\"lblSpeed\":").String(f.lblSpeed.caption);
  w.Text(",\"lblReady\":").String(f.lblReady.caption);
  w.Text(",\"lblPlayer\":").String(f.lblPlayer.caption);
  w.Text(",\"lblInsertColor\":").Int(f.lblInsert.colorBGR);
  w.Text(",\"lblLinkColor\":").Int(f.lblLink.colorBGR);
  w.Text(",\"lblReadyColor\":").Int(f.lblReady.colorBGR).Char('}');

  w.Text(",\"content\":");
  MazeRows(w, g, [](const MazeCell& c) { return ContentChar(c.Content); });
  w.Text(",\"stored\":");
  MazeRows(w, g, [](const MazeCell& c) { return ContentChar(c.Stored); });
  w.Text(",\"open\":");
  MazeRows(w, g, OpenChar);
  w.Text(",\"junction\":");
  MazeRows(w, g, [](const MazeCell& c) { return c.Junction ? 'J' : '.'; });
  // This closes the state object and ends the line.
  w.Text("}\n");
}

}  // namespace gulpo::replay
