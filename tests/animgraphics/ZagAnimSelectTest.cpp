// Marking, selection, the current body, body axes and the body filters of an animation.
#include "ZagAnimBodyMap.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZtDoubleLinkedList.h"

using namespace zagtree;

namespace {

// An animation on a model with bodies 1, 2 (under 1), 3 and 4 (under 3).
struct Marks : ::testing::Test
{
    Marks() { anim.setModel(model.get()); }
    // Children in these tests are locals that die before the fixture's animation. Emptying the
    // list first keeps its destructor from visiting animations that are gone.
    ~Marks() override { anim.children.clear(); }
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 0}, {4, 3}});
    ZagAnim anim;
};

TEST_F(Marks, BulkMarkingKeepsAllBodiesMarkedTrue)
{
    ZagAnim empty;
    empty.markAllBodies(false);
    // With no body records the flag stays true even after unmarking, since there is no unmarked
    // body to make it false.
    EXPECT_TRUE(empty.allBodiesMarked);
    empty.unmarkAllBodies(false);
    EXPECT_TRUE(empty.allBodiesMarked);   // no records

    anim.markAllBodies(false);
    EXPECT_TRUE(anim.allBodiesMarked);
    // The root counts as a body here, so bodies 1 to 4 make five marks.
    EXPECT_EQ(anim.markedCount(), 5);
    anim.unmarkBodyAndUpdate(2);
    EXPECT_FALSE(anim.allBodiesMarked);
    // Every body is marked again, but the flag is stale: markBody leaves it alone, and a caller
    // that needs it must use an updating call.
    anim.markBody(2);   // no update
    EXPECT_FALSE(anim.allBodiesMarked);
    anim.unmarkAllBodies(false);
    EXPECT_FALSE(anim.hasMarkedBody(false));
    anim.markAllBodiesExcept(3);
    EXPECT_EQ(anim.markedCount(), 4);
    EXPECT_FALSE(anim.isMarked(3));
    // An id without a record reads as unmarked.
    EXPECT_FALSE(anim.isMarked(99));

    ZtDoubleLinkedList ids;
    anim.collectMarkedBodyIds(ids);
    std::vector<int> got;
    // The list hands over heap-allocated ints as untyped pointers, so the caller has to cast and
    // delete each one.
    while (ids.count() != 0) {
        int* id = static_cast<int*>(ids.remove(0));
        got.push_back(*id);
        delete id;
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 4}));
}

TEST_F(Marks, RecursiveMarkingReachesChildren)
{
    ZagAnim child;
    auto childModel = makeModel({{1, 0}});
    child.setModel(childModel.get());
    anim.addChild(&child);
    anim.markAllBodies(true);
    EXPECT_TRUE(child.allBodiesMarked);
    // Five records here and two in the child, its root and body 1.
    EXPECT_EQ(anim.markedCount(true), 7);
    anim.unmarkAllBodies(false);
    EXPECT_FALSE(anim.hasMarkedBody(false));
    EXPECT_TRUE(anim.hasMarkedBody(true));
    // The child is a local and has to leave the tree before it is destroyed.
    anim.removeChild(&child);
}

TEST_F(Marks, MarkingBySelectionAndByList)
{
    anim.selectBody(1);
    anim.selectBody(4);
    anim.markSelectedBodies();
    EXPECT_TRUE(anim.isMarked(1) && anim.isMarked(4));
    EXPECT_EQ(anim.markedCount(), 2);
    anim.unmarkAllBodies(false);
    anim.markUnselectedBodies();
    // Bodies 0, 2 and 3: the root can be marked this way as well.
    EXPECT_EQ(anim.markedCount(), 3);
    EXPECT_FALSE(anim.isMarked(1));
    anim.unmarkAllBodies(false);
    ZtList<ZaGenericBody*> list;
    list.append(model->body(2));
    list.append(model->body(3));
    anim.markBodies(list);
    EXPECT_TRUE(anim.isMarked(2) && anim.isMarked(3));
    anim.unmarkBodies(list);
    EXPECT_EQ(anim.markedCount(), 0);
}

TEST_F(Marks, TheLatestSelectionWins)
{
    anim.selectBody(5);   // no such record: nothing
    anim.selectBody(3);
    anim.selectBody(1);
    // Selecting body 3 again gives it a newer order number than body 1, yet it still counts once,
    // so two bodies are selected.
    anim.selectBody(3);
    ZagBody* body = nullptr;
    int order = -1;
    anim.latestSelectedBody(body, order);
    EXPECT_EQ(body, model->body(3));
    EXPECT_EQ(static_cast<uint64_t>(order), anim.bodyData(3)->selectionOrder);
    EXPECT_GT(anim.bodyData(3)->selectionOrder, anim.bodyData(1)->selectionOrder);
    EXPECT_EQ(anim.selectedCount(), 2);
    EXPECT_TRUE(anim.hasSelectedBody());

    ZagAnim none;
    // The outputs are overwritten when nothing is selected, so the body and order from the call
    // above do not linger.
    none.latestSelectedBody(body, order);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(order, 0);
}

