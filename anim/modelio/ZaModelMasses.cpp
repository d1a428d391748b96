// Body and system-variable masses.
#include "ZaModelMasses.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZaSysVarComb.h"
#include "ZaUnlockedBodyMap.h"
#include "ZaVertexVisitor.h"

namespace {

// The vertices of the body's polygons, textured polygons, meshes and textured meshes, read
// in the order the visitor walk takes them (the model stays untouched).
template <class Element>
void readVertices(const std::vector<Element*>& elements, int bodyId, ZaConstVertexVisitor& visitor)
{
    // The model's vectors hold the elements of all bodies, so each call walks the whole vector and
    // picks out the body's own.
    for (const Element* e : elements)
        if (e && e->bodyId == bodyId)
            for (int i = 0; i < e->vertices.count(); ++i)
                visitor.visit(e->vertices[i]);
}

// The mass is the volume of the axis-aligned box around the body's geometry, or around its bones
// when it has no geometry. A box of 2 by 3 by 0.5 gives 3, while flat geometry, with no extent
// along one axis, gives 0. With neither geometry nor bones the mass is 1.
float bodyMass(const ZaModel& model, const ZaBody& body)
{
    const bool geometry = body.hasGeometry();
    if (!geometry && body.bones().count() == 0)
        return 1.0f;
    // The box starts inside out, so the first point sets both ends of each axis, and a box that
    // never received a point is recognised below by its minimum exceeding its maximum.
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, minZ = FLT_MAX,
          maxZ = -FLT_MAX;
    if (geometry) {
        BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
        readVertices(model.polygons, body.id(), box);
        readVertices(model.texturedPolygons, body.id(), box);
        readVertices(model.tMeshes, body.id(), box);
        readVertices(model.texturedTMeshes, body.id(), box);
    } else {
        for (int i = 0; i < body.bones().count(); ++i) {
            const ZaBone* bone = body.bones()[i];
            if (!bone)
                continue;
            float bx0, bx1, by0, by1, bz0, bz1;
            ZaBoneBounds(*bone, bx0, bx1, by0, by1, bz0, bz1, 0.15f, 4);
            minX = bx0 < minX ? bx0 : minX;
            maxX = bx1 > maxX ? bx1 : maxX;
            minY = by0 < minY ? by0 : minY;
            maxY = by1 > maxY ? by1 : maxY;
            minZ = bz0 < minZ ? bz0 : minZ;
            maxZ = bz1 > maxZ ? bz1 : maxZ;
        }
    }
    // Geometry of flexible polygons or lines only widens nothing: such a body weighs 1
    // instead of an infinite box.
    if (minX > maxX || minY > maxY || minZ > maxZ)
        return 1.0f;
    return (maxZ - minZ) * ((maxY - minY) * (maxX - minX));
}

void addTo(ZtDArray<float>& masses, int sysVarId, double amount)
{
    // Variable ids count from 1, so id 1 is entry 0; ids outside 1 to the array's count are
    // ignored.
    if (sysVarId < 1 || sysVarId > masses.count())
        return;
    masses[sysVarId - 1] = static_cast<float>(static_cast<double>(masses[sysVarId - 1]) + amount);
}

} // namespace

void ZaComputeModelSysVarMasses(ZtDArray<float>& masses, const ZaModel& model, const ZaMapping& mapping)
{
    ZtDArray<ZaBodyMass> bodyMasses;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const ZaBody* b = model.bodies[i];
        // Body 0 gets no mass entry of its own.
        if (!b || b->id() == 0)
            continue;
        bodyMasses.append(ZaBodyMass(b->id(), bodyMass(model, *b)));
    }
    // This runs once the list is complete and before the variables are computed, because they take
    // their masses from the list as it stands after this call.
    if (model.bodies.count() > 0 && model.bodies[0])
        ZaAccumulateBodyMasses(bodyMasses, *model.bodies[0]);
    ZaComputeSysVarMasses(masses, bodyMasses, mapping);
}

void ZaComputeSysVarMasses(ZtDArray<float>& masses, const ZtDArray<ZaBodyMass>& bodyMasses,
                           const ZaMapping& mapping)
{
    const int n = mapping.numSysVars() > 0 ? mapping.numSysVars() : 0;
    masses.resize(n, 0.0f);
    ZtList<ZaUnlockedBodyMap*>::ReadRange r(mapping.bodyMaps);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* map = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        if (!map)
            continue;
        // A body map whose body has no entry keeps 0 and adds nothing to its variables.
        float m = 0.0f;
        for (int i = 0; i < bodyMasses.count(); ++i)
            if (bodyMasses[i].bodyId == map->bodyId) {
                m = bodyMasses[i].mass;
                break;
            }
        for (int t = 0; t < map->count(); ++t) {
            const ZaUnlockedTransform* transform = (*map)[t];
            if (!transform)
                continue;
            if (const ZaSysVarComb* comb = transform->combination()) {
                // The coefficient's size counts but not its sign, so opposite terms do not cancel:
                // a coefficient of -2 on a body of mass 3 adds 6.
                for (int k = 0; k < comb->termCount(); ++k)
                    addTo(masses, comb->termId(k),
                          std::fabs(static_cast<double>(comb->termCoefficient(k))) * static_cast<double>(m));
            } else {
                // Without a combination each listed variable receives the body's full mass, once
                // for every transform that lists it. A variable in two such transforms of a body
                // of mass 3 gains 6.
                const ZtDArray<int> ids = transform->sysVarIds();
                for (int k = 0; k < ids.count(); ++k)
                    addTo(masses, ids[k], m);
            }
        }
    }
}
