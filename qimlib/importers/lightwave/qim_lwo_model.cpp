/*
 * Building and lookup for the intermediate LightWave model. Layers gather points with a running
 * bounding box, and each polygon is a range in one shared vertex array. Surfaces, maps and
 * envelopes are found by linear search returning the first match, so a duplicate name or index
 * hides the later ones.
 */
#include "importers/lightwave/qim_lwo_model.h"

#include <algorithm>

void CLwoLayer::AddPoint(const CVector3 &point, bool grow)
{
    points.push_back(point);
    if (!grow)
        return;
    // The box starts inverted (min 1e30, max -1e30), so the first grown point sets both corners.
    boxMin = {std::min(boxMin.x, point.x), std::min(boxMin.y, point.y), std::min(boxMin.z, point.z)};
    boxMax = {std::max(boxMax.x, point.x), std::max(boxMax.y, point.y), std::max(boxMax.z, point.z)};
}

std::span<const uint32_t> CLwoLayer::Vertices(const CLwoPolygon &polygon) const
{
    // Written so that first plus count cannot overflow: with 8 vertices held, first 5 and count 4
    // fails because 4 > 3, and the span is empty.
    if (polygon.first > polygonVertices.size() || polygon.count > polygonVertices.size() - polygon.first)
        return {};
    return {polygonVertices.data() + polygon.first, polygon.count};
}

CLwoPolygon &CLwoLayer::AddPolygon(std::span<const uint32_t> vertices, int32_t surface)
{
    CLwoPolygon &polygon = polygons.emplace_back();
    polygon.surface = surface;
    // The new range starts where the shared array currently ends, so the vertices appended below
    // belong to this polygon.
    polygon.first = static_cast<uint32_t>(polygonVertices.size());
    polygon.count = static_cast<uint32_t>(vertices.size());
    polygonVertices.insert(polygonVertices.end(), vertices.begin(), vertices.end());
    return polygon;
}

int CLwoLayer::FindSurface(const CString &surfaceName) const
{
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (surfaces[i]->name == surfaceName)
            return static_cast<int>(i);
    return -1;
}

CLwoVMap *CLwoLayer::FindVMap(const CString &mapName) const
{
    for (const auto &vmap : vmaps)
        if (vmap->GetName() == mapName)
            return vmap.get();
    return nullptr;
}

CLwoEnvelope *CLwoLayer::FindEnvelope(uint32_t index) const
{
    for (const auto &envelope : envelopes)
        if (envelope->index == index)
            return envelope.get();
    return nullptr;
}

CLwoLayer *CLwoObject::AddLayer()
{
    layers_.push_back(std::make_unique<CLwoLayer>());
    return layers_.back().get();
}
