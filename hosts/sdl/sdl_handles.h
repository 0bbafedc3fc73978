#pragma once
// Owners of SDL's handles: each frees its handle when it goes, so that no
// way out of a function, early or not, leaves one behind. Several owners
// of one window go in the order opposite to their making: textures, then
// their renderer, then the window.

#include <SDL.h>

#include <memory>

namespace gulpo {

template <auto Free>
struct SdlFree {
  template <typename T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlFree<SDL_DestroyWindow>>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlFree<SDL_DestroyRenderer>>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlFree<SDL_DestroyTexture>>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlFree<SDL_FreeSurface>>;
using ControllerHandle = std::unique_ptr<SDL_GameController, SdlFree<SDL_GameControllerClose>>;

}  // namespace gulpo
