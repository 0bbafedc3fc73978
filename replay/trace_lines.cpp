#include "replay/trace_lines.h"

#include <charconv>
#include <initializer_list>

namespace gulpo::sim {
namespace {

// A long run writes millions of numbers; to_chars keeps that cheap.
void AppendInt(std::string& out, std::int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

void AppendInts(std::string& out, std::initializer_list<std::int64_t> values) {
  out += '[';
  bool first = true;
  for (const std::int64_t v : values) {
    if (!first) out += ',';
    first = false;
    AppendInt(out, v);
  }
  out += ']';
}

void AppendSounds(std::string& out, const Sounds& snd) {
  out += ",\"snd\":[";
  for (std::size_t i = 0; i < snd.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, snd[i]);
  }
  out += "]}\n";
}

// `"name":value` pieces: the caller writes the separators of the first field.
void Field(std::string& out, std::string_view name, std::int64_t v) {
  out += ",\"";
  out += name;
  out += "\":";
  AppendInt(out, v);
}

void Field(std::string& out, std::string_view name, std::string_view text) {
  out += ",\"";
  out += name;
  out += "\":";
  AppendJsonString(out, text);
}

void AppendPlayer(std::string& out, const PlayerInfo& p) {
  out += "{\"score\":";
  AppendInt(out, p.Score);
  Field(out, "lives", p.Lives);
  Field(out, "level", p.Level);
  Field(out, "pills", p.PillsLeft);
  Field(out, "fresh", p.FreshStart);
  out += '}';
}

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
  const int sum = (cell.OpenUp ? 1 : 0) + (cell.OpenDown ? 2 : 0) + (cell.OpenLeft ? 4 : 0) +
                  (cell.OpenRight ? 8 : 0);
  return "0123456789abcdef"[sum];
}

// One field of 31 strings of 28 characters, one per maze row, top row first.
template <typename CharOf>
void AppendMazeRows(std::string& out, std::string_view name, const Cabinet& g, CharOf charOf) {
  out += ",\"";
  out += name;
  out += "\":[";
  for (int r = 0; r < kMazeUsedRows; ++r) {
    if (r > 0) out += ',';
    out += '"';
    for (int c = 0; c < kMazeCols; ++c) out += charOf(g.Maze[c][r]);
    out += '"';
  }
  out += ']';
}

Flag FlagOf(bool b) { return b ? kTrue : kFalse; }

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void AppendTickLine(std::string& out, const Cabinet& g, std::int64_t t, const Sounds& snd) {
  const PlayerInfo& p = g.Player;
  out += "{\"ev\":\"tick\",\"t\":";
  AppendInt(out, t);
  Field(out, "cur", g.Game.CurPlayer);
  Field(out, "score", p.Score);
  Field(out, "hi", g.Game.HiScore);
  Field(out, "lives", p.Lives);
  Field(out, "level", p.Level);
  Field(out, "pills", p.PillsLeft);
  Field(out, "ticks", p.Ticks);
  Field(out, "chain", p.GhostChain);
  out += ",\"fruit\":";
  AppendInts(out, {p.FruitShown, p.FruitGone});
  out += ",\"p\":";
  AppendInts(out, {p.X, p.Y, p.Dir, p.Offset, p.Speed, p.AnimFrame, p.AnimStep, p.AnimDelay,
                   p.FlashCount});
  out += ",\"g\":[";
  for (std::size_t i = 1; i <= 4; ++i) {
    const GhostInfo& gh = g.Ghosts[i];
    if (i > 1) out += ',';
    AppendInts(out, {gh.X, gh.Y, gh.Dir, gh.Offset, gh.Roaming, gh.Eaten, gh.Scared, gh.Speed,
                     gh.HouseVisits, gh.MoveToggle});
  }
  out += ']';
  AppendSounds(out, snd);
}

void AppendReadyLine(std::string& out, const Cabinet& g, std::int64_t t, const Sounds& snd) {
  out += "{\"ev\":\"ready\",\"t\":";
  AppendInt(out, t);
  Field(out, "count", g.frm.ReadyCount);
  Field(out, "ready", g.frm.lblReady.caption);
  Field(out, "player", g.frm.lblPlayer.caption);
  AppendSounds(out, snd);
}

void AppendKeyLine(std::string& out, std::int64_t t, int code, const Sounds& snd) {
  out += "{\"ev\":\"key\",\"t\":";
  AppendInt(out, t);
  Field(out, "code", code);
  AppendSounds(out, snd);
}

void AppendPauseLine(std::string& out, std::int64_t t, bool paused) {
  out += "{\"ev\":\"pause\",\"t\":";
  AppendInt(out, t);
  Field(out, "paused", FlagOf(paused));
  out += "}\n";
}

void AppendStateLine(std::string& out, const Cabinet& g, std::int64_t t) {
  const GameInfo& game = g.Game;
  const Window& w = g.frm;
  out += "{\"ev\":\"state\",\"t\":";
  AppendInt(out, t);

  out += ",\"game\":{\"enhanced\":";
  AppendInt(out, game.Enhanced);
  Field(out, "hi", game.HiScore);
  Field(out, "credits", game.Credits);
  Field(out, "players", game.NumPlayers);
  Field(out, "cur", game.CurPlayer);
  Field(out, "speed", game.Speed);
  Field(out, "playing", game.Playing);
  out += '}';

  out += ",\"players\":[";
  AppendPlayer(out, g.Players[0]);
  out += ',';
  AppendPlayer(out, g.Players[1]);
  out += "],\"player\":";
  AppendPlayer(out, g.Player);

  out += ",\"timers\":{\"tmrReady\":";
  AppendInt(out, FlagOf(w.tmrReady.enabled));
  Field(out, "tmrLink", FlagOf(w.tmrLink.enabled));
  Field(out, "tmrFlash", FlagOf(w.tmrFlash.enabled));
  Field(out, "tmrKeyBoard", FlagOf(w.tmrKeyBoard.enabled));
  out += '}';

  Field(out, "screen", FlagOf(w.pctScreen.visible));
  Field(out, "keys", FlagOf(w.lblKeys.visible));
  Field(out, "readyCount", w.ReadyCount);
  Field(out, "flashOn", w.FlashOn);

  out += ",\"labels\":{\"lblScore\":";
  AppendJsonString(out, w.lblScore.caption);
  Field(out, "lblHiscore", w.lblHiscore.caption);
  Field(out, "lblCoins", w.lblCoins.caption);
  Field(out, "lblPlayers", w.lblPlayers.caption);
  Field(out, "lblTitle", w.lblTitle.caption);
  Field(out, "lblSpeed", w.lblSpeed.caption);
  Field(out, "lblReady", w.lblReady.caption);
  Field(out, "lblPlayer", w.lblPlayer.caption);
  Field(out, "lblInsertColor", w.lblInsert.colorBGR);
  Field(out, "lblLinkColor", w.lblLink.colorBGR);
  Field(out, "lblReadyColor", w.lblReady.colorBGR);
  out += '}';

  AppendMazeRows(out, "content", g, [](const MazeCell& c) { return ContentChar(c.Content); });
  AppendMazeRows(out, "stored", g, [](const MazeCell& c) { return ContentChar(c.Stored); });
  AppendMazeRows(out, "open", g, OpenChar);
  AppendMazeRows(out, "junction", g, [](const MazeCell& c) { return c.Junction ? 'J' : '.'; });
  out += "}\n";
}

}  // namespace gulpo::sim
