#pragma once
// Screen-space quads blended over the frame: a kept picture or a plain colour, for transitions.

#include "platform/gpu/qim_device.h"

#include <cstdint>

// A rectangle of screen pixels and the part of the texture it shows (0..1 across the texture).
struct ScreenQuad {
    float left = 0, top = 0, right = 0, bottom = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Draws the quad with `texture` (null: the colour alone) times the colour's RGB, blended by the
// colour's alpha alone (a kept frame's own alpha is not used), over whatever the frame holds: no
// depth test, point sampling. The states it changes go back to the ones sprites and scenes expect.
void DrawScreenQuad(qim::platform::CDisplayDevice &device, qim::platform::CDeviceTexture *texture,
                    const ScreenQuad &quad, uint32_t color);

// The A8R8G8B8 colour `rgb` (alpha ignored) with alpha `opacity` (0..1, held in range).
uint32_t WithOpacity(uint32_t rgb, float opacity);
