// Growable arrays.
//
// ZtArray<T> holds exactly count() elements in one block from malloc/realloc; there is
// no spare capacity. ZtDArray<T> adds the operations that change the count while keeping
// the contents. Elements are moved bitwise when the block is reallocated, so T must be
// movable that way (ZtStr, numbers, pointers, plain records and the arrays themselves
// are). Trivially copyable types are copied word by word; other types are constructed,
// copied and destroyed one by one.
//
// Indices are not checked: callers keep them within 0..count()-1.
//
// A failed allocation writes "Unable to allocate memory!" with the attempted element
// count and total size to the standard error stream and aborts the process.
#ifndef ZTARRAY_H
#define ZTARRAY_H

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// The allocator behind every array: realloc semantics (a null block asks for a fresh one).
// It is called only for a size above 0, and its blocks are released with free.
// Replaceable so that the failure path can be exercised; a null function restores the
// standard realloc. Returns the previous one.
typedef void* (*ZtArrayReallocator)(void* block, std::size_t bytes);
ZtArrayReallocator ZtSetArrayReallocator(ZtArrayReallocator reallocator);

// Reallocates block to count elements of elementSize bytes through the current
// allocator; on failure the process ends with the report. count must be above 0.
void* ZtArrayReallocate(void* block, long count, std::size_t elementSize);
// The allocation-failure report for count elements of elementSize bytes (ZtOutOfMemory,
// with the count and total size as its detail); the process ends.
[[noreturn]] void ZtArrayReportAllocationFailure(long count, std::size_t elementSize);
// Frees a block taken through ZtArrayReallocate (null is fine).
void ZtArrayFree(void* block);

template <class T>
class ZtArray
{
public:
    ZtArray() : items_(nullptr), count_(0) {}
    ZtArray(const ZtArray& other) : items_(nullptr), count_(0) { copyFrom(other); }
    virtual ~ZtArray() { release(); }

    // Same count: element-wise assignment; otherwise the array takes the source's count
    // and copies of its elements.
    ZtArray& operator=(const ZtArray& other);

    int count() const { return count_; }
    // Exchanges the contents of the two arrays without copying an element.
    void swap(ZtArray& other)
    {
        T* items = items_;
        items_ = other.items_;
        other.items_ = items;
        const int count = count_;
        count_ = other.count_;
        other.count_ = count;
    }
    T* items() { return items_; }                 // null when empty
    const T* items() const { return items_; }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }

    // Fresh storage for n elements; the old contents are destroyed, not kept. Equal count:
    // nothing. 0 frees the block. New elements are default-constructed (null strings,
    // points (0, 0, 0), zero numbers), or copies of fill.
    void setSize(int n);
    void setSize(int n, const T& fill);

    // Recursive quicksort of first..last (middle element as pivot, not stable).
    // compare(a, b) answers negative, 0 or positive; order 0 ascending, 1 descending.
    void sort(int (*compare)(T*, T*), int order, int first, int last);
    // The same quicksort over strings in byte order (mode 0 ascending, 1 descending),
    // applying every swap to the parallel index array too. For ZtArray<ZtStr>.
    template <class U = T>
    void sortWithIndex(ZtArray<int>& index, int mode, int first, int last);

protected:
    static constexpr bool plain = std::is_trivially_copyable<T>::value;

    // Fresh storage for exactly n elements (n > 0), count set to n; the old block is
    // neither kept nor freed and the new slots are not constructed.
    void allocate(int n);
    // Reallocates to exactly n elements keeping the first ones (n > 0); new slots are
    // not constructed and slots beyond n must already be destroyed.
    void grow(int n);
    // Destroys every element and frees the block: items null, count 0.
    void release();
    void destroy(int first, int last);            // elements first..last-1
    void construct(int first, int last);          // default value
    void construct(int first, int last, const T& fill);
    void copyFrom(const ZtArray& other);          // into an empty array

    T* items_;
    int count_;
};

