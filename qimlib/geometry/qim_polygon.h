#pragma once
// CPolygon: a planar convex polygon of vertices with texture coordinates.

#include "foundation/qim_vector.h"
#include "geometry/qim_plane.h"

#include <memory>
#include <vector>

class CLog;

// A polygon corner: position and texture coordinates (u, v in x, y).
struct CPolyVertex {
    CVector3 position;
    CVector2 uv;
};

class CPolygon {
public:
    CPolygon() = default;
    // Copies the vertices and keeps the chain link.
    CPolygon(const CPolygon &other);
    // Copies the vertices and clears the chain link.
    CPolygon &operator=(const CPolygon &other);
    virtual ~CPolygon() = default;

    std::unique_ptr<CPolygon> Clone() const { return std::make_unique<CPolygon>(*this); }

    int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
    CPolyVertex GetVertex(int index) const;
    const CVector3 &GetPosition(int index) const;
    // Editing through the reference leaves centre and plane as they were.
    CPolyVertex &GetVertexRef(int index);

    // Appending updates the centre, and the plane once there are exactly three vertices.
    void AddVertex(const CPolyVertex &vertex);
    void AddVertex(const CVector3 &position) { AddVertex(CPolyVertex{position, {}}); }
    void SetVertex(int index, const CPolyVertex &vertex);

    const CPlane &GetPlane() const { return plane_; }
    const CVector3 &GetCentre() const { return centre_; }

    // Sorts the vertices around the centre (one direction or the other). Fewer than three
    // vertices are left alone.
    void OrderVertices();
    void Reverse();

    // `other` against the plane through this polygon's vertices 0, 1, 2.
    CPlane::Side ClassifyAgainst(const CPolygon &other) const;
    CPlane::Side ClassifyPoint(const CVector3 &point) const { return plane_.ClassifyPoint(point); }
    bool IsInFront(const CVector3 &point) const { return plane_.IsInFront(point); }
    bool IsBehind(const CVector3 &point) const { return plane_.IsBehind(point); }
    bool IsOn(const CVector3 &point) const { return plane_.IsOn(point); }

    // Cuts the polygon by the plane; `front` and `back` are replaced by the two parts, either of
    // which may end up with fewer than three vertices.
    void Split(const CPlane &plane, CPolygon &front, CPolygon &back) const;
    void Split(const CPolygon &by, CPolygon &front, CPolygon &back) const { Split(by.GetPlane(), front, back); }
    // Vertex counts the two parts of Split would get, without building them.
    void CountSplitVertices(const CPlane &plane, int &front, int &back) const;

    // True when the angles the edges subtend at the point add up to a full turn.
    bool ContainsPoint(const CVector3 &point) const;

    // Chain of polygons (not owned), used to group the faces of a brush.
    void AppendToChain(CPolygon *polygon);
    CPolygon *GetNext() const { return next_; }
    bool IsLast() const { return next_ == nullptr; }

    void Dump(CLog *log) const;

private:
    void UpdateCentre();
    void UpdatePlane() { plane_ = CPlane(*this); }

    CPlane plane_;
    CVector3 centre_;
    std::vector<CPolyVertex> vertices_;
    CPolygon *next_ = nullptr;
};
