/*
 * Keeps vertex and index bytes in plain vectors and checks draws against them. Each buffer adds
 * itself to a shared registry when built and removes itself when destroyed, so the draw checks
 * reject a buffer that is gone, still locked or too short for the range. ReadIndices turns stored
 * indices into offsets from minIndex.
 */
#include "platform/gpu/qim_memory_buffer.h"

#include <cstring>

namespace qim::platform {

Result CBufferBytes::Lock(uint32_t offset, uint32_t size, void *&out)
{
    // Cleared first so a failed lock leaves out null.
    out = nullptr;
    // The range test subtracts instead of adding offset and size, so it cannot wrap: with length
    // 100, offset 90 and size 20, the check 20 > 10 fails.
    if (locked_ || offset > bytes_.size() || size > bytes_.size() - offset)
        return Result::InvalidCall;
    locked_ = true;
    out = bytes_.data() + offset;
    return Result::Ok;
}

Result CBufferBytes::Unlock()
{
    if (!locked_)
        return Result::InvalidCall;
    locked_ = false;
    return Result::Ok;
}

CMemoryVertexBuffer::CMemoryVertexBuffer(std::shared_ptr<CBufferRegistry> registry, uint32_t length, uint32_t format)
    : registry_(std::move(registry)), bytes_(length), format_(format)
{
    // Stays registered for the buffer's whole life; the destructor removes it, so Contains turns
    // false once the buffer is gone.
    registry_->Add(this);
}

CMemoryVertexBuffer::~CMemoryVertexBuffer() { registry_->Remove(this); }

// The lock flags are not used.
Result CMemoryVertexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t)
{
    return bytes_.Lock(offset, size, out);
}

CMemoryIndexBuffer::CMemoryIndexBuffer(std::shared_ptr<CBufferRegistry> registry, uint32_t length, IndexFormat format)
    : registry_(std::move(registry)), bytes_(length), format_(format)
{
    registry_->Add(this);
}

CMemoryIndexBuffer::~CMemoryIndexBuffer() { registry_->Remove(this); }

Result CMemoryIndexBuffer::Lock(uint32_t offset, uint32_t size, void *&out, uint32_t)
{
    return bytes_.Lock(offset, size, out);
}

bool ReadIndices(const uint8_t *data, IndexFormat format, uint32_t count, int64_t base, uint32_t minIndex,
                 uint32_t vertexCount, std::vector<uint32_t> &out)
{
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index;
        if (format == IndexFormat::Index32) {
            std::memcpy(&index, data + size_t(i) * 4, 4);
        } else {
            uint16_t small;
            std::memcpy(&small, data + size_t(i) * 2, 2);
            index = small;
        }
        // Summed in 64 bits so a negative base cannot wrap: base -2, index 5, minIndex 1 and
        // vertexCount 4 give vertex 3, inside [1, 5), stored as 2.
        const int64_t vertex = base + int64_t(index);
        if (vertex < int64_t(minIndex) || vertex >= int64_t(minIndex) + int64_t(vertexCount))
            return false;
        out[i] = uint32_t(vertex - int64_t(minIndex));
    }
    return true;
}

bool CanDrawVertices(const CBufferRegistry &registry, const CMemoryVertexBuffer *vertices, uint32_t offset,
                     uint32_t stride, uint32_t firstVertex, uint32_t vertexCount, uint64_t &first)
{
    if (!registry.Contains(vertices) || vertices->Bytes().IsLocked() || stride == 0)
        return false;
    // Widened to 64 bits so firstVertex times stride cannot overflow before the length test.
    first = offset + uint64_t(firstVertex) * stride;
    return first + uint64_t(vertexCount) * stride <= vertices->GetLength();
}

bool CanDrawIndices(const CBufferRegistry &registry, const CMemoryIndexBuffer *indices, uint32_t startIndex,
                    uint32_t count)
{
    // The index range is widened the same way before it is multiplied by the index size.
    return registry.Contains(indices) && !indices->Bytes().IsLocked() &&
           (uint64_t(startIndex) + count) * IndexSize(indices->GetFormat()) <= indices->GetLength();
}

} // namespace qim::platform
