// A cursor over the faces of a built drawable body: each polygon whole, each triangle
// strip as its triangles by the strip rule. Bones and lines are passed over.
#ifndef ZAGBODYTRIANGLEWALK_H
#define ZAGBODYTRIANGLEWALK_H

#include "ZtArray.h"

class ZagBody;
class ZagVertex;

class ZagBodyTriangleWalk
{
public:
    explicit ZagBodyTriangleWalk(ZagBody* body);
    ZagBodyTriangleWalk(const ZagBodyTriangleWalk&) = delete;
    ZagBodyTriangleWalk& operator=(const ZagBodyTriangleWalk&) = delete;

    bool atEnd() const;
    // The next face's vertices and their count; the array is the walk's own for strips
    // and changes with the next call. Null at the end.
    ZagVertex** next(int& count);

    ZagBody* body;
    int elementIndex = 0;
    int stripPosition = 0;               // 0 outside a strip
    ZtArray<ZagVertex*> triangle;        // the triangle handed out for strips
    ZagVertex** stripVertices = nullptr;
    int* stripSwaps = nullptr;
    int stripSize = 0;
    int replaceSlot = -1;                // -1 outside a strip

private:
    // On to the first element from elementIndex of a visited kind.
    void advance();
    // Out of the strip, on to the next visited element.
    void leaveStrip();
};

#endif
