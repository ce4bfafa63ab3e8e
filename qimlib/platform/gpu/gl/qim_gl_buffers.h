#pragma once
// Vertex and index buffers with a copy in a GL buffer object, sent on unlock. The bytes stay in
// memory too: locks read back what was written, and the client-array path draws from them.

#include <epoxy/gl.h>

#include "platform/gpu/gl/qim_gl_context.h"
#include "platform/gpu/qim_buffer_upload.h"
#include "platform/gpu/qim_memory_buffer.h"

#include <memory>

namespace qim::platform {

// One GL buffer object and the rule of when to fill it.
class CGLBufferObject {
public:
    CGLBufferObject(std::shared_ptr<GLContextState> context, GLenum target);
    ~CGLBufferObject();
    CGLBufferObject(const CGLBufferObject &) = delete;
    CGLBufferObject &operator=(const CGLBufferObject &) = delete;
    GLuint Name() const { return name_; }
    void Locked(uint32_t offset, uint32_t size, uint32_t length) { range_.Locked(offset, size, length); }
    // Sends the locked range of `bytes`; the first upload makes the storage for the whole buffer.
    void Unlocked(const CBufferBytes &bytes);
    uint32_t Uploads() const { return range_.Uploads(); }

private:
    std::shared_ptr<GLContextState> context_;
    GLenum target_;
    GLuint name_ = 0;
    bool allocated_ = false;
    CUploadRange range_;
};

// A memory vertex or index buffer whose bytes are mirrored in a GL buffer object.
template <class MemoryBuffer, GLenum Target>
class CGLMirroredBuffer : public MemoryBuffer {
public:
    template <class Format>
    CGLMirroredBuffer(std::shared_ptr<GLContextState> context, std::shared_ptr<CBufferRegistry> registry,
                      uint32_t length, Format format)
        : MemoryBuffer(std::move(registry), length, format), object_(std::move(context), Target)
    {
    }
    Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) override
    {
        const Result result = MemoryBuffer::Lock(offset, size, out, flags);
        if (Succeeded(result))
            object_.Locked(offset, size, this->GetLength());
        return result;
    }
    Result Unlock() override
    {
        const Result result = MemoryBuffer::Unlock();
        if (Succeeded(result)) {
            Unlocking();
            object_.Unlocked(this->Bytes());
        }
        return result;
    }
    uint32_t GetUploadCount() const override { return object_.Uploads(); }
    GLuint Name() const { return object_.Name(); }

protected:
    // Called after a successful unlock, before the bytes are sent.
    virtual void Unlocking() {}

private:
    CGLBufferObject object_;
};

class CGLVertexBuffer : public CGLMirroredBuffer<CMemoryVertexBuffer, GL_ARRAY_BUFFER> {
public:
    using CGLMirroredBuffer::CGLMirroredBuffer;
};

class CGLIndexBuffer : public CGLMirroredBuffer<CMemoryIndexBuffer, GL_ELEMENT_ARRAY_BUFFER> {
public:
    using CGLMirroredBuffer::CGLMirroredBuffer;
    // Smallest and largest index the buffer holds (0, 0 when empty), kept at every unlock so
    // draws can check their range without reading the indices.
    uint32_t MinIndex() const { return min_; }
    uint32_t MaxIndex() const { return max_; }

private:
    void Unlocking() override;

    uint32_t min_ = 0;
    uint32_t max_ = 0;
};

} // namespace qim::platform
