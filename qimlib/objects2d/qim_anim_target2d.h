#pragma once
// CAnimTarget2D: what an animation moves on a 2D object (opacity, place, size as drawn), and
// CAnimTargets: how an animation finds its object by name.

#include "foundation/qim_string.h"
#include "foundation/qim_vector.h"

class CAnimTarget2D {
public:
    virtual ~CAnimTarget2D() = default;
    // 0 (invisible) to 255 (drawn as it is).
    virtual float GetDrawAlpha() const = 0;
    virtual void SetDrawAlpha(float alpha) = 0;
    // The object's place in screen pixels.
    virtual CVector2 GetDrawPosition() const = 0;
    virtual void SetDrawPosition(const CVector2 &position) = 0;
    // A factor about the object's centre; 1 draws it at its size.
    virtual float GetDrawScale() const = 0;
    virtual void SetDrawScale(float scale) = 0;
};

class CAnimTargets {
public:
    virtual ~CAnimTargets() = default;
    // The object of that name (any case), or null.
    virtual CAnimTarget2D *FindAnimTarget(const CString &name) = 0;
};
