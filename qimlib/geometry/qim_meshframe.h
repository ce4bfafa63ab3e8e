#pragma once
// CMeshFrame: one complete drawable shape: vertex buffers and the subsets that draw them, with
// the collision polygons of its triangles.

#include "foundation/qim_named.h"
#include "geometry/qim_polyset.h"
#include "geometry/qim_subset.h"

#include <memory>
#include <vector>

class CMeshFrame : public CWorldElement, public CNamed {
public:
    explicit CMeshFrame(CWorldBase *world = nullptr);
    ~CMeshFrame() override = default;
    CMeshFrame(const CMeshFrame &) = delete;
    CMeshFrame &operator=(const CMeshFrame &) = delete;

    // Does nothing: a frame's shape is fixed.
    virtual void Update() {}
    virtual void Draw();
    virtual void Restart();
    void Dump(CLog *log) override;
    // Sets the animation time of every subset's material.
    virtual void SetMaterialsTime(float time);

    void AddSubset(std::unique_ptr<CSubset> subset);
    int GetSubsetsCount() const { return int(subsets_.size()); }
    CSubset *GetSubset(int index) const;
    void AddVertexBuffer(std::unique_ptr<CVBuffer> buffer);
    int GetVertexBuffersCount() const { return int(buffers_.size()); }
    CVBuffer *GetVertexBuffer(int index) const;

    // Per-subset settings: every subset, or subset `index`.
    void SetCull(uint8_t choice);
    void SetCull(int index, uint8_t choice);
    uint8_t GetCull(int index) const;
    void SetPrimitiveType(uint8_t type);
    void SetPrimitiveType(int index, uint8_t type);
    uint8_t GetPrimitiveType(int index) const;
    void SetDrawMode(uint8_t mode);
    void SetDrawMode(int index, uint8_t mode);
    uint8_t GetDrawMode(int index) const;
    void SetShading(uint8_t choice);
    void SetShading(int index, uint8_t choice);
    uint8_t GetShading(int index) const;
    void SetZWriteOn();
    void SetZWriteOn(int index);
    void SetZWriteOff();
    void SetZWriteOff(int index);
    int32_t GetZWrite(int index) const;
    void SetDepthBias(int32_t bias);
    void SetDepthBias(int index, int32_t bias);
    int32_t GetDepthBias(int index) const;

    // 1: every subset is drawn a second time as wireframe.
    void SetOverlay(uint8_t overlay) { overlay_ = overlay; }
    uint8_t GetOverlay() const { return overlay_; }

    // A running midpoint over every vertex of every buffer, weighted toward the last ones.
    void ComputeCentre();
    const CVector3 &GetCentre() const { return centre_; }
    void SetCentre(const CVector3 &centre) { centre_ = centre; }

    // One list of triangles per subset (triangle lists only), appended to the polygon lists.
    void BuildPolygonLists();
    int GetPolygonListsCount() const { return int(polygonLists_.size()); }
    CPolygonSet *GetPolygonList(int index) const;

    // Copies buffers and subsets; each copied subset is linked to the copied buffer at its
    // vertex buffer index.
    std::unique_ptr<CMeshFrame> Clone() const;

    // Record: buffer count and records, subset count and records.
    bool WriteRecord(CBinaryWriter &out) const;
    // Null when the record is cut short or its counts do not fit the file. A subset whose
    // buffer index is outside the frame's buffers is kept without a buffer.
    static std::unique_ptr<CMeshFrame> ReadRecord(CWorldBase *world, CBinaryReader &in);

private:
    // Links the subset to buffer `vertexBufferIndex` of this frame, when there is one.
    void LinkSubset(CSubset &subset);

    uint8_t overlay_ = 0;
    std::vector<std::unique_ptr<CSubset>> subsets_;
    std::vector<std::unique_ptr<CVBuffer>> buffers_;
    CVector3 centre_;
    std::vector<std::unique_ptr<CPolygonSet>> polygonLists_;
};
