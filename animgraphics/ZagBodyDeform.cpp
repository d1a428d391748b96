// The drawable body's deformation from the rest data of its effect vertices.
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZagRenderElement.h"
#include "ZagSliderGroup.h"

namespace {

// Row vector times the transform, with translation.
ZtPoint toFrame(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint q;
    for (int j = 0; j < 3; ++j)
        q[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
    return q;
}

// Row vector times the upper-left 3x3.
ZtPoint rotate(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint q;
    for (int j = 0; j < 3; ++j)
        q[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j];
    return q;
}

// Component i: (q . r_i) / |r_i|^2 over the rows r_i (a scaled frame inverts too).
ZtPoint byRows(const ZtPoint& q, const ZtCoordSystem& m)
{
    // Dividing by the squared row length is what undoes scale: for a row (2,0,0) and q = (4,0,0)
    // the dot is 8, the squared length 4 and the result 2. This is an inverse only while the rows
    // are perpendicular to each other.
    ZtPoint out;
    for (int i = 0; i < 3; ++i) {
        const float dot = q.x * m[i][0] + q.y * m[i][1] + q.z * m[i][2];
        const float len2 = m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2];
        // A row of zero length has no inverse, so its component becomes 0 instead of dividing by
        // zero.
        out[i] = len2 != 0.0f ? dot / len2 : 0.0f;
    }
    return out;
}

// The point in the frame of m.
ZtPoint intoFrame(const ZtPoint& q, const ZtCoordSystem& m)
{
    return byRows(ZtPoint(q.x - m[3][0], q.y - m[3][1], q.z - m[3][2]), m);
}

// Times the transposed 3x3.
ZtPoint rotateByTranspose(const ZtPoint& n, const ZtCoordSystem& m)
{
    // Unlike byRows there is no division by length, so this undoes a rotation only when the rows
    // are unit and perpendicular.
    ZtPoint out;
    for (int i = 0; i < 3; ++i)
        out[i] = n.x * m[i][0] + n.y * m[i][1] + n.z * m[i][2];
    return out;
}


void addToNormal(ZagVertex& v, const ZtPoint& d)
{
    v.normal[0] += d.x;
    v.normal[1] += d.y;
    v.normal[2] += d.z;
}

} // namespace

// Overwrites position and normal, so the effect passes that add to them start from rest and do not
// pile up from call to call.
void ZagBody::restoreVertices(int first, int count)
{
    for (int r = first; r < first + count && r < effectVertices.count(); ++r) {
        // A negative first is clipped, not shifted: first = -2 with count = 5 restores records 0
        // to 2.
        if (r < 0)
            continue;
        ZagBody_EffectVertex& e = effectVertices[r];
        if (!e.vertex)
            continue;
        e.vertex->x = e.restPosition.x;
        e.vertex->y = e.restPosition.y;
        e.vertex->z = e.restPosition.z;
        e.vertex->normal[0] = e.restNormal.x;
        e.vertex->normal[1] = e.restNormal.y;
        e.vertex->normal[2] = e.restNormal.z;
    }
    extentsValid = false;
}

void ZagBody::restoreAllVertices() { restoreVertices(0, effectVertices.count()); }

// The current shape becomes the new rest shape. Called on a deformed body, it would bake the
// deformation in and the next deformVertices would add it again.
void ZagBody::storeRestPositions()
{
    for (int r = 0; r < effectVertices.count(); ++r) {
        ZagBody_EffectVertex& e = effectVertices[r];
        if (!e.vertex)
            continue;
        e.restPosition = ZtPoint(e.vertex->x, e.vertex->y, e.vertex->z);
        e.restNormal = ZtPoint(e.vertex->normal[0], e.vertex->normal[1], e.vertex->normal[2]);
    }
}

void ZagBody::resetVertices()
{
    // The old records still pair each vertex with its rest data, so the restore comes before the
    // table is rebuilt.
    restoreAllVertices();
    rebuildEffectVertices();
}

void ZagBody::deformVertices(int first, int count, const ZtCoordSystem* flex)
{
    if (freezeVertices)
        return;
    if (animatedGeometry) {
        const ZagSliderGroup* g = animatedGeometry->sliderGroup;
        const int n = vertices.count();
        // Index i is shared by the slider table and the effect vertices, so both must have one
        // entry per vertex.
        if (!g || n == 0 || animatedGeometry->firstSlider.count() != n || effectVertices.count() != n)
            return;
        const ZtDArray<float>& value = g->sliderValues;
        for (int i = 0; i < n; ++i) {
            ZagVertex* v = effectVertices[i].vertex;
            const int s = animatedGeometry->firstSlider[i];
            // Three consecutive values are read from s: with 6 values the last usable s is 3. A
            // vertex skipped here keeps its present position.
            if (!v || s < 0 || s + 2 >= value.count())
                continue;
            const ZtPoint& rest = effectVertices[i].restPosition;
            // Assigned rather than added, so repeated calls give the same result; normals are left
            // alone.
            v->x = rest.x + value[s];
            v->y = rest.y + value[s + 1];
            v->z = rest.z + value[s + 2];
        }
        return;
    }
    // Must come first, because the three passes below only add offsets to what the vertex holds.
    restoreVertices(first, count);
    applyBlendEffects(first, count);
    if (flex)
        applyFlexEffects(*flex, first, count);
    applyFlex2Effects(first, count);
}

