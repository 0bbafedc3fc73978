#include "files/settings_file.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "codec/bytes.h"
#include "files/files.h"
#include "files/writer.h"

namespace gulpo {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<bool> YesNo(std::string_view word) {
  const std::string w = AsciiLower(word);
  if (w == "yes" || w == "true" || w == "on" || w == "1") return true;
  if (w == "no" || w == "false" || w == "off" || w == "0") return false;
  return std::nullopt;
}

// A setting's value as the file shows it, for messages.
std::string Shown(std::string_view s) {
  constexpr std::size_t kMaxShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < kMaxShown; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  if (s.size() > kMaxShown) out += "...";
  return out + "\"";
}

// Applies one `key = value`; returns what is wrong, or empty.
std::string Apply(std::string_view key, std::string_view value, Settings& s) {
  const std::string k = AsciiLower(key);
  const auto bad = [&](const char* expected) {
    return "bad value " + Shown(value) + " for " + k + " (expected " + expected + ")";
  };
  if (k == "graphics") {
    const auto v = GraphicsFromName(value);
    if (!v) return bad("enhanced or original");
    s.enhanced = *v;
  } else if (k == "speed") {
    const auto v = SpeedFromName(value);
    if (!v) return bad("normal, turbo or expert");
    s.speed = *v;
  } else if (k == "scale") {
    const auto v = ScaleFromText(value);
    if (!v) return bad(("a whole number from 1 to " + std::to_string(Settings::kMaxScale)).c_str());
    s.scale = *v;
  } else if (k == "fullscreen" || k == "mute" || k == "calm") {
    const auto v = YesNo(value);
    if (!v) return bad("yes or no");
    (k == "mute" ? s.mute : k == "calm" ? s.calm : s.fullscreen) = *v;
  } else if (k == "pace") {
    const auto v = PaceFromText(value);
    if (!v) return bad("100, 90, 80, 70, 60 or 50");
    s.pace = *v;
  } else if (k == "volume") {
    int volume = 0;
    bool digits = !value.empty() && value.size() <= 3;
    for (const char c : value) digits = digits && c >= '0' && c <= '9';
    if (digits) volume = std::stoi(std::string(value));
    if (!digits || volume > Settings::kMaxVolume) {
      return bad(("a whole number from 0 to " + std::to_string(Settings::kMaxVolume)).c_str());
    }
    s.volume = volume;
  } else if (k == "scaling") {
    const std::string v = AsciiLower(value);
    if (v != "smooth" && v != "integer") return bad("smooth or integer");
    s.scaling = v == "smooth" ? Scaling::kSmooth : Scaling::kInteger;
  } else {
    return "unknown setting " + Shown(key);
  }
  return {};
}

// The keys the game itself writes; every other line of the file is the
// player's and stays as it stands.
constexpr std::array<std::string_view, 9> kOwnKeys = {"graphics", "speed",   "scale", "fullscreen", "mute",
                                                      "volume",   "scaling", "calm",  "pace"};

bool HasPrefix(std::string_view key, std::string_view prefix) { return key.substr(0, prefix.size()) == prefix; }

// The kind of binding a key of the file sets, if it is one: a pad's button
// (bind.pad.ACTION) or a key (bind.ACTION).
const BindingKind* BindingOf(std::string_view key) {
  if (HasPrefix(key, PadButtonKind().prefix)) return &PadButtonKind();
  if (HasPrefix(key, KeyKind().prefix)) return &KeyKind();
  return nullptr;
}

// A binding of an action the game knows is the game's own line; one of an
// action it does not know is the player's (a newer version's, say).
bool OwnKey(std::string_view key) {
  if (const BindingKind* kind = BindingOf(key)) return ActionNamed(key.substr(kind->prefix.size())).has_value();
  return std::find(kOwnKeys.begin(), kOwnKeys.end(), key) != kOwnKeys.end();
}

// Weighs a file's bindings of one kind together (a clash is only known
// once all are read): an unknown action is an unknown setting, the rest as
// `resolve` finds them. Whether any was refused.
template <typename Resolve>
bool ResolveLines(const std::vector<BindLine>& lines, std::string_view prefix, std::vector<std::string>& warnings,
                  Resolve resolve) {
  std::vector<BindLine> known;
  for (const BindLine& b : lines) {
    if (ActionNamed(b.action)) known.push_back(b);
    else warnings.push_back("line " + std::to_string(b.line) + ": unknown setting " + Shown(std::string(prefix) + b.action));
  }
  const std::size_t before = warnings.size();
  resolve(known);
  return warnings.size() > before;
}

// The lines of the bindings moved from their own: an action on its own
// key or button needs none.
void FormatBindings(const Bindings& b, std::string& out) {
  for (const ActionInfo& a : Actions()) {
    if (b.CodeOf(a.action) == b.Kind().defaultOf(a.action)) continue;
    out += std::string(b.Kind().prefix) + std::string(a.word) + " = " + std::string(b.Kind().nameOf(b.CodeOf(a.action))) + "\n";
  }
}

bool LooksLikeText(std::string_view text) {
  for (const char c : text) {
    if (c == '\0') return false;
  }
  return true;
}

}  // namespace

