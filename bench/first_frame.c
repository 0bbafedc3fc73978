/* Ends an SDL program as soon as it has shown its first picture, so that the
   benchmarks time start-up to the first frame the same way for the game and
   for the floor program. Preloaded (LD_PRELOAD); a present to a hidden window
   does not count, since nobody sees it, nor do the first FIRST_FRAME_SKIP
   (a program that shows a blank window before its first picture). */
#define _GNU_SOURCE
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

static void *Real(const char *name) { return dlsym(RTLD_NEXT, name); }

static void EndIfShown(SDL_Window *window) {
  static int shown = 0;
  if (window == NULL || (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0) return;
  const char *skip = getenv("FIRST_FRAME_SKIP");
  if (++shown > (skip != NULL ? atoi(skip) : 0)) _exit(0);
}

void SDL_RenderPresent(SDL_Renderer *renderer) {
  static void (*real)(SDL_Renderer *);
  if (real == NULL) *(void **)&real = Real("SDL_RenderPresent");
  real(renderer);
  EndIfShown(SDL_RenderGetWindow(renderer));
}

int SDL_UpdateWindowSurface(SDL_Window *window) {
  static int (*real)(SDL_Window *);
  if (real == NULL) *(void **)&real = Real("SDL_UpdateWindowSurface");
  const int status = real(window);
  EndIfShown(window);
  return status;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window *window, const SDL_Rect *rects, int count) {
  static int (*real)(SDL_Window *, const SDL_Rect *, int);
  if (real == NULL) *(void **)&real = Real("SDL_UpdateWindowSurfaceRects");
  const int status = real(window, rects, count);
  EndIfShown(window);
  return status;
}
