#pragma once
// CArrayPtr: growable array of pointers; the owner decides whether to DeleteAll.

#include "foundation/qim_array.h"

template <class T>
class CArrayPtr : public CArray<T *> {
public:
    explicit CArrayPtr(int capacity = qim::kArrayInitialCapacity) : CArray<T *>(capacity) {}
    CArrayPtr(const CArrayPtr &) = delete;
    CArrayPtr &operator=(const CArrayPtr &) = delete;
    CArrayPtr(CArrayPtr &&) noexcept = default;
    CArrayPtr &operator=(CArrayPtr &&) noexcept = default;

    // Deletes every non-null element and empties the array; the capacity stays.
    void DeleteAll()
    {
        for (T *&item : this->items_) {
            delete item;
            item = nullptr;
        }
        this->items_.clear();
    }
};
