#pragma once
// CNamed and CNamed2: named bases; names are stored upper case so look-ups ignore case.

#include "foundation/qim_string.h"

#include <iterator>
#include <string>
#include <type_traits>

class CLog;

class CNamed {
public:
    CNamed() = default;
    explicit CNamed(const char *name) { SetName(name); }
    explicit CNamed(const std::string &name) { SetName(name); }
    virtual ~CNamed() = 0;
    virtual void Dump(CLog *log);

    void SetName(const char *name);
    void SetName(const std::string &name);
    std::string GetName() const { return name_; }

private:
    std::string name_ = "_NONAME_";
};

class CNamed2 {
public:
    CNamed2() = default;
    explicit CNamed2(const char *name) { SetName(name); }
    explicit CNamed2(const CString &name) { SetName(name); }
    virtual ~CNamed2() = 0;
    virtual void Dump(CLog *log);

    void SetName(const char *name);
    void SetName(const CString &name);
    CString GetName() const { return name_; }
    // Stored (upper-case) name without a copy, for look-ups.
    const CString &Name() const { return name_; }

private:
    CString name_ = "_NONAME_";
};

// The engine's look-up rule: upper-case the key (Windows-1250), compare it byte for byte with the
// stored name, first match wins. Works on any range of pointers to named items.
template <class Range>
auto FindNamed(const Range &items, const CString &name)
{
    using Ptr = std::remove_cvref_t<decltype(*std::begin(items))>;
    CString key(name);
    key.MakeUpper();
    for (const Ptr &item : items) {
        if (!item)
            continue;
        // CNamed2 lends its stored name; CNamed gives a copy.
        if constexpr (requires { item->Name(); }) {
            if (item->Name() == key)
                return item;
        } else if (item->GetName() == key.Str()) {
            return item;
        }
    }
    return Ptr(nullptr);
}

// The key ends at its first NUL.
template <class Range>
auto FindNamed(const Range &items, const char *name)
{
    return FindNamed(items, CString(name));
}
