// Body masses of a drawable model: box volumes of the bodies' geometry, summed up the body
// tree and collected per system variable.
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZagModelBodyScale.h"
#include "ZaModelMasses.h"

namespace {

// Bone outlines are measured as four-sided prisms of this radius.
const float BoneOutlineRadius = 0.15f;
const int BoneOutlineSides = 4;

float ownMass(ZagBody& body)
{
    if (body.elementCount <= 0 && body.bones.count() == 0)
        return 1.0f;
    float x0, x1, y0, y1, z0, z1;
    body.boundingExtents(x0, x1, y0, y1, z0, z1, BoneOutlineRadius, BoneOutlineSides);
    return (z1 - z0) * ((y1 - y0) * (x1 - x0));
}

} // namespace

float ZagAccumulateBodyMasses(ZtDArray<ZaBodyMass>& masses, ZagBody* body)
{
    return body ? ZaAccumulateBodyMasses(masses, *body) : 0.0f;
}

void ZagModel::sysVarMasses(ZtDArray<float>& out, const ZaMapping& mapping) const
{
    ZtDArray<ZaBodyMass> masses;
    for (int i = 0; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (b && b->id() != 0)
            masses.append(ZaBodyMass(b->id(), ownMass(*b)));
    }
    ZagAccumulateBodyMasses(masses, body(0));
    ZaComputeSysVarMasses(out, masses, mapping);
}
