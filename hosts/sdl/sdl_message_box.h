#pragma once
// The game's own error box: a small window with the message and an OK
// button, shown by the game's own process. (SDL's message box runs in a
// child process on X11, which outlives a game that is killed meanwhile.)
// It closes on Enter, Esc, Space, the button or the window's close.

#include <string>
#include <vector>

#include "host/host.h"

namespace gulpo {

// Shows the box until the player closes it. Returns false, showing
// nothing, when no window or no font is to be had. Needs SDL's video.
bool ShowErrorBox(const std::string& title, const std::string& message, TextRenderer& text);

// The message broken into lines no wider than `width` pixels at `points`:
// at spaces where it can, inside a word too long for a line.
std::vector<std::string> WrapText(const std::string& message, int width, float points, TextRenderer& text);

}  // namespace gulpo
