#pragma once
// CSubset: one buffer drawn with one material and one set of render states.

#include "foundation/qim_ownedptr.h"
#include "foundation/qim_vector.h"
#include "geometry/qim_ibuffer.h"
#include "geometry/qim_material.h"
#include "geometry/qim_vbuffer.h"

#include <memory>

class CLog;

// Draw modes of a subset.
enum DrawModeCode : uint8_t {
    DRAW_POINTS = 0,
    DRAW_WIREFRAME = 1,
    DRAW_SOLID = 2,
    DRAW_SOLID_POINTS = 3,
    DRAW_SOLID_WIREFRAME = 4,
};
// Shading choices: flat, Phong, Gouraud.
enum ShadingCode : uint8_t { SHADING_FLAT = 0, SHADING_PHONG = 1, SHADING_GOURAUD = 2 };
// Cull choices: clockwise, counter-clockwise, none.
enum CullCode : uint8_t { CULL_CW = 0, CULL_CCW = 1, CULL_NONE = 2 };

class CSubset : public CWorldElement {
public:
    // Depth bias 14.
    explicit CSubset(CWorldBase *world);
    // With the given depth bias (0 for the second form of the original).
    CSubset(CWorldBase *world, int32_t depthBias);
    // Copies the settings and the material; an owned buffer is copied, a linked one stays linked.
    CSubset(const CSubset &other);
    CSubset &operator=(const CSubset &) = delete;
    ~CSubset() override = default;
    std::unique_ptr<CSubset> Clone() const { return std::make_unique<CSubset>(*this); }

    void Draw();
    // Does nothing: subsets keep no state between runs.
    void Reset() {}
    void Dump(CLog *log) const;

    void SetDrawMode(uint8_t mode);
    void SetShading(uint8_t choice);
    void SetCull(uint8_t choice);
    // Also given to the drawn buffer.
    void SetPrimitiveType(uint8_t type);
    void SetZWriteOn() { zWrite_ = 1; }
    void SetZWriteOff() { zWrite_ = 0; }
    void SetDepthBias(int32_t bias) { depthBias_ = bias; }
    void SetTextureFilter(uint32_t filter) { textureFilter_ = filter; }
    void SetSpareByte(uint8_t value) { spare_ = value; }

    uint8_t GetDrawMode() const { return drawMode_; }
    uint32_t GetFillMode() const { return fillMode_; }
    uint8_t GetShading() const { return shading_; }
    uint32_t GetShadeMode() const { return shadeMode_; }
    uint8_t GetCull() const { return cull_; }
    uint32_t GetCullMode() const { return cullMode_; }
    uint8_t GetPrimitiveType() const { return primitiveType_; }
    int32_t GetZWrite() const { return zWrite_; }
    int32_t GetDepthBias() const { return depthBias_; }
    uint32_t GetTextureFilter() const { return textureFilter_; }
    uint8_t GetSpareByte() const { return spare_; }
    uint8_t GetColorTextureFlag() const { return colorTextureOn_; }
    uint8_t GetDiffuseTextureFlag() const { return diffuseTextureOn_; }

    // Links a vertex buffer (not owned) or takes one.
    void SetVertexBuffer(CVBuffer *buffer);
    void SetVertexBufferOwned(std::unique_ptr<CVBuffer> buffer);
    // Takes an index buffer or links one.
    void SetIndexBuffer(std::unique_ptr<CIBuffer> buffer);
    void SetIndexBufferLinked(CIBuffer *buffer);
    void SetVertexBufferIndex(int32_t index) { vertexBufferIndex_ = index; }
    CVBuffer *GetVertexBuffer() const { return vertexBuffer_.Get(); }
    bool OwnsVertexBuffer() const { return vertexBuffer_.Owns(); }
    CIBuffer *GetIndexBuffer() const { return indexBuffer_.Get(); }
    bool OwnsIndexBuffer() const { return indexBuffer_.Owns(); }
    int32_t GetVertexBufferIndex() const { return vertexBufferIndex_; }
    // The vertices drawn: those of the index buffer when there is one.
    CVBuffer *GetDrawnVertices() const;

    // Takes the material, or links one.
    void AssignMaterial(std::unique_ptr<CMaterial> material);
    void AssignMaterialLinked(CMaterial *material);
    CMaterial *GetMaterial() const { return material_.Get(); }

    // Locks the drawn vertices for the read unless they are locked already.
    CVector3 GetVertexPosition(int32_t index) const;
    int32_t GetPrimitiveCount() const;
    // Primitives a draw of the subset gives with its own primitive type.
    int32_t GetDrawnPrimitiveCount() const;
    int32_t GetVertexCount() const;

    // Record: modes, buffer index, z-write, material, index buffer (see the frame record); the
    // frame gives the index its buffer has in the record.
    bool WriteRecord(CBinaryWriter &out, int32_t vertexBufferIndex) const;
    // The index buffer read is owned; its vertex buffer is linked by the frame.
    static std::unique_ptr<CSubset> ReadRecord(CWorldBase *world, CBinaryReader &in);

private:
    void DrawBuffer();
    void ApplyTextureFlags();

    uint32_t fillMode_ = uint32_t(qim::platform::FillMode::Solid);
    uint8_t drawMode_ = DRAW_SOLID;
    uint32_t shadeMode_ = uint32_t(qim::platform::ShadeMode::Flat);
    uint8_t shading_ = SHADING_FLAT;
    uint32_t cullMode_ = uint32_t(qim::platform::CullMode::CounterClockwise);
    uint8_t cull_ = CULL_CCW;
    uint8_t primitiveType_ = PRIMITIVE_LINE_LIST;
    int32_t zWrite_ = 1;
    int32_t depthBias_ = 14;
    uint32_t textureFilter_ = uint32_t(qim::platform::TextureFilter::Linear);
    uint8_t colorTextureOn_ = 1;
    uint8_t diffuseTextureOn_ = 1;
    uint8_t spare_ = 0;
    COwnedPtr<CVBuffer> vertexBuffer_;
    int32_t vertexBufferIndex_ = -1;
    COwnedPtr<CIBuffer> indexBuffer_;
    COwnedPtr<CMaterial> material_;
};
