/*
 * Builds the key-binding screen as three labels per action (its name, its key, its pad button)
 * plus a title, a caption and a help line, all gathered in all_ for the composer. Ask moves the
 * walk to an action index and ShowKeys rewrites every key and button name from the bindings. Key
 * and Button feed Take, which binds through the shared Bindings interface and then advances or
 * explains a refusal. Once no action is asked, Key handles the closing choices, and after closing
 * it ignores everything.
 */
#include "frontend/keys_screen.h"

#include <span>

namespace gulpo {
namespace {

// The attract screen's sizes and colours: the same captions, in a list.
constexpr float kTitleSize = 18.0f;
constexpr float kRowSize = 12.0f;
constexpr float kHelpSize = 8.25f;
constexpr float kButtonSize = 9.75f;
constexpr int kTop = 44;
// The columns: the action, its key, its pad button.
constexpr int kNameX = 12, kKeyX = 200, kButtonX = 318, kRightEdge = 443;
constexpr int kRowHeight = 26;
// The caption sits 6 pixels under the last row: N actions put it at 44 + 26 * N + 6, so 8 actions
// would put it at 258.
constexpr int kCaptionTop = kTop + static_cast<int>(kActionCount) * kRowHeight + 6;
constexpr int kEnter = 13;
constexpr const char* kAskHelp = "OR A PAD'S BUTTON   ESC KEEPS THIS ONE AS IT IS";
constexpr const char* kDoneCaption = "ENTER: DONE   D: ALL AS THEY CAME   K: AGAIN";
constexpr const char* kDoneHelp = "THE KEYS AND BUTTONS ARE KEPT FOR THE NEXT TIME";

}  // namespace

KeysScreen::KeysScreen(KeyBindings& keys, PadBindings& pad, TextRenderer& text)
    : keys_(&keys),
      pad_(&pad),
      title_({4, 8, 441, 29}, "KEYS", kYellowBGR, true, Align::Center, kTitleSize),
      caption_({4, kCaptionTop, 441, 25}, "", kYellowBGR, true, Align::Center, kRowSize),
      help_({4, kCaptionTop + 28, 441, 13}, "", kGreyBGR, true, Align::Center, kHelpSize),
      composer_(text) {
  // All three vectors are complete before all_ takes their labels' addresses, so no later growth
  // can move them.
  names_.reserve(kActionCount);
  keyNames_.reserve(kActionCount);
  buttonNames_.reserve(kActionCount);
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const int y = kTop + static_cast<int>(i) * kRowHeight;
    names_.emplace_back(Rect{kNameX, y, kKeyX - kNameX, 24}, std::string(Actions()[i].caption), kWhiteBGR, true,
                        Align::Left, kRowSize);
    // The key box stops 8 pixels short of the button column (110 wide), so a right-aligned key
    // name cannot run into the button name.
    keyNames_.emplace_back(Rect{kKeyX, y, kButtonX - kKeyX - 8, 24}, "", kWhiteBGR, true, Align::Right, kRowSize);
    buttonNames_.emplace_back(Rect{kButtonX, y + 3, kRightEdge - kButtonX, 21}, "", kWhiteBGR, true, Align::Right,
                              kButtonSize);
  }
  all_.push_back(&title_);
  for (const Label& l : names_) all_.push_back(&l);
  for (const Label& l : keyNames_) all_.push_back(&l);
  for (const Label& l : buttonNames_) all_.push_back(&l);
  all_.push_back(&caption_);
  all_.push_back(&help_);
  // The screen opens already asking for the first action.
  Ask(0);
}

// An index past the last action ends the walk: asking_ empties and the closing choices show.
// Callers pass the asked action's value plus one, so the actions' values must match their order in
// Actions().
void KeysScreen::Ask(std::size_t index) {
  if (index < kActionCount) {
    asking_ = Actions()[index].action;
    caption_.caption = "PRESS THE KEY FOR " + std::string(Actions()[index].caption);
    help_.caption = kAskHelp;
  } else {
    asking_.reset();
    caption_.caption = kDoneCaption;
    help_.caption = kDoneHelp;
  }
  ShowKeys();
}

void KeysScreen::ShowKeys() {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const bool asked = asking_ && *asking_ == Actions()[i].action;
    const Action a = Actions()[i].action;
    keyNames_[i].caption = keys_->Kind().captionOf(keys_->KeyOf(a));
    buttonNames_[i].caption = pad_->Kind().captionOf(pad_->CodeOf(a));
    // The asked row is yellow in all three columns; on other rows the name and button are grey and
    // the key white.
    names_[i].SetColor(asked ? kYellowBGR : kGreyBGR);
    keyNames_[i].SetColor(asked ? kYellowBGR : kWhiteBGR);
    buttonNames_[i].SetColor(asked ? kYellowBGR : kGreyBGR);
  }
}

void KeysScreen::Key(int vk) {
  // A closed screen ignores every key.
  if (closed_) return;
  if (!asking_) {
    if (vk == kEnter || vk == VK_ESCAPE) {
      closed_ = true;
    } else if (vk == 'D') {
      // D resets both bindings and redraws the names but stays on the closing choices.
      keys_->Reset();
      pad_->Reset();
      ShowKeys();
    } else if (vk == kKeysScreenKey) {
      // kKeysScreenKey restarts the walk from the first action.
      Ask(0);
    }
    return;
  }
  // Esc skips the asked action, leaving its binding as it was.
  if (vk == VK_ESCAPE) return Ask(static_cast<std::size_t>(*asking_) + 1);
  // Any other key, arrows included, is offered as the asked action's key.
  Take(*keys_, vk);
}

void KeysScreen::Button(PadButton b) {
  // Buttons count only during the walk, and the button's enum value is the code bound.
  if (!closed_ && asking_) Take(*pad_, static_cast<int>(b));
}

void KeysScreen::Take(Bindings& b, int code) {
  // On a refusal the same action stays asked and the caption gives the reason, so the player can
  // press another key or button.
  const Bindings::Outcome outcome = b.Bind(*asking_, code);
  if (outcome.refusal != Bindings::Refusal::kNone) {
    caption_.caption = RefusalText(b.Kind(), code, outcome);
    help_.caption = kAskHelp;
    return;
  }
  Ask(static_cast<std::size_t>(*asking_) + 1);
}

const std::vector<Rect>& KeysScreen::Refresh() {
  Layers layers;
  layers.labels = std::span<const Label* const>(all_.data(), all_.size());
  // Only the label layer is filled, and the picture is drawn into frame_, which Picture returns.
  return composer_.Update(layers, Canvas{frame_.pixels.data(), Frame::width, Frame::height});
}

}  // namespace gulpo
