/*
 * Stores a polygon's vertices with a cached centre and plane, and provides reordering, reversal,
 * splitting by a plane, a point-containment test and a singly linked chain through next_.
 * AddVertex and SetVertex refresh the centre every time, but refresh the plane only when there are
 * exactly three vertices, so later vertices do not change it; OrderVertices and Reverse recompute
 * it. Split and CountSplitVertices sort vertices and cut edges by the same rules, so the counts
 * match the sizes Split produces.
 */
#include "geometry/qim_polygon.h"

#include "foundation/qim_log.h"
#include "foundation/qim_message.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cmath>
#include <utility>

CPolygon::CPolygon(const CPolygon &other)
    : plane_(other.plane_), centre_(other.centre_), vertices_(other.vertices_), next_(other.next_)
{
}

CPolygon &CPolygon::operator=(const CPolygon &other)
{
    if (this != &other) {
        plane_ = other.plane_;
        centre_ = other.centre_;
        vertices_ = other.vertices_;
    }
    // next_ is cleared even on self-assignment, so the assigned polygon starts with no successor.
    next_ = nullptr;
    return *this;
}

CPolyVertex CPolygon::GetVertex(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetVertexCount());
    return vertices_[static_cast<size_t>(index)];
}

const CVector3 &CPolygon::GetPosition(int index) const
{
    QIM_ASSERT(index >= 0 && index < GetVertexCount());
    return vertices_[static_cast<size_t>(index)].position;
}

CPolyVertex &CPolygon::GetVertexRef(int index)
{
    QIM_ASSERT(index >= 0 && index < GetVertexCount());
    return vertices_[static_cast<size_t>(index)];
}

void CPolygon::AddVertex(const CPolyVertex &vertex)
{
    vertices_.push_back(vertex);
    UpdateCentre();
    if (vertices_.size() == 3)
        UpdatePlane();
}

void CPolygon::SetVertex(int index, const CPolyVertex &vertex)
{
    QIM_ASSERT(index >= 0 && index < GetVertexCount());
    if (index < 0 || index >= GetVertexCount())
        return;
    vertices_[static_cast<size_t>(index)] = vertex;
    UpdateCentre();
    if (vertices_.size() == 3)
        UpdatePlane();
}

void CPolygon::UpdateCentre()
{
    CVector3 sum;
    for (const CPolyVertex &v : vertices_)
        sum += v.position;
    centre_ = vertices_.empty() ? CVector3() : sum / static_cast<float>(vertices_.size());
}

void CPolygon::OrderVertices()
{
    const int n = GetVertexCount();
    if (n < 3)
        return;
    // For each position c, the later vertex whose direction from the centre is closest to vertex
    // c's direction (the largest cosine) is swapped into position c + 1.
    for (int c = 0; c + 2 < n; ++c) {
        const CVector3 a = (vertices_[static_cast<size_t>(c)].position - centre_).Normalized();
        float best = -1;
        int bestIndex = -1;
        for (int g = c + 1; g < n; ++g) {
            const float score = (vertices_[static_cast<size_t>(g)].position - centre_).Normalized().Dot(a);
            if (score > best) {
                best = score;
                bestIndex = g;
            }
        }
        // This happens only when no later vertex scores above -1, for example when each lies
        // directly opposite vertex c.
        if (bestIndex < 0) {
            ShowMessage("Error: Degenerate polygon!");
            continue;
        }
        std::swap(vertices_[static_cast<size_t>(c) + 1], vertices_[static_cast<size_t>(bestIndex)]);
    }
    UpdateCentre();
    UpdatePlane();
}

void CPolygon::Reverse()
{
    std::reverse(vertices_.begin(), vertices_.end());
    // The plane is rebuilt from the new first three vertices, and their reversed order turns the
    // normal around.
    if (vertices_.size() > 2)
        UpdatePlane();
}

CPlane::Side CPolygon::ClassifyAgainst(const CPolygon &other) const { return CPlane(*this).ClassifyPolygon(other); }

