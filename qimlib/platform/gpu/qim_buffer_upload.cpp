/*
 * Tracks the byte range of a buffer locked since its last upload, merging locks into one covering
 * span until Take hands it out, and places each streamed draw in a ring that restarts at 0 or
 * grows when the data does not fit.
 */
#include "platform/gpu/qim_buffer_upload.h"

#include <algorithm>

namespace qim::platform {

void CUploadRange::Locked(uint32_t offset, uint32_t size, uint32_t length)
{
    if (offset >= length)
        return;
    // A size of 0, or one running past the end, stops at the buffer's end: offset 100, size 50,
    // length 120 gives end 120.
    const uint32_t end = size == 0 || size > length - offset ? length : offset + size;
    if (!pending_) {
        offset_ = offset;
        size_ = end - offset;
        pending_ = true;
        return;
    }
    const uint32_t start = std::min(offset_, offset);
    size_ = std::max(offset_ + size_, end) - start;
    offset_ = start;
}

bool CUploadRange::Take(uint32_t &offset, uint32_t &size)
{
    if (!pending_)
        return false;
    pending_ = false;
    offset = offset_;
    size = size_;
    ++uploads_;
    return true;
}

CStreamRing::Slot CStreamRing::Reserve(uint32_t bytes)
{
    Slot slot;
    // Vertex data starts on 16-byte boundaries, as drivers fetch best.
    const uint64_t at = (uint64_t(next_) + 15) & ~uint64_t(15);
    if (bytes > capacity_) {
        uint64_t capacity = std::max<uint64_t>(capacity_, kFirstCapacity);
        // Capacity doubles from at least 256 KiB until the draw fits, so a 300 KiB draw gives 512
        // KiB.
        while (capacity < bytes)
            capacity *= 2;
        capacity_ = uint32_t(std::min<uint64_t>(capacity, 0xFFFFFFF0u));
        slot.orphan = slot.grow = true;
        ++allocations_;
        slot.offset = 0;
    } else if (at + bytes > capacity_) {
        slot.orphan = true;
        slot.offset = 0;
    } else {
        slot.offset = uint32_t(at);
    }
    next_ = slot.offset + bytes;
    return slot;
}

} // namespace qim::platform
