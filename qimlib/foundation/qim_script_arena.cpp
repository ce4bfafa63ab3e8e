#include "foundation/qim_script_arena.h"

#include "platform/system/qim_assert.h"
#include "platform/system/qim_large_memory.h"

#include <new>

namespace {

// Every object starts after a header naming its arena (null for the heap); objects are aligned to
// kScriptArenaAlignment.
struct Header {
    CScriptArena *arena;
};
constexpr size_t kHeader = sizeof(Header);
static_assert(kHeader % kScriptArenaAlignment == 0);

// Blocks grow from small (a short scene script stays in small pages) to huge-page size.
constexpr size_t kFirstBlock = size_t(64) << 10;
constexpr size_t kLastBlock = size_t(2) << 20;

thread_local CScriptArena *current = nullptr;

size_t RoundUp(size_t bytes) { return (bytes + kScriptArenaAlignment - 1) / kScriptArenaAlignment * kScriptArenaAlignment; }

} // namespace

void *CScriptArena::Allocate(size_t bytes)
{
    Header *header = nullptr;
    if (CScriptArena *arena = current) {
        header = static_cast<Header *>(arena->Carve(RoundUp(bytes + kHeader)));
        ++arena->allocated_;
    } else {
        header = static_cast<Header *>(::operator new(bytes + kHeader));
    }
    header->arena = current;
    return header + 1;
}

void CScriptArena::Free(void *data) noexcept
{
    if (!data)
        return;
    Header *header = static_cast<Header *>(data) - 1;
    if (header->arena)
        header->arena->Release();
    else
        ::operator delete(header);
}

void *CScriptArena::Carve(size_t bytes)
{
    if (static_cast<size_t>(limit_ - cursor_) < bytes) {
        // A request bigger than a quarter of the last block size gets a block of its own, so that
        // the rest of the current one is not wasted.
        if (bytes > kLastBlock / 4) {
            void *own = qim::platform::AllocateLarge(bytes);
            blocks_.push_back({own, bytes});
            return own;
        }
        const size_t size = nextBlock_ ? nextBlock_ : kFirstBlock;
        nextBlock_ = size < kLastBlock ? size * 2 : kLastBlock;
        cursor_ = static_cast<char *>(qim::platform::AllocateLarge(size));
        limit_ = cursor_ + size;
        blocks_.push_back({cursor_, size});
    }
    void *carved = cursor_;
    cursor_ += bytes;
    return carved;
}

void CScriptArena::Release() noexcept
{
    if (loading_) {
        --allocated_;
        return;
    }
    if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

CScriptArena::~CScriptArena()
{
    for (const Block &block : blocks_)
        qim::platform::FreeLarge(block.data, block.bytes);
}

CScriptArena::CScope::CScope() : arena_(new CScriptArena), previous_(current) { current = arena_; }

CScriptArena::CScope::~CScope()
{
    QIM_ASSERT(current == arena_);
    current = previous_;
    arena_->loading_ = false;
    if (arena_->allocated_ == 0) {
        delete arena_;
        return;
    }
    arena_->live_.store(arena_->allocated_, std::memory_order_release);
}
