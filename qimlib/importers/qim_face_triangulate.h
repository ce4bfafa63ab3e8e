#pragma once
// TriangulateFace: a face of any number of corners (an OBJ face, a LightWave polygon) cut into triangles.

#include "foundation/qim_vector.h"

#include <cstdint>
#include <vector>

// Appends n - 2 triangles of corner numbers (0 .. n - 1), each turning as the polygon does. A
// convex polygon gives the fan (0, k, k + 1); a concave one, seen in its own plane, is cut ear by
// ear so that no triangle lies outside it. Fewer than three corners give nothing.
void TriangulateFace(const std::vector<CVector3> &corners, std::vector<uint32_t> &triangles);
