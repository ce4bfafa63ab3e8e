// Feeds text to the map reader, checks that every brush it keeps fits the face limit, processes the
// map (polygons, clipping with and without pruning) and builds its scene.
#include "importers/hammer/qim_hammer_build.h"
#include "importers/hammer/qim_hammer_map.h"
#include "importers/hammer/qim_hammer_reader.h"
#include "world3d/qim_scene.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckFaces(const CHammerEntity &entity)
{
    for (int b = 0; b < entity.GetBrushesCount(); ++b)
        if (entity.GetBrush(b)->GetFacesCount() > kMaxHammerBrushFaces)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CHammerMap map;
    CHammerReader(map, nullptr).Read(reinterpret_cast<const char *>(data), size);
    if (const CHammerEntity *world = map.GetWorldEntity())
        CheckFaces(*world);
    for (const auto &entity : map.GetOtherEntities())
        CheckFaces(*entity);
    map.Process(nullptr);
    // Pruning leaves out only pairs that cannot change a face.
    if (const CHammerEntity *world = map.GetWorldEntity()) {
        const auto all = ClipHammerBrushes(world->GetBrushes(), false);
        for (size_t b = 0; b < all.size(); ++b) {
            const CHammerBrush *x = all[b].get(), *y = world->GetProcessedBrush(int(b));
            if (x->GetFacesCount() != y->GetFacesCount())
                std::abort();
            for (int f = 0; f < x->GetFacesCount(); ++f) {
                const CPolygon &p = x->GetFace(f)->polygon, &q = y->GetFace(f)->polygon;
                if (p.GetVertexCount() != q.GetVertexCount())
                    std::abort();
                // The same arithmetic gives the same bits, not-a-number included.
                for (int v = 0; v < p.GetVertexCount(); ++v)
                    if (std::memcmp(&p.GetPosition(v), &q.GetPosition(v), sizeof(CVector3)) != 0)
                        std::abort();
            }
        }
    }
    const std::unique_ptr<CScene> scene = BuildHammerScene(nullptr, map);
    const size_t shapes = (map.GetWorldEntity() ? 1 : 0) + map.GetPortals().size() + map.GetOmniLights().size() +
                          map.GetSpotLights().size();
    if (size_t(scene->GetShapesCount()) != shapes)
        std::abort();
    return 0;
}
