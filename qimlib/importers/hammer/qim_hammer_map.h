#pragma once
// CHammerMap: the entities of a map file filed by class (the world, omni and spot lights, portals
// and the rest), and their processing into textured, clipped polygons.

#include "importers/hammer/qim_hammer_entity.h"

#include <memory>
#include <vector>

class CLog;
class CWorldBase;

class CHammerMap {
public:
    using EntityList = std::vector<std::unique_ptr<CHammerEntity>>;

    CHammerMap() = default;
    CHammerMap(const CHammerMap &) = delete;
    CHammerMap &operator=(const CHammerMap &) = delete;

    // Files an entity by its "classname": "worldspawn" becomes the world entity (a later one
    // replaces it), "light_omni", "light_spot" and "portal" go to their lists, anything else to
    // the other entities.
    void File(std::unique_ptr<CHammerEntity> entity);

    CHammerEntity *GetWorldEntity() const { return world_.get(); }
    const EntityList &GetOmniLights() const { return omni_; }
    const EntityList &GetSpotLights() const { return spot_; }
    const EntityList &GetPortals() const { return portals_; }
    const EntityList &GetOtherEntities() const { return others_; }
    // Every entity filed (a world entity replaced by a later one is not counted).
    int GetEntitiesCount() const;
    // Brushes as read, of every entity.
    int GetBrushesCount() const;

    // Brushes the reader left out (a malformed face, too many faces).
    int GetSkippedBrushes() const { return skippedBrushes_; }
    void CountSkippedBrush() { ++skippedBrushes_; }

    // Textures and face polygons of the world entity, the other entities and the portals; then
    // the other entities and the world entity have their brushes clipped against each other.
    void Process(CWorldBase *world, bool prune = true);
    bool IsProcessed() const { return processed_; }

    // The lights' and other entities' counts, then each brush entity's dump.
    void Dump(CLog *log) const;

private:
    std::unique_ptr<CHammerEntity> world_;
    EntityList omni_, spot_, portals_, others_;
    int skippedBrushes_ = 0;
    bool processed_ = false;
};

// The faces and triangles an entity's mesh is made of: faces with polygons, and the fan
// triangles of those not textured "null".
struct CHammerMeshCounts {
    int faces = 0;
    int triangles = 0;
};
CHammerMeshCounts CountHammerMesh(const CHammerEntity &entity);
