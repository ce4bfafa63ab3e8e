/*
 * Keeps a GL buffer object in step with a memory buffer: a lock records the range and the unlock
 * sends it. The first upload allocates the whole object from the memory copy. The index buffer
 * also rescans its indices at each unlock for their smallest and largest values.
 */
#include "platform/gpu/gl/qim_gl_buffers.h"

#include <algorithm>
#include <cstring>

namespace qim::platform {

CGLBufferObject::CGLBufferObject(std::shared_ptr<GLContextState> context, GLenum target)
    : context_(std::move(context)), target_(target)
{
    // With no current context the name stays 0, and Unlocked then sends nothing.
    if (MakeGLCurrent(*context_))
        glGenBuffers(1, &name_);
}

CGLBufferObject::~CGLBufferObject()
{
    if (name_ && MakeGLCurrent(*context_))
        glDeleteBuffers(1, &name_);
}

void CGLBufferObject::Unlocked(const CBufferBytes &bytes)
{
    uint32_t offset = 0, size = 0;
    if (!range_.Take(offset, size) || !name_ || !MakeGLCurrent(*context_))
        return;
    glBindBuffer(target_, name_);
    if (!allocated_) {
        // Unlocked parts of a new buffer hold zeros in memory: send it whole once.
        glBufferData(target_, GLsizeiptr(bytes.Length()), bytes.Data(), GL_STATIC_DRAW);
        allocated_ = true;
    } else if (size > 0) {
        glBufferSubData(target_, GLintptr(offset), GLsizeiptr(size), bytes.Data() + offset);
    }
    glBindBuffer(target_, 0);
}

void CGLIndexBuffer::Unlocking()
{
    // Any index size other than 4 is read as 16-bit. Indices {3, 1, 7} give 1 and 7, and an empty
    // buffer gives 0, 0.
    const uint32_t size = IndexSize(GetFormat());
    const uint32_t count = GetLength() / size;
    const uint8_t *data = Bytes().Data();
    uint32_t low = UINT32_MAX, high = 0;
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
    min_ = count ? low : 0;
    max_ = high;
}

} // namespace qim::platform