template <class T>
class ZtDArray : public ZtArray<T>
{
public:
    ZtDArray() {}
    ZtDArray(const ZtDArray& other) : ZtArray<T>(other) {}
    ZtDArray(const ZtArray<T>& other) : ZtArray<T>(other) {}
    ~ZtDArray() override {}

    ZtDArray& operator=(const ZtDArray& other)
    {
        ZtArray<T>::operator=(other);
        return *this;
    }
    ZtDArray& operator=(const ZtArray<T>& other)
    {
        ZtArray<T>::operator=(other);
        return *this;
    }

    // Keeps the first min(n, count) elements. Equal count: nothing; 0 frees the block.
    // New elements are default-constructed, or copies of fill.
    void resize(int n);
    void resize(int n, const T& fill);
    // As resize, but new slots of plain types are left for the caller to fill (other
    // types still get their default value, so that assigning to them is safe).
    void resizeStorage(int n);
    // Adds n default-constructed elements (null strings); nothing for n <= 0.
    void extend(int n);
    // Adds a copy of value at the end and returns the new element. value may be an
    // element of this array.
    T& append(const T& value);
    // Inserts copies copies of value before index (0..count). value may be an element
    // of this array.
    void insert(int index, const T& value, int copies = 1);

    // The raw reallocation to exactly n elements (n > 0), keeping the first ones; slots
    // beyond the old count are not constructed and slots beyond n are not destroyed.
    // resize and resizeStorage are the safe forms.
    using ZtArray<T>::grow;
};

// ---------------------------------------------------------------------------------------
// Implementation

template <class T>
void ZtArray<T>::allocate(int n)
{
    items_ = static_cast<T*>(ZtArrayReallocate(nullptr, n, sizeof(T)));
    count_ = n;
}

template <class T>
void ZtArray<T>::grow(int n)
{
    items_ = static_cast<T*>(ZtArrayReallocate(items_, n, sizeof(T)));
    count_ = n;
}

template <class T>
void ZtArray<T>::destroy(int first, int last)
{
    if (!std::is_trivially_destructible<T>::value)
        for (int i = first; i < last; ++i)
            items_[i].~T();
}

template <class T>
void ZtArray<T>::construct(int first, int last)
{
    for (int i = first; i < last; ++i)
        new (static_cast<void*>(items_ + i)) T();
}

template <class T>
void ZtArray<T>::construct(int first, int last, const T& fill)
{
    for (int i = first; i < last; ++i)
        new (static_cast<void*>(items_ + i)) T(fill);
}

template <class T>
void ZtArray<T>::release()
{
    destroy(0, count_);
    ZtArrayFree(items_);
    items_ = nullptr;
    count_ = 0;
}

template <class T>
void ZtArray<T>::copyFrom(const ZtArray& other)
{
    if (other.count_ <= 0)
        return;
    allocate(other.count_);
    if (plain) {
        std::memcpy(static_cast<void*>(items_), static_cast<const void*>(other.items_),
                    sizeof(T) * static_cast<std::size_t>(count_));
    } else {
        for (int i = 0; i < count_; ++i)
            new (static_cast<void*>(items_ + i)) T(other.items_[i]);
    }
}

template <class T>
ZtArray<T>& ZtArray<T>::operator=(const ZtArray& other)
{
    if (this == &other)
        return *this;
    if (other.count_ == count_) {
        if (plain && count_ > 0)
            std::memcpy(static_cast<void*>(items_), static_cast<const void*>(other.items_),
                        sizeof(T) * static_cast<std::size_t>(count_));
        else
            for (int i = 0; i < count_; ++i)
                items_[i] = other.items_[i];
    } else if (other.count_ < count_ && other.count_ > 0) {
        destroy(other.count_, count_);
        grow(other.count_);
        for (int i = 0; i < count_; ++i)
            items_[i] = other.items_[i];
    } else {
        release();
        copyFrom(other);
    }
    return *this;
}

