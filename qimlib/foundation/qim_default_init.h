#pragma once
// DefaultInitAllocator: a vector allocator whose resize leaves new elements of trivial types
// unwritten, for storage that its owner fills whole right away.

#include <memory>
#include <type_traits>
#include <utility>

template <class T, class Base = std::allocator<T>>
class DefaultInitAllocator : public Base {
public:
    using Base::Base;
    DefaultInitAllocator() noexcept = default;
    template <class U, class B>
    DefaultInitAllocator(const DefaultInitAllocator<U, B> &other) noexcept : Base(other)
    {
    }
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
    };

    template <class U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        std::allocator_traits<Base>::construct(static_cast<Base &>(*this), p, std::forward<Args>(args)...);
    }
};
