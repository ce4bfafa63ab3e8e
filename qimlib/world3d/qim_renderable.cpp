#include "world3d/qim_renderable.h"

#include "world3d/qim_object3d.h"

CRenderable::~CRenderable()
{
    if (ownsMesh_)
        delete mesh_;
}

void CRenderable::SetMesh(CObject3D *mesh) { ReplaceMesh(mesh, true); }

void CRenderable::SetMeshRef(CObject3D *mesh) { ReplaceMesh(mesh, false); }

void CRenderable::ReplaceMesh(CObject3D *mesh, bool owned)
{
    // Setting the mesh it already owns must not delete it.
    if (ownsMesh_ && mesh_ != mesh)
        delete mesh_;
    mesh_ = mesh;
    ownsMesh_ = owned && mesh != nullptr;
}
