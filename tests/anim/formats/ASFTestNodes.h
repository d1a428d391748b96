// Skeletons built in memory for tests: roots and bones with DOF lists, constants and
// attributes, owned by the document they are added to.
#ifndef ASFTESTNODES_H
#define ASFTESTNODES_H

#include <initializer_list>

#include "ZaASFDocument.h"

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
