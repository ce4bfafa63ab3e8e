#pragma once
// CRenderable: a placed item of a world with an optional mesh (a frame set drawn at its world matrix).

#include "foundation/qim_ownedptr.h"
#include "frame/qim_world_element.h"
#include "world3d/qim_placeable.h"

#include <memory>

class CObject3D;

class CRenderable : public CPlaceable, public CWorldElement {
public:
    explicit CRenderable(CWorldBase *world) : CWorldElement(world) {}
    ~CRenderable() override;
    CRenderable(const CRenderable &) = delete;
    CRenderable &operator=(const CRenderable &) = delete;

    // Takes the mesh; a mesh owned before is deleted.
    void SetMesh(std::unique_ptr<CObject3D> mesh);
    // Links a mesh owned elsewhere; a mesh owned before is deleted. Linking the mesh already held
    // leaves it as it is.
    void SetMeshRef(CObject3D *mesh);
    bool HasMesh() const { return static_cast<bool>(mesh_); }
    CObject3D *GetMesh() const { return mesh_.Get(); }
    bool OwnsMesh() const { return mesh_.Owns(); }

private:
    COwnedPtr<CObject3D> mesh_;
};
