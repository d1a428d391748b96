// A table from names to values for look-ups that would otherwise walk a whole list. Names
// compare as ZtStr compares them: by their text up to the first zero character, and a null
// name (or a null pointer) equals only a null name. The table belongs to whoever fills it;
// it knows nothing of the list it was filled from.
#ifndef ZTNAMEINDEX_H
#define ZTNAMEINDEX_H

#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "ZtStr.h"

template <class T>
class ZtNameIndex
{
public:
    // The value under the name; null when there is none.
    T* find(const char* name)
    {
        if (!name)
            return null_ ? &*null_ : nullptr;
        auto it = named_.find(std::string(name));
        return it == named_.end() ? nullptr : &it->second;
    }
    const T* find(const char* name) const { return const_cast<ZtNameIndex*>(this)->find(name); }
    T* find(const ZtStr& name) { return find(pointerOf(name)); }
    const T* find(const ZtStr& name) const { return find(pointerOf(name)); }

    // The value under the name, made with T() when there is none.
    T& at(const char* name)
    {
        if (!name) {
            if (!null_)
                null_.emplace();
            return *null_;
        }
        return named_[std::string(name)];
    }
    T& at(const ZtStr& name) { return at(pointerOf(name)); }

    // Stores the value unless the name has one (the first stored wins); true when stored.
    bool addFirst(const char* name, const T& value)
    {
        if (find(name))
            return false;
        at(name) = value;
        return true;
    }
    bool addFirst(const ZtStr& name, const T& value) { return addFirst(pointerOf(name), value); }

    // Stores the value in place of any other (the last stored wins).
    void set(const char* name, const T& value) { at(name) = value; }
    void set(const ZtStr& name, const T& value) { at(name) = value; }

    void erase(const char* name)
    {
        if (!name)
            null_.reset();
        else
            named_.erase(std::string(name));
    }
    void erase(const ZtStr& name) { erase(pointerOf(name)); }

    void clear()
    {
        named_.clear();
        null_.reset();
    }
    bool empty() const { return named_.empty() && !null_; }

private:
    static const char* pointerOf(const ZtStr& name) { return name.isNull() ? nullptr : name.chars(); }

    std::unordered_map<std::string, T> named_;
    std::optional<T> null_;
};

// The slots of each name in an array of named elements, for the look-ups that answer the
// first element of a name in slot order while elements come and go.
class ZtSlotNameIndex
{
public:
    void add(const ZtStr& name, int slot) { slots_.at(name).insert(slot); }
    void remove(const ZtStr& name, int slot)
    {
        if (std::set<int>* s = slots_.find(name)) {
            s->erase(slot);
            if (s->empty())
                slots_.erase(name);
        }
    }
    // The lowest slot of the name; -1 when there is none.
    int first(const char* name) const
    {
        const std::set<int>* s = slots_.find(name);
        return s && !s->empty() ? *s->begin() : -1;
    }
    int first(const ZtStr& name) const { return first(name.isNull() ? nullptr : name.chars()); }
    void clear() { slots_.clear(); }

private:
    ZtNameIndex<std::set<int>> slots_;
};

#endif
