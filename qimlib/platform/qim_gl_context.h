#pragma once
// The OpenGL context the display system makes and its devices and textures draw with. The system
// marks it dead when it deletes it; a device that outlives the system then reports itself lost.
// Internal to the platform, as SDL is.

#include <SDL.h>

namespace qim::platform {

struct GLContextState {
    SDL_GLContext context = nullptr;
    SDL_Window *window = nullptr;
    bool alive = false;
};

} // namespace qim::platform