TEST_F(Marks, OnlyOneBodyIsCurrent)
{
    anim.setCurrentBody(4);
    anim.setCurrentBody(2);
    EXPECT_TRUE(anim.isCurrent(2));
    EXPECT_FALSE(anim.isCurrent(4));
    // Being current is not enough; the body must be selected as well.
    EXPECT_EQ(anim.currentSelectedBody(), nullptr);
    anim.selectBody(2);
    EXPECT_EQ(anim.currentSelectedBody(), model->body(2));
    EXPECT_TRUE(anim.hasCurrentSelectedBody());
    anim.clearCurrentBody();
    EXPECT_FALSE(anim.hasCurrentSelectedBody());
}

TEST_F(Marks, AxesOfAllBodiesSpareTheRootAndReachChildren)
{
    ZagAnim child;
    auto childModel = makeModel({{1, 0}});
    child.setModel(childModel.get());
    anim.addChild(&child);
    anim.setShowAxesOfAllBodies(true);
    // Four of the five bodies, as the root is spared. The child adds its own one in a separate
    // count.
    EXPECT_EQ(anim.showAxesCount(), 4);
    EXPECT_FALSE(anim.showsAxes(model->body(0)));
    EXPECT_TRUE(anim.showsAxes(model->body(4)));
    EXPECT_EQ(child.showAxesCount(), 1);
    anim.setShowAxes(4, false);
    EXPECT_EQ(anim.showAxesCount(), 3);
    anim.removeChild(&child);
}

// Body 1 is not driven, its child 2 is, and so is 3, above the driven 4.
struct Filters : Marks
{
    Filters()
    {
        ZaUnlockedBodyMap two(2);
        // Degrees of freedom 1 to 3 are translations and 4 to 6 rotations, so body 2 moves and
        // body 3 turns. Body 4 has a single rotation, which makes it driven without passing either
        // filter for three axes.
        two.append(1, 1);
        two.append(2, 2);
        two.append(3, 3);
        ZaUnlockedBodyMap three(3);
        three.append(4, 1);
        three.append(5, 2);
        three.append(6, 3);
        ZaUnlockedBodyMap four(4);
        four.append(6, 1);
        // Body 1 has a map without entries, which does not make it driven.
        mapping.addBodyMap(ZaUnlockedBodyMap(1));
        mapping.addBodyMap(two);
        mapping.addBodyMap(three);
        mapping.addBodyMap(four);
        anim.setMapping(&mapping);
    }
    std::vector<ZagBody*> collect(const ZagBodyFilter& f)
    {
        ZagAnimBodyMap out;
        anim.collectBodiesOfTree(out, f, false);
        std::vector<ZagBody*> v;
        for (ZagBody* b : out[&anim])
            v.push_back(b);
        // Sorted by id so that the expected lists do not depend on the order in which the
        // container yields the bodies.
        std::sort(v.begin(), v.end(), [](ZagBody* a, ZagBody* b) { return a->id() < b->id(); });
        return v;
    }
    ZaFixedVarMapping mapping;
};

TEST_F(Filters, CollectsByFilter)
{
    ZagBody* b1 = model->body(1);
    ZagBody* b2 = model->body(2);
    ZagBody* b3 = model->body(3);
    ZagBody* b4 = model->body(4);
    ZagBodyFilter driven;
    driven.driven = true;
    // Not driven 1 is searched below; driven 3 ends the search.
    EXPECT_EQ(collect(driven), (std::vector<ZagBody*>{b2, b3}));
    ZagBodyFilter translates;
    translates.translatesXYZ = true;
    // Body 1 fails and is searched below, where 2 matches. Body 3 fails, and so does 4 under it.
    EXPECT_EQ(collect(translates), (std::vector<ZagBody*>{b2}));
    ZagBodyFilter rotates;
    rotates.rotatesXYZ = true;
    EXPECT_EQ(collect(rotates), (std::vector<ZagBody*>{b3}));
    ZagBodyFilter shallow = driven;
    shallow.noDescent = true;
    // Without descent the search ends at the root's direct children, so the driven body 2 is not
    // reached through body 1.
    EXPECT_EQ(collect(shallow), (std::vector<ZagBody*>{b3}));
    ZagBodyFilter any;
    // An empty filter takes 1 and 3 at once, and a taken body ends its branch, so 2 and 4 do not
    // appear.
    EXPECT_EQ(collect(any), (std::vector<ZagBody*>{b1, b3}));
    ZagBodyFilter unmarked;
    unmarked.unmarkedOnly = true;
    anim.markBody(1);
    // A marked body is neither taken nor searched below.
    EXPECT_EQ(collect(unmarked), (std::vector<ZagBody*>{b3}));
    (void)b4;

    bool descend = false;
    // The root is refused even by the empty filter, but descend must come back true or the search
    // would end before it began.
    EXPECT_FALSE(anim.bodyMatches(model->body(0), any, descend));
    EXPECT_TRUE(descend);
    ZagAnim unmapped;
    unmapped.setModel(model.get());
    // Whether a body is driven is read from the mapping, so without one body 2 does not match.
    EXPECT_FALSE(unmapped.bodyMatches(b2, driven, descend));
}

}  // namespace
