#pragma once
// Copies the OpenGL device's frame (its framebuffer object) into a texture, for effects that show
// a frame drawn before.
// Internal to the platform's OpenGL device.

#include "platform/gpu/qim_device.h"

#include <cstdint>

namespace qim::platform {

// Copies `width` x `height` pixels of `framebuffer` (rows top first, as the device keeps its frame)
// into level 0 of the 2D texture `texture`, which has storage of at least that size. The bindings
// of the read framebuffer and of the active texture unit are kept.
Result CopyFramebufferToTexture(uint32_t framebuffer, uint32_t width, uint32_t height, uint32_t texture);

} // namespace qim::platform
