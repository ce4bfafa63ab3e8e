/*
 * Mirrors the device's memory vertex and index buffers in OpenGL buffer objects. CGLBufferObject
 * owns one GL name on a shared context and sends bytes to it when a lock ends. The vertex and
 * index classes let their memory base classes do Lock and Unlock, and pass the locked span and
 * then the bytes to their object only when the base succeeded. The index buffer also scans its
 * indices on every successful Unlock to keep the lowest and highest, which the draw code reads.
 */
#include "platform/qim_gl_buffers.h"

#include <algorithm>
#include <cstring>

namespace qim::platform {

CGLBufferObject::CGLBufferObject(std::shared_ptr<GLContextState> context, GLenum target)
    : context_(std::move(context)), target_(target)
{
    // Without a current context name_ stays 0; Unlocked then sends nothing and the destructor
    // deletes nothing.
    if (MakeGLCurrent(*context_))
        glGenBuffers(1, &name_);
}

CGLBufferObject::~CGLBufferObject()
{
    // A buffer whose context can no longer be made current is not deleted here.
    if (name_ && MakeGLCurrent(*context_))
        glDeleteBuffers(1, &name_);
}

void CGLBufferObject::Unlocked(const CBufferBytes &bytes)
{
    uint32_t offset = 0, size = 0;
    // Take yields the span to send; without one, or without a name or context, the memory copy
    // stays the only one.
    if (!range_.Take(offset, size) || !name_ || !MakeGLCurrent(*context_))
        return;
    glBindBuffer(target_, name_);
    if (!allocated_) {
        // Unlocked parts of a new buffer hold zeros in memory: send it whole once.
        glBufferData(target_, GLsizeiptr(bytes.Length()), bytes.Data(), GL_STATIC_DRAW);
        allocated_ = true;
    } else if (size > 0) {
        // Replaces only bytes offset .. offset + size of the GL storage; a zero-size span sends
        // nothing.
        glBufferSubData(target_, GLintptr(offset), GLsizeiptr(size), bytes.Data() + offset);
    }
    // Leaves the target unbound: while a buffer is bound to the array target, GL reads the
    // pointers of client-array draws as offsets into it.
    glBindBuffer(target_, 0);
}

CGLVertexBuffer::CGLVertexBuffer(std::shared_ptr<GLContextState> context, std::shared_ptr<CBufferRegistry> registry,
                                 uint32_t length, uint32_t format)
    : CMemoryVertexBuffer(std::move(registry), length, format), object_(std::move(context), GL_ARRAY_BUFFER)
{
}

Result CGLVertexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags)
{
    const Result result = CMemoryVertexBuffer::Lock(offset, size, out, flags);
    // A lock the memory buffer refused never reaches the GL object.
    if (Succeeded(result))
        object_.Locked(offset, size, GetLength());
    return result;
}

Result CGLVertexBuffer::Unlock()
{
    const Result result = CMemoryVertexBuffer::Unlock();
    // Bytes() is the whole memory copy; Unlocked picks out the part to send.
    if (Succeeded(result))
        object_.Unlocked(Bytes());
    return result;
}

CGLIndexBuffer::CGLIndexBuffer(std::shared_ptr<GLContextState> context, std::shared_ptr<CBufferRegistry> registry,
                               uint32_t length, IndexFormat format)
    : CMemoryIndexBuffer(std::move(registry), length, format), object_(std::move(context), GL_ELEMENT_ARRAY_BUFFER)
{
}

Result CGLIndexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags)
{
    const Result result = CMemoryIndexBuffer::Lock(offset, size, out, flags);
    if (Succeeded(result))
        object_.Locked(offset, size, GetLength());
    return result;
}

Result CGLIndexBuffer::Unlock()
{
    const Result result = CMemoryIndexBuffer::Unlock();
    if (!Succeeded(result))
        return result;
    const uint32_t size = IndexSize(GetFormat());
    // A length that is not a whole number of indices drops the trailing bytes, e.g. 10 bytes of
    // 4-byte indices give a count of 2.
    const uint32_t count = GetLength() / size;
    const uint8_t *data = Bytes().Data();
    uint32_t low = UINT32_MAX, high = 0;
    // Every index in the buffer is scanned, not just the locked span, so the bounds describe the
    // whole buffer; memcpy reads each index without needing it aligned.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (size == 4) {
            std::memcpy(&index, data + size_t(i) * 4, 4);
        } else {
            uint16_t small;
            std::memcpy(&small, data + size_t(i) * 2, 2);
            index = small;
        }
        low = std::min(low, index);
        high = std::max(high, index);
    }
    // With no whole index low is still UINT32_MAX, so both bounds become 0; e.g. indices 5, 2, 9
    // give min 2 and max 9.
    min_ = count ? low : 0;
    max_ = high;
    object_.Unlocked(Bytes());
    return result;
}

} // namespace qim::platform
