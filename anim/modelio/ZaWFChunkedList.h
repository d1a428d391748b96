// A list of records read like a std::vector, held in blocks of a fixed number of records:
// growing never moves or copies what is already there, and a record keeps its address
// until the list is cleared or destroyed.
#ifndef ZAWFCHUNKEDLIST_H
#define ZAWFCHUNKEDLIST_H

#include <cstddef>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

// Stores records in separately allocated blocks of raw memory and finds them by splitting an index
// into a block number and a slot. Records are built in place at the end and destroyed from the
// end, so the first size_ slots are the live ones. Blocks are added when a record needs one and
// given back as the list shrinks. Moving and swapping lists hand over the block pointers, so
// records stay where they are; copying builds new records.
template <class T>
class ZaWFChunkedList
{
    static const size_t Shift = 10;
    // A power of two, so shift and mask replace division: index 2500 is block 2, slot 452, with
    // 1024 records to a block.
    static const size_t BlockCount = size_t(1) << Shift;
    static const size_t Mask = BlockCount - 1;

public:
    typedef T value_type;
    typedef size_t size_type;
    typedef T& reference;
    typedef const T& const_reference;

    // Holds the list and an index rather than a record's address, so it can step across block
    // borders and stays usable while the list grows.
    template <class List, class Item>
    class Iterator
    {
    public:
        typedef std::random_access_iterator_tag iterator_category;
        typedef typename ZaWFChunkedList::value_type value_type;
        typedef std::ptrdiff_t difference_type;
        typedef Item* pointer;
        typedef Item& reference;

        Iterator() : list_(nullptr), i_(0) {}
        Iterator(List* list, size_t i) : list_(list), i_(i) {}
        // Allows an iterator to become a const_iterator. The reverse does not compile, because a
        // const list pointer cannot initialise a plain one.
        template <class L, class I>
        Iterator(const Iterator<L, I>& other) : list_(other.list()), i_(other.index())
        {
        }

        Item& operator*() const { return (*list_)[i_]; }
        Item* operator->() const { return &(*list_)[i_]; }
        Item& operator[](difference_type n) const { return (*list_)[i_ + n]; }
        Iterator& operator++()
        {
            ++i_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++i_;
            return old;
        }
        Iterator& operator--()
        {
            --i_;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator old = *this;
            --i_;
            return old;
        }
        Iterator& operator+=(difference_type n)
        {
            // A negative n wraps in unsigned arithmetic and still lands correctly: index 5 with n
            // = -2 gives 3.
            i_ += n;
            return *this;
        }
        Iterator& operator-=(difference_type n)
        {
            i_ -= n;
            return *this;
        }
        Iterator operator+(difference_type n) const { return Iterator(list_, i_ + n); }
        Iterator operator-(difference_type n) const { return Iterator(list_, i_ - n); }
        difference_type operator-(const Iterator& other) const
        {
            // Both indices turn signed before subtracting, so 3 minus 5 gives -2 and not a huge
            // unsigned number.
            return static_cast<difference_type>(i_) - static_cast<difference_type>(other.i_);
        }
        // Comparisons look at the index alone, so they mean something only between iterators of
        // the same list.
        bool operator==(const Iterator& other) const { return i_ == other.i_; }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }
        bool operator<(const Iterator& other) const { return i_ < other.i_; }
        bool operator>(const Iterator& other) const { return i_ > other.i_; }
        bool operator<=(const Iterator& other) const { return i_ <= other.i_; }
        bool operator>=(const Iterator& other) const { return i_ >= other.i_; }

        List* list() const { return list_; }
        size_t index() const { return i_; }

    private:
        List* list_;
        size_t i_;
    };
    typedef Iterator<ZaWFChunkedList, T> iterator;
    typedef Iterator<const ZaWFChunkedList, const T> const_iterator;

    ZaWFChunkedList() : size_(0) {}
    ZaWFChunkedList(const ZaWFChunkedList& other) : size_(0) { append(other); }
    ZaWFChunkedList(ZaWFChunkedList&& other) noexcept : blocks_(std::move(other.blocks_)), size_(other.size_)
    {
        // Block table and size must agree on empty, so the source's destructor touches nothing
        // that was handed over.
        other.blocks_.clear();
        other.size_ = 0;
    }
    ZaWFChunkedList& operator=(const ZaWFChunkedList& other)
    {
        // Clearing first would destroy the source in a self-assignment.
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    ZaWFChunkedList& operator=(ZaWFChunkedList&& other) noexcept
    {
        if (this != &other) {
            clear();
            // This list is empty by now, so the swap leaves the other one empty and reusable.
            swap(other);
        }
        return *this;
    }
    ~ZaWFChunkedList() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return blocks_[i >> Shift][i & Mask]; }
    const T& operator[](size_t i) const { return blocks_[i >> Shift][i & Mask]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size_); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T* slot = nextSlot();
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        // Counted only after construction: if T's constructor throws, the slot stays outside the
        // list and the next call uses it again.
        ++size_;
        return *slot;
    }
    // The item may be a record of this same list, since growing does not move it.
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void pop_back()
    {
        // The list must not be empty. Once lowered, size_ is the index of the last record.
        --size_;
        (*this)[size_].~T();
        // The block just lost its only record: going from 1025 to 1024 frees the second block.
        if ((size_ & Mask) == 0)
            releaseLastBlock();
    }
    // Blocks are taken as records come: nothing to reserve.
    void reserve(size_t) {}

    void clear()
    {
        while (size_ > 0) {
            --size_;
            (*this)[size_].~T();
        }
        // Blocks are raw memory and freeing them runs no destructors, so the records have to be
        // gone first.
        while (!blocks_.empty())
            releaseLastBlock();
        // Swapping with a temporary also frees the table's own storage, which a plain clear would
        // keep.
        std::vector<T*>().swap(blocks_);
    }
    void swap(ZaWFChunkedList& other) noexcept
    {
        // Iterators keep pointing at their list object, so after a swap they reach the other
        // list's records.
        blocks_.swap(other.blocks_);
        std::swap(size_, other.size_);
    }

private:
    T* nextSlot()
    {
        // True when the existing blocks are full: at size 1024 with one block, 1024 >> 10 is 1.
        // The new block is unconstructed, so T needs no default constructor.
        if ((size_ >> Shift) == blocks_.size())
            blocks_.push_back(static_cast<T*>(::operator new(BlockCount * sizeof(T))));
        return &blocks_[size_ >> Shift][size_ & Mask];
    }
    void releaseLastBlock()
    {
        ::operator delete(blocks_.back());
        blocks_.pop_back();
    }
    void append(const ZaWFChunkedList& other)
    {
        for (size_t i = 0; i < other.size_; ++i)
            emplace_back(other[i]);
    }

    // Owned raw blocks; slots from size_ onward hold no constructed record.
    std::vector<T*> blocks_;
    size_t size_;
};

// Found by argument-dependent lookup, so generic code calling swap exchanges the tables directly.
template <class T>
void swap(ZaWFChunkedList<T>& a, ZaWFChunkedList<T>& b) noexcept
{
    a.swap(b);
}

#endif
