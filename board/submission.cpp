/*
 * Turns a replay verdict into a board submission, checks a player's name and hashes bytes.
 * EntryFromVerdict keeps the one highest-scoring player across every game and fills the submission
 * from that game and the verdict. CheckName trims spaces and tabs, then walks the name code point
 * by code point through NextCodePoint. Digest gives the lowercase hex SHA-256 of the bytes.
 */
#include "board/submission.h"

#include <openssl/evp.h>

#include <cstdio>

#include "files/settings_file.h"

namespace gulpo::board {

bool IsSpeed(std::string_view speed) { return IsSpeedName(speed); }

bool EntryFromVerdict(const replay::Verdict& verdict, Submission& out, std::string& why) {
  const replay::VerifiedGame* best = nullptr;
  const replay::PlayerResult* bestPlayer = nullptr;
  for (const replay::VerifiedGame& game : verdict.games) {
    for (const replay::PlayerResult& p : game.players) {
      // Strict >, so on a tie the first player met stays best.
      if (!bestPlayer || p.score > bestPlayer->score) {
        best = &game;
        bestPlayer = &p;
      }
    }
  }
  // Null only when no game held any player, empty games included.
  if (!best) {
    why = "the recording holds, but no game was played in it";
    return false;
  }
  if (!IsSpeed(best->speed)) {
    why = "the best game was played at speed '" + best->speed + "', which has no table on this board";
    return false;
  }
  out.speed = best->speed;
  out.pace = verdict.pace;
  out.score = bestPlayer->score;
  out.level = bestPlayer->level;
  out.players = static_cast<std::int64_t>(best->players.size());
  out.ticks = verdict.ticks;
  out.version = verdict.version;
  out.rules = verdict.rules;
  return true;
}

namespace {

// The length of the UTF-8 sequence starting at `s[i]` and its code point,
// or 0 when it is not valid UTF-8 (overlong forms and surrogates included).
std::size_t NextCodePoint(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
  // continuation byte or 0xF8 and above gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // Bounds are checked before b(k) reads the continuation bytes.
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // The smallest code point each length may carry, e.g. C0 80 decodes to 0, below 0x80, so it is
  // overlong and rejected.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool CheckName(std::string_view raw, std::string& name, std::string& why) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!raw.empty() && space(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && space(raw.back())) raw.remove_suffix(1);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < raw.size();) {
    char32_t cp = 0;
    const std::size_t n = NextCodePoint(raw, i, cp);
    if (n == 0) {
      why = "the name is not valid UTF-8";
      return false;
    }
    // C0 controls, DEL and the C1 range 0x80 to 0x9F.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      why = "the name holds a control character";
      return false;
    }
    i += n;
    ++chars;
  }
  // Counts code points, not bytes; a name of only spaces trims to empty and fails here.
  if (chars == 0 || chars > kMaxNameChars) {
    why = "a name is 1 to " + std::to_string(kMaxNameChars) + " characters";
    return false;
  }
  name = std::string(raw);
  return true;
}

std::string Digest(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  // Two hex digits per byte, so SHA-256's 32 bytes give 64 characters.
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(two, sizeof two, "%02x", md[i]);
    hex += two;
  }
  return hex;
}

}  // namespace gulpo::board
