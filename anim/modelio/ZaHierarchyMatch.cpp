// Matching the body trees of two models driven by their mappings.
#include <vector>

#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaModelUtil.h"
#include "ZaUnlockedBodyMap.h"

namespace {

// The same transforms in order, and attributes with equal names and variables in order;
// body ids are not compared.
bool sameDOFsAndAttributes(const ZaUnlockedBodyMap& a, const ZaUnlockedBodyMap& b)
{
    // Equal counts come first because the loop indexes both maps with the same i.
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (!a[i] || !b[i] ? a[i] != b[i] : *a[i] != *b[i])
            return false;
    if (a.attributes.count() != b.attributes.count())
        return false;
    for (int i = 0; i < a.attributes.count(); ++i)
        if (!(a.attributes[i].name == b.attributes[i].name) || a.attributes[i].sysVarId != b.attributes[i].sysVarId)
            return false;
    return true;
}

struct Context
{
    // The context only borrows the mappings and the name map, so it must not outlive the call that
    // builds it.
    const ZaFixedVarMapping& mapping;
    const ZaFixedVarMapping& otherMapping;
    std::map<ZtStr, ZtStr>& names;
    bool ignoreDrivenTranslations;
};

// Whether child b of the other body may stand for child a, short of the recursive test.
bool admissible(const Context& c, const ZaBody& a, const ZaBody& b)
{
    const ZaUnlockedBodyMap* ma = c.mapping.bodyMap(a.id());
    const ZaUnlockedBodyMap* mb = c.otherMapping.bodyMap(b.id());
    // Either both bodies are driven, with equal transforms and attributes under equal variable
    // sets, or neither is. Names play no part here; they matter only when several candidates
    // match.
    if (ma || mb) {
        if (!ma || !mb || !c.mapping.sameVariableSet(c.otherMapping) || !sameDOFsAndAttributes(*ma, *mb))
            return false;
    }
    if (!ZaSameLocalRotation(a, b))
        return false;
    // Differing offsets are let through only on request and only where a's own map drives the
    // translation; the rotation above must agree in any case.
    if (!ZaSameLocalTranslation(a, b) && !(c.ignoreDrivenTranslations && ma && ma->hasUnlockedTranslation()))
        return false;
    return true;
}

enum Outcome { Pending, Matched, Failed };

// The tests that settle a pair before its children are compared.
Outcome settle(const Context& c, const ZaBody& a, const ZaBody& b)
{
    // Subtrees without driven bodies on either side match whatever their shape, so even their
    // child counts may differ, and no names are recorded below them.
    if (!ZaHasDrivenDescendant(a, c.mapping) && !ZaHasDrivenDescendant(b, c.otherMapping))
        return Matched;
    if (a.childCount() != b.childCount())
        return Failed;
    if (a.childCount() == 0)
        return Matched;
    return Pending;
}

// One pair of bodies whose children are being paired.
struct Pairing
{
    Pairing(const ZaBody* a, const ZaBody* b) : a(a), b(b), paired(static_cast<size_t>(b->childCount()), 0) {}