void CPolygon::Split(const CPlane &plane, CPolygon &front, CPolygon &back) const
{
    front = CPolygon();
    back = CPolygon();
    const size_t n = vertices_.size();
    // Sides are found first because each edge needs the sides of both its ends.
    std::vector<CPlane::Side> sides(n);
    for (size_t i = 0; i < n; ++i)
        sides[i] = plane.ClassifyPoint(vertices_[i].position);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const CPolyVertex &vi = vertices_[i];
        const CPolyVertex &vj = vertices_[j];
        if (sides[i] == CPlane::kOn) {
            front.AddVertex(vi);
            back.AddVertex(vi);
        } else if (sides[i] == CPlane::kFront) {
            front.AddVertex(vi);
        } else {
            back.AddVertex(vi);
        }
        // Only an edge that runs from front to behind, or from behind to front, is cut. An end
        // lying on the plane has already been added to both halves.
        if (sides[i] == CPlane::kOn || sides[j] == CPlane::kOn || sides[i] == sides[j])
            continue;
        CVector3 point;
        float t = 0;
        if (plane.IntersectSegment(vi.position, vj.position, point, t)) {
            // The cut's texture coordinate is interpolated with the same fraction, so t = 0.25
            // gives a point a quarter of the way from vi.uv to vj.uv.
            const CPolyVertex cut{point, vi.uv + (vj.uv - vi.uv) * t};
            front.AddVertex(cut);
            back.AddVertex(cut);
        }
    }
}

void CPolygon::CountSplitVertices(const CPlane &plane, int &front, int &back) const
{
    front = back = 0;
    const size_t n = vertices_.size();
    for (size_t i = 0; i < n; ++i) {
        const CVector3 &pi = vertices_[i].position;
        const CVector3 &pj = vertices_[(i + 1) % n].position;
        const CPlane::Side si = plane.ClassifyPoint(pi);
        const CPlane::Side sj = plane.ClassifyPoint(pj);
        // Each bool adds 0 or 1, so a vertex on the plane counts toward both halves.
        front += si != CPlane::kBehind;
        back += si != CPlane::kFront;
        CVector3 point;
        float t = 0;
        if (si != CPlane::kOn && sj != CPlane::kOn && si != sj && plane.IntersectSegment(pi, pj, point, t)) {
            ++front;
            ++back;
        }
    }
}

bool CPolygon::ContainsPoint(const CVector3 &point) const
{
    const size_t n = vertices_.size();
    if (n == 0)
        return false;
    float sum = 0;
    // Adds up the angle each edge subtends at the point. For a point inside a convex planar
    // polygon, these angles go all the way round, to about 2π.
    for (size_t i = 0; i < n; ++i) {
        const CVector3 a = (vertices_[i].position - point).Normalized();
        const CVector3 b = (vertices_[(i + 1) % n].position - point).Normalized();
        // Rounding can push the cosine of nearly parallel directions past 1.
        sum += std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
    }
    // Accepts sums from 6.275 to 6.285, a range that includes 2π ≈ 6.2832.
    return std::fabs(sum - 6.28f) < 0.005f;
}

void CPolygon::AppendToChain(CPolygon *polygon)
{
    QIM_ASSERT(polygon != nullptr);
    CPolygon *last = this;
    // Walks to the last polygon in the chain, stopping early if polygon is already the successor
    // of one of them.
    while (last->next_ && last->next_ != polygon)
        last = last->next_;
    if (last->next_ == polygon || polygon == this)
        return; // already chained: a link back would make the chain endless
    last->next_ = polygon;
}

void CPolygon::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    for (int i = 0; i < GetVertexCount(); ++i) {
        const CPolyVertex &v = vertices_[static_cast<size_t>(i)];
        log->WriteLine("%d]", i);
        log->WriteLine("%f, %f, %f", static_cast<double>(v.position.x), static_cast<double>(v.position.y),
                       static_cast<double>(v.position.z));
        log->WriteLine("%f, %f", static_cast<double>(v.uv.x), static_cast<double>(v.uv.y));
    }
}
