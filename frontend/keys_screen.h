#pragma once
// The keys screen that K opens between games: every action with its key and
// its pad button in the game's own captions, and a walk through the actions
// asking each in turn for its key or button: a key pressed binds the key, a
// pad's button the button. One another action has is refused with a caption
// saying whose it is; Esc leaves the asked action as it was. After the last
// one, Enter (or Esc) closes the screen, D puts every key and button back
// as it came and K asks them all again. Each is kept in the bindings the
// moment it is pressed, so a window closed with the screen open loses
// nothing.
//
// The screen owns its own picture: the host shows it in the game's place
// while it is open and hands it no key or button meanwhile, so the session,
// its recording and its trace never hear of it.

#include <optional>
#include <string>
#include <vector>

#include "game/form.h"
#include "host/host.h"
#include "input/key_bindings.h"
#include "input/pad_bindings.h"
#include "view/compose.h"
#include "view/label.h"

namespace gulpo {

class KeysScreen {
 public:
  // `keys` and `pad` are changed in place and must outlive the screen.
  KeysScreen(KeyBindings& keys, PadBindings& pad, TextRenderer& text);

  // A key-down on the keyboard, as the host reads it (never translated).
  void Key(int vk);
  // A pad's button pressed.
  void Button(PadButton b);
  bool Closed() const { return closed_; }
  // The action asked for now; none once every action has been asked.
  std::optional<Action> Asking() const { return asking_; }
  // What the screen says under the list: the question, a refusal, or the
  // closing choices.
  const std::string& Caption() const { return caption_.caption; }

  // Brings the picture up to date; the regions that changed (all of it the
  // first time).
  const std::vector<Rect>& Refresh();
  const Frame& Picture() const { return frame_; }

 private:
  void Ask(std::size_t index);
  void ShowKeys();
  // Binds the asked action to `code` of `b`, or says why not.
  void Take(Bindings& b, int code);

  KeyBindings* keys_;
  PadBindings* pad_;
  std::optional<Action> asking_;
  bool closed_ = false;
  Label title_;
  std::vector<Label> names_;     // by action
  std::vector<Label> keyNames_;  // by action
  std::vector<Label> buttonNames_;  // by action
  Label caption_;
  Label help_;
  std::vector<const Label*> all_;
  LayerComposer composer_;
  Frame frame_;
};

}  // namespace gulpo
