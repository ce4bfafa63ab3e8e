#include "platform/system/qim_large_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>

namespace qim::platform {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Under AddressSanitizer every block comes from operator new, where overruns and uses after
// free are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapBlocks = false;
#else
constexpr bool kMapBlocks = true;
#endif
#else
constexpr bool kMapBlocks = true;
#endif

// Huge blocks take whole huge pages; smaller ones a power of two of small pages, so that blocks
// of similar size share the cache's slots and a block is never more than twice its request.
size_t MappedSize(size_t bytes)
{
    if (bytes >= kLargeBlockBytes)
        return (bytes + kHugePage - 1) / kHugePage * kHugePage;
    size_t mapped = kMappedBlockBytes;
    while (mapped < bytes)
        mapped *= 2;
    return mapped;
}

// Blocks freed lately, kept for a request of the same mapped size: a model loaded again, or the
// next model of the same kind, then fills memory that is already there (a fresh small page costs
// a fault of several microseconds here). The kernel may take the pages back meanwhile (MADV_FREE),
// so the cache holds address space more than memory.
class CBlockCache {
public:
    void *Take(size_t mapped)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto e = entries_.begin(); e != entries_.end(); ++e)
            if (e->data && e->mapped == mapped) {
                void *data = e->data;
                held_ -= mapped;
                if (mapped < kHugePage)
                    smallHeld_ -= mapped;
                // Close the gap, so that the kept ones stay in order from newest to oldest.
                std::move(e + 1, entries_.end(), e);
                entries_.back() = {};
                return data;
            }
        return nullptr;
    }

    // Keeps the block, letting go of the longest kept ones when there is no room; false when
    // the block is too big to keep at all.
    bool Keep(void *data, size_t mapped)
    {
        if (mapped > kMostHeld)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        while (held_ + mapped > kMostHeld || entries_.back().data)
            DropOldest(false);
        // Blocks of small pages keep their pages: telling the kernel about them costs a TLB
        // shootdown per block, more than the few faults saved; so they hold little in all.
        if (mapped >= kHugePage)
            madvise(data, mapped, MADV_FREE);
        else
            while (smallHeld_ + mapped > kMostSmallHeld)
                DropOldest(true);
        // Newest first.
        std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
        entries_.front() = {data, mapped};
        held_ += mapped;
        if (mapped < kHugePage)
            smallHeld_ += mapped;
        return true;
    }

private:
    static constexpr size_t kMostHeld = size_t(192) << 20;
    static constexpr size_t kMostSmallHeld = size_t(16) << 20;
    struct Entry {
        void *data = nullptr;
        size_t mapped = 0;
    };

    void DropOldest(bool smallOnly)
    {
        for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
            if (e->data && (!smallOnly || e->mapped < kHugePage)) {
                munmap(e->data, e->mapped);
                held_ -= e->mapped;
                if (e->mapped < kHugePage)
                    smallHeld_ -= e->mapped;
                *e = {};
                return;
            }
    }

    std::mutex mutex_;
    std::array<Entry, 32> entries_{};
    size_t held_ = 0;
    size_t smallHeld_ = 0;
};

// Never destroyed: blocks may be freed by static destructors after it would have gone.
CBlockCache &Cache()
{
    static CBlockCache *cache = new CBlockCache;
    return *cache;
}

void *MapSmallPages(size_t mapped)
{
    void *data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        std::abort();
    return data;
}

void *MapAligned(size_t mapped)
{
    // One huge page more than needed, so that the block can start on a huge page boundary.
    const size_t span = mapped + kHugePage;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Out of address space: the end operator new also comes to without exceptions.
    if (raw == MAP_FAILED)
        std::abort();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    // Give back the unaligned head and the unused tail.
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + span, used = aligned + mapped;
    if (end > used)
        munmap(reinterpret_cast<void *>(used), end - used);
    madvise(reinterpret_cast<void *>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

} // namespace

void *AllocateLarge(size_t bytes)
{
    if (!kMapBlocks || bytes < kMappedBlockBytes)
        return ::operator new(bytes == 0 ? 1 : bytes);
    const size_t mapped = MappedSize(bytes);
    if (void *kept = Cache().Take(mapped))
        return kept;
    return mapped >= kHugePage ? MapAligned(mapped) : MapSmallPages(mapped);
}

void FreeLarge(void *data, size_t bytes) noexcept
{
    if (!data)
        return;
    if (!kMapBlocks || bytes < kMappedBlockBytes) {
        ::operator delete(data);
        return;
    }
    const size_t mapped = MappedSize(bytes);
    if (!Cache().Keep(data, mapped))
        munmap(data, mapped);
}

} // namespace qim::platform