Settings Overridden(Settings s, const SettingsOverride& o) {
  if (o.enhanced) s.enhanced = *o.enhanced;
  if (o.speed) s.speed = *o.speed;
  if (o.scale) s.scale = *o.scale;
  if (o.fullscreen) s.fullscreen = *o.fullscreen;
  if (o.mute) s.mute = *o.mute;
  return s;
}

namespace {

// The speeds by the one name each goes by in the settings, on the command
// line, in a recording's header and on the board.
struct SpeedWord {
  int speed;
  std::string_view name;
};
constexpr SpeedWord kSpeedWords[] = {{1, "normal"}, {2, "turbo"}, {4, "expert"}};

}  // namespace

std::string_view SpeedName(int speed) {
  for (const SpeedWord& w : kSpeedWords) {
    if (w.speed == speed) return w.name;
  }
  return kSpeedWords[0].name;  // the game knows no other speed
}

std::optional<int> SpeedFromName(std::string_view name) {
  const std::string n = AsciiLower(name);
  for (const SpeedWord& w : kSpeedWords) {
    if (w.name == n) return w.speed;
  }
  return std::nullopt;
}

bool IsSpeedName(std::string_view name) {
  const std::optional<int> speed = SpeedFromName(name);
  return speed && SpeedName(*speed) == name;
}

std::optional<int> PaceFromText(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  for (const int pace : kPaces) {
    if (pace == value) return value;
  }
  return std::nullopt;
}

int NextPace(int pace) {
  const std::size_t count = std::size(kPaces);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (kPaces[i] == pace) return kPaces[i + 1];
  }
  return kPaces[0];
}

std::optional<bool> GraphicsFromName(std::string_view name) {
  const std::string n = AsciiLower(name);
  if (n == "enhanced") return true;
  if (n == "original") return false;
  return std::nullopt;
}

std::optional<int> ScaleFromText(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > Settings::kMaxScale) return std::nullopt;
  return value;
}

Settings ParseSettings(std::string_view text, const Settings& base, std::vector<std::string>& warnings,
                       bool* mend) {
  Settings s = base;
  std::vector<std::string> seen;  // the game's keys met so far
  std::vector<BindLine> binds, padBinds;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::size_t eq = line.find('=');
    std::string problem;
    if (eq == std::string_view::npos) {
      problem = "not a \"key = value\" line: " + Shown(line);
    } else {
      const std::string key = AsciiLower(Trim(line.substr(0, eq)));
      const std::string_view value = Trim(line.substr(eq + 1));
      // Bindings are weighed together once all are read: a clash is only
      // known then.
      if (const BindingKind* kind = BindingOf(key)) {
        (kind == &PadButtonKind() ? padBinds : binds)
            .push_back({key.substr(kind->prefix.size()), std::string(value), lineNumber});
      } else {
        problem = Apply(key, value, s);
      }
      // A bad value or a second line of one of the game's keys would be
      // read (and warned about) at every start until the game writes it
      // back with one good line of each.
      if (OwnKey(key)) {
        const bool again = std::find(seen.begin(), seen.end(), key) != seen.end();
        if (mend != nullptr && (again || !problem.empty())) *mend = true;
        if (!again) seen.push_back(key);
      }
    }
    if (!problem.empty()) warnings.push_back("line " + std::to_string(lineNumber) + ": " + problem);
  }
  // Any binding refused: its line goes when the file is written back, and
  // its action keeps its own key or button.
  bool refused = false;
  if (!binds.empty()) {
    refused |= ResolveLines(binds, KeyKind().prefix, warnings,
                            [&](const std::vector<BindLine>& known) { s.keys = ResolveBindings(known, warnings); });
  }
  if (!padBinds.empty()) {
    refused |= ResolveLines(padBinds, PadButtonKind().prefix, warnings,
                            [&](const std::vector<BindLine>& known) { s.pad = ResolvePadBindings(known, warnings); });
  }
  if (mend != nullptr && refused) *mend = true;
  return s;
}

