// The player's own keys: one table of bindings run through the settings
// file and through the keys screen, which must agree; what a bound key
// becomes for the game; and the file written back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/settings_file.h"
#include "frontend/keys_screen.h"
#include "host/host.h"
#include "input/key_bindings.h"
#include "tests/files/file_faults.h"

namespace gulpo {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;  // action word, key name

struct BindCase {
  const char* what;
  Pairs wished;     // in the order asked for
  Pairs expected;   // the actions that end on another key than their own
  std::size_t refused;
  bool fileOnly = false;  // the screen cannot ask it (an unknown action, a swap in one go)
};

Pairs EveryActionOn(const std::string& key) {
  Pairs all;
  for (const ActionInfo& a : Actions()) all.emplace_back(std::string(a.word), key);
  return all;
}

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
    {"an unknown action", {{"fire", "A"}}, {}, 1, true},
    {"a swap of two keys", {{"left", "Right"}, {"right", "Left"}}, {{"left", "Right"}, {"right", "Left"}}, 0, true},
    {"a refusal gives a key back that refuses one more", {{"coin", "Left"}, {"left", "Escape"}}, {}, 2, true},
};

KeyBindings Expected(const Pairs& moved) {
  KeyBindings keys;
  for (const auto& [action, key] : moved) {
    EXPECT_EQ(keys.Bind(*ActionNamed(action), KeyFromName(key)).refusal, KeyBindings::Refusal::kNone) << action;
  }
  return keys;
}

std::string Described(const KeyBindings& keys) {
  std::string out;
  for (const ActionInfo& a : Actions()) out += std::string(a.word) + "=" + std::string(KeyName(keys.KeyOf(a.action))) + " ";
  return out;
}

// The same words for every action on its own key but those `moved`.
std::string Described(const Pairs& moved) {
  std::string out;
  for (const ActionInfo& a : Actions()) {
    std::string key(KeyName(a.gameKey));
    for (const auto& [action, to] : moved) {
      if (action == a.word) key = KeyName(KeyFromName(to));
    }
    out += std::string(a.word) + "=" + key + " ";
  }
  return out;
}

class NoText final : public TextRenderer {
 public:
  const TextImage& Render(const std::string&, float) override { return image_; }

 private:
  TextImage image_;
};

// The keys screen asked in its order: each action gets the keys wished for
// it, a refused one leaving it asked, and Esc when none was taken.
KeyBindings ThroughTheScreen(const Pairs& wished, std::size_t& refused) {
  KeyBindings keys;
  NoText text;
  KeysScreen screen(keys, text);
  for (const ActionInfo& a : Actions()) {
    EXPECT_EQ(screen.Asking(), a.action);
    for (const auto& [action, key] : wished) {
      if (action != a.word || screen.Asking() != a.action) continue;
      const int vk = KeyFromName(key);
      screen.Key(vk == 0 ? 255 : vk);  // 255: a key the toolkit has no name for
      if (screen.Asking() == a.action) ++refused;
    }
    if (screen.Asking() == a.action) screen.Key(VK_ESCAPE);
  }
  EXPECT_FALSE(screen.Asking().has_value());
  screen.Key(13);
  EXPECT_TRUE(screen.Closed());
  return keys;
}

TEST(KeyBindings, TheSettingsFileAndTheKeysScreenAgreeOnEachCase) {
  for (const BindCase& c : kCases) {
    std::string text = "speed = turbo\n";
    for (const auto& [action, key] : c.wished) text += "bind." + action + " = " + key + "\n";
    std::vector<std::string> warnings;
    const Settings s = ParseSettings(text, Settings{}, warnings);
    EXPECT_EQ(Described(s.keys), Described(c.expected)) << c.what;
    EXPECT_EQ(warnings.size(), c.refused) << c.what << (warnings.empty() ? "" : ": " + warnings[0]);
    EXPECT_EQ(s.speed, 2) << c.what << ": the other settings still count";
    if (c.fileOnly) continue;
    std::size_t refused = 0;
    EXPECT_EQ(Described(ThroughTheScreen(c.wished, refused)), Described(c.expected)) << c.what;
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

TEST(KeyBindings, EveryWarningNamesItsLineAndWhatIsKept) {
  std::vector<std::string> warnings;
  ParseSettings("bind.fire = A\nbind.left = Nokey\nbind.coin = Left\nbind.up = K\n", Settings{}, warnings);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0], "line 1: unknown setting \"bind.fire\"");
  EXPECT_EQ(warnings[1], "line 2: bind.left: no key is named \"Nokey\"; Left kept");
  EXPECT_EQ(warnings[3], "line 3: bind.coin: Left is the key for left; I kept");
  EXPECT_EQ(warnings[2], "line 4: bind.up: K opens the keys screen; Up kept");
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

TEST(KeysScreen, RefusesAKeyInUseSayingWhoseAndPutsEveryKeyBack) {
  KeyBindings keys;
  NoText text;
  KeysScreen screen(keys, text);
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
  while (screen.Asking()) screen.Key(VK_ESCAPE);
  screen.Key(kKeysScreenKey);
  EXPECT_EQ(screen.Asking(), Action::kMoveLeft) << "K asks them all again";
  while (screen.Asking()) screen.Key(VK_ESCAPE);
  screen.Key('D');
  EXPECT_TRUE(keys.IsDefault()) << "D puts every key back";
  EXPECT_FALSE(screen.Closed());
  screen.Key(VK_ESCAPE);
  EXPECT_TRUE(screen.Closed());
}

// Only moved keys are written, they read back as written, and a file put
// back to the default keys loses its bind lines but keeps the player's own.
TEST(KeyBindings, TheFileKeepsOnlyTheMovedKeys) {
  Settings moved;
  moved.keys = Expected({{"left", "A"}, {"right", "Left"}, {"quit", "Keypad ."}});
  const std::string text = FormatSettings(moved);
  EXPECT_NE(text.find("\nbind.left = A\nbind.right = Left\nbind.quit = Keypad .\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("bind.up"), std::string::npos) << text;
  std::vector<std::string> warnings;
  EXPECT_EQ(ParseSettings(text, Settings{}, warnings), moved);
  EXPECT_TRUE(warnings.empty());

  const std::string merged = MergeSettings("bind.left = Right\nbind.fire = A\nbind.left = B\n# mine\n", Settings{});
  EXPECT_EQ(merged.find("bind.left"), std::string::npos) << merged;
  EXPECT_NE(merged.find("bind.fire = A\n# mine\n"), std::string::npos) << merged;
}

// A file whose bindings cannot all be used is told once: the refused lines
// are written back as the keys in use.
TEST(KeyBindings, ABadBindingIsToldAtOneStartOnly) {
  testing::TempFolder tmp;
  std::filesystem::create_directories(tmp / "gulpo");
  testing::WriteText(tmp / "gulpo/settings.ini", "bind.left = A\nbind.up = A\nbind.fire = B\n");
  for (const std::size_t told : {2u, 1u}) {
    testing::Warnings warnings;
    const Settings s = SettingsFile(tmp / "gulpo", warnings.Sink()).Load();
    EXPECT_EQ(warnings.lines.size(), told);
    EXPECT_EQ(s.keys.KeyOf(Action::kMoveLeft), 'A');
    EXPECT_EQ(s.keys.KeyOf(Action::kMoveUp), VK_UP);
  }
  const std::string now = testing::ReadText(tmp / "gulpo/settings.ini");
  EXPECT_EQ(now.rfind("bind.left = A\nbind.fire = B\n", 0), 0u) << now;
}

}  // namespace
}  // namespace gulpo
