/*
 * Index buffers that draw a linked vertex buffer as indexed primitives. The base class picks
 * 2-byte indices for counts up to 65535 and 4-byte indices above that. It links or owns its vertex
 * buffer, reads and writes single indices while locked, and works out how many primitives a draw
 * gives. The subclasses supply storage and the draw call: one keeps the indices in a device index
 * buffer, or in memory when none can be created, and the other in a byte vector.
 * ReadIndexBufferRecord reverses WriteRecord and checks the count against the file before
 * allocating.
 */
#include "geometry/qim_ibuffer.h"

#include "geometry/qim_binary_stream.h"
#include "platform/system/qim_assert.h"

#include <algorithm>
#include <cstring>

using namespace qim::platform;

namespace {

// Draws indices and vertices that are not both in device buffers: from memory, locking whichever
// lives in a device buffer for the time of the call.
void DrawFromMemory(CDisplayDevice *device, CVBuffer *vertices, PrimitiveType type, int32_t primitives,
                    const uint8_t *indices, IndexFormat format)
{
    // The vertex lock lasts for the whole call, and a failed lock skips the draw.
    const CScopedBufferLock lock(*vertices);
    if (!lock.Data())
        return;
    device->SetFVF(vertices->GetFormat());
    // The vertex range starts at 0 and covers the whole vertex buffer; the indices pointer already
    // points at the start index.
    device->DrawIndexedPrimitiveUP(type, 0, uint32_t(vertices->GetVertexCount()), uint32_t(primitives), indices, format,
                                   lock.Data(), uint32_t(vertices->GetStride()));
}

} // namespace

CIBuffer::CIBuffer(CWorldBase *world, int32_t indexCount, bool userPointer)
    : CPrimitiveBuffer(world), userPointer_(userPointer ? 1 : 0)
{
    QIM_ASSERT(indexCount >= 0 && indexCount <= kMaxIndexCount);
    // If the assert lets an out-of-range count through, it becomes 0; e.g. 65535 gives 2-byte
    // indices and 65536 gives 4-byte ones.
    const int32_t count = indexCount < 0 || indexCount > kMaxIndexCount ? 0 : indexCount;
    SetElements(count, count <= 65535 ? 2 : 4);
}

CIBuffer::CIBuffer(const CIBuffer &other) : CPrimitiveBuffer(other), userPointer_(other.userPointer_)
{
    // An owned vertex buffer is cloned, so the two index buffers never own the same one; a linked
    // one is shared.
    if (CVBuffer *vertices = other.vertexBuffer_.Get()) {
        if (other.vertexBuffer_.Owns())
            vertexBuffer_.Set(vertices->Clone().release(), true);
        else
            vertexBuffer_.Set(vertices, false);
    }
}

CIBuffer::~CIBuffer() = default;

IndexFormat CIBuffer::GetIndexFormat() const
{
    return GetIndexSize() == 4 ? IndexFormat::Index32 : IndexFormat::Index16;
}

void CIBuffer::SetVertexBuffer(CVBuffer *buffer) { vertexBuffer_.Set(buffer, false); }

void CIBuffer::SetVertexBufferOwned(std::unique_ptr<CVBuffer> buffer) { vertexBuffer_.Set(buffer.release(), true); }