    const ZaBody* a;
    const ZaBody* b;
    std::vector<int> paired;   // per child of b
    int child = 0;             // the child of a being paired
    int candidate = 0;         // the child of b being tried
    int matches = 0;
    // Holds the latest matching candidate, so it identifies the match only while matches is 1.
    int onlyMatch = -1;
    int namedMatch = -1;
};

const ZaBody* childOf(const ZaBody* body, int i)
{
    return static_cast<const ZaBody*>(body->child(i));
}

// The pairs are walked with an explicit stack, so a deep tree never deepens the call stack.
bool matchChildren(const Context& c, const ZaBody& first, const ZaBody& other)
{
    Outcome start = settle(c, first, other);
    if (start != Pending)
        return start == Matched;
    std::vector<Pairing> stack;
    stack.emplace_back(&first, &other);
    Outcome delivered = Pending;   // the outcome of the top pair's current trial
    for (;;) {
        Pairing& p = stack.back();
        Outcome finished = Pending;
        if (delivered != Pending) {
            if (delivered == Matched) {
                const ZaBody* a = childOf(p.a, p.child);
                const ZaBody* b = childOf(p.b, p.candidate);
                ++p.matches;
                p.onlyMatch = p.candidate;
                if (b->name() == a->name()) {
                    // Two matching candidates that both carry the child's name cannot be told
                    // apart, so the whole pair fails.
                    if (p.namedMatch >= 0)
                        finished = Failed;
                    p.namedMatch = p.candidate;
                }
            }
            delivered = Pending;
            ++p.candidate;
        }
        if (finished == Pending) {
            // Each child of a has claimed a different child of b by now, and settle lets only
            // equal counts through to this point.
            if (p.child >= p.a->childCount()) {
                bool all = true;
                for (int flag : p.paired)
                    all = all && flag != 0;
                finished = all ? Matched : Failed;
            } else if (p.candidate < p.b->childCount()) {
                const ZaBody* a = childOf(p.a, p.child);
                const ZaBody* b = childOf(p.b, p.candidate);
                if (!a || !b || !admissible(c, *a, *b)) {
                    ++p.candidate;
                    continue;
                }
                // A pushed pair may reallocate the stack and leave p dangling, so the loop goes
                // round at once and fetches the top again.
                const Outcome o = settle(c, *a, *b);
                if (o == Pending)
                    stack.emplace_back(a, b);
                else
                    delivered = o;
                continue;
            } else {
                // Every candidate tried: choose.
                int chosen = -1;
                // If child L matches both L and R of the other body, the one named L is chosen; if
                // neither bears the name, the pair fails. The choice is final: a candidate already
                // claimed by an earlier child also means failure, with no second attempt at
                // another pairing.
                if (p.matches == 1)
                    chosen = p.onlyMatch;
                else if (p.matches > 1)
                    chosen = p.namedMatch;
                if (chosen < 0 || p.paired[static_cast<size_t>(chosen)]) {
                    finished = Failed;
                } else {
                    p.paired[static_cast<size_t>(chosen)] = 1;
                    c.names[childOf(p.a, p.child)->name()] = childOf(p.b, chosen)->name();
                    ++p.child;
                    p.candidate = 0;
                    p.matches = 0;
                    p.onlyMatch = -1;
                    p.namedMatch = -1;
                    continue;
                }
            }
        }
        stack.pop_back();
        if (stack.empty())
            return finished == Matched;
        // A failed inner pair only rules out one candidate of the pair beneath it; only the bottom
        // pair's outcome decides the result.
        delivered = finished;
    }
}

}  // namespace

bool ZaBody::matchChildren(const ZaBody& other, const ZaFixedVarMapping& mapping,
                           const ZaFixedVarMapping& otherMapping, std::map<ZtStr, ZtStr>& names,
                           bool ignoreDrivenTranslations) const
{
    const Context c{mapping, otherMapping, names, ignoreDrivenTranslations};
    // The :: is needed because the member of the same name hides the free function. The caller's
    // name map is written during the search, so it can hold entries even when the result is false.
    return ::matchChildren(c, *this, other);
}

bool ZaModel::matchHierarchy(const ZaFixedVarMapping& mapping, const ZaModel& other,
                             const ZaFixedVarMapping& otherMapping, std::map<ZtStr, ZtStr>* names,
                             bool ignoreDrivenTranslations) const
{
    const ZaBody* root = body(0);
    const ZaBody* otherRoot = other.body(0);
    if (!root || !otherRoot)
        return false;
    // The roots must agree in rotation and translation even when driven translations are ignored,
    // while their names and body maps are not compared.
    if (!ZaSameLocalRotation(*root, *otherRoot) || !ZaSameLocalTranslation(*root, *otherRoot))
        return false;
    // Names are gathered aside and swapped in only on success, so a failed match leaves the
    // caller's map as it was.
    std::map<ZtStr, ZtStr> working;
    working[root->name()] = otherRoot->name();
    if (!root->matchChildren(*otherRoot, mapping, otherMapping, working, ignoreDrivenTranslations))
        return false;
    if (names)
        names->swap(working);
    return true;
}
