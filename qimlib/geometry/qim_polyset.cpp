/*
 * Owns polygons through unique pointers in insertion order and hands out raw pointers that stay
 * valid only while the set owns them. Copies clone each polygon, MoveFrom transfers ownership
 * between sets, and Triangulate builds a new set from one polygon.
 */
#include "geometry/qim_polyset.h"

#include "platform/system/qim_assert.h"

#include <algorithm>

CPolygon *CPolygonSet::GetPolygon(int index) const
{
    // The index must lie in [0, GetCount()).
    QIM_ASSERT(index >= 0 && index < GetCount());
    return polygons_[static_cast<size_t>(index)].get();
}

void CPolygonSet::Add(std::unique_ptr<CPolygon> polygon)
{
    QIM_ASSERT(polygon != nullptr);
    // A null polygon trips the assert and, in a release build, is dropped, so the set never holds
    // null.
    if (polygon)
        polygons_.push_back(std::move(polygon));
}

void CPolygonSet::AddCopies(const CPolygonSet &other)
{
    // Counted first: adding a set to itself must not chase its own growth.
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i)
        polygons_.push_back(other.GetPolygon(i)->Clone());
}

void CPolygonSet::MoveFrom(CPolygonSet &other)
{
    if (&other == this)
        return;
    for (auto &polygon : other.polygons_)
        polygons_.push_back(std::move(polygon));
    // The moved-from slots hold nulls, so clearing keeps them out of other.
    other.polygons_.clear();
}

bool CPolygonSet::IsConvexSet() const
{
    for (const auto &p : polygons_) {
        const CPlane &plane = p->GetPlane();
        for (const auto &q : polygons_) {
            if (q == p)
                continue;
            for (int i = 0; i < q->GetVertexCount(); ++i)
                if (plane.IsBehind(q->GetPosition(i)))
                    return false;
        }
    }
    return true;
}

CBoundingBox CPolygonSet::GetBoundingBox() const
{
    CBoundingBox box;
    bool first = true;
    for (const auto &p : polygons_) {
        for (int i = 0; i < p->GetVertexCount(); ++i) {
            const CVector3 &v = p->GetPosition(i);
            // The first vertex seeds both corners, so the origin is inside the box only when the
            // vertices put it there.
            if (first) {
                box.min = box.max = v;
                first = false;
                continue;
            }
            box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z)};
            box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z)};
        }
    }
    return box;
}

std::unique_ptr<CPolygonSet> Triangulate(const CPolygon &polygon)
{
    auto set = std::make_unique<CPolygonSet>();
    // For 5 vertices k runs from 1 to 3, giving (0,1,2), (0,2,3) and (0,3,4); each triangle gets
    // its plane when its third vertex is added.
    for (int k = 1; k + 1 < polygon.GetVertexCount(); ++k) {
        auto triangle = std::make_unique<CPolygon>();
        triangle->AddVertex(polygon.GetVertex(0));
        triangle->AddVertex(polygon.GetVertex(k));
        triangle->AddVertex(polygon.GetVertex(k + 1));
        set->Add(std::move(triangle));
    }
    return set;
}
