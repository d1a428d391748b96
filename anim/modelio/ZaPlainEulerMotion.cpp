// Motion conversion to plain translation and Z-Y-X rotation channels.
#include "ZaPlainEulerMotion.h"

#include <memory>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"

// Slot dof - 1 belongs to DOF code dof, so the rotation about Z (code 6) is at index 5. There are
// six slots even without a list, so callers can index without checking the size.
ZtArray<const ZaUnlockedTransform*> ZaDrivenDOFTransforms(const ZaUnlockedTransformList* list)
{
    ZtArray<const ZaUnlockedTransform*> out;
    out.setSize(6);
    for (int dof = 1; dof <= 6; ++dof) {
        const ZaUnlockedTransform* t = list ? list->transformForDOF(dof) : nullptr;
        out[dof - 1] = t && ZaIsDrivenTransform(*t) ? t : nullptr;
    }
    return out;
}

namespace {

// The rest placement of the body's parent (the identity without one).
ZtCoordSystem parentRestWorld(const ZaGenericBody& body)
{
    ZtCoordSystem m;
    ZaAccumulateBodyTransform(m, body.parent());
    return m;
}

ZtCoordSystem local(const ZaGenericBody& body)
{
    ZtCoordSystem m;
    body.localTransform(m);
    return m;
}

// The comparison is exact, with no tolerance, and the translation is ignored.
bool identityRotation(const ZtCoordSystem& k)
{
    ZtMatrix3 r;
    k.getRotation(r);
    return r == ZtIdentityMatrix3;
}

}  // namespace

void ZaConvertToPlainEulerMotion(ZaMapping& outMapping, ZaMotion& outMotion, const ZaModel& target,
                                 const ZaModel& source, const ZaMapping& sourceMapping,
                                 const ZaMotion& sourceMotion)
{
    // The output may be the source itself: read from copies then.
    std::unique_ptr<ZaMotion> motionCopy;
    // addBodyMap appends to outMapping while later bodies still look up their source maps, hence
    // the copy when both are one object.
    std::unique_ptr<ZaMapping> mappingCopy;
    if (&outMotion == &sourceMotion)
        motionCopy.reset(new ZaMotion(sourceMotion));
    if (&outMapping == &sourceMapping)
        mappingCopy.reset(new ZaMapping(sourceMapping));
    const ZaMotion& motion = motionCopy ? *motionCopy : sourceMotion;
    const ZaMapping& mapping = mappingCopy ? *mappingCopy : sourceMapping;

    outMotion = motion;
    // Drops the copied variables but keeps the frames; the new channels are then numbered from 1,
    // with n counting those handed out so far.
    outMotion.setNumSysVars(0);
    int n = 0;
    for (int id = 0; id < target.bodies.count(); ++id) {
        const ZaBody* p = target.bodies[id];
        if (!p)
            continue;
        const ZaBody* q = source.body(p->id());
        if (!q)
            continue;   // no source body to carry the motion from

        // K = Lp x Wp' x inv(Wq') x inv(Lq)
        ZtCoordSystem k;
        // K carries the target's rest placement back through the source's. When both rest alike it
        // is the identity, and E below equals F.
        k.setProduct(local(*p), parentRestWorld(*p));
        k.setProduct(k, ZtOrthogonalInverse(parentRestWorld(*q)));
        k.setProduct(k, ZtOrthogonalInverse(local(*q)));
        const ZtCoordSystem inverseK = ZtOrthogonalInverse(k);

        const ZaUnlockedBodyMap* sourceMap = mapping.bodyMap(p->id());
        // Only the rotation is tested, so a body without a source map that merely rests at another
        // position is skipped as well.
        if (!sourceMap && identityRotation(k))
            continue;

        ZaExtBodyMap bodyMap(p->id());
        const ZtArray<const ZaUnlockedTransform*> driven = ZaDrivenDOFTransforms(sourceMap);
        // One driven axis is enough to give the body all three, because the change of frame can
        // spread a shift along one axis over the others.
        const bool translates = driven[0] || driven[1] || driven[2];
        if (translates) {
            // With n = 0 a translating body gets variables 1 to 3 for x, y, z and 4 to 6 for Z, Y,
            // X, and the next body starts at 7. Without translation its rotations take 1 to 3.
            bodyMap.append(1, n + 1);
            bodyMap.append(2, n + 2);
            bodyMap.append(3, n + 3);
            n += 3;
        } else {
            bodyMap.append(1, 0);
            bodyMap.append(2, 0);
            bodyMap.append(3, 0);
        }
        bodyMap.append(6, n + 1);
        bodyMap.append(5, n + 2);
        bodyMap.append(4, n + 3);
        n += 3;
        // The variables must exist before the frame loop stores values in them.
        outMotion.setNumSysVars(n);
        // Indices follow the order of the appends, so rz is 3 and rx is 5. The pointers are taken
        // after the last append.
        const ZaUnlockedTransform* tx = bodyMap[0];
        const ZaUnlockedTransform* ty = bodyMap[1];
        const ZaUnlockedTransform* tz = bodyMap[2];
        const ZaUnlockedTransform* rz = bodyMap[3];
        const ZaUnlockedTransform* ry = bodyMap[4];
        const ZaUnlockedTransform* rx = bodyMap[5];

        for (int i = 0; i < motion.frames.count() && i < outMotion.frames.count(); ++i) {
            const ZaFrame* in = motion.frames[i];
            ZaFrame* out = outMotion.frames[i];
            if (!in || !out)
                continue;
            ZtCoordSystem f;
            if (sourceMap)
                ZaLocalCoordSystem(f, *in, *sourceMap);
            // E = inv(K) x (F x K)
            f.postMultiply(k);
            ZtCoordSystem e;
            e.setProduct(inverseK, f);
            if (translates) {
                const ZtPoint t = e.translation();
                tx->setValue(*out, t.x);
                ty->setValue(*out, t.y);
                tz->setValue(*out, t.z);
            }
            ZtMatrix3 r;
            e.getRotation(r);
            ZtPoint angles;
            // The axis codes 3, 2, 1 must match the Z, Y, X order in which the rotation channels
            // were appended.
            ZtEulerFromRotation(angles, 3, 2, 1, r);
            rx->setValue(*out, angles.x);
            ry->setValue(*out, angles.y);
            rz->setValue(*out, angles.z);
        }
        outMapping.addBodyMap(bodyMap);
    }
}
