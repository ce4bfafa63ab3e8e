#include "geometry/qim_ibuffer.h"

#include "geometry/qim_binary_stream.h"
#include "platform/qim_assert.h"

#include <algorithm>
#include <cstring>

using namespace qim::platform;

namespace {

// Draws indices and vertices that are not both in device buffers: from memory, locking whichever
// lives in a device buffer for the time of the call.
void DrawFromMemory(CDisplayDevice *device, CVBuffer *vertices, PrimitiveType type, int32_t primitives,
                    const uint8_t *indices, IndexFormat format)
{
    const bool wasLocked = vertices->IsLocked();
    const uint8_t *data = wasLocked ? vertices->GetLockedData() : vertices->Lock();
    if (!data)
        return;
    device->SetFVF(vertices->GetFormat());
    device->DrawIndexedPrimitiveUP(type, 0, uint32_t(vertices->GetVertexCount()), uint32_t(primitives), indices, format,
                                   data, uint32_t(vertices->GetStride()));
    if (!wasLocked)
        vertices->Unlock();
}

} // namespace

CIBuffer::CIBuffer(CWorldBase *world, int32_t indexCount, bool userPointer)
    : CWorldElement(world), userPointer_(userPointer ? 1 : 0)
{
    QIM_ASSERT(indexCount >= 0 && indexCount <= kMaxIndexCount);
    indexCount_ = indexCount < 0 || indexCount > kMaxIndexCount ? 0 : indexCount;
    indexSize_ = indexCount_ <= 65535 ? 2 : 4;
    range_.Recompute(indexCount_);
}

CIBuffer::CIBuffer(const CIBuffer &other)
    : CWorldElement(other), indexCount_(other.indexCount_), indexSize_(other.indexSize_),
      range_(other.range_), userPointer_(other.userPointer_)
{
    if (CVBuffer *vertices = other.vertexBuffer_.Get()) {
        if (other.vertexBuffer_.Owns())
            vertexBuffer_.Set(vertices->Clone().release(), true);
        else
            vertexBuffer_.Set(vertices, false);
    }
}

CIBuffer::~CIBuffer() = default;

IndexFormat CIBuffer::GetIndexFormat() const { return indexSize_ == 4 ? IndexFormat::Index32 : IndexFormat::Index16; }

void CIBuffer::SetPrimitiveType(uint8_t type) { range_.SetType(type, indexCount_); }

void CIBuffer::SetStart(int32_t start) { range_.SetStart(start, indexCount_); }

void CIBuffer::SetPrimitiveCount(int32_t count) { range_.count = count; }

uint8_t *CIBuffer::Lock()
{
    QIM_ASSERT(!locked_);
    if (locked_)
        return nullptr;
    locked_ = LockStorage();
    return locked_;
}

void CIBuffer::Unlock()
{
    QIM_ASSERT(locked_);
    if (!locked_)
        return;
    UnlockStorage();
    locked_ = nullptr;
}

void CIBuffer::SetVertexBuffer(CVBuffer *buffer) { vertexBuffer_.Set(buffer, false); }

void CIBuffer::SetVertexBufferOwned(std::unique_ptr<CVBuffer> buffer) { vertexBuffer_.Set(buffer.release(), true); }

uint32_t CIBuffer::GetIndex(int32_t position) const
{
    QIM_ASSERT(locked_ && position >= 0 && position < indexCount_);
    if (!locked_ || position < 0 || position >= indexCount_)
        return 0;
    if (indexSize_ == 4) {
        uint32_t value;
        std::memcpy(&value, locked_ + size_t(position) * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, locked_ + size_t(position) * 2, 2);
    return value;
}

void CIBuffer::SetIndex(int32_t position, uint32_t index)
{
    QIM_ASSERT(locked_ && position >= 0 && position < indexCount_);
    if (!locked_ || position < 0 || position >= indexCount_)
        return;
    if (indexSize_ == 4) {
        std::memcpy(locked_ + size_t(position) * 4, &index, 4);
    } else {
        const uint16_t value = uint16_t(index);
        std::memcpy(locked_ + size_t(position) * 2, &value, 2);
    }
}

void CIBuffer::Draw() { DrawAs(range_.type); }

void CIBuffer::DrawAs(uint8_t type) { DrawPrimitivesAs(*this, type); }

void CIBuffer::DrawLineList() { DrawCapped(PRIMITIVE_LINE_LIST); }
void CIBuffer::DrawLineStrip() { DrawCapped(PRIMITIVE_LINE_STRIP); }
void CIBuffer::DrawTriangleList() { DrawCapped(PRIMITIVE_TRIANGLE_LIST); }
void CIBuffer::DrawTriangleStrip() { DrawCapped(PRIMITIVE_TRIANGLE_STRIP); }
void CIBuffer::DrawTriangleFan() { DrawCapped(PRIMITIVE_TRIANGLE_FAN); }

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
    if (type == PRIMITIVE_POINT_LIST || type > PRIMITIVE_TRIANGLE_STRIP)
        return vertices->DrawnPrimitiveCount(PRIMITIVE_POINT_LIST);
    return range_.Drawable(type, indexCount_);
}

