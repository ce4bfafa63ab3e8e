#pragma once
// COwnedPtr: a pointer holder with an ownership flag, for objects that may be shared.

#include <utility>

template <class T>
class COwnedPtr {
public:
    COwnedPtr() = default;
    explicit COwnedPtr(T *p, bool owns = true) : ptr_(p), owns_(owns && p) {}
    COwnedPtr(const COwnedPtr &) = delete;
    COwnedPtr &operator=(const COwnedPtr &) = delete;
    COwnedPtr(COwnedPtr &&other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), owns_(std::exchange(other.owns_, false)) {}
    COwnedPtr &operator=(COwnedPtr &&other) noexcept
    {
        if (this != &other) {
            Reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
            owns_ = std::exchange(other.owns_, false);
        }
        return *this;
    }
    ~COwnedPtr() { Reset(); }

    // Deletes what was owned, then holds `p`, owning it unless told otherwise.
    void Set(T *p, bool owns = true)
    {
        if (p == ptr_) {
            owns_ = owns && p;
            return;
        }
        Reset();
        ptr_ = p;
        owns_ = owns && p;
    }
    void Reset()
    {
        if (owns_)
            delete ptr_;
        ptr_ = nullptr;
        owns_ = false;
    }
    // Gives up ownership without deleting.
    T *Release()
    {
        owns_ = false;
        return std::exchange(ptr_, nullptr);
    }

    T *Get() const { return ptr_; }
    bool Owns() const { return owns_; }
    T *operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T *ptr_ = nullptr;
    bool owns_ = false;
};
