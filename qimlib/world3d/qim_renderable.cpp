#include "world3d/qim_renderable.h"

#include "world3d/qim_object3d.h"

CRenderable::~CRenderable() = default;

void CRenderable::SetMesh(std::unique_ptr<CObject3D> mesh) { mesh_.Set(mesh.release(), true); }

void CRenderable::SetMeshRef(CObject3D *mesh)
{
    // Linking what it already holds must not give up (and leak) a mesh it owns.
    if (mesh != mesh_.Get())
        mesh_.Set(mesh, false);
}
