/*
 * Converts vertices and their attached effects to and from text and manages the effects in memory.
 * Reading builds an effect from its type number, lets it read its own values, then adds it to the
 * vertex or folds its weight into a matching one; writing puts out the same numbers and ends the
 * list with -1. Effects are heap objects owned by the vertex's ZaVertexEffects. Blend effects have
 * no text form, so writing counts them through nested ZaBlendEffectScope objects that lead to one
 * warning. The helpers at the end work on whole vertex arrays.
 */
#include "ZaVertex.h"

#include <iostream>
#include <memory>

#include "ZaMaterial.h"
#include "ZtCoordSystem.h"
#include "ZtPolygon.h"
#include "ZtStatus.h"

namespace {

// p changes only after all three numbers were read, so a failure leaves its old value.
bool readPoint(std::istream& in, ZtPoint& p)
{
    double x, y, z;
    if (!(in >> x >> y >> z))
        return false;
    p.set(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
}

bool readFloat(std::istream& in, float& value)
{
    double d;
    if (!(in >> d))
        return false;
    value = static_cast<float>(d);
    return true;
}

}  // namespace

// Six values in the order write puts them out: op, vn, lv, uv. A failure in the second group
// leaves op already changed and lv and uv untouched.
void ZaVertexMorphL1V2Effect::read(std::istream& in)
{
    if (!readPoint(in, op)) {
        ZtError("Unable to read op x,y,z coords for morph effect.");
        return;
    }
    double l, u;
    if (!(in >> vn >> l >> u)) {
        ZtError("Unable to read vn, lv and uv for morph effect.");
        return;
    }
    lv = static_cast<float>(l);
    uv = static_cast<float>(u);
}

void ZaVertexMorphL1V2Effect::write(std::ostream& out) const
{
    out << static_cast<double>(op.x) << "   " << static_cast<double>(op.y) << "   "
        << static_cast<double>(op.z) << "   " << vn << "   " << static_cast<double>(lv) << "   "
        << static_cast<double>(uv) << "\n";
    if (out.fail())
        ZtError("Unable to write morph effect data.");
}

// Nine values in the order bo, bc, br, vn, fv; write must keep the same order, as the text carries
// no field names.
void ZaVertexBulgeEffect::read(std::istream& in)
{
    if (!readPoint(in, bo)) {
        ZtError("Unable to read bo x,y,z coords for bulge effect.");
        return;
    }
    if (!readPoint(in, bc)) {
        ZtError("Unable to read bc x,y,z coords for bulge effect.");
        return;
    }
    double r, f;
    if (!(in >> r >> vn >> f)) {
        ZtError("Unable to read br, vn and fv for bulge effect.");
        return;
    }
    br = static_cast<float>(r);
    fv = static_cast<float>(f);
}

void ZaVertexBulgeEffect::write(std::ostream& out) const
{
    out << static_cast<double>(bo.x) << "   " << static_cast<double>(bo.y) << "   "
        << static_cast<double>(bo.z) << "   " << static_cast<double>(bc.x) << "   "
        << static_cast<double>(bc.y) << "   " << static_cast<double>(bc.z) << "   "
        << static_cast<double>(br) << "   " << vn << "   " << static_cast<double>(fv) << "\n";
    if (out.fail())
        ZtError("Unable to write effect data.");
}

// Reads a single weight. Its type number 2 has already been consumed by ZaVertex::read, which uses
// it to pick this class.
void ZaVertexFlexEffect::read(std::istream& in)
{
    if (!readFloat(in, weight))
        ZtError("Unable to read weight for flex effect.");
}

void ZaVertexFlexEffect::write(std::ostream& out) const
{
    out << static_cast<double>(weight);
}

// The weight comes before the body id. If the id is missing, the weight is already stored, but
// ZaVertex::read discards the whole effect.
void ZaVertexFlex2Effect::read(std::istream& in)
{
    if (!readFloat(in, weight)) {
        ZtError("Unable to read weight for flex2 effect.");
        return;
    }
    if (!(in >> bodyId))
        ZtError("Unable to read body ID for flex2 effect.");
}

void ZaVertexFlex2Effect::write(std::ostream& out) const
{
    out << static_cast<double>(weight) << " " << bodyId;
}

// ---------------------------------------------------------------------------------------

ZaVertexEffects::ZaVertexEffects(const ZaVertexEffects& other) : ZtDArray<Za_VertexEffect*>()
{
    if (other.count() == 0)
        return;
    resize(other.count());
    for (int i = 0; i < count_; ++i)
        items_[i] = other.items_[i] ? other.items_[i]->clone() : nullptr;
}

ZaVertexEffects& ZaVertexEffects::operator=(const ZaVertexEffects& other)
{
    // Needed before deleteAll, which would otherwise destroy the very effects that are to be
    // cloned.
    if (this == &other)
        return *this;
    deleteAll();
    if (other.count() == 0)
        return *this;
    resize(other.count());
    for (int i = 0; i < count_; ++i)
        items_[i] = other.items_[i] ? other.items_[i]->clone() : nullptr;
    return *this;
}

ZaVertexEffects::~ZaVertexEffects()
{
    deleteAll();
}

// Emptying the array afterwards matters: the container is used again after clear and assignment
// and must not hold deleted pointers.
void ZaVertexEffects::deleteAll()
{
    for (int i = 0; i < count_; ++i)
        delete items_[i];
    resize(0);
}

// ---------------------------------------------------------------------------------------

ZaVertex::~ZaVertex() {}

// Treats the position as a row vector, with the translation in row 3 of m: with an identity upper
// part and row 3 of 10, 0, 0, the point 1, 2, 3 becomes 11, 2, 3. Points stored inside effects are
// not transformed.
void ZaVertex::transform(const ZtCoordSystem& m)
{
    // Copies of the old position, since y and z are computed after x has been overwritten.
    const float px = x, py = y, pz = z;
    x = px * m.m[0][0] + py * m.m[1][0] + pz * m.m[2][0] + m.m[3][0];
    y = px * m.m[0][1] + py * m.m[1][1] + pz * m.m[2][1] + m.m[3][1];
    z = px * m.m[0][2] + py * m.m[1][2] + pz * m.m[2][2] + m.m[3][2];
}

// The vertex takes ownership: the effect must come from new and must not be deleted by the caller
// or added to a second vertex.
void ZaVertex::addEffect(Za_VertexEffect* effect)
{
    effects.append(effect);
}

// The result tells who owns the effect. True means the vertex took it; false means its weight was
// added to the flex effect already there and the caller still has to delete it.
bool ZaVertex::mergeFlexEffect(ZaVertexFlexEffect* effect)
{
    for (int i = 0; i < effects.count(); ++i) {
        Za_VertexEffect* e = effects[i];
        if (e && e->type == Za_VertexEffect::Flex) {
            static_cast<ZaVertexFlexEffect*>(e)->weight += effect->weight;
            return false;
        }
    }
    addEffect(effect);
    return true;
}

// Same ownership rule as mergeFlexEffect, but a match also needs the same body: weights 0.25 and
// 0.5 on body 4 become one effect of 0.75, while one on body 5 is added separately.
bool ZaVertex::mergeFlex2Effect(ZaVertexFlex2Effect* effect)
{
    for (int i = 0; i < effects.count(); ++i) {
        Za_VertexEffect* e = effects[i];
        if (e && e->type == Za_VertexEffect::Flex2 && static_cast<ZaVertexFlex2Effect*>(e)->bodyId == effect->bodyId) {
            static_cast<ZaVertexFlex2Effect*>(e)->weight += effect->weight;
            return false;
        }
    }
    addEffect(effect);
    return true;
}

// Finds the effect by address and does not delete it, so ownership goes back to the caller. The
// last effect fills the gap, which changes the order: removing b from a b c d gives a d c.
void ZaVertex::removeEffect(const Za_VertexEffect* effect)
{
    const int n = effects.count();
    for (int i = 0; i < n; ++i) {
        if (effects[i] == effect) {
            effects[i] = effects[n - 1];
            effects.resize(n - 1);
            return;
        }
    }
}

void ZaVertex::clear()
{
    set(0.0f, 0.0f, 0.0f);
    effects.deleteAll();
}

// Does not merge weights: if the vertex already has a flex2 effect on the target body, it ends up
// with two, and hasDistinctFlex2Bodies returns false.
void ZaVertex::renameFlex2Body(int from, int to)
{
    for (int i = 0; i < effects.count(); ++i) {
        Za_VertexEffect* e = effects[i];
        if (e && e->type == Za_VertexEffect::Flex2 && static_cast<ZaVertexFlex2Effect*>(e)->bodyId == from)
            static_cast<ZaVertexFlex2Effect*>(e)->bodyId = to;
    }
}

// Appends only ids not yet in the list, so calling it for many vertices with one list gathers each
// body once, in order of first appearance. A list holding 4 and effects on 4, 7 and 7 gives 4, 7.
void ZaVertex::collectFlex2Bodies(ZtList<int>& bodies) const
{
    for (int i = 0; i < effects.count(); ++i) {
        const Za_VertexEffect* e = effects[i];
        if (!e || e->type != Za_VertexEffect::Flex2)
            continue;
        const int id = static_cast<const ZaVertexFlex2Effect*>(e)->bodyId;
        bool known = false;
        // Built anew for each effect, because the append below may have changed the list.
        ZtList<int>::ReadRange r(bodies);
        for (; r.begin != r.end && !known; r.begin.next())
            known = ZtList<int>::cell(r.begin) == id;
        if (!known)
            bodies.append(id);
    }
}

void ZaVertex::normalizeFlex2Weights()
{
    float sum = 0.0f;
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i] && effects[i]->type == Za_VertexEffect::Flex2)
            sum += static_cast<ZaVertexFlex2Effect*>(effects[i])->weight;
    // Written as a negation so that a NaN sum also returns. Past this point sum is above 1, so the
    // division is sound.
    if (!(sum > 1.0f))
        return;
    const float scale = 1.0f / sum;
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i] && effects[i]->type == Za_VertexEffect::Flex2)
            static_cast<ZaVertexFlex2Effect*>(effects[i])->weight *= scale;
}