void ZagBody::deformAllVertices(const ZtCoordSystem* flex) { deformVertices(0, effectVertices.count(), flex); }

void ZagBody::applyBlendEffects(int first, int count)
{
    for (int r = first < 0 ? 0 : first; r < first + count && r < effectVertices.count(); ++r) {
        ZagVertex* v = effectVertices[r].vertex;
        if (!v)
            continue;
        for (int k = 0; k < v->effects.count(); ++k) {
            // The type value is checked before the static_cast, which does no check of its own.
            if (v->effects[k]->type != 4)
                continue;
            const auto* b = static_cast<const ZagVertexBlendEffect*>(v->effects[k]);
            if (!b->sliderGroup || b->sliderIndex < 0 || b->sliderIndex >= b->sliderGroup->sliderValues.count())
                continue;
            const float value = b->sliderGroup->sliderValues[b->sliderIndex];
            // Offsets of several effects sum: a delta.x of 4 at slider value 0.5 adds 2. Normals
            // do not change.
            v->x += b->delta.x * value;
            v->y += b->delta.y * value;
            v->z += b->delta.z * value;
        }
    }
    extentsValid = false;
}

void ZagBody::applyFlexEffects(const ZtCoordSystem& m, int first, int count)
{
    for (int r = first < 0 ? 0 : first; r < first + count && r < effectVertices.count(); ++r) {
        ZagBody_EffectVertex& e = effectVertices[r];
        ZagVertex* v = e.vertex;
        if (!v)
            continue;
        const ZtPoint& P = e.restPosition;
        const ZtPoint& N = e.restNormal;
        for (int k = 0; k < v->effects.count(); ++k) {
            if (v->effects[k]->type != 2)
                continue;
            const float w = static_cast<const ZagVertexFlexEffect*>(v->effects[k])->weight;
            // Computed from the rest position, not the blended one, so each effect's offset is
            // independent of the others and of their order.
            const ZtPoint q = rotateByTranspose(P - m.translation(), m);
            const ZtPoint n = rotateByTranspose(N, m);
            v->x += w * (q.x - P.x);
            v->y += w * (q.y - P.y);
            v->z += w * (q.z - P.z);
            // The sum is not renormalized: half way from (1,0,0) to (0,1,0) gives (0.5,0.5,0),
            // shorter than unit length.
            addToNormal(*v, w * (n - N));
        }
    }
    extentsValid = false;
}

void ZagBody::applyFlex2Effects(int first, int count)
{
    for (int r = first < 0 ? 0 : first; r < first + count && r < effectVertices.count(); ++r) {
        ZagBody_EffectVertex& e = effectVertices[r];
        ZagVertex* v = e.vertex;
        if (!v)
            continue;
        const ZtPoint& P = e.restPosition;
        const ZtPoint& N = e.restNormal;
        for (int k = 0; k < v->effects.count(); ++k) {
            if (v->effects[k]->type != 3)
                continue;
            const auto* f = static_cast<const ZagVertexFlex2Effect*>(v->effects[k]);
            const ZagBody* other = model ? model->body(f->bodyId) : nullptr;
            if (!other)
                continue;
            // The rest point goes to global space, into the other body's rest frame, out through
            // that body's posed frame and back into this body's posed frame. With all frames
            // identity except the other's world moved 5 along z, P = (1,2,3) gives q = (1,2,8),
            // and a weight of 0.5 adds 2.5 to z. Both world systems must already hold the current
            // pose.
            ZtPoint q = toFrame(P, restCoordSystem);
            q = intoFrame(q, other->restCoordSystem);
            q = toFrame(q, other->worldCoordSystem);
            q = intoFrame(q, worldCoordSystem);
            // The normal takes the same four steps without the translations, since a direction has
            // no position.
            ZtPoint n = rotate(N, restCoordSystem);
            n = rotateByTranspose(n, other->restCoordSystem);
            n = rotate(n, other->worldCoordSystem);
            n = rotateByTranspose(n, worldCoordSystem);
            const float w = f->weight;
            v->x += w * (q.x - P.x);
            v->y += w * (q.y - P.y);
            v->z += w * (q.z - P.z);
            addToNormal(*v, w * (n - N));
        }
    }
    extentsValid = false;
}
