// Relations within an animation tree, the bodies editing tools act on, the top bodies of a
// model (the bodies nearest the root that the mapping moves), body lists and the marking
// of whole subtrees.
#include <vector>

#include "ZaFixedVarMapping.h"
#include "ZagAnim.h"
#include "ZagAnimBodyMap.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace {

bool isExcluded(const ZtStr& name, const std::vector<ZtStr>& excludedNames)
{
    for (const ZtStr& n : excludedNames)
        if (n == name)
            return true;
    return false;
}

// An empty range gives a null animation, and a single animation gives itself with no body.
// Otherwise the animation found so far is compared with the next one, so the result can only stay
// or move towards the root.
template <class Range>
ZagAnimBody_t foldCommonAncestor(const Range& anims)
{
    ZagAnimBody_t result;
    auto it = anims.begin();
    if (it == anims.end())
        return result;
    const ZagAnim* current = *it;
    result.anim = const_cast<ZagAnim*>(current);
    for (++it; it != anims.end(); ++it) {
        result = ZagAnim::commonAncestor(current, *it);
        current = result.anim;
        // Without a shared animation the search must end here, since commonAncestor dereferences
        // both of its arguments.
        if (!current)
            break;
    }
    return result;
}

}  // namespace

// --- Chains and common ancestors

void ZagAnim::ancestorChain(ZtList<ZagAnimBody_t>& out) const
{
    out.clear();
    std::vector<const ZagAnim*> up;   // this animation first, the top animation last
    for (const ZagAnim* a = this; a; a = a->parent)
        up.push_back(a);
    // Each chain starts with the same empty pair, so two animations from different trees still
    // agree on one entry and come out of commonAncestor with a null animation.
    out.append(ZagAnimBody_t());
    // Each ancestor is paired with the body on which the next animation down hangs. For C attached
    // to body 4 of the top animation R the chain is {null, null}, {R, body 4}, {C, null}. up holds
    // at least this animation, so size() - 1 cannot wrap.
    for (size_t i = up.size() - 1; i > 0; --i)
        out.append(ZagAnimBody_t{const_cast<ZagAnim*>(up[i]), up[i - 1]->parentBody});
    out.append(ZagAnimBody_t{const_cast<ZagAnim*>(this), nullptr});
}

// Walks both chains from the top until they part. Two animations on body 4 of R give {R, body 4};
// on bodies 4 and 7 they give {R, null}. If a is itself an ancestor of b, or the same animation,
// the result is a with no body. Neither argument may be null.
ZagAnimBody_t ZagAnim::commonAncestor(const ZagAnim* a, const ZagAnim* b)
{
    ZagAnimBody_t result;
    ZtList<ZagAnimBody_t> chainA, chainB;
    a->ancestorChain(chainA);
    b->ancestorChain(chainB);
    auto ia = chainA.begin(), ib = chainB.begin();
    for (; ia != chainA.end() && ib != chainB.end(); ++ia, ++ib) {
        if (ia->anim != ib->anim)
            break;
        result.anim = ia->anim;
        // The animation is still shared but the branches leave it at different bodies, so nothing
        // deeper can be common.
        if (ia->body != ib->body) {
            result.body = nullptr;
            break;
        }
        result.body = ia->body;
    }
    return result;
}

ZagAnimBody_t ZagAnim::commonAncestor(const ZtList<ZagAnim*>& anims)
{
    return foldCommonAncestor(anims);
}

ZagAnimBody_t ZagAnim::commonAncestor(const ZagAnimSet& anims)
{
    return foldCommonAncestor(anims);
}

// Depth first, each child ahead of its own descendants. This animation is not included, and out is
// extended without being cleared.
void ZagAnim::appendDescendants(ZtList<ZagAnim*>& out) const
{
    for (ZagAnim* child : children) {
        out.append(child);
        child->appendDescendants(out);
    }
}

// --- Bodies to act on

