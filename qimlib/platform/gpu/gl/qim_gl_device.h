#pragma once
// The device over OpenGL 2.1 (compatibility profile) on an SDL window. The back buffer is a
// framebuffer object of the frame's size, rows stored top first; presenting scales it into the
// window with its aspect kept.

#include "platform/gpu/qim_device.h"

#include <memory>

namespace qim::platform {

struct GLContextState;

// A device drawing with `context` into `window`; `displayFormat` stands for a back buffer format
// left unknown. `out` stays empty on failure.
Result CreateGLDevice(std::shared_ptr<GLContextState> context, CNativeWindow *window, Format displayFormat,
                      const PresentParams &params, std::unique_ptr<CDisplayDevice> &out);

} // namespace qim::platform
