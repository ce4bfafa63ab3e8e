#pragma once
// Meshes built in code: markers for invisible things (nulls, joints, bounding boxes, planes, point
// and polygon sets) and primitives. Each returns a frame set of one frame with one subset.

#include "foundation/qim_vector.h"
#include "geometry/qim_plane.h"
#include "geometry/qim_polyset.h"
#include "world3d/qim_animframes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CIKJoint;

enum CylinderAxis : int { CYLINDER_AXIS_X = 0, CYLINDER_AXIS_Y = 1, CYLINDER_AXIS_Z = 2 };

std::unique_ptr<CAnimFrames> CreateLine(CWorldBase *world, const CVector3 &from, const CVector3 &to, uint32_t colour);
// Rings run from the north pole (+y) to the south pole; the seam vertices are repeated.
std::unique_ptr<CAnimFrames> CreateSphere(CWorldBase *world, float radius, int rings, int segments, uint32_t colour,
                                          bool indexed, uint8_t drawMode, uint8_t cull, uint8_t shading);
std::unique_ptr<CAnimFrames> CreateBox(CWorldBase *world, float minX, float minY, float minZ, float maxX, float maxY,
                                       float maxZ, uint32_t colour);
std::unique_ptr<CAnimFrames> CreateBoxOfSize(CWorldBase *world, float width, float height, float depth,
                                             uint32_t colour);
std::unique_ptr<CAnimFrames> CreateBoxOfBounds(CWorldBase *world, const CBoundingBox &bounds, uint32_t colour);
std::unique_ptr<CAnimFrames> CreateIKJointMesh(CWorldBase *world, const CIKJoint &joint, uint32_t colour);
std::unique_ptr<CAnimFrames> CreateNullMesh(CWorldBase *world, float x, float y, float z, uint32_t colour);
std::unique_ptr<CAnimFrames> CreateCylinder(CWorldBase *world, float radius, float height, int segments, int stacks,
                                            uint32_t colour, int axis);
std::unique_ptr<CAnimFrames> CreateSquare(CWorldBase *world, const CVector3 &p1, const CVector3 &p2,
                                          const CVector3 &p3, const CVector3 &p4, uint32_t colour, uint8_t drawMode,
                                          uint8_t cull, uint8_t shading);
// A 20 x 20 square on the plane; null for a plane without a normal.
std::unique_ptr<CAnimFrames> CreatePlaneSquare(CWorldBase *world, const CPlane &plane, uint32_t colour,
                                               uint8_t drawMode, uint8_t cull, uint8_t shading);
// Lines of a lattice of a x b x c cells of sx x sy x sz, centred on the origin.
std::unique_ptr<CAnimFrames> CreateGrid(CWorldBase *world, int a, int b, int c, float sx, float sy, float sz);
std::unique_ptr<CAnimFrames> CreatePointSet(CWorldBase *world, const std::vector<CVector3> &points, uint32_t colour);
// One triangle per polygon (its first three vertices); polygons of fewer vertices are left out.
std::unique_ptr<CAnimFrames> CreatePolySet(CWorldBase *world, const CPolygonSet &polygons, uint32_t colour,
                                           uint8_t drawMode, uint8_t cull, uint8_t shading);
// The outline of a screen rectangle, in pixels.
std::unique_ptr<CAnimFrames> CreateRect2D(CWorldBase *world, float left, float top, float right, float bottom,
                                          uint32_t colour);

// Largest rings, segments, stacks or cells a generator takes; larger requests give no mesh.
constexpr int kMaxGeneratorDivisions = 4096;
