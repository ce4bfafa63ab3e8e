#pragma once
// Which display system the engine starts: OpenGL on the window by default; tests install another.

#include "platform/gpu/qim_device.h"

#include <functional>
#include <memory>

namespace qim::platform {

using DisplaySystemFactory = std::function<std::unique_ptr<CDisplaySystem>(CNativeWindow *window)>;

// Replaces the factory; an empty function restores OpenGL.
void SetDisplaySystemFactory(DisplaySystemFactory factory);
// Null when the system cannot start (no OpenGL context on this window, say).
std::unique_ptr<CDisplaySystem> CreateDisplaySystem(CNativeWindow *window);

// The OpenGL display system over a window created for OpenGL.
std::unique_ptr<CDisplaySystem> CreateGLDisplaySystem(CNativeWindow *window);

} // namespace qim::platform
