// Walking the cells of a pointer list in order.
#ifndef ZALISTWALK_H
#define ZALISTWALK_H

#include "ZtList.h"

template <class T, class F>
void ZaForEachCell(const ZtList<T*>& list, F f)
{
    typename ZtList<T*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        f(ZtList<T*>::cell(r.begin));
}

#endif
