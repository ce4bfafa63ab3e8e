/*
 * Keeps the element count and size, the primitive range and the lock that vertex and index buffers
 * share, and leaves storage and capped drawing to the variant. Lock and Unlock wrap LockStorage
 * and UnlockStorage and record the pointer, so IsLocked reports only a lock that succeeded.
 * WriteStorage and CopyStorage reach the bytes through CScopedBufferLock, which reuses a lock that
 * is already held.
 */
#include "geometry/qim_primitive_buffer.h"

#include "geometry/qim_binary_stream.h"
#include "platform/system/qim_assert.h"

#include <cstring>

CPrimitiveBuffer::CPrimitiveBuffer(const CPrimitiveBuffer &other)
    : CWorldElement(other), elementCount_(other.elementCount_), elementSize_(other.elementSize_), range_(other.range_)
{
}

CPrimitiveBuffer::~CPrimitiveBuffer() { QIM_ASSERT(!IsLocked()); }

void CPrimitiveBuffer::SetElements(int32_t count, int32_t size)
{
    elementCount_ = count;
    elementSize_ = size;
    // The range's counts depend on the element count, so they are recomputed whenever it changes.
    range_.Recompute(count);
}

void CPrimitiveBuffer::SetPrimitiveType(uint8_t type) { range_.SetType(type, elementCount_); }

void CPrimitiveBuffer::SetStart(int32_t start) { range_.SetStart(start, elementCount_); }

void CPrimitiveBuffer::SetPrimitiveCount(int32_t count) { range_.count = count; }

uint8_t *CPrimitiveBuffer::Lock()
{
    QIM_ASSERT(!locked_);
    if (locked_)
        return nullptr;
    // A failed LockStorage leaves locked_ null, so the buffer does not count as locked and a later
    // Unlock would hit the assert.
    locked_ = LockStorage();
    return locked_;
}

void CPrimitiveBuffer::Unlock()
{
    QIM_ASSERT(locked_);
    if (!locked_)
        return;
    UnlockStorage();
    locked_ = nullptr;
}

void CPrimitiveBuffer::ReleaseLock()
{
    QIM_ASSERT(!IsLocked());
    if (IsLocked())
        Unlock();
}

void CPrimitiveBuffer::Draw() { DrawAs(range_.type); }

void CPrimitiveBuffer::DrawAs(uint8_t type) { DrawPrimitivesAs(*this, type); }

void CPrimitiveBuffer::DrawLineList() { DrawCapped(PRIMITIVE_LINE_LIST); }
void CPrimitiveBuffer::DrawPointList() { DrawCapped(PRIMITIVE_POINT_LIST); }
void CPrimitiveBuffer::DrawLineStrip() { DrawCapped(PRIMITIVE_LINE_STRIP); }
void CPrimitiveBuffer::DrawTriangleList() { DrawCapped(PRIMITIVE_TRIANGLE_LIST); }
void CPrimitiveBuffer::DrawTriangleStrip() { DrawCapped(PRIMITIVE_TRIANGLE_STRIP); }
void CPrimitiveBuffer::DrawTriangleFan() { DrawCapped(PRIMITIVE_TRIANGLE_FAN); }

bool CPrimitiveBuffer::WriteStorage(CBinaryWriter &out)
{
    const size_t size = StorageSize();
    // Empty storage writes nothing and takes no lock.
    if (size == 0)
        return out.Ok();
    const CScopedBufferLock lock(*this);
    if (!lock.Data()) {
        // Writing size zero bytes keeps the record at its full length, so a reader stays aligned,
        // while false reports that the real bytes were lost.
        const std::vector<uint8_t> zeros(size, 0);
        out.WriteBytes(zeros.data(), size);
        return false;
    }
    out.WriteBytes(lock.Data(), size);
    return out.Ok();
}

void CPrimitiveBuffer::CopyStorage(CPrimitiveBuffer &source)
{
    QIM_ASSERT(source.StorageSize() == StorageSize());
    const CScopedBufferLock from(source);
    const CScopedBufferLock to(*this);
    // The source is locked first; if either lock gives no bytes, nothing is copied.
    if (from.Data() && to.Data())
        std::memcpy(to.Data(), from.Data(), StorageSize());
}
