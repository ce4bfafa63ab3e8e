#pragma once
// Pixel conversion between A8R8G8B8 and the colour formats of surfaces.

#include "platform/gpu/qim_device.h"

#include <cstdint>

namespace qim::platform {

// Writes one A8R8G8B8 colour as a pixel of `format` (BytesPerPixel(format) bytes at `out`).
void StorePixel(uint32_t argb, Format format, uint8_t *out);
// Reads one pixel of `format` as A8R8G8B8; formats without alpha read as opaque.
uint32_t LoadPixel(const uint8_t *in, Format format);

} // namespace qim::platform
