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

size_t RecentSlot(const std::string &text)
{
    const size_t size = text.size();
    if (size == 0)
        return 0;
    const auto at = [&](size_t i) { return size_t(static_cast<unsigned char>(text[i])); };
    return (size * 131 + at(0) * 31 + at(size / 2) * 7 + at(size - 1)) % kRecentSlots;
}

} // namespace

const CString *InternText(const CString &text)
{
    thread_local const CString *recent[kRecentSlots] = {};
    const std::string &wanted = text.Str();
    const CString *&slot = recent[RecentSlot(wanted)];
    if (slot && slot->Str().size() == wanted.size() &&
        std::memcmp(slot->Str().data(), wanted.data(), wanted.size()) == 0)
        return slot;
    slot = InternShared(text);
    return slot;
}
