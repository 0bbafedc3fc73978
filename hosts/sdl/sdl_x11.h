#pragma once
// The game's window on X11, where SDL leaves it to fend for itself.
//
// The game's window destroyed from outside (a tool or a window manager that
// destroys it instead of asking it to close): on X11 every later request on
// it fails, and Xlib's default answer to that is to end the program with an
// error. The watch takes those failures and the window's destruction as the
// player closing the window, so the game ends as from its close: status 0.

#include <SDL.h>

namespace gulpo {

class X11WindowWatch {
 public:
  // Puts the watch's error handler under SDL's, before SDL starts: SDL
  // passes on what it does not handle itself, and puts this one back when
  // it ends, while its last requests about a gone window are answered.
  static void InstallErrorHandler();

  X11WindowWatch() = default;
  X11WindowWatch(const X11WindowWatch&) = delete;
  X11WindowWatch& operator=(const X11WindowWatch&) = delete;
  ~X11WindowWatch();

  // Starts watching `window`; does nothing unless it is an X11 window.
  void Start(SDL_Window* window);
  // Reads the window system's own events (SDL_SYSWMEVENT).
  void Handle(const SDL_Event& ev);
  // Whether the window was destroyed from outside.
  bool Gone() const;
};

// Whether a window manager runs that can make `window` fullscreen. Without
// one nobody answers SDL's request, yet SDL takes the window for as large as
// the screen. True where the window is not an X11 one (there the system
// itself does it).
bool WindowManagerCanFullscreen(SDL_Window* window);

}  // namespace gulpo
