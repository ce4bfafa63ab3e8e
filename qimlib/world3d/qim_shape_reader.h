#pragma once
// ReadShape: a shape of a 3D scene script, its mesh from an object file or a generated primitive.

#include "world3d/qim_object3d.h"

#include <memory>

class CEntity;
class CMeshLoader;
class CWorldBase;

// "filename" names an object file that `meshes` loads (no mesh without a loader); without it "primitive" ("box", "sphere",
// "cylinder") with "size" and "colour" (r,g,b from 0 to 1) generates the mesh. Then the entity's
// name, "rot", "sca", "cull", "pos", "spin" (degrees per second) and "motion" children.
// "vertex_shader" and "pixel_shader" name files in the shaders directory that every subset draws
// with; a vertex shader sees the mesh as it is, without the shape's place (its world matrix is the
// identity).
std::unique_ptr<CShape> ReadShape(CWorldBase *world, const CEntity &entity, CMeshLoader *meshes);
