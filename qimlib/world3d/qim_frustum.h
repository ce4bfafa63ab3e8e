#pragma once
// CFrustum: the six clipping planes of a camera's view, with visibility tests for points and volumes.

#include "foundation/qim_matrix.h"
#include "foundation/qim_vector.h"

// A plane n . p + d; a point is inside when the value is above 0.
struct CFrustumPlane {
    CVector3 normal;
    float d = 0;
    float Distance(const CVector3 &p) const { return normal.Dot(p) + d; }
};

enum FrustumPlaneIndex { FRUSTUM_RIGHT = 0, FRUSTUM_LEFT, FRUSTUM_BOTTOM, FRUSTUM_TOP, FRUSTUM_FAR, FRUSTUM_NEAR, FRUSTUM_PLANES };

class CFrustum {
public:
    // The planes of view . projection, each normalised.
    void Build(const CMatrix &view, const CMatrix &projection);

    const CFrustumPlane &GetPlane(int index) const;

    bool IsPointInside(float x, float y, float z) const { return IsPointInside(CVector3(x, y, z)); }
    bool IsPointInside(const CVector3 &p) const;
    bool IsSphereVisible(float x, float y, float z, float radius) const { return IsSphereVisible(CVector3(x, y, z), radius); }
    bool IsSphereVisible(const CVector3 &centre, float radius) const;
    bool IsCubeVisible(float x, float y, float z, float halfSize) const { return IsCubeVisible(CVector3(x, y, z), halfSize); }
    bool IsCubeVisible(const CVector3 &centre, float halfSize) const;
    bool IsBoxVisible(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const
    {
        return IsBoxVisible(CVector3(minX, minY, minZ), CVector3(maxX, maxY, maxZ));
    }
    bool IsBoxVisible(int minX, int minY, int minZ, int maxX, int maxY, int maxZ) const
    {
        return IsBoxVisible(CVector3(float(minX), float(minY), float(minZ)), CVector3(float(maxX), float(maxY), float(maxZ)));
    }
    bool IsBoxVisible(const CVector3 &min, const CVector3 &max) const;

private:
    CFrustumPlane planes_[FRUSTUM_PLANES];
};