void ZagAnim::collectBodyPairs(ZtList<ZagAnimBody_t>& out, bool recursive, const std::vector<ZtStr>& excludedNames)
{
    // A hidden animation drops out together with its whole subtree, since the recursion below is
    // not reached.
    if (hidden)
        return;
    for (int i = 0; model_ && i < bodyData_.count(); ++i) {
        const ZagAnimBodyData_t& record = bodyData_[i];
        ZagBody* body = model_->body(record.bodyId);
        if (!body)
            continue;
        // A body shows if geometry is switched on and it has elements, or if bones are switched on
        // and it has bones.
        const bool shows = (showGeometry && body->elementCount > 0) || (showBones && body->bones.count() > 0);
        // Selection outweighs both marking and visibility, while an excluded name outweighs
        // selection. A marked, selected body is taken; a marked, unselected one is not, even if it
        // shows.
        if ((record.selected || (!record.marked && shows)) && !isExcluded(body->name(), excludedNames))
            out.append(ZagAnimBody_t{this, body});
    }
    if (recursive)
        for (ZagAnim* child : children)
            child->collectBodyPairs(out, true, excludedNames);
}

void ZagAnim::collectBodyPairs(ZtDArray<ZagAnimBody_t>& out, bool recursive, const std::vector<ZtStr>& excludedNames)
{
    // The list version appends to what it is given, so a fresh list is used here; the array then
    // holds exactly this call's pairs in the same order.
    ZtList<ZagAnimBody_t> pairs;
    collectBodyPairs(pairs, recursive, excludedNames);
    out.resize(pairs.count());
    int i = 0;
    for (const ZagAnimBody_t& p : pairs)
        out[i++] = p;
}

void ZagAnim::attachedChildrenOf(ZtList<ZagAnim*>& out, int bodyId) const
{
    // Cleared first, so a body id without a record yields an empty list.
    out.clear();
    if (const ZagAnimBodyData_t* record = bodyData(bodyId))
        out = record->attachedChildren;
}

void ZagAnim::collectAttachedChildren(ZtArray<ZagAnim*>& anims, ZtDArray<int>& bodyIds) const
{
    // Counts first so that both arrays are sized once. They run in parallel: anims[k] is attached
    // to the body bodyIds[k], and an id repeats for each child attached to that body.
    int n = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].attachedChildren.count();
    anims.setSize(n);
    bodyIds.resize(n);
    int k = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        for (ZagAnim* child : bodyData_[i].attachedChildren) {
            anims[k] = child;
            bodyIds[k] = bodyData_[i].bodyId;
            ++k;
        }
}

void ZagAnim::selectedBodies(ZtArray<ZagBody*>& out) const
{
    int n = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].selected ? 1 : 0;
    out.setSize(n);
    int k = 0;
    // A selected record keeps its slot even without a model, so entries can be null and callers
    // must allow for that.
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].selected)
            out[k++] = model_ ? model_->body(bodyData_[i].bodyId) : nullptr;
}

// --- Top bodies

bool ZagAnim::collectDrivenBelow(ZagBody* body, ZtList<ZagBody*>& out, bool skipMarked) const
{
    bool found = false;
    for (int i = 0; body && i < body->childCount(); ++i) {
        ZagBody* k = body->child(i);
        if (!k)
            continue;
        // The search stops at a driven body, so driven bodies further down its branch are not
        // listed. With skipMarked, a marked driven body is passed over and the search goes on
        // beneath it.
        if (isBodyDriven(k) && !(skipMarked && isMarked(k->id()))) {
            out.append(k);
            found = true;
        } else if (collectDrivenBelow(k, out, skipMarked)) {
            found = true;
        }
    }
    return found;
}

// Decides for each child of body whether it, or something below it, counts as a top body. With a
// mapping, an undriven child gives way to the nearest driven bodies beneath it. Without a mapping,
// the children themselves are taken.
void ZagAnim::collectTopBelow(ZagBody* body, ZtList<ZagBody*>& out, bool skipMarked) const
{
    for (int i = 0; body && i < body->childCount(); ++i) {
        ZagBody* k = body->child(i);
        if (!k)
            continue;
        // A marked body is left out, and its children are judged by the same rules in its place.
        if (skipMarked && isMarked(k->id()))
            collectTopBelow(k, out, true);
        else if (mapping_ && !isBodyDriven(k)) {
            // An undriven body stands for itself only if nothing driven was found below it. If K
            // is undriven and its child D is driven, D is listed; if D is undriven too and has
            // nothing driven below, K is listed.
            if (!collectDrivenBelow(k, out, skipMarked))
                out.append(k);
        } else {
            out.append(k);
        }
    }
}

