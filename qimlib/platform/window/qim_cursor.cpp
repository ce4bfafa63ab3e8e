#include "platform/window/qim_cursor.h"

#include <SDL.h>

namespace qim::platform {

namespace {
bool g_shown = true;
}

void SetCursorShown(bool shown)
{
    g_shown = shown;
    // Without a video subsystem there is no cursor to change; the wish is kept for IsCursorShown.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (shown)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

bool IsCursorShown() { return g_shown; }

} // namespace qim::platform