std::string FormatSettings(const Settings& s) {
  std::string out =
      "# Gulpo's settings. The game writes this file when you change a setting\n"
      "# and when it ends; you may edit it while the game is not running.\n"
      "#   graphics   = enhanced | original\n"
      "#   speed      = normal | turbo | expert\n"
      "#   scale      = 1 to " + std::to_string(Settings::kMaxScale) +
      ", the window's size in whole steps (left out: chosen for the screen)\n"
      "#   fullscreen = yes | no\n"
      "#   mute       = yes | no\n"
      "#   volume     = 0 to " + std::to_string(Settings::kMaxVolume) + ", the sounds' loudness when not muted\n"
      "#   scaling    = smooth (fullscreen fills the screen's height) | integer (whole steps only)\n"
      "#   calm       = yes | no, the picture without fast flashes (left out: no)\n"
      "#   pace       = 100 | 90 | 80 | 70 | 60 | 50, percent of the real pace (left out: 100)\n"
      "#   bind.ACTION = KEY, a key of your own for one of left, up, right, down, coin,\n"
      "#     one, two, pause, sound, quieter, louder, graphics, speed, quit, jump, again\n"
      "#     (KEY as SDL names it: A, Left, Keypad 4, Space...); K in the game sets them too\n"
      "#   bind.pad.ACTION = BUTTON, a game controller's button of your own for one of them\n"
      "#     (BUTTON as SDL names it: a, b, x, y, back, start, leftshoulder, dpup...)\n";
  out += "graphics = ";
  out += s.enhanced ? "enhanced" : "original";
  out += "\nspeed = ";
  out += SpeedName(s.speed);
  if (s.scale) out += "\nscale = " + std::to_string(*s.scale);
  out += "\nfullscreen = ";
  out += s.fullscreen ? "yes" : "no";
  out += "\nmute = ";
  out += s.mute ? "yes" : "no";
  out += "\nvolume = " + std::to_string(s.volume);
  out += "\nscaling = ";
  out += s.scaling == Scaling::kSmooth ? "smooth" : "integer";
  out += "\n";
  // Left out at their defaults, as most players never change them.
  if (s.calm) out += "calm = yes\n";
  if (s.pace != Settings{}.pace) out += "pace = " + std::to_string(s.pace) + "\n";
  FormatBindings(s.keys, out);
  FormatBindings(s.pad, out);
  return out;
}

std::string MergeSettings(std::string_view text, const Settings& s) {
  // Each of the game's keys with its value in the new settings; none: the
  // key is left out (a scale chosen for the screen).
  const std::string fresh = FormatSettings(s);
  std::vector<std::pair<std::string, std::string>> mine;  // key, its whole line
  for (std::size_t at = 0; at < fresh.size();) {
    const std::size_t end = fresh.find('\n', at);
    const std::string_view line(fresh.data() + at, end - at);
    at = end + 1;
    if (line.empty() || line.front() == '#') continue;
    mine.emplace_back(AsciiLower(Trim(line.substr(0, line.find('=')))), std::string(line));
  }
  std::string out;
  std::vector<std::string> written;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    const std::string_view line = Trim(raw);
    const std::size_t eq = line.find('=');
    const std::string key = eq == std::string_view::npos || line.empty() || line.front() == '#' || line.front() == ';'
                                ? std::string()
                                : AsciiLower(Trim(line.substr(0, eq)));
    if (key.empty() || !OwnKey(key)) {
      out.append(raw);
      out += '\n';
      continue;
    }
    // The first line of one of the game's keys takes its new value; a
    // repeat of it, which would win when read, goes.
    if (std::find(written.begin(), written.end(), key) != written.end()) continue;
    written.push_back(key);
    for (const auto& [k, whole] : mine) {
      if (k == key) out += whole + '\n';
    }
  }
  for (const auto& [k, whole] : mine) {
    if (std::find(written.begin(), written.end(), k) == written.end()) out += whole + '\n';
  }
  return out;
}

SettingsFile::SettingsFile(std::string folder, Warn warn) : folder_(std::move(folder)), warn_(std::move(warn)) {}

std::string SettingsFile::Path() const { return folder_ + "/settings.ini"; }

