#pragma once
// Primitives of 3D scene scripts built to be lit: boxes, spheres and cylinders whose vertices carry
// normals (faceted boxes and cylinder caps, smooth sphere and cylinder sides), drawn filled.

#include "world3d/qim_animframes.h"

#include <cstdint>
#include <memory>

// Width, height and depth centred on the origin; each face has four corners of its own.
std::unique_ptr<CAnimFrames> CreateLitBox(CWorldBase *world, float width, float height, float depth, uint32_t colour);
// Rings from the north pole (+y); normals point away from the centre.
std::unique_ptr<CAnimFrames> CreateLitSphere(CWorldBase *world, float radius, int rings, int segments, uint32_t colour);
// Along y, centred on the origin, with both caps.
std::unique_ptr<CAnimFrames> CreateLitCylinder(CWorldBase *world, float radius, float height, int segments,
                                               uint32_t colour);
