#include "foundation/qim_text_pool.h"

#include <cstdint>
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
// picked by a hash of the text, so most look-ups take neither the lock nor the pool's hash.
constexpr size_t kRecentSlots = 256;

size_t RecentSlot(const char *text, size_t size)
{
    if (size == 0)
        return 0;
    const auto at = [&](size_t i) { return uint32_t(static_cast<unsigned char>(text[i])); };
    // A few characters mixed by one multiplication: cheap, and names that differ in one character
    // (k0, k1, ...) land apart.
    const uint32_t mix = uint32_t(size) * 131u + at(0) * 31u + at(size / 2) * 7u + at(size - 1);
    static_assert(kRecentSlots == 256, "the slot is the product's top eight bits");
    return (mix * 0x9E3779B1u) >> 24;
}

thread_local const CString *recent[kRecentSlots] = {};

// The recent slot of the text, already holding it when the pool's copy was met lately.
const CString *&RecentOf(const char *text, size_t size, bool &hit)
{
    const CString *&slot = recent[RecentSlot(text, size)];
    hit = false;
    if (slot && slot->Str().size() == size) {
        // Names are short: compared here rather than through a library call.
        const char *kept = slot->Str().data();
        size_t i = 0;
        while (i < size && kept[i] == text[i])
            ++i;
        hit = i == size;
    }
    return slot;
}

} // namespace

const CString *InternText(const CString &text)
{
    const std::string &wanted = text.Str();
    bool hit = false;
    const CString *&slot = RecentOf(wanted.data(), wanted.size(), hit);
    if (!hit)
        slot = InternShared(text);
    return slot;
}

const CString *InternText(const char *text, size_t length)
{
    bool hit = false;
    const CString *&slot = RecentOf(text, length, hit);
    if (!hit)
        slot = InternShared(CString(std::string(text, length)));
    return slot;
}