void ZagAnim::topBodies(ZtList<ZagBody*>& out, bool skipMarked) const
{
    out.clear();
    // The search begins at the children of body 0, so that body is not itself a top body.
    if (model_)
        collectTopBelow(model_->body(0), out, skipMarked);
}

void ZagAnim::firstTopBody(ZagBody*& out) const
{
    ZtList<ZagBody*> tops;
    topBodies(tops, false);
    out = tops.count() > 0 ? *tops[0] : nullptr;
}

void ZagAnim::findFirstTopBody(ZagAnim*& anim, ZagBody*& body)
{
    // Both outputs are reset at each level, and a null anim is what tells the caller to try the
    // next child. This animation comes before its children, and the search ends at the first hit.
    anim = nullptr;
    body = nullptr;
    if (model_) {
        firstTopBody(body);
        if (body) {
            anim = this;
            return;
        }
    }
    for (ZagAnim* child : children) {
        child->findFirstTopBody(anim, body);
        if (anim)
            return;
    }
}

bool ZagAnim::hasTopBodies() const
{
    if (model_) {
        // With a mapping the full list has to be built. Without one, the top bodies are the
        // children of body 0, so counting them is enough.
        if (mapping_) {
            ZtList<ZagBody*> tops;
            topBodies(tops, false);
            if (tops.count() > 0)
                return true;
        } else {
            const ZagBody* root = model_->body(0);
            if (root && root->childCount() > 0)
                return true;
        }
    }
    for (const ZagAnim* child : children)
        if (child->hasTopBodies())
            return true;
    return false;
}

namespace {

// Returns the first listed body that is the given one or an ancestor of it. Bodies are matched by
// id, not by address. Null means that none covers it, as for body 0, which lies above the top
// bodies.
ZagBody* firstCovering(const ZtList<ZagBody*>& tops, const ZagBody* body)
{
    if (!body)
        return nullptr;
    for (ZagBody* t : tops)
        if (t->id() == body->id() || body->isDescendantOf(*t))
            return t;
    return nullptr;
}

}  // namespace

ZagBody* ZagAnim::topBodyOf(const ZagBody* body) const
{
    ZtList<ZagBody*> tops;
    topBodies(tops, false);
    return firstCovering(tops, body);
}

// Appends without clearing out, unlike topBodies, so callers pass a fresh list. Without a mapping
// nothing is added.
void ZagAnim::drivenTopBodies(ZtList<ZagBody*>& out) const
{
    if (model_ && mapping_)
        collectDrivenBelow(model_->body(0), out, false);
}

bool ZagAnim::hasDrivenTopBodies() const
{
    ZtList<ZagBody*> tops;
    drivenTopBodies(tops);
    return mapping_ && tops.count() > 0;
}

ZagBody* ZagAnim::drivenTopBodyOf(const ZagBody* body) const
{
    ZtList<ZagBody*> tops;
    drivenTopBodies(tops);
    return firstCovering(tops, body);
}

// Answers for the driven top body covering the given one, not for the body's own entry in the
// mapping. All three translations must be unlocked there: TX and TY without TZ gives false, and so
// does a body that no driven top body covers.
bool ZagAnim::isTranslationDriven(const ZagBody* body) const
{
    if (!mapping_ || !motion_)
        return false;
    const ZagBody* top = drivenTopBodyOf(body);
    const ZaUnlockedBodyMap* entry = top ? mapping_->bodyMap(top->id()) : nullptr;
    return entry && entry->hasUnlockedTX() && entry->hasUnlockedTY() && entry->hasUnlockedTZ();
}

bool ZagAnim::isFullyDriven(const ZagBody* body) const
{
    if (!model_ || !mapping_ || !motion_)
        return false;
    const ZagBody* top = drivenTopBodyOf(body);
    // Passing top back in is sound because driven top bodies do not lie below one another, so top
    // is found as its own driven top body. The rotations are then checked on the same entry.
    if (!top || !isTranslationDriven(top))
        return false;
    const ZaUnlockedBodyMap* entry = mapping_->bodyMap(top->id());
    return entry && entry->hasUnlockedRX() && entry->hasUnlockedRY() && entry->hasUnlockedRZ();
}

