#pragma once
// CObject2D: base of 2D screen objects: a named object of a world placed in screen pixels.

#include "foundation/qim_named.h"
#include "foundation/qim_vector.h"

class CWorldBase;

class CObject2D : public CNamed2 {
public:
    explicit CObject2D(CWorldBase *world) : world_(world) {}
    ~CObject2D() override = default;

    virtual void SetPosition(const CVector2 &position) { position_ = position; }
    virtual CVector2 GetPosition() const { return position_; }
    // Stored; the 2D drawing does not scale.
    virtual void SetScale(const CVector2 &scale) { scale_ = scale; }
    virtual CVector2 GetScale() const { return scale_; }

    CWorldBase *GetWorld() const { return world_; }

protected:
    CVector2 position_;
    CVector2 scale_{1.0f, 1.0f};
    CWorldBase *world_;
};
