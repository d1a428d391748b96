// Helpers shared by the motion tests: frames and arrays from lists, tag lists, transform
// lists and a mapping's bodies as text (message lists, fixtures, files and scratch directories: TestSupport.h).
#ifndef MOTIONTESTUTIL_H
#define MOTIONTESTUTIL_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaTagList.h"
#include "ZaUnlockedBodyMap.h"
#include "ZaUnlockedTransformList.h"
#include "ZtStatus.h"

// A frame of id 1 holding the values.
inline ZaFrame frameOf(std::initializer_list<float> values)
{
    ZtDArray<float> array;
    for (float v : values)
        array.append(v);
    return ZaFrame(1, array);
}

// A frame's values in order.
inline std::vector<float> valuesOf(const ZaFrame& frame)
{
    std::vector<float> out;
    for (int i = 0; i < frame.count(); ++i)
        out.push_back(frame[i]);
    return out;
}

template <class T>
ZtDArray<T> arrayOf(std::initializer_list<T> items)
{
    ZtDArray<T> out;
    for (const T& item : items)
        out.append(item);
    return out;
}

// The pairs as "name=value" joined by "|"; a null value shows as "<null>", a null list as
// "<none>".
inline std::string pairsOf(const ZaTagList* tags)
{
    if (!tags)
        return "<none>";
    std::string out;
    for (ZaTagList::ReadRange r(*tags); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = ZaTagList::pair(r.begin);
        if (!out.empty())
            out += "|";
        out += std::string(p.name.chars()) + "=" + (p.value.isNull() ? "<null>" : p.value.chars());
    }
    return out;
}

// A string's text, "<null>" for the null string.
inline std::string textOf(const ZtStr& s)
{
    return s.isNull() ? "<null>" : std::string(s.chars());
}

// A mapping's body ids joined by " ".
inline std::string bodyIdsOf(const ZaMapping& mapping)
{
    ZtDArray<int> ids;
    mapping.bodyIds(ids);
    std::string out;
    for (int i = 0; i < ids.count(); ++i)
        out += (i ? " " : "") + std::to_string(ids[i]);
    return out;
}

// A transform list as "tx=1 ty=0 tz=(0.5+8*2+9*-1) ...": DOF name and id, or the
// combination's constant and terms in parentheses.
inline std::string transformsOf(const ZaUnlockedTransformList& list)
{
    std::ostringstream out;
    for (int i = 0; i < list.count(); ++i) {
        const ZaUnlockedTransform& t = *list[i];
        out << (i ? " " : "") << ZaDOFName(t.dofCode()) << "=";
        if (const ZaSysVarComb* comb = t.combination()) {
            out << "(" << comb->constant();
            for (int k = 0; k < comb->termCount(); ++k)
                out << "+" << comb->termId(k) << "*" << comb->termCoefficient(k);
            out << ")";
        } else {
            const ZtDArray<int> ids = t.sysVarIds();
            out << (ids.count() ? ids[0] : 0);
        }
    }
    return out.str();
}

// A body map as transformsOf shows it, "<none>" for no map.
inline std::string layoutOf(const ZaUnlockedBodyMap* map)
{
    return map ? transformsOf(*map) : "<none>";
}

#endif
