#pragma once
// CVBuffer: vertices of one vertex type, drawn as the primitives of a primitive type; the "std"
// variant keeps them in a device buffer, the "UP" variant in ordinary memory.

#include "foundation/qim_default_init.h"
#include "foundation/qim_vector.h"
#include "geometry/qim_primitive_buffer.h"
#include "geometry/qim_vertex_format.h"
#include "platform/system/qim_large_memory.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
class CObject3D;

class CVBuffer : public CPrimitiveBuffer {
public:
    CVBuffer &operator=(const CVBuffer &) = delete;

    virtual std::unique_ptr<CVBuffer> Clone() const = 0;
    virtual bool IsUserPointer() const = 0;
    // The device buffer of a std buffer drawn by a device; null otherwise.
    virtual qim::platform::CDeviceVertexBuffer *GetDeviceBuffer() const { return nullptr; }

    // False after the vertex type was refused: such a buffer is never drawn or read.
    bool IsUsable() const { return usable_; }
    int32_t GetVertexCount() const { return GetElementCount(); }
    int32_t GetVertexType() const { return vertexType_; }
    int32_t GetStride() const { return GetElementSize(); }
    uint32_t GetFormat() const { return format_; }
    const VertexLayout *GetLayout() const { return layout_; }
    // Primitives a draw as `type` gives: never more than the vertices from the start hold.
    int32_t DrawnPrimitiveCount(uint8_t type) const;

    // Links of vertices to skeleton joints, present when the buffer was made with them.
    bool HasLinks() const { return links_ != nullptr; }
    // Gives the buffer its links (all empty) when it has none.
    void CreateLinks();
    CObject3D *GetVertexLink(int32_t index) const;
    void SetVertexLink(int32_t index, CObject3D *joint);

    // Vertex parts while locked; parts the type does not have read as zero and are not written.
    // Positions of the screen types give the fatal report; use the screen forms for them.
    CVector3 GetPosition(int32_t index) const;
    void SetPosition(int32_t index, const CVector3 &position);
    uint32_t GetColor(int32_t index) const;
    void SetColor(int32_t index, uint32_t argb);
    CVector2 GetTexCoord(int32_t index, int set = 0) const;
    void SetTexCoord(int32_t index, const CVector2 &uv, int set = 0);
    CVector3 GetNormal(int32_t index) const;
    void SetNormal(int32_t index, const CVector3 &normal);
    void SetScreenPosition(int32_t index, float x, float y, float z, float rhw);

    // Sets the vertices as stream source 0 with their format; false when they are not in a device buffer.
    bool SetAsStream(qim::platform::CDisplayDevice &device) const;

    // Record: flag, type, count, primitive type, start, primitive count, then the vertex bytes.
    bool WriteRecord(CBinaryWriter &out);

protected:
    CVBuffer(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links);
    // Copies the settings; the variant copies the bytes. A source with links gives empty links.
    CVBuffer(const CVBuffer &other);

    // Draws `primitives` primitives from the start vertex.
    virtual void DrawPrimitives(qim::platform::PrimitiveType type, int32_t primitives) = 0;
    // Nothing while locked or unusable.
    void DrawCapped(uint8_t type) override;
    // The vertex's bytes, or null when the index or the lock does not allow it.
    uint8_t *VertexAt(int32_t index) const;

private:
    int32_t vertexType_ = 0;
    uint32_t format_ = 0;
    const VertexLayout *layout_ = nullptr;
    // An unusable buffer has no vertices, so no storage to lock.
    bool usable_ = false;
    std::unique_ptr<std::vector<CObject3D *>> links_;
};

class CVBufferStd : public CVBuffer {
public:
    CVBufferStd(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links = false);
    // Vertex bytes left unwritten where the buffer lives in memory, for a caller that writes every
    // byte of every vertex before the buffer is read or drawn.
    static std::unique_ptr<CVBufferStd> MakeForOverwrite(CWorldBase *world, int32_t vertexType, int32_t vertexCount);
    CVBufferStd(const CVBufferStd &other);
    ~CVBufferStd() override;
    std::unique_ptr<CVBuffer> Clone() const override { return std::make_unique<CVBufferStd>(*this); }
    bool IsUserPointer() const override { return false; }
    qim::platform::CDeviceVertexBuffer *GetDeviceBuffer() const override { return storage_.GetDeviceBuffer(); }

protected:
    uint8_t *LockStorage() override { return storage_.Lock(); }
    void UnlockStorage() override { storage_.Unlock(); }
    void DrawPrimitives(qim::platform::PrimitiveType type, int32_t primitives) override;

private:
    struct ForOverwrite {};
    CVBufferStd(CWorldBase *world, int32_t vertexType, int32_t vertexCount, ForOverwrite);
    void CreateStorage(bool reportFailure, bool forOverwrite = false);

    CDeviceStorage<qim::platform::CDeviceVertexBuffer> storage_;
};

class CVBufferUP : public CVBuffer {
public:
    CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount, bool links = false);
    // Vertex memory left unwritten, for a caller that writes every byte of every vertex before
    // the buffer is read or drawn (large imported models, where clearing costs as much as filling).
    static std::unique_ptr<CVBufferUP> MakeForOverwrite(CWorldBase *world, int32_t vertexType, int32_t vertexCount);
    // The same, with the vertices `offset` bytes into a block shared with other buffers (the
    // frames of one model, mapped at once); a piece that does not fit the block gets its own memory.
    static std::unique_ptr<CVBufferUP> MakeInBlock(CWorldBase *world, int32_t vertexType, int32_t vertexCount,
                                                   std::shared_ptr<qim::platform::CLargeBlock> block, size_t offset);
    // A copy has memory of its own.
    CVBufferUP(const CVBufferUP &other);
    std::unique_ptr<CVBuffer> Clone() const override { return std::make_unique<CVBufferUP>(*this); }
    bool IsUserPointer() const override { return true; }
    // The vertex memory (valid for the buffer's life).
    const uint8_t *GetMemory() const { return data_; }

protected:
    uint8_t *LockStorage() override { return size_ == 0 ? nullptr : data_; }
    void UnlockStorage() override {}
    void DrawPrimitives(qim::platform::PrimitiveType type, int32_t primitives) override;

private:
    using Memory = std::vector<uint8_t, DefaultInitAllocator<uint8_t, qim::platform::LargeAllocator<uint8_t>>>;
    struct ForOverwrite {};
    CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount, ForOverwrite);
    CVBufferUP(CWorldBase *world, int32_t vertexType, int32_t vertexCount,
               std::shared_ptr<qim::platform::CLargeBlock> block, size_t offset);

    Memory memory_;
    std::shared_ptr<qim::platform::CLargeBlock> block_;
    // Into memory_ or block_.
    uint8_t *data_ = nullptr;
    size_t size_ = 0;
};

// Makes the std or UP variant as `userPointer` says.
std::unique_ptr<CVBuffer> MakeVertexBuffer(CWorldBase *world, bool userPointer, int32_t vertexType,
                                           int32_t vertexCount, bool links = false);
// Reads one vertex buffer record; null when it is cut short, names an unknown vertex type, or its
// counts do not fit the file.
std::unique_ptr<CVBuffer> ReadVertexBufferRecord(CWorldBase *world, CBinaryReader &in);
