#pragma once
// CScriptArena: memory for the entities and property arrays of one script load, carved from a few
// large blocks and given back whole once the last object carved from it is freed.

#include <atomic>
#include <cstddef>
#include <vector>

// Alignment of the memory handed out: enough for pointers and strings, not for over-aligned types.
constexpr size_t kScriptArenaAlignment = 8;

class CScriptArena {
public:
    // Memory for one object: from the arena of the load running on this thread, else the heap.
    // Either way it goes back through Free.
    static void *Allocate(size_t bytes);
    static void Free(void *data) noexcept;

    // Makes a new arena the current one of this thread while a load runs; the arena lives on until
    // the last of its objects is freed.
    class CScope {
    public:
        CScope();
        ~CScope();
        CScope(const CScope &) = delete;
        CScope &operator=(const CScope &) = delete;

    private:
        CScriptArena *arena_;
        CScriptArena *previous_;
    };

    CScriptArena(const CScriptArena &) = delete;
    CScriptArena &operator=(const CScriptArena &) = delete;

private:
    struct Block {
        void *data;
        size_t bytes;
    };

    CScriptArena() = default;
    ~CScriptArena();
    void *Carve(size_t bytes);
    void Release() noexcept;

    std::vector<Block> blocks_;
    char *cursor_ = nullptr;
    char *limit_ = nullptr;
    size_t nextBlock_ = 0;
    // While the load runs, objects are counted by its thread alone; then `live_` takes over, so
    // that objects handed to other threads may be freed there.
    bool loading_ = true;
    long allocated_ = 0;
    std::atomic<long> live_{0};
};

// Puts a container's arrays in the current script arena (see CScriptArena::Allocate).
template <class T>
class CScriptAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= kScriptArenaAlignment);

    CScriptAllocator() noexcept = default;
    template <class U>
    CScriptAllocator(const CScriptAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t n) { return static_cast<T *>(CScriptArena::Allocate(n * sizeof(T))); }
    void deallocate(T *p, size_t) noexcept { CScriptArena::Free(p); }

    template <class U>
    bool operator==(const CScriptAllocator<U> &) const noexcept
    {
        return true;
    }
};
