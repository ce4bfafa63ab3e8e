#pragma once
// CRenderable: a placed item of a world with an optional mesh (a frame set drawn at its world matrix).

#include "frame/qim_world_element.h"
#include "world3d/qim_placeable.h"

class CObject3D;

class CRenderable : public CPlaceable, public CWorldElement {
public:
    explicit CRenderable(CWorldBase *world) : CWorldElement(world) {}
    ~CRenderable() override;
    CRenderable(const CRenderable &) = delete;
    CRenderable &operator=(const CRenderable &) = delete;

    // Takes ownership of the mesh; a mesh owned before is deleted.
    void SetMesh(CObject3D *mesh);
    // Links a mesh owned elsewhere; a mesh owned before is deleted.
    void SetMeshRef(CObject3D *mesh);
    bool HasMesh() const { return mesh_ != nullptr; }
    CObject3D *GetMesh() const { return mesh_; }
    bool OwnsMesh() const { return ownsMesh_; }

private:
    void ReplaceMesh(CObject3D *mesh, bool owned);

    CObject3D *mesh_ = nullptr;
    bool ownsMesh_ = false;
};