bool ZagAnim::hasTranslationDrivenTopBody() const
{
    if (!model_ || !mapping_ || !motion_)
        return false;
    ZtList<ZagBody*> tops;
    topBodies(tops, false);
    // topBodies can also list undriven bodies that have nothing driven below them; these have no
    // driven top body and so test false.
    for (ZagBody* t : tops)
        if (isTranslationDriven(t))
            return true;
    return false;
}

bool ZagAnim::hasFullyDrivenTopBody() const
{
    if (!isComplete())
        return false;
    ZtList<ZagBody*> tops;
    topBodies(tops, false);
    for (ZagBody* t : tops)
        if (isFullyDriven(t))
            return true;
    return false;
}

// Fills two parallel lists, where anims holds the owner of the body at the same position. Both are
// extended without being cleared, which the recursion relies on. An animation without a model or
// mapping adds nothing, but its children are still visited.
void ZagAnim::collectMappedTopBodies(ZtList<ZagBody*>& bodies, ZtList<ZagAnim*>& anims)
{
    if (model_ && mapping_) {
        ZtList<ZagBody*> tops;
        topBodies(tops, false);
        for (ZagBody* t : tops) {
            bodies.append(t);
            anims.append(this);
        }
    }
    for (ZagAnim* child : children)
        child->collectMappedTopBodies(bodies, anims);
}

