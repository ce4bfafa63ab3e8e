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
    // Counts texture objects made and deleted, so a device knows its bindings may be stale.
    uint32_t textureEpoch = 0;
};

inline bool MakeGLCurrent(const GLContextState &state)
{
    return state.alive && (SDL_GL_GetCurrentContext() == state.context ||
                           SDL_GL_MakeCurrent(state.window, state.context) == 0);
}

} // namespace qim::platform