void CIBuffer::DrawCapped(uint8_t type)
{
    CVBuffer *vertices = vertexBuffer_.Get();
    if (!vertices || !vertices->IsUsable() || vertices->IsLocked() || locked_)
        return;
    const int32_t count = DrawnPrimitiveCount(type);
    if (count > 0)
        DrawIndexed(DevicePrimitiveOf(type), count);
}

bool CIBuffer::WriteRecord(CBinaryWriter &out)
{
    out.WriteU8(userPointer_);
    out.WriteI32(indexCount_);
    const size_t size = StorageSize();
    if (size == 0)
        return out.Ok();
    const bool wasLocked = locked_ != nullptr;
    const uint8_t *data = wasLocked ? locked_ : Lock();
    if (!data) {
        std::vector<uint8_t> zeros(size, 0);
        out.WriteBytes(zeros.data(), size);
        return false;
    }
    out.WriteBytes(data, size);
    if (!wasLocked)
        Unlock();
    return out.Ok();
}

CIBufferStd::CIBufferStd(CWorldBase *world, int32_t indexCount) : CIBuffer(world, indexCount, false) { CreateStorage(); }

CIBufferStd::CIBufferStd(const CIBufferStd &other) : CIBuffer(other)
{
    CreateStorage();
    auto &source = const_cast<CIBufferStd &>(other);
    const bool sourceLocked = source.IsLocked();
    const uint8_t *from = sourceLocked ? source.GetLockedData() : source.Lock();
    uint8_t *to = Lock();
    if (from && to)
        std::memcpy(to, from, StorageSize());
    if (to)
        Unlock();
    if (from && !sourceLocked)
        source.Unlock();
}

CIBufferStd::~CIBufferStd()
{
    // Destroying a locked buffer is a programming error; a release build still lets go of the lock.
    QIM_ASSERT(!IsLocked());
    if (IsLocked())
        Unlock();
}

void CIBufferStd::CreateStorage()
{
    const size_t size = StorageSize();
    CDisplayDevice *device = GetDisplayDevice();
    if (device && size > 0 &&
        Succeeded(device->CreateIndexBuffer(uint32_t(size), kUsageWriteOnly, GetIndexFormat(), Pool::Managed, buffer_)) &&
        buffer_)
        return;
    buffer_.reset();
    memory_.assign(size, 0);
}

uint8_t *CIBufferStd::LockStorage()
{
    if (!buffer_)
        return memory_.empty() ? nullptr : memory_.data();
    void *data = nullptr;
    return Succeeded(buffer_->Lock(0, 0, data, 0)) ? static_cast<uint8_t *>(data) : nullptr;
}

void CIBufferStd::UnlockStorage()
{
    if (buffer_)
        buffer_->Unlock();
}

void CIBufferStd::DrawIndexed(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
    CVBuffer *vertices = GetVertexBuffer();
    if (!device || !buffer_)
        return;
    if (CDeviceVertexBuffer *stream = vertices->GetDeviceBuffer()) {
        device->SetStreamSource(0, stream, 0, uint32_t(vertices->GetStride()));
        device->SetFVF(vertices->GetFormat());
        device->SetIndices(buffer_.get());
        device->DrawIndexedPrimitive(type, 0, 0, uint32_t(vertices->GetVertexCount()), uint32_t(GetStart()),
                                     uint32_t(primitives));
        return;
    }
    // Vertices in memory: hand both over as memory.
    const uint8_t *indices = Lock();
    if (!indices)
        return;
    DrawFromMemory(device, vertices, type, primitives, indices + size_t(GetStart()) * size_t(GetIndexSize()),
                   GetIndexFormat());
    Unlock();
}

CIBufferUP::CIBufferUP(CWorldBase *world, int32_t indexCount)
    : CIBuffer(world, indexCount, true), memory_(StorageSize(), 0)
{
}

CIBufferUP::~CIBufferUP()
{
    // Destroying a locked buffer is a programming error; a release build still lets go of the lock.
    QIM_ASSERT(!IsLocked());
    if (IsLocked())
        Unlock();
}

void CIBufferUP::DrawIndexed(PrimitiveType type, int32_t primitives)
{
    CDisplayDevice *device = GetDisplayDevice();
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
    const uint32_t size = count <= 65535 ? 2 : 4;
    if (!in.Holds(uint64_t(count) * size))
        return nullptr;
    std::unique_ptr<CIBuffer> buffer = MakeIndexBuffer(world, userPointer == 1, count);
    if (count == 0)
        return buffer;
    uint8_t *data = buffer->Lock();
    if (!data) {
        std::vector<uint8_t> skip(size_t(count) * size);
        return in.ReadBytes(skip.data(), skip.size()) ? std::move(buffer) : nullptr;
    }
    const bool read = in.ReadBytes(data, size_t(count) * size);
    buffer->Unlock();
    return read ? std::move(buffer) : nullptr;
}
