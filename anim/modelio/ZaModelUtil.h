// Small model operations shared by skeleton conversions, merging, flexing and masses:
// body masses summed over the tree, driven-descendant and top-driven-body queries,
// local-transform comparisons, flex-effect creation, the standard material names and the
// cell keys of the flexing grid. Stick bones and the standard materials themselves are
// ZaModel and ZaMaterial members (ZaModelUtil.cpp).
#ifndef ZAMODELUTIL_H
#define ZAMODELUTIL_H

#include "ZaBody.h"
#include "ZaModel.h"
#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaMapping;

// The mass of one body (a volume in the model's length unit cubed).
struct ZaBodyMass
{
    ZaBodyMass() : bodyId(0), mass(0.0f) {}
    ZaBodyMass(int id, float m) : bodyId(id), mass(m) {}
    int bodyId;
    float mass;
};

// Every body's entry (the first of its id) becomes its own mass plus its descendants';
// returns the body's total. A body without entry passes its children's sum on; body 0
// gets no entry.
float ZaAccumulateBodyMasses(ZtDArray<ZaBodyMass>& masses, const ZaGenericBody& body);

// Some descendant (not the body itself) has a body map driving a rotation or translation.
bool ZaHasDrivenDescendant(const ZaGenericBody& body, const ZaMapping& mapping);

// The 3x3 parts (the translations) of the local transforms differ by at most 0.001 in
// every element.
bool ZaSameLocalRotation(const ZaGenericBody& a, const ZaGenericBody& b);
bool ZaSameLocalTranslation(const ZaGenericBody& a, const ZaGenericBody& b);

// A flex effect (body id equal to the parent id) or a flex2 effect toward the body.
void ZaAddFlexEffect(ZaVertex& vertex, int bodyId, int parentId, float weight);

// From the model's root down: every child whose body map drives a rotation or a
// translation is appended, and only the other children are descended into.
void ZaFindTopDrivenBodies(ZtList<ZaBody*>& out, const ZaModel& model, const ZaMapping& mapping);
void ZaCollectTopDrivenBodies(ZtList<ZaBody*>& out, const ZaBody& body, const ZaMapping& mapping);

void ZaDefaultMaterialName(ZtStr& name);   // "default_material"
void ZaBoneMaterialName(ZtStr& name);      // "bone_material"

// The integer cell of the flexing grid; ordered by x, then y, then z.
struct ZaGridCellKey
{
    int x = 0;
    int y = 0;
    int z = 0;
};

struct ZaGridCellKeyLessYZ
{
    bool operator()(const ZaGridCellKey& a, const ZaGridCellKey& b) const
    {
        return a.y != b.y ? a.y < b.y : a.z < b.z;
    }
};

struct ZaGridCellKeyLess
{
    bool operator()(const ZaGridCellKey& a, const ZaGridCellKey& b) const
    {
        return a.x != b.x ? a.x < b.x : ZaGridCellKeyLessYZ()(a, b);
    }
};

#endif