void ZagAnim::collectTreeTopBodies(ZtList<ZagBody*>& bodies, ZtList<ZagAnim*>& anims, bool skipMarked)
{
    if (model_ && mapping_) {
        ZtList<ZagBody*> tops;
        topBodies(tops, skipMarked);
        for (ZagBody* t : tops) {
            bodies.append(t);
            anims.append(this);
        }
    } else if (model_) {
        // An animation with a model but no mapping contributes the direct children of body 0.
        // skipMarked applies only to the mapped case above.
        ZagBody* root = model_->body(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            if (ZagBody* k = root->child(i)) {
                bodies.append(k);
                anims.append(this);
            }
    }
    for (ZagAnim* child : children)
        child->collectTreeTopBodies(bodies, anims, skipMarked);
}

int ZagAnim::countMappedTopBodies()
{
    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    collectMappedTopBodies(bodies, anims);
    return bodies.count();
}

int ZagAnim::countTreeTopBodies()
{
    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    collectTreeTopBodies(bodies, anims, false);
    return bodies.count();
}

namespace {

// Completeness is asked of the root alone. The two lists are walked in step because a body has to
// be tested by the animation that owns it: the test reads that animation's mapping and motion.
bool anyTreeTopBody(ZagAnim& root, bool (ZagAnim::*test)(const ZagBody*) const)
{
    if (!root.isComplete())
        return false;
    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    root.collectTreeTopBodies(bodies, anims, false);
    auto a = anims.begin();
    for (auto b = bodies.begin(); b != bodies.end() && a != anims.end(); ++b, ++a)
        if (((*a)->*test)(*b))
            return true;
    return false;
}

}  // namespace

bool ZagAnim::treeHasTranslationDrivenTopBody()
{
    return anyTreeTopBody(*this, &ZagAnim::isTranslationDriven);
}

bool ZagAnim::treeHasFullyDrivenTopBody()
{
    return anyTreeTopBody(*this, &ZagAnim::isFullyDriven);
}

// --- Body lists

void ZagAnim::appendSubtree(ZtList<ZagBody*>& out, ZagBody* body)
{
    // Null is accepted and adds nothing, which lets callers pass on a failed body lookup directly.
    // A body comes before its descendants.
    if (!body)
        return;
    out.append(body);
    for (int i = 0; i < body->childCount(); ++i)
        appendSubtree(out, body->child(i));
}

void ZagAnim::descendantsOf(ZtList<ZagBody*>& out, ZagBody* body) const
{
    out.clear();
    for (int i = 0; body && i < body->childCount(); ++i)
        appendSubtree(out, body->child(i));
}

void ZagAnim::bodyAndAncestors(ZtList<ZagBody*>& out, ZagBody* body) const
{
    out.clear();
    // Runs from the body upwards and stops short of the body with id 0, so the root is not listed.
    // Asked for body 0 itself, the list stays empty.
    for (ZagBody* b = body; b && b->id() != 0; b = b->parent())
        out.append(b);
}

void ZagAnim::drivenTopBodySubtree(ZtList<ZagBody*>& out, ZagBody* body) const
{
    out.clear();
    // The driven top body itself is included. If none covers body, the list stays empty; there is
    // no fallback to the body as in topBodySubtree.
    appendSubtree(out, drivenTopBodyOf(body));
}

void ZagAnim::topBodySubtree(ZtList<ZagBody*>& out, int bodyId) const
{
    out.clear();
    ZagBody* b = model_ ? model_->body(bodyId) : nullptr;
    if (!b)
        return;
    // A body that no top body covers stands in for its own top. For body 0 this means the whole
    // model.
    ZagBody* t = topBodyOf(b);
    if (!t)
        t = b;
    // descendantsOf clears out, so the top body must be appended afterwards and ends up last.
    descendantsOf(out, t);
    out.append(t);
}

// --- Marking

namespace {

void markAll(ZagAnim& anim, const ZtList<ZagBody*>& bodies, bool on)
{
    // Only the single records are changed here. Callers run updateAllBodiesMarked once when they
    // are done, not once per body.
    for (ZagBody* b : bodies) {
        if (on)
            anim.markBody(b->id());
        else
            anim.unmarkBody(b->id());
    }
}

}  // namespace

void ZagAnim::markSubtree(int bodyId)
{
    ZtList<ZagBody*> bodies;
    appendSubtree(bodies, model_ ? model_->body(bodyId) : nullptr);
    markAll(*this, bodies, true);
    updateAllBodiesMarked();
}

void ZagAnim::unmarkSubtree(int bodyId)
{
    ZtList<ZagBody*> bodies;
    appendSubtree(bodies, model_ ? model_->body(bodyId) : nullptr);
    markAll(*this, bodies, false);
    updateAllBodiesMarked();
}

void ZagAnim::markBodyAndAncestors(int bodyId)
{
    ZagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (body) {
        ZtList<ZagBody*> bodies;
        bodyAndAncestors(bodies, body);
        markAll(*this, bodies, true);
        // bodyAndAncestors leaves out body 0, so this call is what marks the body when bodyId is
        // 0. For other ids it repeats a mark already set.
        markBody(bodyId);
    }
    updateAllBodiesMarked();
}

void ZagAnim::markTopBodySubtree(int bodyId)
{
    ZtList<ZagBody*> bodies;
    topBodySubtree(bodies, bodyId);
    markAll(*this, bodies, true);
    updateAllBodiesMarked();
}

void ZagAnim::unmarkTopBodySubtree(int bodyId)
{
    ZtList<ZagBody*> bodies;
    topBodySubtree(bodies, bodyId);
    markAll(*this, bodies, false);
    updateAllBodiesMarked();
}

void ZagAnim::markSelectedDescendants()
{
    ZtArray<ZagBody*> selected;
    selectedBodies(selected);
    for (int i = 0; i < selected.count(); ++i) {
        ZtList<ZagBody*> bodies;
        // The selected body is not part of its own descendants, so this leaves it unmarked unless
        // it lies below another selected body. A null entry gives an empty list.
        descendantsOf(bodies, selected[i]);
        markAll(*this, bodies, true);
    }
    updateAllBodiesMarked();
}

void ZagAnim::markSelectedDrivenSubtrees()
{
    ZtArray<ZagBody*> selected;
    selectedBodies(selected);
    for (int i = 0; i < selected.count(); ++i) {
        ZtList<ZagBody*> bodies;
        drivenTopBodySubtree(bodies, selected[i]);
        markAll(*this, bodies, true);
        updateAllBodiesMarked();
        const size_t n = children.size();
        // The children can only be visited while both limits hold: n keeps out any added during
        // the loop, and the check against the current size keeps the index valid if the list
        // shrinks.
        for (size_t c = 0; c < n && c < children.size(); ++c)
            children[c]->markSelectedDrivenSubtrees();
    }
    updateAllBodiesMarked();
}
