#include "hosts/sdl/sdl_x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace gulpo {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib's error handler takes no context, so what it needs lives here, for
// the one window the program ever has.
struct Watched {
  unsigned long window = 0;  // the X window's id; 0 while not watching
  bool gone = false;
  XErrorHandler previous = nullptr;
};
Watched watched;

// Errors about the game's own window can only mean it is gone (it is never
// touched otherwise than by SDL, correctly); any other error goes on to the
// handler there was before.
int OnXError(Display* display, XErrorEvent* e) {
  if (watched.window != 0 && e->resourceid == watched.window) {
    watched.gone = true;
    return 0;
  }
  return watched.previous != nullptr ? watched.previous(display, e) : 0;
}

}  // namespace

void X11WindowWatch::Start(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watched.window = info.info.x11.window;
  watched.gone = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11WindowWatch::InstallErrorHandler() {
  static bool installed = false;
  if (!installed) watched.previous = XSetErrorHandler(OnXError);
  installed = true;
}

X11WindowWatch::~X11WindowWatch() {
  // The window is closed by now (the watch outlives it). A window that was
  // already gone stays watched: the answers to SDL's last requests about it
  // come back until SDL closes its connections.
  if (!watched.gone) watched.window = 0;
}

void X11WindowWatch::Handle(const SDL_Event& ev) {
  if (ev.type != SDL_SYSWMEVENT || ev.syswm.msg == nullptr || ev.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = ev.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && watched.window != 0 && x.xdestroywindow.window == watched.window) {
    watched.gone = true;
  }
}

bool X11WindowWatch::Gone() const { return watched.gone; }

// A window manager that follows the desktop's common rules (EWMH) names a
// window of its own on the root window while it runs.
bool WindowManagerCanFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &items, &after, &data);
  const bool named = got == Success && type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return named;
}

#else

X11WindowWatch::~X11WindowWatch() = default;
void X11WindowWatch::InstallErrorHandler() {}
void X11WindowWatch::Start(SDL_Window*) {}
void X11WindowWatch::Handle(const SDL_Event&) {}
bool X11WindowWatch::Gone() const { return false; }
bool WindowManagerCanFullscreen(SDL_Window*) { return true; }

#endif

}  // namespace gulpo
