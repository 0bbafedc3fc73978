#include "frontend/keys_screen.h"

#include <span>

namespace gulpo {
namespace {

// The attract screen's sizes and colours: the same captions, in a list.
constexpr float kTitleSize = 18.0f;
constexpr float kRowSize = 12.0f;
constexpr float kHelpSize = 8.25f;
constexpr int kTop = 44;
constexpr int kRowHeight = 26;
constexpr int kCaptionTop = kTop + static_cast<int>(kActionCount) * kRowHeight + 6;
constexpr int kEnter = 13;
constexpr const char* kAskHelp = "ESC KEEPS THIS ONE AS IT IS";
constexpr const char* kDoneCaption = "ENTER: DONE   D: KEYS AS THEY CAME   K: AGAIN";
constexpr const char* kDoneHelp = "THE KEYS ARE KEPT FOR THE NEXT TIME";

// The game's captions are capitals throughout.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

KeysScreen::KeysScreen(KeyBindings& keys, TextRenderer& text)
    : keys_(&keys),
      title_({4, 8, 441, 29}, "KEYS", kYellowBGR, true, Align::Center, kTitleSize),
      caption_({4, kCaptionTop, 441, 25}, "", kYellowBGR, true, Align::Center, kRowSize),
      help_({4, kCaptionTop + 28, 441, 13}, "", kGreyBGR, true, Align::Center, kHelpSize),
      composer_(text) {
  names_.reserve(kActionCount);
  keyNames_.reserve(kActionCount);
  for (std::size_t i = 0; i < kActionCount; ++i) {
    const int y = kTop + static_cast<int>(i) * kRowHeight;
    names_.emplace_back(Rect{24, y, 240, 24}, std::string(Actions()[i].caption), kWhiteBGR, true, Align::Left,
                        kRowSize);
    keyNames_.emplace_back(Rect{272, y, 160, 24}, "", kWhiteBGR, true, Align::Right, kRowSize);
  }
  all_.push_back(&title_);
  for (const Label& l : names_) all_.push_back(&l);
  for (const Label& l : keyNames_) all_.push_back(&l);
  all_.push_back(&caption_);
  all_.push_back(&help_);
  Ask(0);
}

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
    keyNames_[i].caption = Upper(KeyName(keys_->KeyOf(Actions()[i].action)));
    names_[i].SetColor(asked ? kYellowBGR : kGreyBGR);
    keyNames_[i].SetColor(asked ? kYellowBGR : kWhiteBGR);
  }
}

void KeysScreen::Key(int vk) {
  if (closed_) return;
  if (!asking_) {
    if (vk == kEnter || vk == VK_ESCAPE) closed_ = true;
    else if (vk == 'D') keys_->Reset(), ShowKeys();
    else if (vk == kKeysScreenKey) Ask(0);
    return;
  }
  const auto next = static_cast<std::size_t>(*asking_) + 1;
  if (vk == VK_ESCAPE) return Ask(next);
  const KeyBindings::Outcome outcome = keys_->Bind(*asking_, vk);
  if (outcome.refusal != KeyBindings::Refusal::kNone) {
    caption_.caption = RefusalText(vk, outcome);
    help_.caption = kAskHelp;
    return;
  }
  Ask(next);
}

const std::vector<Rect>& KeysScreen::Refresh() {
  Layers layers;
  layers.labels = std::span<const Label* const>(all_.data(), all_.size());
  return composer_.Update(layers, Canvas{frame_.pixels.data(), Frame::width, Frame::height});
}

}  // namespace gulpo
