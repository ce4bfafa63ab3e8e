#pragma once
// Large blocks for big imported models: mapped on their own, backed by huge pages where the
// kernel offers them, and kept for the next load when freed, since filling fresh memory one small
// page at a time costs more than parsing the file. LargeAllocator gives vectors the same,
// CLargeBlock one shared block.

#include <cstddef>
#include <vector>

namespace qim::platform {

// Blocks at least this big are mapped on their own and kept for reuse when freed; smaller ones
// come from operator new.
constexpr size_t kMappedBlockBytes = size_t(64) << 10;
// Blocks at least this big are backed by huge pages.
constexpr size_t kLargeBlockBytes = size_t(1) << 20;

// Memory of `bytes`, never null; running out ends the program, as operator new does without
// exceptions. Must go back through FreeLarge with the same size.
void *AllocateLarge(size_t bytes);
void FreeLarge(void *data, size_t bytes) noexcept;

template <class T>
class LargeAllocator {
public:
    using value_type = T;

    LargeAllocator() noexcept = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t n) { return static_cast<T *>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T *p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const LargeAllocator<U> &) const noexcept
    {
        return true;
    }
};

// A vector whose big arrays are mapped on their own.
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// Deletes an array from AllocateLarge of `bytes`.
struct LargeDelete {
    size_t bytes = 0;
    void operator()(char *data) const noexcept { FreeLarge(data, bytes); }
};

// One block shared by the pieces carved from it; freed with the last owner.
class CLargeBlock {
public:
    explicit CLargeBlock(size_t bytes) : data_(static_cast<unsigned char *>(AllocateLarge(bytes))), size_(bytes) {}
    ~CLargeBlock() { FreeLarge(data_, size_); }
    CLargeBlock(const CLargeBlock &) = delete;
    CLargeBlock &operator=(const CLargeBlock &) = delete;

    unsigned char *Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    unsigned char *data_;
    size_t size_;
};

} // namespace qim::platform
