// The player's own keys and pad buttons: one table of bindings run through
// the settings file and through the keys screen, which must agree; what a
// bound key or button becomes for the game; and the file written back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/settings_file.h"
#include "frontend/keys_screen.h"
#include "host/host.h"
#include "input/key_bindings.h"
#include "input/pad_bindings.h"
#include "tests/files/file_faults.h"
#include "tests/support/no_text.h"

namespace gulpo {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;  // action word, key or button name
using testing::NoText;

// What a case binds: the keyboard's keys (bind.ACTION) or a pad's buttons
// (bind.pad.ACTION).
enum class Via { kKeys, kPad };

struct BindCase {
  const char* what;
  Pairs wished;     // in the order asked for
  Pairs expected;   // the actions that end on another key (button) than their own
  std::size_t refused;
  bool fileOnly = false;  // the screen cannot ask it (an unknown action, a swap in one go)
  Via via = Via::kKeys;
};

Pairs EveryActionOn(const std::string& key) {
  Pairs all;
  for (const ActionInfo& a : Actions()) all.emplace_back(std::string(a.word), key);
  return all;
}

constexpr bool kBoth = false, kFileOnly = true;

const BindCase kCases[] = {
    {"one key moved", {{"left", "A"}}, {{"left", "A"}}, 0},
    {"the four directions moved", {{"left", "A"}, {"up", "W"}, {"right", "D"}, {"down", "X"}},
     {{"left", "A"}, {"up", "W"}, {"right", "D"}, {"down", "X"}}, 0},
    {"names in any letter case", {{"left", "keypad 4"}, {"quit", "q"}}, {{"left", "Keypad 4"}, {"quit", "Q"}}, 0},
    {"an action on its own key", {{"left", "Left"}}, {}, 0},
    {"a key with no such name", {{"left", "Nokey"}}, {}, 1},
    {"K, which opens the keys screen", {{"coin", "K"}}, {}, 1},
    {"a key another action keeps", {{"coin", "Left"}}, {}, 1},
    {"two actions on one key: the later gives way", {{"left", "A"}, {"up", "A"}}, {{"left", "A"}}, 1},
    {"every action on one key: the first keeps it", EveryActionOn("A"), {{"left", "A"}}, kActionCount - 1},
    {"a key freed by a move", {{"left", "A"}, {"coin", "Left"}}, {{"left", "A"}, {"coin", "Left"}}, 0},
    {"an unknown action", {{"fire", "A"}}, {}, 1, kFileOnly},
    {"a swap of two keys", {{"left", "Right"}, {"right", "Left"}}, {{"left", "Right"}, {"right", "Left"}}, 0, kFileOnly},
    {"a refusal gives a key back that refuses one more", {{"coin", "Left"}, {"left", "Escape"}}, {}, 2, kFileOnly},

    {"pad: one button moved", {{"left", "a"}}, {{"left", "a"}}, 0, kBoth, Via::kPad},
    {"pad: buttons for actions that had none", {{"quit", "guide"}, {"jump", "y"}}, {{"quit", "guide"}, {"jump", "y"}},
     0, kBoth, Via::kPad},
    {"pad: names in any letter case", {{"coin", "X"}, {"pause", "RightShoulder"}},
     {{"coin", "x"}, {"pause", "rightshoulder"}}, 0, kBoth, Via::kPad},
    {"pad: a button with no such name", {{"left", "lefttrigger"}}, {}, 1, kBoth, Via::kPad},
    {"pad: a button another action keeps", {{"pause", "back"}}, {}, 1, kBoth, Via::kPad},
    {"pad: two actions on one button: the later gives way", {{"left", "a"}, {"up", "a"}}, {{"left", "a"}}, 1, kBoth,
     Via::kPad},
    {"pad: every action on one button: the first keeps it, the d-pad the rest", EveryActionOn("b"),
     {{"left", "b"}}, kActionCount - 1, kBoth, Via::kPad},
    {"pad: a button freed by a move", {{"left", "a"}, {"pause", "dpleft"}}, {{"left", "a"}, {"pause", "dpleft"}}, 0,
     kBoth, Via::kPad},
    {"pad: an unknown action", {{"fire", "a"}}, {}, 1, kFileOnly, Via::kPad},
    {"pad: a swap of two buttons", {{"left", "dpright"}, {"right", "dpleft"}},
     {{"left", "dpright"}, {"right", "dpleft"}}, 0, kFileOnly, Via::kPad},
    {"pad: a refusal gives a button back that refuses one more", {{"coin", "dpleft"}, {"left", "start"}}, {}, 2,
     kFileOnly, Via::kPad},
};

const BindingKind& KindOf(Via via) { return via == Via::kPad ? PadButtonKind() : KeyKind(); }

KeyBindings Expected(const Pairs& moved) {
  KeyBindings keys;
  for (const auto& [action, key] : moved) {
    EXPECT_EQ(keys.Bind(*ActionNamed(action), KeyFromName(key)).refusal, KeyBindings::Refusal::kNone) << action;
  }
  return keys;
}

PadBindings ExpectedButtons(const Pairs& moved) {
  PadBindings pad;
  for (const auto& [action, button] : moved) {
    EXPECT_EQ(pad.Bind(*ActionNamed(action), PadButtonNamed(button)).refusal, Bindings::Refusal::kNone) << action;
  }
  return pad;
}

std::string Described(const Bindings& b) {
  std::string out;
  for (const ActionInfo& a : Actions()) out += std::string(a.word) + "=" + std::string(b.Kind().nameOf(b.CodeOf(a.action))) + " ";
  return out;
}

// The same words for every action on its own key (button) but those `moved`.
std::string Described(const Pairs& moved, const BindingKind& kind) {
  std::string out;
  for (const ActionInfo& a : Actions()) {
    std::string name(kind.nameOf(kind.defaultOf(a.action)));
    for (const auto& [action, to] : moved) {
      if (action == a.word) name = kind.nameOf(kind.codeNamed(to));
    }
    out += std::string(a.word) + "=" + name + " ";
  }
  return out;
}

// The keys screen asked in its order: each action gets the keys (or a
// pad's buttons) wished for it, a refused one leaving it asked, and Esc
// when none was taken. What the screen did to the bindings of `via`; the
// others are left as they came.
std::string ThroughTheScreen(const Pairs& wished, Via via, std::size_t& refused) {
  KeyBindings keys;
  PadBindings pad;
  NoText text;
  KeysScreen screen(keys, pad, text);
  for (const ActionInfo& a : Actions()) {
    EXPECT_EQ(screen.Asking(), a.action);
    for (const auto& [action, name] : wished) {
      if (action != a.word || screen.Asking() != a.action) continue;
      if (via == Via::kPad) {
        screen.Button(PadButtonNamed(name));  // kNone: a button with no name the game knows
      } else {
        const int vk = KeyFromName(name);
        screen.Key(vk == 0 ? 255 : vk);  // 255: a key the toolkit has no name for
      }
      if (screen.Asking() == a.action) ++refused;
    }
    if (screen.Asking() == a.action) screen.Key(VK_ESCAPE);
  }
  EXPECT_FALSE(screen.Asking().has_value());
  screen.Key(13);
  EXPECT_TRUE(screen.Closed());
  EXPECT_TRUE(via == Via::kPad ? keys.IsDefault() : pad.IsDefault()) << "the other kind was left alone";
  return via == Via::kPad ? Described(pad) : Described(keys);
}

TEST(KeyBindings, TheSettingsFileAndTheKeysScreenAgreeOnEachCase) {
  for (const BindCase& c : kCases) {
    const BindingKind& kind = KindOf(c.via);
    std::string text = "speed = turbo\n";
    for (const auto& [action, key] : c.wished) text += std::string(kind.prefix) + action + " = " + key + "\n";
    std::vector<std::string> warnings;
    const Settings s = ParseSettings(text, Settings{}, warnings);
    const Bindings& read = c.via == Via::kPad ? static_cast<const Bindings&>(s.pad) : s.keys;
    EXPECT_EQ(Described(read), Described(c.expected, kind)) << c.what;
    EXPECT_TRUE(c.via == Via::kPad ? s.keys.IsDefault() : s.pad.IsDefault()) << c.what << ": the other kind is untouched";
    EXPECT_EQ(warnings.size(), c.refused) << c.what << (warnings.empty() ? "" : ": " + warnings[0]);
    EXPECT_EQ(s.speed, 2) << c.what << ": the other settings still count";
    if (c.fileOnly) continue;
    std::size_t refused = 0;
    EXPECT_EQ(ThroughTheScreen(c.wished, c.via, refused), Described(c.expected, kind)) << c.what;
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

TEST(KeyBindings, EveryWarningNamesItsLineAndWhatIsKept) {
  std::vector<std::string> warnings;
  ParseSettings("bind.fire = A\nbind.left = Nokey\nbind.coin = Left\nbind.up = K\n"
                "bind.pad.fire = a\nbind.pad.left = lefttrigger\nbind.pad.quit = back\nbind.pad.one = a\n"
                "bind.pad.two = a\n",
                Settings{}, warnings);
  const std::vector<std::string> expected = {
      "line 1: unknown setting \"bind.fire\"",
      "line 2: bind.left: no key is named \"Nokey\"; Left kept",
      "line 4: bind.up: K opens the keys screen; Up kept",
      "line 3: bind.coin: Left is the key for left; I kept",
      "line 5: unknown setting \"bind.pad.fire\"",
      "line 6: bind.pad.left: no button is named \"lefttrigger\"; dpleft kept",
      "line 9: bind.pad.two: a is the button for one; leftshoulder kept",
      "line 7: bind.pad.quit: back is the button for coin; none kept",
  };
  EXPECT_EQ(warnings, expected);
}

// What a key becomes for the game once left is on A and coin on Left.
TEST(KeyBindings, TranslateGivesTheGamesOwnKeys) {
  const KeyBindings keys = Expected({{"left", "A"}, {"coin", "Left"}});
  const struct {
    int pressed, game;
    const char* what;
  } cases[] = {
      {'A', VK_LEFT, "the key now on left"},
      {VK_LEFT, kKeyI, "left's old key, now coin's"},
      {kKeyI, 0, "coin's old key, now no action's"},
      {kKey1, kKey1, "an action still on its own key"},
      {'H', 'H', "a key no action has had"},
      {kKeysScreenKey, kKeysScreenKey, "K"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys.Translate(c.pressed), c.game) << c.what;
  EXPECT_EQ(KeyBindings().Translate('A'), 'A');
}

// What a pad's button becomes for the game: as the buttons come, and once
// left is on A and pause on the right shoulder.
TEST(PadBindings, TranslateGivesTheGamesOwnKeys) {
  const PadBindings own;
  const PadBindings moved = ExpectedButtons({{"left", "a"}, {"pause", "rightshoulder"}, {"quit", "guide"}});
  const struct {
    PadButton pressed;
    int own, moved;
    const char* what;
  } cases[] = {
      {PadButton::kDpadLeft, VK_LEFT, 0, "the d-pad's left, then no action's"},
      {PadButton::kA, 0, VK_LEFT, "A, then left"},
      {PadButton::kDpadDown, VK_DOWN, VK_DOWN, "an action left on its own button"},
      {PadButton::kBack, kKeyI, kKeyI, "Back inserts a coin"},
      {PadButton::kStart, kPadStart, kPadStart, "one player's button is the pad's start, which pauses a game too"},
      {PadButton::kLeftShoulder, kKey2, kKey2, "the left shoulder is two players"},
      {PadButton::kRightShoulder, kKey2, kKeyP, "the right shoulder follows the left until it has an action"},
      {PadButton::kGuide, 0, VK_ESCAPE, "Guide, then quit"},
      {PadButton::kNone, 0, 0, "no button"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(own.Translate(c.pressed), c.own) << c.what;
    EXPECT_EQ(moved.Translate(c.pressed), c.moved) << c.what;
  }
}

TEST(KeysScreen, RefusesAKeyInUseSayingWhoseAndPutsEveryKeyBack) {
  KeyBindings keys;
  PadBindings pad;
  NoText text;
  KeysScreen screen(keys, pad, text);
  EXPECT_EQ(screen.Caption(), "PRESS THE KEY FOR LEFT");
  screen.Key(kKeyI);
  EXPECT_EQ(screen.Asking(), Action::kMoveLeft);
  EXPECT_EQ(screen.Caption(), "I IS ALREADY THE KEY FOR INSERT COIN");
  screen.Key(kKeysScreenKey);
  EXPECT_EQ(screen.Caption(), "K OPENS THE KEYS SCREEN");
  screen.Key('A');
  EXPECT_EQ(keys.KeyOf(Action::kMoveLeft), 'A') << "kept the moment it is pressed";
  EXPECT_EQ(screen.Asking(), Action::kMoveUp);
  screen.Key(VK_ESCAPE);
  EXPECT_EQ(keys.KeyOf(Action::kMoveUp), VK_UP) << "Esc leaves it as it was";
  EXPECT_EQ(pad.ButtonOf(Action::kMoveUp), PadButton::kDpadUp) << "and its button too";
  screen.Button(PadButton::kBack);
  EXPECT_EQ(screen.Caption(), "BACK IS ALREADY THE BUTTON FOR INSERT COIN");
  EXPECT_EQ(screen.Asking(), Action::kMoveRight);
  screen.Button(PadButton::kB);
  EXPECT_EQ(pad.ButtonOf(Action::kMoveRight), PadButton::kB) << "a button binds the button";
  EXPECT_EQ(keys.KeyOf(Action::kMoveRight), VK_RIGHT) << "and leaves the key";
  EXPECT_EQ(screen.Asking(), Action::kMoveDown);
  while (screen.Asking()) screen.Key(VK_ESCAPE);
  screen.Button(PadButton::kA);
  EXPECT_EQ(pad.ButtonOf(Action::kCoin), PadButton::kBack) << "a button binds nothing once all were asked";
  screen.Key(kKeysScreenKey);
  EXPECT_EQ(screen.Asking(), Action::kMoveLeft) << "K asks them all again";
  while (screen.Asking()) screen.Key(VK_ESCAPE);
  screen.Key('D');
  EXPECT_TRUE(keys.IsDefault()) << "D puts every key back";
  EXPECT_TRUE(pad.IsDefault()) << "and every button";
  EXPECT_FALSE(screen.Closed());
  screen.Key(VK_ESCAPE);
  EXPECT_TRUE(screen.Closed());
}

// Only moved keys are written, they read back as written, and a file put
// back to the default keys loses its bind lines but keeps the player's own.
TEST(KeyBindings, TheFileKeepsOnlyTheMovedKeys) {
  Settings moved;
  moved.keys = Expected({{"left", "A"}, {"right", "Left"}, {"quit", "Keypad ."}});
  moved.pad = ExpectedButtons({{"left", "x"}, {"pause", "rightshoulder"}});
  const std::string text = FormatSettings(moved);
  EXPECT_NE(text.find("\nbind.left = A\nbind.right = Left\nbind.quit = Keypad .\n"
                      "bind.pad.left = x\nbind.pad.pause = rightshoulder\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("bind.up"), std::string::npos) << text;
  EXPECT_EQ(text.find("bind.pad.up"), std::string::npos) << text;
  std::vector<std::string> warnings;
  EXPECT_EQ(ParseSettings(text, Settings{}, warnings), moved);
  EXPECT_TRUE(warnings.empty());

  const std::string merged = MergeSettings(
      "bind.left = Right\nbind.fire = A\nbind.pad.up = a\nbind.pad.fire = b\nbind.left = B\n# mine\n", Settings{});
  EXPECT_EQ(merged.find("bind.left"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("bind.pad.up"), std::string::npos) << merged;
  EXPECT_NE(merged.find("bind.fire = A\nbind.pad.fire = b\n# mine\n"), std::string::npos) << merged;
}

// A file whose bindings cannot all be used is told once: the refused lines
// are written back as the keys in use.
TEST(KeyBindings, ABadBindingIsToldAtOneStartOnly) {
  testing::TempFolder tmp;
  std::filesystem::create_directories(tmp / "gulpo");
  testing::WriteText(tmp / "gulpo/settings.ini",
                     "bind.left = A\nbind.up = A\nbind.fire = B\nbind.pad.up = a\nbind.pad.down = a\n");
  for (const std::size_t told : {3u, 1u}) {
    testing::Warnings warnings;
    const Settings s = SettingsFile(tmp / "gulpo", warnings.Sink()).Load();
    EXPECT_EQ(warnings.lines.size(), told);
    EXPECT_EQ(s.keys.KeyOf(Action::kMoveLeft), 'A');
    EXPECT_EQ(s.keys.KeyOf(Action::kMoveUp), VK_UP);
    EXPECT_EQ(s.pad.ButtonOf(Action::kMoveUp), PadButton::kA);
    EXPECT_EQ(s.pad.ButtonOf(Action::kMoveDown), PadButton::kDpadDown);
  }
  const std::string now = testing::ReadText(tmp / "gulpo/settings.ini");
  EXPECT_EQ(now.rfind("bind.left = A\nbind.fire = B\nbind.pad.up = a\n", 0), 0u) << now;
}

}  // namespace
}  // namespace gulpo
