#ifndef ZTLIST_H
#define ZTLIST_H

// A typed list over ZtDoubleLinkedList. Every element pointer of the list points to a heap
// cell holding one T: a copy of the value for value types, the pointer itself for pointer
// types. The list frees its cells (destroying the values they hold) but never deletes what a
// pointer cell points to; owners of pointed-to objects delete them first.
//
// Walking: for (T& value : list) use(value); the same cursor rules as ReadRange: elements
// appended during the walk are reached; the current element may be removed (its node
// stays until the walk leaves it), and dereferencing a removed one aborts.

#include "ZtDoubleLinkedList.h"

template <class T>
class ZtList : public ZtDoubleLinkedList {
public:
    // The list and two read cursors: begin on the first live element, end past the end.
    struct ReadRange {
        explicit ReadRange(const ZtList<T>& l) : list(&l), begin(l), end(l) { end.goTo(l.count()); }
        ~ReadRange() {}  // end is destroyed first, then begin (reverse member order)

        const ZtList<T>* list;
        ZtDLListReadCursor begin;
        ZtDLListReadCursor end;
    };

    // A read cursor over the list as a forward iterator.
    class Iterator {
    public:
        Iterator(const ZtList<T>& list, bool pastEnd) : cursor_(list)
        {
            if (pastEnd)
                cursor_.goTo(list.count());
        }
        T& operator*() const { return cell(cursor_); }
        T* operator->() const { return &cell(cursor_); }
        Iterator& operator++()
        {
            cursor_.next();
            return *this;
        }
        bool operator==(const Iterator& other) const { return cursor_ == other.cursor_; }
        bool operator!=(const Iterator& other) const { return cursor_ != other.cursor_; }

    private:
        ZtDLListReadCursor cursor_;
    };

    ZtList() {}
    // A copy holds copies of every live element of the other list.
    ZtList(const ZtList<T>& other) : ZtDoubleLinkedList() { append(other); }
    ZtList<T>& operator=(const ZtList<T>& other)
    {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    ~ZtList() { clear(); }

    // Appends a new cell holding a copy of the value; returns the list.
    ZtList<T>& append(const T& value)
    {
        ZtDoubleLinkedList::append(new T(value));
        return *this;
    }

    // Appends copies of every live element of another list in order (itself: doubles once).
    void append(const ZtList<T>& other)
    {
        const int n = other.count();
        ZtDLListReadCursor c(other);
        for (int i = 0; i < n; ++i) {
            const T* cellOfOther = static_cast<const T*>(c.data());
            c.next();
            append(*cellOfOther);
        }
    }

    // Moves every live cell of another list to the end of this one, in order; the other
    // list is left empty. Nothing is copied.
    void takeAll(ZtList<T>& other)
    {
        if (&other == this)
            return;
        while (other.count() != 0)
            ZtDoubleLinkedList::append(other.remove(0));
    }

    // Removes the last live element and deletes its cell until the list is empty.
    void clear()
    {
        while (count() != 0)
            delete static_cast<T*>(remove(lastNode()));
    }

    // The cell at a live position, or null (with the list's not-found message).
    T* operator[](int position) const { return static_cast<T*>(ZtDoubleLinkedList::operator[](position)); }

    // The first live element and the position past the last one.
    Iterator begin() const { return Iterator(*this, false); }
    Iterator end() const { return Iterator(*this, true); }

    // The value in the cell under a cursor of a ZtList<T> (aborts on a deleted node).
    static T& cell(const Zt_DLListCursor& cursor) { return *static_cast<T*>(cursor.data()); }
};

#endif
