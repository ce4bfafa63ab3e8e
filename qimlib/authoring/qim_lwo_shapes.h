#pragma once
// Generated meshes for the LWO2 writer: a box, a sphere and a torus with UV coordinates.

#include "authoring/qim_lwo_writer.h"

// Every shape is centred on the origin, made of triangles on one surface (surface 0, named
// `surface`), with one UV pair per point. Triangles are clockwise seen from outside, as LightWave
// keeps them.
CLwoMeshDescription MakeLwoBox(float size, const CString &surface);
// `segments` around the axis (at least 3); half as many rings from pole to pole (at least 2).
CLwoMeshDescription MakeLwoSphere(float radius, int segments, const CString &surface);
// `segments` around the ring and `sides` around the tube (each at least 3).
CLwoMeshDescription MakeLwoTorus(float ringRadius, float tubeRadius, int segments, int sides, const CString &surface);
