// Skeletons for tests: a two-bone arm as file text, and roots and bones with DOF lists,
// constants and attributes built in memory, owned by the document they are added to.
#ifndef ASFTESTNODES_H
#define ASFTESTNODES_H

#include <initializer_list>

#include "ZaASFDocument.h"

// A root with two bones in a row along x: upper (id 1), then lower (id 2), each 2 long.
inline const char* const ArmASF =
    ":version 1.10\n:name arm\n:units\n  mass 1.0\n  length 1\n  angle deg\n"
    ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    id 1\n    name upper\n    direction 1 0 0\n    length 2\n"
    "    axis 0 0 0 XYZ\n  end\n"
    "  begin\n    id 2\n    name lower\n    direction 1 0 0\n    length 2\n"
    "    axis 0 0 0 XYZ\n  end\n"
    ":hierarchy\n  begin\n    root upper\n    upper lower\n  end\n";

inline ZaASFRoot* asfRoot(ZaASFDocument& doc, const char* name, int id,
                          std::initializer_list<int> dofs = {})
{
    ZaASFRoot* r = new ZaASFRoot;
    r->name = ZtStr(name);
    r->id = id;
    for (int type : dofs)
        r->dofs.append(type);
    doc.roots.append(r);
    return r;
}

inline ZaASFBone* asfBone(ZaASFDocument& doc, const char* name, int id, ZaASFRoot* root,
                          ZaASFBone* parent, std::initializer_list<int> dofs = {})
{
    ZaASFBone* b = new ZaASFBone;
    b->name = ZtStr(name);
    b->id = id;
    b->root = root;
    b->parent = parent;
    for (int type : dofs)
        b->dofs.append(type);
    doc.bones.append(b);
    return b;
}

inline void asfFloat(ZaASFNode& node, const char* name, float value)
{
    node.consts.append(new ZaASFFloatConst(name, value));
}

inline void asfText(ZaASFNode& node, const char* name, const char* value)
{
    node.consts.append(new ZaASFStrConst(name, value));
}

inline void asfFlag(ZaASFNode& node, const char* name, bool value)
{
    node.consts.append(new ZaASFBooleanConst(name, value));
}

inline void asfAttr(ZaASFNode& node, const char* name)
{
    node.attrs.append(new ZaASFAttr(ZtStr(name)));
}

#endif
