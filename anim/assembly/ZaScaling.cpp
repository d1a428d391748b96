// Body scaling records and the set of them: slots, copies, comparison and combining.
#include "ZaScaling.h"

#include <ostream>

#include "ZaBody.h"
#include "ZtFatal.h"
#include "ZtSVD.h"
#include "ZtStatus.h"

namespace {

// The message that refuses a body id outside 1..ZaMaxBodyId.
const char* const InvalidBodyId = "Invalid body id %lld or number of bodies does not match number in mapping.";

// The id comes in as a long long so that combine can test a shifted id before narrowing it to int.
// Id 0 fails, so slot 0 never receives a record through addBodyScaling or moveBodyScaling.
bool isValidBodyId(long long id)
{
    return id >= 1 && id <= ZaMaxBodyId;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ZaBodyScaling

ZaBodyScaling::ZaBodyScaling()
    : bodyId(0), weightedBodyId(0), rotation(), scaling(0.0f, 0.0f, 0.0f), correction(0.0f, 0.0f, 0.0f)
{
}

// With m = U·S·Vᵀ the rotation becomes Vᵀ and the scaling the diagonal of S; U is not used.
// scaleTransform therefore gives back V·S·Vᵀ, which equals m when m is symmetric without negative
// eigenvalues, while a turn contained in any other m is dropped.
void ZaBodyScaling::setFromMatrix(const ZtMatrix3& m)
{
    // With scaling 1 the product R⁻¹·S·R is the identity whatever the rotation, so an orthonormal
    // m stretches nothing.
    if (m.hasOrthogonalRows() && m.hasUnitRows()) {
        rotation = m;
        scaling = ZtPoint(1.0f, 1.0f, 1.0f);
        return;
    }
    ZtFloatMatrix a(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.at(static_cast<uint64_t>(i), static_cast<uint64_t>(j)) = m[i][j];
    ZtSVD svd;
    if (!svd.compute(a, false, true, true) || svd.s.count() < 3)
        return;
    // The rows of the rotation are the right singular vectors, each with its value.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation[i][j] = svd.V.at(static_cast<uint64_t>(j), static_cast<uint64_t>(i));
    scaling = ZtPoint(svd.s[0], svd.s[1], svd.s[2]);
}

// Read left to right for row vectors: the inverse expresses a point along the scaling axes, s
// stretches it there, and p turns it back. With an identity rotation and scaling (2, 1, 1), the
// point (3, 4, 5) goes to (6, 4, 5).
void ZaBodyScaling::scaleTransform(ZtCoordSystem& out) const
{
    ZtCoordSystem p;
    p.setRotation(rotation);
    ZtCoordSystem inverse;
    inverse.setInverse(p);
    ZtCoordSystem s;
    s.m[0][0] = scaling.x;
    s.m[1][1] = scaling.y;
    s.m[2][2] = scaling.z;
    out.setProduct(inverse, s);
    out.setProduct(out, p);
}

bool ZaBodyScaling::operator==(const ZaBodyScaling& other) const
{
    if (bodyId != other.bodyId || weightedBodyId != other.weightedBodyId)
        return false;
    if (childBodies.count() != other.childBodies.count())
        return false;
    // The counts are equal here, so one index serves both lists. Order matters: children 2, 3
    // differ from 3, 2.
    for (int i = 0; i < childBodies.count(); ++i)
        if (childBodies[i] != other.childBodies[i])
            return false;
    return rotation == other.rotation && scaling == other.scaling && correction == other.correction;
}

std::ostream& operator<<(std::ostream& out, const ZaBodyScaling& scaling)
{
    out << ">--- body scaling for body id = " << scaling.bodyId << '\n';
    out << "  weighted body id = " << scaling.weightedBodyId << '\n';
    out << "  rotation matrix  = ";
    scaling.rotation.printOn(out);
    out << '\n';
    out << "  scaling vector   = " << scaling.scaling << '\n';
    out << "  oto correction   = " << scaling.correction << '\n';
    out << "  child bodies     = [  ";
    for (int i = 0; i < scaling.childBodies.count(); ++i)
        out << scaling.childBodies[i] << "  ";
    out << "]\n";
    out << "<---";
    return out;
}

// ---------------------------------------------------------------------------------------
// ZaScaling

ZaScaling::ZaScaling() : bodyCount(0) {}

// The members start out empty, so the clear inside the assignment has nothing to delete.
ZaScaling::ZaScaling(const ZaScaling& other) : bodyCount(0)
{
    *this = other;
}

ZaScaling& ZaScaling::operator=(const ZaScaling& other)
{
    // Without this test, clear would delete the very records that are about to be copied.
    if (this == &other)
        return *this;
    clear();
    bodyCount = other.bodyCount;
    // New slots start as null, so ids without a record in other stay empty here.
    bodyScalings.resize(other.bodyScalings.count(), nullptr);
    for (int i = 0; i < other.bodyScalings.count(); ++i)
        if (other.bodyScalings[i])
            bodyScalings[i] = new ZaBodyScaling(*other.bodyScalings[i]);
    for (const ZaScalingInclude* include : other.includes)
        includes.append(new ZaScalingInclude(*include));
    return *this;
}

ZaScaling::~ZaScaling()
{
    clear();
}

bool ZaScaling::operator==(const ZaScaling& other) const
{
    if (bodyCount != other.bodyCount || bodyScalings.count() != other.bodyScalings.count())
        return false;
    for (int i = 0; i < bodyScalings.count(); ++i) {
        const ZaBodyScaling* a = bodyScalings[i];
        const ZaBodyScaling* b = other.bodyScalings[i];
        // A record facing an empty slot already differs. Past that test both are null or both are
        // set, so b may be dereferenced whenever a is.
        if ((a == nullptr) != (b == nullptr) || (a && *a != *b))
            return false;
    }
    if (includes.count() != other.includes.count())
        return false;
    // The two lists are walked in step. Their equal counts keep this iterator valid for the whole
    // loop, and the same entries in another order compare as different.
    ZtList<ZaScalingInclude*>::Iterator theirs = other.includes.begin();
    for (const ZaScalingInclude* mine : includes) {
        const ZaScalingInclude* include = *theirs;
        if (mine->fileName != include->fileName || mine->bodyIdOffset != include->bodyIdOffset)
            return false;
        ++theirs;
    }
    return true;
}

bool ZaScaling::hasBodyScaling(int id) const
{
    return id >= 0 && id < bodyScalings.count() && bodyScalings[id] != nullptr;
}

// Slots may reach beyond the last record, since deleting or moving one leaves its slot behind.
// With eight slots and records at 2 and 5 the result is 5.
int ZaScaling::highestBodyId() const
{
    for (int i = bodyScalings.count() - 1; i >= 1; --i)
        if (bodyScalings[i])
            return i;
    return 0;
}

bool ZaScaling::addBodyScaling(const ZaBodyScaling& scaling, ZtStatusChain& status)
{
    const int id = scaling.bodyId;
    if (!isValidBodyId(id)) {
        status.error(InvalidBodyId, static_cast<long long>(id));
        return false;
    }
    // Slots are indexed by id directly, so id 5 needs six of them; those in between stay null.
    if (id >= bodyScalings.count())
        bodyScalings.resize(id + 1, nullptr);
    if (bodyScalings[id]) {
        status.error("There is already a body scaling for body %d.", id);
        return false;
    }
    bodyScalings[id] = new ZaBodyScaling(scaling);
    return true;
}

void ZaScaling::setBodyScaling(const ZaBodyScaling& scaling)
{
    // The old record has to go first, because addBodyScaling refuses an id that is taken.
    deleteBodyScaling(scaling.bodyId);
    addBodyScaling(scaling, ZtGlobalStatus());
}

// The slot itself remains, so slotCount does not shrink and the set still differs from one that
// never had that slot. An id outside the slots is ignored, and deleting an empty slot does no
// harm.
void ZaScaling::deleteBodyScaling(int id)
{
    if (id < 0 || id >= bodyScalings.count())
        return;
    delete bodyScalings[id];
    bodyScalings[id] = nullptr;
}

void ZaScaling::moveBodyScaling(int from, int to)
{
    if (!hasBodyScaling(from))
        ZtFatal("ZaScaling::moveBodyScaling: no body scaling for body %d.", from);
    // Going on would delete the record at to and then store the dangling pointer again.
    if (from == to)
        return;
    if (!isValidBodyId(to)) {
        ZtError(InvalidBodyId, static_cast<long long>(to));
        return;
    }
    if (to >= bodyScalings.count())
        bodyScalings.resize(to + 1, nullptr);
    delete bodyScalings[to];
    // Ownership passes with the pointer; nulling the source slot keeps clear from deleting the
    // record twice.
    bodyScalings[to] = bodyScalings[from];
    bodyScalings[from] = nullptr;
    bodyScalings[to]->bodyId = to;
}

void ZaScaling::clear()
{
    for (int i = 0; i < bodyScalings.count(); ++i)
        delete bodyScalings[i];
    bodyScalings.resize(0);
    clearIncludes();
}

void ZaScaling::addInclude(const ZtStr& fileName, int offset)
{
    includes.append(new ZaScalingInclude(fileName, offset));
}

void ZaScaling::clearIncludes()
{
    for (ZaScalingInclude* include : includes)
        delete include;
    includes.clear();
}

void ZaScaling::combine(const ZaScaling& a, const ZaScaling& b, int offset)
{
    // Either set may be this one.
    const ZaScaling first(a);
    const ZaScaling second(b);
    *this = first;
    // The offset comes from the copy of a, before any record of b is added. If a ends at 5,
    // records 1 and 3 of b become 6 and 8.
    if (offset < 0)
        offset = first.highestBodyId();
    int added = 0;
    for (int i = 0; i < second.bodyScalings.count(); ++i) {
        if (!second.bodyScalings[i])
            continue;
        // The sum is formed in long long because a large id plus a large offset could overflow an
        // int.
        const long long id = static_cast<long long>(second.bodyScalings[i]->bodyId) + offset;
        if (!isValidBodyId(id)) {
            ZtError(InvalidBodyId, id);
            return;
        }
        if (hasBodyScaling(static_cast<int>(id))) {
            ZtError("Combining would result in two scalings for body %d", static_cast<int>(id));
            return;
        }
        ZaBodyScaling copy(*second.bodyScalings[i]);
        // The copy must carry the shifted id, since addBodyScaling picks the slot from it.
        copy.bodyId = static_cast<int>(id);
        if (!addBodyScaling(copy, ZtGlobalStatus()))
            return;
        ++added;
    }
    // This builds on the count stored in a, not on a count of its records: a stored 5 and two
    // added records give 7. The early returns above leave the value of a in place.
    bodyCount = first.bodyCount + added;
}
