// An element of the arrays that hold small views (wrappers) by value, indexed by an id.
// The wrapper holds pointers it does not own; the all-zero element (the default) holds
// nothing. Arrays of them are sized with empty elements and freed as one block; nothing a
// wrapper points to is deleted. T must be trivially copyable, default to all zero and
// answer isNull() for that state.
#ifndef ZTWRAPPERPTR_H
#define ZTWRAPPERPTR_H

#include <type_traits>

template <class T>
class ZtWrapperPtr
{
    static_assert(std::is_trivially_copyable<T>::value, "a wrapper is copied as bytes");

public:
    ZtWrapperPtr() : wrapper_() {}
    explicit ZtWrapperPtr(const T& wrapper) : wrapper_(wrapper) {}

    bool isNull() const { return wrapper_.isNull(); }
    explicit operator bool() const { return !isNull(); }

    T& operator*() { return wrapper_; }
    const T& operator*() const { return wrapper_; }
    T* operator->() { return &wrapper_; }
    const T* operator->() const { return &wrapper_; }

private:
    T wrapper_;
};

#endif
