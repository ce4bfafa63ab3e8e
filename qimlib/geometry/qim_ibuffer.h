#pragma once
// CIBuffer: indices into one vertex buffer, drawn as the primitives of a primitive type; the "std"
// variant keeps them in a device buffer, the "UP" variant in ordinary memory.

#include "foundation/qim_ownedptr.h"
#include "geometry/qim_vbuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CIBuffer : public CPrimitiveBuffer {
public:
    ~CIBuffer() override;
    CIBuffer &operator=(const CIBuffer &) = delete;

    // The copy links the same vertex buffer, or owns a copy of it when this one owns it.
    virtual std::unique_ptr<CIBuffer> Clone() const = 0;
    // Draws the vertex buffer's points, without indices.
    void DrawPointList() override;
    // Links a vertex buffer (not owned).
    virtual void SetVertexBuffer(CVBuffer *buffer);
    // Takes ownership of the vertex buffer.
    virtual void SetVertexBufferOwned(std::unique_ptr<CVBuffer> buffer);
    virtual CVBuffer *GetVertexBuffer() const { return vertexBuffer_.Get(); }

    bool IsUserPointer() const { return userPointer_ != 0; }
    bool OwnsVertexBuffer() const { return vertexBuffer_.Owns(); }
    virtual qim::platform::CDeviceIndexBuffer *GetDeviceBuffer() const { return nullptr; }
    int32_t GetIndexCount() const { return GetElementCount(); }
    int32_t GetIndexSize() const { return GetElementSize(); }
    qim::platform::IndexFormat GetIndexFormat() const;
    // Primitives a draw as `type` gives (points draw the vertex buffer's own).
    int32_t DrawnPrimitiveCount(uint8_t type) const;

    // Index access while locked.
    uint32_t GetIndex(int32_t position) const;
    void SetIndex(int32_t position, uint32_t index);

    // Record: flag, count, then the index bytes.
    bool WriteRecord(CBinaryWriter &out);

protected:
    CIBuffer(CWorldBase *world, int32_t indexCount, bool userPointer);
    CIBuffer(const CIBuffer &other);

    // Draws through the vertex buffer; nothing while either is locked.
    void DrawCapped(uint8_t type) override;
    // Draws `primitives` primitives from the start index.
    virtual void DrawIndexed(qim::platform::PrimitiveType type, int32_t primitives) = 0;

private:
    uint8_t userPointer_ = 0;
    COwnedPtr<CVBuffer> vertexBuffer_;
};

class CIBufferStd : public CIBuffer {
public:
    CIBufferStd(CWorldBase *world, int32_t indexCount);
    CIBufferStd(const CIBufferStd &other);
    ~CIBufferStd() override;
    std::unique_ptr<CIBuffer> Clone() const override { return std::make_unique<CIBufferStd>(*this); }
    qim::platform::CDeviceIndexBuffer *GetDeviceBuffer() const override { return storage_.GetDeviceBuffer(); }

protected:
    uint8_t *LockStorage() override { return storage_.Lock(); }
    void UnlockStorage() override { storage_.Unlock(); }
    void DrawIndexed(qim::platform::PrimitiveType type, int32_t primitives) override;

private:
    void CreateStorage();

    CDeviceStorage<qim::platform::CDeviceIndexBuffer> storage_;
};

class CIBufferUP : public CIBuffer {
public:
    CIBufferUP(CWorldBase *world, int32_t indexCount);
    CIBufferUP(const CIBufferUP &other) : CIBuffer(other), memory_(other.memory_) {}
    std::unique_ptr<CIBuffer> Clone() const override { return std::make_unique<CIBufferUP>(*this); }

protected:
    uint8_t *LockStorage() override { return memory_.empty() ? nullptr : memory_.data(); }
    void UnlockStorage() override {}
    void DrawIndexed(qim::platform::PrimitiveType type, int32_t primitives) override;

private:
    std::vector<uint8_t> memory_;
};

// Largest index count a buffer takes.
constexpr int32_t kMaxIndexCount = 1 << 28;

std::unique_ptr<CIBuffer> MakeIndexBuffer(CWorldBase *world, bool userPointer, int32_t indexCount);
// Reads one index buffer record; null when it is cut short or its count does not fit the file.
std::unique_ptr<CIBuffer> ReadIndexBufferRecord(CWorldBase *world, CBinaryReader &in);
