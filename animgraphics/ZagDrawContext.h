// The record an animation hands down its model's body-tree walk for one drawing pass.
#ifndef ZAGDRAWCONTEXT_H
#define ZAGDRAWCONTEXT_H

#include "ZtArray.h"
#include "ZtCoordSystem.h"

class ZagBody;
class ZagMaterial;

struct ZagDrawContext
{
    // Called before a body is drawn: sets the body's per-draw flags, may multiply the
    // current matrix by the body's pose and write it to pose; true when it wrote one.
    typedef bool (*PreDrawBody)(ZagBody* body, const ZagDrawContext& context, ZtCoordSystem& pose, void* data);
    // Called after a body is drawn, before its children.
    typedef void (*PostDrawBody)(ZagBody* body, const ZagDrawContext& context, bool hasChildren, void* data);

    PreDrawBody preDrawBody = nullptr;
    void* preDrawData = nullptr;
    PostDrawBody postDrawBody = nullptr;
    void* postDrawData = nullptr;
    bool passB = false;              // the animation's pass selector; the walk does not read it
    bool transparentPass = false;    // this pass draws transparent geometry only
    bool recomputeNormals = false;   // vertex normals recomputed after deformation
    bool axesOfMarked = false;       // marked bodies draw their axes too
    bool markedPass = false;         // this pass draws the marked bodies
    const ZtDArray<ZagMaterial*>* paletteMaterials = nullptr;   // for the bones; not owned
};

#endif
