#pragma once
// The hall of fame screen: the best kept games, one line each, drawn with
// the game's own labels on black in the attract screen's colours. Up and
// down choose a line, Enter (or Space, 1 or a pad's Start) asks to watch it, Esc (or H)
// goes back. It knows nothing of files: its host hands it the lines and
// watches the game a chosen line names.

#include <array>
#include <string>
#include <vector>

#include "game/form.h"
#include "view/compose.h"
#include "view/label.h"

namespace gulpo {

// One kept game as the screen lists it; `problem` set: it cannot be watched.
struct FameLine {
  std::string score, level, speed, date, length;
  std::string problem;
  std::string path;  // the kept game's file, for its host
};

// What the screen says of its keys: the keyboard's by default; a host
// played by touch names its own buttons.
struct FameWords {
  std::string help = "(Up) (Down) Choose   (Enter) Watch   (Esc) Back";
  std::string watch = "ENTER WATCHES THIS GAME";
};

class HallOfFameScreen {
 public:
  static constexpr std::size_t kLines = 10;
  // The sizes its labels are drawn at (the title as the attract screen's
  // large captions, the help as the cabinet's key help): a host whose
  // glyphs are baked ahead of time (the page) bakes these too.
  static constexpr float kTitlePoints = 18.0f, kLinePoints = 12.0f, kHelpPoints = 8.25f;
  static constexpr std::array<float, 3> kPointSizes{kTitlePoints, kLinePoints, kHelpPoints};
  enum class Choice { kNone, kBack, kWatch };

  // At most kLines of `lines`, best first, drawn with `text` (which must
  // outlive the screen).
  HallOfFameScreen(std::vector<FameLine> lines, TextRenderer& text, FameWords words = {});
  HallOfFameScreen(const HallOfFameScreen&) = delete;
  HallOfFameScreen& operator=(const HallOfFameScreen&) = delete;

  // A key-down (its virtual-key code): what the host is to do.
  Choice Key(int vk);
  // The line chosen (from 0); meaningful while there is one.
  std::size_t Selected() const { return selected_; }

  // Brings `frame` up to date and returns the regions of it that changed;
  // the first call draws it all.
  const std::vector<Rect>& Compose(Frame& frame);

 private:
  static constexpr std::size_t kColumns = 5;
  void Mark();

  std::vector<FameLine> lines_;
  std::size_t selected_ = 0;
  std::string watch_;  // the caption under a line that can be watched
  Label title_, caption_, help_;
  std::array<Label, kColumns> heads_;
  std::vector<Label> cells_;  // kColumns to a line
  std::vector<const Label*> all_;
  LayerComposer composer_;
};

}  // namespace gulpo
