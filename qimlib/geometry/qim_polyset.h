#pragma once
// CPolygonSet: an ordered set of owned polygons, with the convexity test and bounding box.

#include "geometry/qim_polygon.h"

#include <memory>
#include <vector>

struct CBoundingBox {
    CVector3 min;
    CVector3 max;
};

class CPolygonSet {
public:
    CPolygonSet() = default;
    // Copies every polygon.
    CPolygonSet(const CPolygonSet &other) { AddCopies(other); }
    CPolygonSet &operator=(const CPolygonSet &) = delete;
    virtual ~CPolygonSet() = default;

    int GetCount() const { return static_cast<int>(polygons_.size()); }
    CPolygon *GetPolygon(int index) const;
    void Add(std::unique_ptr<CPolygon> polygon);
    void AddCopies(const CPolygonSet &other);
    // Moves every polygon of `other` to the end of this set.
    void MoveFrom(CPolygonSet &other);

    // True when no vertex of any polygon lies behind another polygon's plane: the polygons face
    // each other like the walls of a room seen from inside. An empty set is convex.
    bool IsConvexSet() const;
    // The smallest box holding every vertex; a set without vertices gives the box at the origin.
    CBoundingBox GetBoundingBox() const;

private:
    std::vector<std::unique_ptr<CPolygon>> polygons_;
};

// Fan of triangles (0, k, k + 1); a polygon of fewer than three vertices gives an empty set.
std::unique_ptr<CPolygonSet> Triangulate(const CPolygon &polygon);