// Compares each pair of flex2 effects once. A vertex with none or one gives true.
bool ZaVertex::hasDistinctFlex2Bodies() const
{
    for (int i = 0; i < effects.count(); ++i) {
        const Za_VertexEffect* a = effects[i];
        if (!a || a->type != Za_VertexEffect::Flex2)
            continue;
        for (int j = i + 1; j < effects.count(); ++j) {
            const Za_VertexEffect* b = effects[j];
            if (b && b->type == Za_VertexEffect::Flex2 &&
                static_cast<const ZaVertexFlex2Effect*>(a)->bodyId == static_cast<const ZaVertexFlex2Effect*>(b)->bodyId)
                return false;
        }
    }
    return true;
}

// At a fixed precision of 6, a vertex at 1, 2, 3 with weight 0.5 on body 4 gives the numbers
// 1.000000 2.000000 3.000000 3 0.500000 4 -1. The type numbers must match the switch in read.
void ZaVertex::write(std::ostream& out) const
{
    out << static_cast<double>(x) << "   " << static_cast<double>(y) << "   " << static_cast<double>(z) << "   ";
    if (out.fail()) {
        ZtError("Unable to write x,y and z.");
        return;
    }
    int blends = 0;
    for (int i = 0; i < effects.count(); ++i) {
        const Za_VertexEffect* e = effects[i];
        if (!e)
            continue;
        int id;
        switch (e->type) {
        case Za_VertexEffect::MorphL1V2: id = 1; break;
        case Za_VertexEffect::Bulge: id = 0; break;
        case Za_VertexEffect::Flex: id = 2; break;
        case Za_VertexEffect::Flex2: id = 3; break;
        default:
            ++blends;   // no record form: left out
            continue;
        }
        out << id << " ";
        e->write(out);
        out << " ";
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write effect.");
            return;
        }
    }
    out << -1 << "\n";
    if (blends > 0)
        ZaBlendEffectScope::noteDropped(blends);
}

