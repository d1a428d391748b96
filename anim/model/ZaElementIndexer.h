// Element indexers, and the list helpers of the model's element containers.
//
// The model keeps polygons and textured polygons in vectors of pointers and removes one by
// moving the last entry into the hole. An indexer is the position finder and listener of
// such a removal: lookup, then remove for the element that goes, then insert for the moved
// last element at its new position.
#ifndef ZAELEMENTINDEXER_H
#define ZAELEMENTINDEXER_H

#include <vector>

#include "ZtList.h"

template <class T>
class ZaElementIndexer
{
public:
    virtual ~ZaElementIndexer() {}
    // The element's position in the indexed vector, or -1.
    virtual int lookup(const T* element) const = 0;
    // The element leaves the vector.
    virtual void remove(const T* element) = 0;
    // The element now stands at position.
    virtual void insert(const T* element, int position) = 0;
};

// Searches the vector on every lookup; keeps no index. The vector is not owned and must
// outlive the indexer.
template <class T>
class ZaElementSearchIndexer : public ZaElementIndexer<T>
{
public:
    explicit ZaElementSearchIndexer(const std::vector<T*>& elements) : elements_(&elements) {}

    int lookup(const T* element) const override
    {
        const int n = static_cast<int>(elements_->size());
        for (int i = 0; i < n; ++i)
            if ((*elements_)[i] == element)
                return i;
        return -1;
    }
    void remove(const T*) override {}
    void insert(const T*, int) override {}

private:
    const std::vector<T*>* elements_;
};

// Deletes the elements of a list of owned pointers, the last first, and empties the list.
template <class T>
void ZaDeleteListElements(ZtList<T*>& list)
{
    while (list.count() != 0) {
        T** cell = static_cast<T**>(list.remove(list.lastNode()));
        delete *cell;
        delete cell;
    }
}

// Appends to list a new copy (copy constructor) of every entry of other, in order; a null
// entry gives a null entry.
template <class T>
void ZaAppendListCopies(ZtList<T*>& list, const ZtList<T*>& other)
{
    typename ZtList<T*>::ReadRange r(other);
    for (; r.begin != r.end; r.begin.next()) {
        const T* e = ZtList<T*>::cell(r.begin);
        list.append(e ? new T(*e) : nullptr);
    }
}

// Deletes every element of a vector of owned pointers and empties it.
template <class T>
void ZaDeleteVectorElements(std::vector<T*>& elements)
{
    for (T* e : elements)
        delete e;
    elements.clear();
}

#endif