uint32_t CIBuffer::GetIndex(int32_t position) const
{
    QIM_ASSERT(IsLocked() && position >= 0 && position < GetIndexCount());
    // Reading while unlocked or outside the count returns 0 and touches no memory.
    if (!IsLocked() || position < 0 || position >= GetIndexCount())
        return 0;
    if (GetIndexSize() == 4) {
        uint32_t value;
        // Copied byte by byte because the locked bytes need not be aligned for the index type.
        std::memcpy(&value, GetLockedData() + size_t(position) * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, GetLockedData() + size_t(position) * 2, 2);
    return value;
}

void CIBuffer::SetIndex(int32_t position, uint32_t index)
{
    QIM_ASSERT(IsLocked() && position >= 0 && position < GetIndexCount());
    if (!IsLocked() || position < 0 || position >= GetIndexCount())
        return;
    if (GetIndexSize() == 4) {
        std::memcpy(GetLockedData() + size_t(position) * 4, &index, 4);
    } else {
        // A 2-byte buffer keeps only the low 16 bits; e.g. 70000 is stored as 4464.
        const uint16_t value = uint16_t(index);
        std::memcpy(GetLockedData() + size_t(position) * 2, &value, 2);
    }
}

void CIBuffer::DrawPointList()
{
    if (CVBuffer *vertices = vertexBuffer_.Get())
        vertices->DrawPointList();
}

int32_t CIBuffer::DrawnPrimitiveCount(uint8_t type) const
{
    CVBuffer *vertices = vertexBuffer_.Get();
    if (!vertices || !vertices->IsUsable())
        return 0;
    // Point lists, and type values above the triangle strip, draw the vertex buffer's own points,
    // so the indices play no part.
    if (type == PRIMITIVE_POINT_LIST || type > PRIMITIVE_TRIANGLE_STRIP)
        return vertices->DrawnPrimitiveCount(PRIMITIVE_POINT_LIST);
    return GetRange().Drawable(type, GetIndexCount());
}

void CIBuffer::DrawCapped(uint8_t type)
{
    CVBuffer *vertices = vertexBuffer_.Get();
    // Nothing is drawn when the vertex buffer is missing or unusable, or while either buffer is
    // locked.
    if (!vertices || !vertices->IsUsable() || vertices->IsLocked() || IsLocked())
        return;
    const int32_t count = DrawnPrimitiveCount(type);
    if (count > 0)
        DrawIndexed(DevicePrimitiveOf(type), count);
}

bool CIBuffer::WriteRecord(CBinaryWriter &out)
{
    // The index size is not written; ReadIndexBufferRecord derives it from the count by the same
    // 65535 rule the constructor uses.
    out.WriteU8(userPointer_);
    out.WriteI32(GetIndexCount());
    return WriteStorage(out);
}

CIBufferStd::CIBufferStd(CWorldBase *world, int32_t indexCount) : CIBuffer(world, indexCount, false) { CreateStorage(); }

CIBufferStd::CIBufferStd(const CIBufferStd &other) : CIBuffer(other)
{
    CreateStorage();
    // CopyStorage takes a non-const source, hence the cast.
    CopyStorage(const_cast<CIBufferStd &>(other));
}

// Any lock still held is released here.
CIBufferStd::~CIBufferStd() { ReleaseLock(); }

void CIBufferStd::CreateStorage()
{
    const size_t size = StorageSize();
    CDisplayDevice *device = GetDisplayDevice();
    // Storage stays on the device only when there is a device, a non-zero size, a successful
    // create and a non-null buffer; in every other case the same number of bytes is kept in
    // memory.
    if (device && size > 0 &&
        Succeeded(device->CreateIndexBuffer(uint32_t(size), kUsageWriteOnly, GetIndexFormat(), Pool::Managed,
                                            storage_.DeviceSlot())) &&
        storage_.GetDeviceBuffer())
        return;
    storage_.KeepInMemory(size);
}

void CIBufferStd::DrawIndexed(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
    CVBuffer *vertices = GetVertexBuffer();
    // When the indices fell back to memory there is no device buffer, and this draws nothing.
    if (!device || !storage_.GetDeviceBuffer())
        return;
    // When the vertices are bound as a device stream, the index buffer is bound as well and the
    // draw starts at GetStart within it.
    if (vertices->SetAsStream(*device)) {
        device->SetIndices(storage_.GetDeviceBuffer());
        device->DrawIndexedPrimitive(type, 0, 0, uint32_t(vertices->GetVertexCount()), uint32_t(GetStart()),
                                     uint32_t(primitives));
        return;
    }
    // Vertices in memory: hand both over as memory.
    const CScopedBufferLock indices(*this);
    if (indices.Data())
        DrawFromMemory(device, vertices, type, primitives, indices.Data() + size_t(GetStart()) * size_t(GetIndexSize()),
                       GetIndexFormat());
}

// The memory is zero-filled and has StorageSize bytes.
CIBufferUP::CIBufferUP(CWorldBase *world, int32_t indexCount)
    : CIBuffer(world, indexCount, true), memory_(StorageSize(), 0)
{
}

void CIBufferUP::DrawIndexed(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
    // A buffer with no indices has empty memory and draws nothing.
    if (!device || memory_.empty())
        return;
    DrawFromMemory(device, GetVertexBuffer(), type, primitives,
                   memory_.data() + size_t(GetStart()) * size_t(GetIndexSize()), GetIndexFormat());
}

std::unique_ptr<CIBuffer> MakeIndexBuffer(CWorldBase *world, bool userPointer, int32_t indexCount)
{
    if (userPointer)
        return std::make_unique<CIBufferUP>(world, indexCount);
    return std::make_unique<CIBufferStd>(world, indexCount);
}

std::unique_ptr<CIBuffer> ReadIndexBufferRecord(CWorldBase *world, CBinaryReader &in)
{
    uint8_t userPointer = 0;
    int32_t count = 0;
    if (!in.ReadU8(userPointer) || !in.ReadI32(count))
        return nullptr;
    if (count < 0 || count > kMaxIndexCount)
        return nullptr;
    // Same size rule as the constructor, so the bytes checked are exactly those the record holds;
    // e.g. 100000 indices need 400000 bytes.
    const uint32_t size = count <= 65535 ? 2 : 4;
    // Checked before the buffer is made, so a count larger than the file never allocates storage.
    if (!in.Holds(uint64_t(count) * size))
        return nullptr;
    // Any flag value other than 1 makes a device-storage buffer.
    std::unique_ptr<CIBuffer> buffer = MakeIndexBuffer(world, userPointer == 1, count);
    if (count == 0)
        return buffer;
    uint8_t *data = buffer->Lock();
    // When the buffer cannot be locked, the index bytes are still read past, so the reader stays
    // at the next record, and the buffer is returned without its indices loaded.
    if (!data) {
        std::vector<uint8_t> skip(size_t(count) * size);
        return in.ReadBytes(skip.data(), skip.size()) ? std::move(buffer) : nullptr;
    }
    const bool read = in.ReadBytes(data, size_t(count) * size);
    // Unlocked before the read result is checked, so a short read does not leave the buffer locked
    // when it is freed.
    buffer->Unlock();
    return read ? std::move(buffer) : nullptr;
}