// Sets the position and adds the effects to those already on the vertex, until -1 ends the list;
// input that stops before it is an error. mergedCount may be null and is increased, not reset.
void ZaVertex::read(std::istream& in, int* mergedCount)
{
    double px, py, pz;
    if (!(in >> px >> py >> pz)) {
        ZtError("Unable to read x,y and z.");
        return;
    }
    set(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    for (;;) {
        int id;
        if (!(in >> id)) {
            ZtError("Unable to read effect type.");
            return;
        }
        // Owns the effect until the vertex takes it, so the error return below and a merge that
        // only used its weight both delete it.
        std::unique_ptr<Za_VertexEffect> effect;
        const char* message;
        switch (id) {
        case -1:
            return;
        case 0: effect.reset(new ZaVertexBulgeEffect); message = "Unable to read bulge effect."; break;
        case 1: effect.reset(new ZaVertexMorphL1V2Effect); message = "Unable to read morph effect."; break;
        case 2: effect.reset(new ZaVertexFlexEffect); message = "Unable to read flex effect."; break;
        case 3: effect.reset(new ZaVertexFlex2Effect); message = "Unable to read flex2 effect."; break;
        default:
            ZtError("Unknown vertex effect type - %d.", id);
            return;
        }
        effect->read(in);
        if (ZtLastStatusIsError()) {
            ZtError("%s", message);
            return;
        }
        bool kept = true;
        if (id == 2)
            kept = mergeFlexEffect(static_cast<ZaVertexFlexEffect*>(effect.get()));
        else if (id == 3)
            kept = mergeFlex2Effect(static_cast<ZaVertexFlex2Effect*>(effect.get()));
        else
            addEffect(effect.get());
        if (kept)
            effect.release();   // the vertex owns it now
        else if (mergedCount)
            ++*mergedCount;
    }
}

// ---------------------------------------------------------------------------------------

namespace {
// Top of the stack of open scopes, linked through outer_. It is one pointer for the whole process,
// so records must not be written from several threads at once.
ZaBlendEffectScope* currentBlendScope = nullptr;

// Not over an error already newest, which the warning would hide from the caller's test.
void warnDroppedBlends(int count)
{
    if (ZtLastStatusIsError())
        return;
    ZtWarning("%d blend vertex effect(s) left out: the record form of the model file cannot hold blend effects.",
              count);
}
}  // namespace

ZaBlendEffectScope::ZaBlendEffectScope() : dropped_(0), outer_(currentBlendScope)
{
    currentBlendScope = this;
}

// Restores the enclosing scope on early returns too. This relies on scopes ending in reverse order
// of creation, as local objects do.
ZaBlendEffectScope::~ZaBlendEffectScope()
{
    currentBlendScope = outer_;
}

// A nested scope passes its count outwards instead of warning: two inner records with 2 and 1
// dropped effects give one warning for 3. A scope that ends without this call loses its count.
void ZaBlendEffectScope::report()
{
    if (dropped_ > 0) {
        if (outer_)
            outer_->dropped_ += dropped_;   // the outermost write reports
        else
            warnDroppedBlends(dropped_);
    }
    // Keeps a second call from counting the same effects again.
    dropped_ = 0;
}

// Without an open scope, as when a vertex is written on its own, the warning comes at once.
void ZaBlendEffectScope::noteDropped(int count)
{
    if (currentBlendScope)
        currentBlendScope->dropped_ += count;
    else
        warnDroppedBlends(count);
}

// ---------------------------------------------------------------------------------------

ZtPoint ZaVertexArrayNormal(const ZtArray<ZaVertex>& vertices)
{
    ZtArray<ZtPoint> points;
    points.setSize(vertices.count());
    for (int i = 0; i < vertices.count(); ++i)
        points[i] = ZtPoint(vertices[i].x, vertices[i].y, vertices[i].z);
    return ZtPolygonNormal(points);
}

namespace {
bool samePosition(const ZaVertex& a, const ZaVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

// Removes vertices that repeat their predecessor or close the outline, along with their
// coordinates. For A A B A the kept indices go from 0 1 2 3 to 0 2 3 and then to 0 2. False means
// that neither array was changed.
bool ZaDropRepeatedVertices(ZtArray<ZaVertex>& vertices, ZtArray<ZaTextureCoords>* coords)
{
    const int n = vertices.count();
    if (n == 0)
        return false;
    // Holds original indices, so vertices and coordinates can be rebuilt from one list and no
    // vertex with its effects is copied until something was removed.
    std::vector<int> kept;
    kept.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        kept.push_back(i);
    bool removed = false;
    // A removal shifts the rest down; the walk goes on at the next pair, so the vertex that
    // moved in is not compared with the one before it.
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        if (samePosition(vertices[kept[k]], vertices[kept[k + 1]])) {
            kept.erase(kept.begin() + static_cast<long>(k) + 1);
            removed = true;
        }
    }
    if (!kept.empty() && samePosition(vertices[kept.front()], vertices[kept.back()])) {
        kept.pop_back();
        removed = true;
    }
    if (!removed)
        return false;
    const int m = static_cast<int>(kept.size());
    ZtDArray<ZaVertex> v;
    v.resize(m);
    for (int i = 0; i < m; ++i)
        v[i] = vertices[kept[i]];
    vertices = v;
    if (coords) {
        ZtDArray<ZaTextureCoords> c;
        c.resize(m);
        // kept is in ascending order, so the first index past the end of coords ends the copy. The
        // remaining pairs stay default, and the new array has as many entries as there are
        // vertices.
        for (int i = 0; i < m && kept[i] < coords->count(); ++i)
            c[i] = (*coords)[kept[i]];
        *coords = c;
    }
    return true;
}