Settings SettingsFile::Load() {
  const Settings defaults;
  if (folder_.empty()) return defaults;
  const std::string path = Path();
  const FileContents file = ReadFileUpTo(path, kMaxBytes);
  if (file.status == FileContents::Status::kMissing) return defaults;
  if (file.status == FileContents::Status::kRead && LooksLikeText(file.bytes)) {
    std::vector<std::string> warnings;
    bool mend = false;
    const Settings s = ParseSettings(file.bytes, defaults, warnings, &mend);
    for (std::size_t i = 0; i < warnings.size() && i < kMaxWarnings; ++i) {
      if (warn_) warn_(path + ": " + warnings[i] + "; ignored");
    }
    if (warnings.size() > kMaxWarnings && warn_) {
      warn_(path + ": " + std::to_string(warnings.size() - kMaxWarnings) + " more lines ignored");
    }
    // Written back at once, so that what was just told is not told again
    // at the next start; a failure to write is told by Save.
    if (mend) Save(s);
    return s;
  }
  // A device holds no saved settings, and takes the new ones.
  if (file.status == FileContents::Status::kNotAFile && IsCharacterDevice(path)) return defaults;
  const std::string why = file.status == FileContents::Status::kRead ? "not a text file" : file.why;
  // A folder or a pipe is not ours to move; a file that could not
  // be read (too many open files, a disk error) may be good: each stays.
  if (file.status == FileContents::Status::kFolder || file.status == FileContents::Status::kNotAFile ||
      file.status == FileContents::Status::kUnreadable) {
    blocked_ = true;
    if (warn_) warn_(path + ": " + why + "; using the default settings, which will not be saved");
    return defaults;
  }
  std::string moveWhy;
  const std::string aside = MoveAside(path, moveWhy);
  if (aside.empty()) blocked_ = true;
  if (warn_) {
    warn_(path + ": " + why + "; using the default settings" +
          (aside.empty() ? " (the file cannot be moved aside: " + moveWhy + ", so settings will not be saved)"
                         : ", the file is kept as " + aside));
  }
  return defaults;
}

bool SettingsFile::Save(const Settings& s) {
  if (folder_.empty() || blocked_) return false;
  std::string why;
  if (!MakeFolders(folder_, why)) {
    if (!warnedWrite_ && warn_) warn_("cannot save the settings: " + why);
    warnedWrite_ = true;
    return false;
  }
  // The player's own lines (comments, keys of another version, even bad
  // ones) stay as they are; only the game's keys change.
  const FileContents now = ReadFileUpTo(Path(), kMaxBytes);
  const std::string text = now.status == FileContents::Status::kRead && LooksLikeText(now.bytes)
                               ? MergeSettings(now.bytes, s)
                               : FormatSettings(s);
  if (WriteWholeFile(Path(), text, why)) return true;
  if (!warnedWrite_ && warn_) warn_("cannot save the settings: " + why);
  warnedWrite_ = true;
  return false;
}

Settings SettingsKeeper::Wanted(const Settings& now) {
  Settings want = saved_;
  const auto follow = [](bool& touched, bool changed, auto& wanted, const auto& value) {
    touched = touched || changed;
    if (touched) wanted = value;
  };
  follow(touched_.enhanced, now.enhanced != atStart_.enhanced, want.enhanced, now.enhanced);
  follow(touched_.speed, now.speed != atStart_.speed, want.speed, now.speed);
  follow(touched_.scale, now.scale != atStart_.scale, want.scale, now.scale);
  follow(touched_.fullscreen, now.fullscreen != atStart_.fullscreen, want.fullscreen, now.fullscreen);
  follow(touched_.mute, now.mute != atStart_.mute, want.mute, now.mute);
  follow(touched_.scaling, now.scaling != atStart_.scaling, want.scaling, now.scaling);
  follow(touched_.volume, now.volume != atStart_.volume, want.volume, now.volume);
  follow(touched_.calm, now.calm != atStart_.calm, want.calm, now.calm);
  follow(touched_.pace, now.pace != atStart_.pace, want.pace, now.pace);
  follow(touched_.keys, now.keys != atStart_.keys, want.keys, now.keys);
  follow(touched_.pad, now.pad != atStart_.pad, want.pad, now.pad);
  return want;
}

std::optional<Settings> SettingsKeeper::Due(const Settings& now, std::int64_t nowMs, bool ending) {
  const Settings want = Wanted(now);
  if (want == saved_) return std::nullopt;
  if (!ending && lastWriteMs_ && nowMs - *lastWriteMs_ < kMinGapMs) return std::nullopt;
  return want;
}

std::optional<std::int64_t> SettingsKeeper::NextDueMs(const Settings& now) {
  if (Wanted(now) == saved_) return std::nullopt;
  return lastWriteMs_ ? *lastWriteMs_ + kMinGapMs : 0;
}

void SettingsKeeper::Written(const Settings& s, std::int64_t nowMs, bool ok) {
  if (ok) saved_ = s;
  lastWriteMs_ = nowMs;
}

}  // namespace gulpo
