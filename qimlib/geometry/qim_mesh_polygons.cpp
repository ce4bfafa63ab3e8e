/*
 * Turns the triangles of a triangle-list buffer into three-vertex polygons, reading them either
 * through an index buffer or from consecutive vertices. Both functions lock the buffers they read
 * and unlock them before returning. When a buffer cannot be read, they return an empty set rather
 * than null.
 */
#include "geometry/qim_mesh_polygons.h"

#include "geometry/qim_ibuffer.h"

namespace {

// Positions are read only from a usable, unlocked buffer whose layout exists and is not marked
// screen.
bool HasPositions(const CVBuffer &vertices)
{
    return vertices.IsUsable() && vertices.GetLayout() && !vertices.GetLayout()->screen && !vertices.IsLocked();
}

} // namespace

std::unique_ptr<CPolygonSet> PolygonsFromIndexBuffer(CIBuffer &indices)
{
    auto list = std::make_unique<CPolygonSet>();
    CVBuffer *vertices = indices.GetVertexBuffer();
    // An index buffer that is already locked is left alone and yields an empty set, because this
    // function must lock and unlock it itself.
    if (!vertices || !HasPositions(*vertices) || indices.IsLocked())
        return list;
    if (!indices.Lock())
        return list;
    if (vertices->Lock()) {
        const uint32_t limit = uint32_t(vertices->GetVertexCount());
        // The test i + 2 < count drops a trailing partial triangle, so 7 indices give two
        // polygons.
        for (int32_t i = 0; i + 2 < indices.GetIndexCount(); i += 3) {
            const uint32_t a = indices.GetIndex(i), b = indices.GetIndex(i + 1), c = indices.GetIndex(i + 2);
            if (a >= limit || b >= limit || c >= limit)
                continue;
            auto polygon = std::make_unique<CPolygon>();
            polygon->AddVertex(vertices->GetPosition(int32_t(a)));
            polygon->AddVertex(vertices->GetPosition(int32_t(b)));
            polygon->AddVertex(vertices->GetPosition(int32_t(c)));
            list->Add(std::move(polygon));
        }
        vertices->Unlock();
    }
    // The index buffer is unlocked even when the vertex lock failed, so a failed read leaves both
    // buffers as they were found.
    indices.Unlock();
    return list;
}

std::unique_ptr<CPolygonSet> PolygonsFromVertexBuffer(CVBuffer &vertices)
{
    auto list = std::make_unique<CPolygonSet>();
    if (!HasPositions(vertices) || !vertices.Lock())
        return list;
    for (int32_t i = 0; i + 2 < vertices.GetVertexCount(); i += 3) {
        auto polygon = std::make_unique<CPolygon>();
        for (int32_t k = 0; k < 3; ++k)
            polygon->AddVertex(vertices.GetPosition(i + k));
        list->Add(std::move(polygon));
    }
    vertices.Unlock();
    return list;
}
