#pragma once
// Vertex and index buffers whose bytes live in ordinary memory; both device implementations build on them.

#include "platform/gpu/qim_device.h"

#include <memory>
#include <set>
#include <vector>

namespace qim::platform {

// The buffers of one device that are alive, so that a draw never reads one destroyed while bound.
class CBufferRegistry {
public:
    void Add(const void *buffer) { live_.insert(buffer); }
    void Remove(const void *buffer) { live_.erase(buffer); }
    bool Contains(const void *buffer) const { return buffer && live_.count(buffer) != 0; }

private:
    std::set<const void *> live_;
};

// The bytes of a buffer and its lock state.
class CBufferBytes {
public:
    explicit CBufferBytes(uint32_t length) : bytes_(length, 0) {}
    uint32_t Length() const { return uint32_t(bytes_.size()); }
    const uint8_t *Data() const { return bytes_.data(); }
    bool IsLocked() const { return locked_; }
    // Fails when already locked or the range is outside the buffer; size 0 means to the end.
    Result Lock(uint32_t offset, uint32_t size, void *&out);
    Result Unlock();

private:
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
};

class CMemoryVertexBuffer : public CDeviceVertexBuffer {
public:
    CMemoryVertexBuffer(std::shared_ptr<CBufferRegistry> registry, uint32_t length, uint32_t format);
    ~CMemoryVertexBuffer() override;
    const CBufferBytes &Bytes() const { return bytes_; }
    uint32_t GetLength() const override { return bytes_.Length(); }
    uint32_t GetFVF() const override { return format_; }
    Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) override;
    Result Unlock() override { return bytes_.Unlock(); }

private:
    std::shared_ptr<CBufferRegistry> registry_;
    CBufferBytes bytes_;
    uint32_t format_;
};

class CMemoryIndexBuffer : public CDeviceIndexBuffer {
public:
    CMemoryIndexBuffer(std::shared_ptr<CBufferRegistry> registry, uint32_t length, IndexFormat format);
    ~CMemoryIndexBuffer() override;
    const CBufferBytes &Bytes() const { return bytes_; }
    uint32_t GetLength() const override { return bytes_.Length(); }
    IndexFormat GetFormat() const override { return format_; }
    Result Lock(uint32_t offset, uint32_t size, void *&out, uint32_t flags) override;
    Result Unlock() override { return bytes_.Unlock(); }

private:
    std::shared_ptr<CBufferRegistry> registry_;
    CBufferBytes bytes_;
    IndexFormat format_;
};

// Largest buffer either device creates.
constexpr uint32_t kMaxBufferLength = 1u << 30;

// Reads `count` indices of `format` from `data` (which holds at least that many), adds `base` and
// makes each relative to `minIndex`. False when one falls outside [minIndex, minIndex + vertexCount).
bool ReadIndices(const uint8_t *data, IndexFormat format, uint32_t count, int64_t base, uint32_t minIndex,
                 uint32_t vertexCount, std::vector<uint32_t> &out);

// Whether a draw of `vertexCount` vertices from `firstVertex` of stream source 0 (`vertices` at
// `offset`, `stride` bytes a vertex) can read them: the buffer lives in `registry`, is not locked
// and holds them. Where the first of them starts, in `first`.
bool CanDrawVertices(const CBufferRegistry &registry, const CMemoryVertexBuffer *vertices, uint32_t offset,
                     uint32_t stride, uint32_t firstVertex, uint32_t vertexCount, uint64_t &first);
// The same for `count` indices from `startIndex`.
bool CanDrawIndices(const CBufferRegistry &registry, const CMemoryIndexBuffer *indices, uint32_t startIndex,
                    uint32_t count);

} // namespace qim::platform
