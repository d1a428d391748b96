// Body lists across an animation tree: every body as (animation, body) pairs, a selection
// widened to the bodies below it, pairs split into one body list per animation, and the
// slider variables of a mapping that nothing uses.
#ifndef ZAGBODYLISTS_H
#define ZAGBODYLISTS_H

#include <memory>
#include <set>
#include <utility>

#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZtArray.h"
#include "ZtList.h"

class ZagSliderGroup;
class ZagVertex;

// Appends (anim, body), then the subtree of each non-null child, parent first.
void ZagAppendBodySubtree(ZtDArray<ZagAnimBody_t>& out, ZagAnim* anim, ZagBody* body);
// Every body of the model below the reference body (which is not appended); with recursive
// also those of every descendant animation, children in order.
void ZagAppendAllBodies(ZtDArray<ZagAnimBody_t>& out, ZagAnim* anim, bool recursive);
std::unique_ptr<ZtDArray<ZagAnimBody_t>> ZagAllBodies(ZagAnim* anim, bool recursive);
// The selection and every body below a selected body, each pair once, ordered by
// animation, then body (pointer order).
void ZagExpandToDescendants(ZtDArray<ZagAnimBody_t>& out, const ZtDArray<ZagAnimBody_t>& selection);
// One entry per animation (pointer order) in anims, and in lists a new array of its bodies
// in the order met; the caller owns the arrays.
void ZagGroupBodiesByAnimation(ZtList<ZagAnim*>& anims, ZtList<ZtDArray<ZagBody*>*>& lists,
                               const ZtDArray<ZagAnimBody_t>& pairs);
// Ascending: the mapping's slider variables that neither a body map nor a blend effect of
// the model uses. Empty without a model or a mapping; ids outside 1..variable count are
// left out.
void ZagUnusedSliderVariables(ZtDArray<int>& out, const ZagAnim* anim);

// Collects (slider group, slider index) of every blend effect with a group.
class UsedSlidersVisitor : public ZagVertexVisitor
{
public:
    typedef std::set<std::pair<ZagSliderGroup*, int>> SliderSet;
    explicit UsedSlidersVisitor(SliderSet* used) : used_(used) {}
    void visit(ZagVertex& vertex) override;

private:
    SliderSet* used_;   // the caller's
};

#endif
