#pragma once
// CManager: an ordered registry of named objects (no nulls, no duplicates), found by name.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_string.h"

template <class T>
class CManager {
public:
    CManager() = default;
    CManager(const CManager &) = delete;
    CManager &operator=(const CManager &) = delete;
    virtual ~CManager() = default;

    void Add(T *item)
    {
        QIM_ASSERT(item != nullptr);
        if (item && !items_.Contains(item))
            items_.Add(item);
    }
    int GetCount() const { return items_.GetCount(); }
    T *GetAt(int index) const { return items_.GetAt(index); }
    void Remove(T *item)
    {
        QIM_ASSERT(item != nullptr);
        items_.Remove(item);
    }
    // First item whose name equals `name` ignoring case; null when none.
    T *FindByName(const CString &name) const
    {
        for (T *item : items_)
            if (item->GetName().CompareNoCase(name))
                return item;
        return nullptr;
    }

protected:
    CArrayPtr<T> items_;
};