template <class T>
void ZtArray<T>::setSize(int n)
{
    if (n == count_)
        return;
    release();
    if (n <= 0)
        return;
    allocate(n);
    construct(0, n);
}

template <class T>
void ZtArray<T>::setSize(int n, const T& fill)
{
    if (n == count_)
        return;
    const T value(fill);   // fill may be one of the elements about to go
    release();
    if (n <= 0)
        return;
    allocate(n);
    construct(0, n, value);
}

namespace ZtArrayDetail {

// The quicksort shared by sort and sortWithIndex: pivot at the middle, swapped to first.
template <class T, class Compare>
void quicksort(T* items, int count, Compare compare, int order, int first, int last,
               int* index)
{
    if (last < 0 || first >= count || first >= last)
        return;
    auto swap = [&](int a, int b) {
        T item(items[a]);
        items[a] = items[b];
        items[b] = item;
        if (index) {
            int k = index[a];
            index[a] = index[b];
            index[b] = k;
        }
    };
    swap(first, (first + last) / 2);
    int m = first;
    for (int i = first + 1; i <= last; ++i) {
        int r = compare(items + i, items + first);
        if ((order == 0 && r < 0) || (order == 1 && r > 0))
            swap(++m, i);
    }
    swap(first, m);
    quicksort(items, count, compare, order, first, m - 1, index);
    quicksort(items, count, compare, order, m + 1, last, index);
}

}  // namespace ZtArrayDetail

template <class T>
void ZtArray<T>::sort(int (*compare)(T*, T*), int order, int first, int last)
{
    ZtArrayDetail::quicksort(items_, count_, compare, order, first, last, nullptr);
}

template <class T>
template <class U>
void ZtArray<T>::sortWithIndex(ZtArray<int>& index, int mode, int first, int last)
{
    auto byteOrder = [](const U* a, const U* b) { return std::strcmp(a->chars(), b->chars()); };
    ZtArrayDetail::quicksort(items_, count_, byteOrder, mode, first, last, index.items());
}

template <class T>
void ZtDArray<T>::resize(int n)
{
    int old = this->count_;
    if (n == old)
        return;
    if (n <= 0) {
        this->release();
        return;
    }
    if (n < old)
        this->destroy(n, old);
    this->grow(n);
    if (n > old)
        this->construct(old, n);
}

template <class T>
void ZtDArray<T>::resize(int n, const T& fill)
{
    int old = this->count_;
    if (n == old)
        return;
    if (n <= 0) {
        this->release();
        return;
    }
    const T value(fill);
    if (n < old)
        this->destroy(n, old);
    this->grow(n);
    if (n > old)
        this->construct(old, n, value);
}

template <class T>
void ZtDArray<T>::resizeStorage(int n)
{
    if (!std::is_trivially_default_constructible<T>::value) {
        resize(n);
        return;
    }
    int old = this->count_;
    if (n == old)
        return;
    if (n <= 0) {
        this->release();
        return;
    }
    this->grow(n);
}

template <class T>
void ZtDArray<T>::extend(int n)
{
    if (n > 0)
        resize(this->count_ + n);
}

template <class T>
T& ZtDArray<T>::append(const T& value)
{
    const T copy(value);
    int old = this->count_;
    this->grow(old + 1);
    new (static_cast<void*>(this->items_ + old)) T(copy);
    return this->items_[old];
}

template <class T>
void ZtDArray<T>::insert(int index, const T& value, int copies)
{
    if (copies <= 0)
        return;
    const T copy(value);
    int old = this->count_;
    this->grow(old + copies);
    // Elements are bitwise movable, so the tail moves down as raw bytes.
    std::memmove(static_cast<void*>(this->items_ + index + copies),
                 static_cast<const void*>(this->items_ + index),
                 sizeof(T) * static_cast<std::size_t>(old - index));
    this->construct(index, index + copies, copy);
}

#endif
