#pragma once
// Collision polygons from the triangles of a buffer drawn as a triangle list.

#include "geometry/qim_polyset.h"

#include <memory>

class CIBuffer;
class CVBuffer;

// One polygon per three consecutive indices, with the positions of the indexed vertices;
// triangles with an index beyond the vertices are left out.
std::unique_ptr<CPolygonSet> PolygonsFromIndexBuffer(CIBuffer &indices);
// One polygon per three consecutive vertices.
std::unique_ptr<CPolygonSet> PolygonsFromVertexBuffer(CVBuffer &vertices);
