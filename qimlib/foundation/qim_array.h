#pragma once
// CArray: growable array of values with the engine's growth rule (15 slots, then steps of 150).

#include "platform/system/qim_assert.h"

#include <algorithm>
#include <vector>

namespace qim {
constexpr int kArrayInitialCapacity = 15;
constexpr int kArrayGrowth = 150;
} // namespace qim

template <class T>
class CArray {
public:
    // The storage is taken at the first Add: a tree of many leaves holds no empty child lists.
    explicit CArray(int capacity = qim::kArrayInitialCapacity) : capacity_(std::max(capacity, 0)) {}
    CArray(const CArray &other) : items_(other.items_), capacity_(static_cast<int>(other.items_.size()))
    {
        items_.reserve(static_cast<size_t>(capacity_));
    }
    CArray &operator=(const CArray &other)
    {
        if (this != &other) {
            items_ = other.items_;
            capacity_ = std::max(capacity_, static_cast<int>(items_.size()));
        }
        return *this;
    }
    CArray(CArray &&) noexcept = default;
    CArray &operator=(CArray &&) noexcept = default;
    virtual ~CArray() = default;

    int GetCount() const { return static_cast<int>(items_.size()); }
    int GetCapacity() const { return capacity_; }

    T &GetAt(int index)
    {
        QIM_ASSERT(index >= 0 && index < GetCount());
        return items_[static_cast<size_t>(index)];
    }
    const T &GetAt(int index) const
    {
        QIM_ASSERT(index >= 0 && index < GetCount());
        return items_[static_cast<size_t>(index)];
    }
    T *GetData()
    {
        QIM_ASSERT(capacity_ > 0);
        return items_.data();
    }

    void Add(const T &element)
    {
        if (GetCount() >= capacity_)
            SetCapacity(capacity_ + qim::kArrayGrowth);
        else if (items_.capacity() < static_cast<size_t>(capacity_))
            items_.reserve(static_cast<size_t>(capacity_));
        items_.push_back(element);
    }

    bool Contains(const T &element) const { return std::find(items_.begin(), items_.end(), element) != items_.end(); }

    // Removes the first element equal to `element`; later elements move down.
    bool Remove(const T &element)
    {
        auto it = std::find(items_.begin(), items_.end(), element);
        if (it == items_.end())
            return false;
        items_.erase(it);
        return true;
    }

    void RemoveAt(int index)
    {
        QIM_ASSERT(index >= 0 && index < GetCount());
        items_.erase(items_.begin() + index);
    }

    // Capacity 0 frees the storage; a smaller capacity drops the elements beyond it.
    void SetCapacity(int capacity)
    {
        capacity_ = std::max(capacity, 0);
        if (static_cast<int>(items_.size()) > capacity_)
            items_.resize(static_cast<size_t>(capacity_));
        if (capacity_ == 0) {
            std::vector<T>().swap(items_);
            return;
        }
        items_.reserve(static_cast<size_t>(capacity_));
    }

    void Clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    std::vector<T> items_;
    int capacity_ = 0;
};
