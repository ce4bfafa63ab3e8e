/*
 * Sorts parsed map entities into a world slot and per-class lists, counts them, and drives their
 * processing. Process first loads textures and builds face polygons for the world, the other
 * entities and the portals. Only when all of those are built does it clip the other entities' and
 * the world's brushes. Dump and CountHammerMesh read the results, and CountHammerMesh switches to
 * the clipped brushes once an entity is processed. Omni and spot lights are filed and counted, but
 * Process never touches them and Dump gives only their counts.
 */
#include "importers/hammer/qim_hammer_map.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_assert.h"

#include <utility>

void CHammerMap::File(std::unique_ptr<CHammerEntity> entity)
{
    QIM_ASSERT(entity != nullptr);
    // The assertion is backed by this check, so a null entity is dropped rather than dereferenced
    // wherever the assertion does not stop it.
    if (!entity)
        return;
    const CString &kind = entity->Name();
    if (kind == "worldspawn")
        world_ = std::move(entity);
    else if (kind == "light_omni")
        omni_.push_back(std::move(entity));
    else if (kind == "light_spot")
        spot_.push_back(std::move(entity));
    else if (kind == "portal")
        portals_.push_back(std::move(entity));
    else
        others_.push_back(std::move(entity));
}

int CHammerMap::GetEntitiesCount() const
{
    // The world slot adds at most one; for example, a world plus 2 omni lights, 1 portal and 3
    // others gives 7.
    return (world_ ? 1 : 0) + int(omni_.size() + spot_.size() + portals_.size() + others_.size());
}

int CHammerMap::GetBrushesCount() const
{
    // The world entity sits outside the lists, so it is counted first; light entities' brushes are
    // included even though they are never clipped.
    int count = world_ ? world_->GetBrushesCount() : 0;
    for (const EntityList *list : {&omni_, &spot_, &portals_, &others_})
        for (const auto &entity : *list)
            count += entity->GetBrushesCount();
    return count;
}

void CHammerMap::Process(CWorldBase *world, bool prune)
{
    // Lights are left out here, so they get neither textures nor polygons.
    std::vector<CHammerEntity *> drawn;
    if (world_)
        drawn.push_back(world_.get());
    for (const auto &entity : others_)
        drawn.push_back(entity.get());
    for (const auto &entity : portals_)
        drawn.push_back(entity.get());
    // Every entity gets textures and polygons before any clipping starts, because clipping works
    // on faces that already have polygons.
    for (CHammerEntity *entity : drawn) {
        entity->LoadTextures(world);
        entity->BuildPolygons();
    }
    // Portals keep their faces whole.
    for (const auto &entity : others_)
        entity->ClipBrushes(prune);
    if (world_)
        world_->ClipBrushes(prune);
    // Set even when the map has no world entity.
    processed_ = true;
}

void CHammerMap::Dump(CLog *log) const
{
    QIM_ASSERT(log != nullptr);
    log->WriteLine("Omni lights no = %d", int(omni_.size()));
    log->WriteLine("Spot lights no = %d", int(spot_.size()));
    log->WriteLine("Rest of entities = %d", int(others_.size()));
    // Each entity gets a section named after it, followed by its own dump.
    auto dump = [log](const CHammerEntity &entity) {
        log->WriteSection("Entity %s", entity.Name().GetBuffer());
        entity.Dump(log);
    };
    if (world_)
        dump(*world_);
    for (const auto &entity : others_)
        dump(*entity);
    for (const auto &entity : portals_)
        dump(*entity);
}

CHammerMeshCounts CountHammerMesh(const CHammerEntity &entity)
{
    CHammerMeshCounts counts;
    // GetMeshBrushes yields the clipped brushes after ClipBrushes and the brushes as read before
    // it.
    for (const auto &brush : entity.GetMeshBrushes())
        for (int f = 0; f < brush->GetFacesCount(); ++f) {
            const CHammerFace *face = brush->GetFace(f);
            const int n = face->polygon.GetVertexCount();
            // A face left with fewer than 3 vertices (for instance clipped away) counts for
            // nothing. A 5-vertex face counts 1 face and 3 fan triangles, or just 1 face when it
            // is textured null.
            if (n < 3)
                continue;
            ++counts.faces;
            if (!IsNullTexture(face->textureName))
                counts.triangles += n - 2;
        }
    return counts;
}
