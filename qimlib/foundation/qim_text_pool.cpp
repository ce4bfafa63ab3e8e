#include "foundation/qim_text_pool.h"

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
// picked by a cheap mix of the text, so most look-ups take neither the lock nor a full hash.
constexpr size_t kRecentSlots = 64;

size_t RecentSlot(const char *text, size_t size)
{
    if (size == 0)
        return 0;
    const auto at = [&](size_t i) { return size_t(static_cast<unsigned char>(text[i])); };
    return (size * 131 + at(0) * 31 + at(size / 2) * 7 + at(size - 1)) % kRecentSlots;
}

thread_local const CString *recent[kRecentSlots] = {};

// The recent slot of the text, already holding it when the pool's copy was met lately.
const CString *&RecentOf(const char *text, size_t size, bool &hit)
{
    const CString *&slot = recent[RecentSlot(text, size)];
    hit = slot && slot->Str().size() == size && std::memcmp(slot->Str().data(), text, size) == 0;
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
