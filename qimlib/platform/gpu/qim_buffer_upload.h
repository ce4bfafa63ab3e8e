#pragma once
// When a device copies buffer data to the GPU. Both devices follow these rules, so the recording
// device's counts are the OpenGL device's: a buffer sends what was locked, once per unlock (a
// buffer filled once is sent once); draws from memory stream through one buffer of growing size.

#include <cstdint>

namespace qim::platform {

// The range of a buffer locked since its last upload.
class CUploadRange {
public:
    // `size` 0 means to the end of the buffer of `length` bytes.
    void Locked(uint32_t offset, uint32_t size, uint32_t length);
    // The range to send at unlock; false when nothing was locked. Counts one upload.
    bool Take(uint32_t &offset, uint32_t &size);
    uint32_t Uploads() const { return uploads_; }

private:
    bool pending_ = false;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
    uint32_t uploads_ = 0;
};

// Space in a stream buffer for one draw's data: the writes follow each other; one that does not
// fit orphans the buffer (the driver hands out fresh memory, draws in flight keep theirs) and
// starts again at its beginning; the buffer grows only for a draw larger than all of it.
class CStreamRing {
public:
    struct Slot {
        uint32_t offset = 0;
        bool orphan = false; // the storage is given anew before this write
        bool grow = false;   // ... at a new capacity
    };
    Slot Reserve(uint32_t bytes);
    uint32_t Capacity() const { return capacity_; }
    uint32_t Allocations() const { return allocations_; }

    static constexpr uint32_t kFirstCapacity = 256 * 1024;

private:
    uint32_t capacity_ = 0;
    uint32_t next_ = 0;
    uint32_t allocations_ = 0;
};

} // namespace qim::platform
