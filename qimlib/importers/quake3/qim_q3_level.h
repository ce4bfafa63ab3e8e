#pragma once
// CBspLevel: a compiled Quake 3 level in the engine's axes: one frame set per face, the BSP tree
// with its leaves and the visibility between clusters, drawn as far as the eye's cluster sees.

#include "foundation/qim_vector.h"
#include "frame/qim_world_element.h"
#include "importers/quake3/qim_q3_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAnimFrames;
class CBspLevelBatches;
class CLog;
class CObject3D;
class CTexture;

struct CBspLevelPlane {
    CVector3 normal;
    float distance = 0;
};

class CBspLevel : public CWorldElement {
public:
    explicit CBspLevel(CWorldBase *world);
    virtual ~CBspLevel();
    CBspLevel(const CBspLevel &) = delete;
    CBspLevel &operator=(const CBspLevel &) = delete;

    // One clear bit per face.
    virtual void InitVisibility();
    // With renderAll, every face's frame set is updated; otherwise nothing changes.
    virtual void Update();
    // Every face once with renderAll; otherwise the faces of the leaves the eye's cluster sees
    // (and, under a perspective projection, that lie in the view), each face at most once.
    virtual void Render();

    // The leaf holding `position`; -1 for a level without nodes.
    int FindLeaf(const CVector3 &position) const;
    // True without visibility data or from an unknown cluster; false to an unknown cluster.
    bool IsClusterVisible(int from, int to) const;

    // Bulk switches over every subset of every face.
    void EnableColorTextures();
    void DisableColorTextures();
    void EnableLightMaps();
    void DisableLightMaps();

    void Dump(CLog *log) const;

    // The eye whose position picks the cluster (the world's observer); not owned.
    void SetObserver(const CObject3D *observer) { observer_ = observer; }
    const CObject3D *GetObserver() const { return observer_; }
    // Leaves outside the view are skipped while this is on (the default).
    void SetFrustumSkipping(bool on) { frustumSkipping_ = on; }
    bool GetFrustumSkipping() const { return frustumSkipping_; }

    uint8_t renderAll = 0;

    // Where a player starts (the eye, in the engine's axes) and the rotation looking the way the
    // start faces; a level whose entities name no start has none.
    void SetStart(const CVector3 &position, const CVector3 &rotation);
    bool HasStart() const { return hasStart_; }
    const CVector3 &GetStartPosition() const { return startPosition_; }
    const CVector3 &GetStartRotation() const { return startRotation_; }
    // Puts `eye` at the start; false, leaving it where it was, when there is none.
    bool PlaceAtStart(CObject3D &eye) const;

    // Contents, in file order.
    void AddFace(std::unique_ptr<CAnimFrames> face);
    int GetFacesCount() const { return int(faces_.size()); }
    // Made on first use when the level has a face maker.
    CAnimFrames *GetFace(int index) const;
    // `count` faces whose frame sets `make` builds when first asked for (a level drawn from its
    // grouped buffers needs them only for the API); replaces the faces added before.
    using FaceMaker = std::function<std::unique_ptr<CAnimFrames>(int)>;
    void SetFaceMaker(int count, FaceMaker make);
    // Uses of textures the level keeps for its faces, given back when it goes.
    void HoldTextureUse(CTexture *texture);
    void AddPlane(const CBspLevelPlane &plane) { planes_.push_back(plane); }
    const std::vector<CBspLevelPlane> &GetPlanes() const { return planes_; }
    void AddNode(const CQ3BspNode &node) { nodes_.push_back(node); }
    const std::vector<CQ3BspNode> &GetNodes() const { return nodes_; }
    void AddLeaf(const CQ3BspLeaf &leaf) { leaves_.push_back(leaf); }
    const std::vector<CQ3BspLeaf> &GetLeaves() const { return leaves_; }
    void SetLeafFaces(std::vector<int32_t> leafFaces) { leafFaces_ = std::move(leafFaces); }
    const std::vector<int32_t> &GetLeafFaces() const { return leafFaces_; }
    void SetLeafBrushes(std::vector<int32_t> leafBrushes) { leafBrushes_ = std::move(leafBrushes); }
    const std::vector<int32_t> &GetLeafBrushes() const { return leafBrushes_; }
    void AddBrush(const CQ3BspBrush &brush) { brushes_.push_back(brush); }
    const std::vector<CQ3BspBrush> &GetBrushes() const { return brushes_; }
    void AddBrushSide(const CQ3BspBrushSide &side) { brushSides_.push_back(side); }
    const std::vector<CQ3BspBrushSide> &GetBrushSides() const { return brushSides_; }
    // Replaces (and destroys) the visibility held before; null for none.
    void SetVisibility(std::unique_ptr<CQ3BspVisibility> visibility) { visibility_ = std::move(visibility); }
    const CQ3BspVisibility *GetVisibility() const { return visibility_.get(); }
    // Light-map textures, by block index; the level holds them.
    void AddLightMap(std::unique_ptr<CTexture> texture);
    int GetLightMapsCount() const { return int(lightMaps_.size()); }
    CTexture *GetLightMap(int index) const;

    // Faces the last Render drew, and leaves it passed over as outside the view.
    bool IsFaceDrawn(int face) const;
    int GetDrawnFacesCount() const { return drawnCount_; }
    int GetLeavesOutsideView() const { return leavesOutside_; }

    // Draws the visible faces grouped by texture from level-wide buffers instead of face by face.
    void SetBatches(std::unique_ptr<CBspLevelBatches> batches);
    CBspLevelBatches *GetBatches() const { return batches_.get(); }

private:
    void DrawVisibleFaces();
    void DrawFace(int face);
    void SwitchTextures(bool color, bool on);
    static void SwitchTextures(CAnimFrames &face, bool color, bool on);

    mutable std::vector<std::unique_ptr<CAnimFrames>> faces_;
    FaceMaker makeFace_;
    std::vector<CTexture *> heldTextures_;
    bool colorTexturesOn_ = true;
    bool lightMapsOn_ = true;
    std::vector<CBspLevelPlane> planes_;
    std::vector<CQ3BspNode> nodes_;
    std::vector<CQ3BspLeaf> leaves_;
    std::vector<int32_t> leafFaces_;
    std::vector<int32_t> leafBrushes_;
    std::vector<CQ3BspBrush> brushes_;
    std::vector<CQ3BspBrushSide> brushSides_;
    std::unique_ptr<CQ3BspVisibility> visibility_;
    std::vector<uint64_t> drawnFaces_;
    std::vector<std::unique_ptr<CTexture>> lightMaps_;
    std::unique_ptr<CBspLevelBatches> batches_;
    const CObject3D *observer_ = nullptr;
    bool frustumSkipping_ = true;
    bool hasStart_ = false;
    CVector3 startPosition_;
    CVector3 startRotation_;
    int drawnCount_ = 0;
    int leavesOutside_ = 0;
};
