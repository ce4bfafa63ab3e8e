#include "foundation/qim_text_pool.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

namespace {

struct TextHash {
    size_t operator()(const CString &text) const { return std::hash<std::string>()(text.Str()); }
};

const CString *InternShared(const CString &text)
{
    static std::mutex mutex;
    static auto *pool = new std::unordered_set<CString, TextHash>();
    const std::lock_guard<std::mutex> lock(mutex);
    return &*pool->insert(text).first;
}

// A script repeats a few names over and over: each thread remembers recent pool copies in slots
// picked by a hash of the text, so most look-ups take neither the lock nor the pool's hash. A slot
// also keeps the text's first and last eight bytes, so that a short name is matched without
// reading the pool's copy.
constexpr size_t kRecentSlots = 256;

struct Recent {
    const CString *pooled = nullptr;
    uint64_t head = 0;
    uint64_t tail = 0;
    size_t size = 0;
};

thread_local Recent recent[kRecentSlots];

// The first and last eight bytes of the text (the bytes there are, for a shorter one).
// With `padded`, eight bytes are readable from the start even of a shorter text.
void Ends(const char *text, size_t size, bool padded, uint64_t &head, uint64_t &tail)
{
    if (size >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + size - 8, 8);
        return;
    }
    tail = 0;
    if (padded) {
        std::memcpy(&head, text, 8);
        // Only the text's own bytes count (little-endian: the low ones).
        head &= (uint64_t(1) << (8 * size)) - 1;
        return;
    }
    head = 0;
    for (size_t i = 0; i < size; ++i)
        head |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
}

const CString *Intern(const char *text, size_t size, const CString *given, bool padded = false)
{
    uint64_t head = 0, tail = 0;
    Ends(text, size, padded, head, tail);
    const uint64_t mix = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ (size * 0x165667B19E3779F9u);
    static_assert(kRecentSlots == 256, "the slot is the mix's top eight bits");
    Recent &slot = recent[mix >> 56];
    // Names up to sixteen bytes are whole in the two words; longer ones compare their middle too.
    if (slot.pooled && slot.size == size && slot.head == head && slot.tail == tail &&
        (size <= 16 || std::memcmp(slot.pooled->Str().data() + 8, text + 8, size - 16) == 0))
        return slot.pooled;
    slot.pooled = InternShared(given ? *given : CString(std::string(text, size)));
    slot.head = head;
    slot.tail = tail;
    slot.size = size;
    return slot.pooled;
}

} // namespace

const CString *InternText(const CString &text) { return Intern(text.Str().data(), text.Str().size(), &text); }

const CString *InternText(const char *text, size_t length) { return Intern(text, length, nullptr); }

const CString *InternPaddedText(const char *text, size_t length) { return Intern(text, length, nullptr, true); }
