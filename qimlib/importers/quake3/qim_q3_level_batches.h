#pragma once
// CBspLevelBatches: a level's triangles in one vertex and one index buffer on the device, grouped
// by their textures, so a frame draws each group's visible faces in as few calls as they allow.

#include "frame/qim_world_element.h"
#include "importers/quake3/qim_q3_patch.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CBspLevel;
class CIBuffer;
class CMaterial;
class CTexture;
class CVBuffer;

class CBspLevelBatches : public CWorldElement {
public:
    explicit CBspLevelBatches(CWorldBase *world);
    ~CBspLevelBatches() override;
    CBspLevelBatches(const CBspLevelBatches &) = delete;
    CBspLevelBatches &operator=(const CBspLevelBatches &) = delete;

    // Adds the triangles of level face `face` to the group of its textures (either may be null);
    // two-sided faces (patches) are drawn without culling.
    void AddFace(int face, const CBspFaceMesh &mesh, CTexture *color, CTexture *lightMap, bool twoSided);
    // Writes what was added into the device buffers; false when there is nothing to draw or the
    // buffers cannot be made (then nothing is drawn).
    bool Finish();

    // Draws the faces the level marked drawn, group by group, the group with the face nearest the
    // level's observer first (near surfaces hide far ones before they are shaded); neighbouring
    // faces of a group go in one call.
    void Draw(const CBspLevel &level);
    void SwitchTextures(bool color, bool on);

    int GetGroupsCount() const { return int(groups_.size()); }
    int GetVertexCount() const { return vertexCount_; }
    int GetIndexCount() const { return indexCount_; }
    // Of the last Draw.
    int GetDrawCalls() const { return drawCalls_; }
    int GetDrawnTriangles() const { return drawnTriangles_; }

private:
    struct Range {
        int face;
        uint32_t first, count;
        CVector3 centre; // of the face's bounds
    };
    struct Group {
        CTexture *color = nullptr;
        CTexture *lightMap = nullptr;
        bool twoSided = false;
        std::unique_ptr<CMaterial> material;
        std::vector<uint32_t> indices; // until Finish
        std::vector<Range> ranges;
    };

    std::vector<Group> groups_;
    std::vector<std::pair<float, size_t>> order_; // of the last Draw: distance², group
    std::vector<CBspDrawVertex> vertices_; // until Finish
    std::unique_ptr<CVBuffer> vertexBuffer_;
    std::unique_ptr<CIBuffer> indexBuffer_;
    int vertexCount_ = 0;
    int indexCount_ = 0;
    int drawCalls_ = 0;
    int drawnTriangles_ = 0;
};
