/*
 * Checks edits to a model's body tree: adding, inserting, renumbering and removing bodies, then
 * operations over all bodies and copying the hierarchy out. A body is recorded in several places
 * at once, namely its slot, its parent's child list, its parent pointer and stored parent id, and
 * the effects and muscles that name its id, and the tests check that an edit keeps these in step.
 * Most start from Tree, make one edit and compare child ids, weights per body id and array sizes.
 * Weights alone do not show which kind of effect holds them, so countOfType() is used beside them.
 */
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ZaBone.h"
#include "ZaModel.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"

namespace {

using zagtest::addVertex;
using zagtest::weightsOf;

// Keeps the order of the child list, so the comparisons also show whether a body kept its place or
// was moved to the end.
std::vector<int> childIds(const ZagBody* b)
{
    std::vector<int> ids;
    for (int i = 0; i < b->childCount(); ++i)
        ids.push_back(b->child(i)->id());
    return ids;
}

// The tests pass type 2, which is the plain flex effect toward the parent; flex2 effects, which
// name a body id, are not counted under it.
int countOfType(const ZagVertex& v, int type)
{
    int n = 0;
    for (int i = 0; i < v.effects.count(); ++i)
        n += v.effects[i]->type == type;
    return n;
}

// Repeated ids are kept as given, which lets a test check that each occurrence is changed. The
// muscle is handed to the model's list.
ZaMuscle* addMuscle(ZagModel& model, const char* name, const std::vector<int>& ids)
{
    auto* m = new ZaMuscle;
    m->name = name;
    for (int id : ids)
        m->bodyIds.append(id);
    model.muscles.append(m);
    return m;
}

std::vector<int> muscleIds(const ZaMuscle& m)
{
    std::vector<int> ids;
    for (int id : m.bodyIds)
        ids.push_back(id);
    return ids;
}

// Bodies 1 (at the top, moved by (1, 0, 0)), 2 and 3 under 1.
struct Tree
{
    // Body 1 is moved and its rest frame updated before 2 and 3 are added, because a new body
    // takes its rest frame from its parent. Added earlier, they would have started from the
    // unmoved frame.
    Tree()
    {
        model.setUpDefaults();
        one = model.addChildBody(model.body(0), 1);
        ZtCoordSystem t;
        t.translate(1, 0, 0);
        one->setLocalTransform(t);
        one->updateRestCoordSystem();
        two = model.addChildBody(one, 2);
        three = model.addChildBody(one, 3);
    }
    ZagModel model;
    ZagBody* one;
    ZagBody* two;
    ZagBody* three;
};

} // namespace

TEST(ZagModelEdit, AddChildBody)
{
    Tree t;
    // The reference body in slot 0 is not counted, so bodies 1, 2 and 3 make 3. The array has 101
    // slots, for ids 0 to 100, however few are filled.
    EXPECT_EQ(t.model.bodyCount, 3);
    EXPECT_EQ(t.model.bodies.count(), 101);
    EXPECT_EQ(t.two->parent(), t.one);
    EXPECT_EQ(t.two->storedParentId(), 1);
    EXPECT_EQ(t.two->model, &t.model);
    EXPECT_EQ(t.two->axisMaterials, &t.model.axisMaterials);
    EXPECT_TRUE(t.two->name().isNull());
    EXPECT_EQ(childIds(t.one), (std::vector<int>{2, 3}));
    // The rest frame follows the parent.
    EXPECT_EQ(t.two->restCoordSystem.translation(), ZtPoint(1, 0, 0));

    // An id beyond the slots grows the array to id + 1; a body passed from elsewhere is
    // linked under the model's body of its id.
    ZagBody stranger;
    stranger.setId(2);
    ZagBody* far = t.model.addChildBody(&stranger, 150);
    EXPECT_EQ(t.model.bodies.count(), 151);
    EXPECT_EQ(t.model.body(150), far);
    EXPECT_EQ(far->parent(), t.two);
    // Growing fills the skipped slots with null, so code that walks the array has to expect gaps.
    // The count below rises by one body, not by the number of new slots.
    EXPECT_EQ(t.model.bodies[120], nullptr);
    EXPECT_EQ(t.model.bodyCount, 4);
}

// Each death statement runs in a child process, so the tree here stays unchanged and can serve all
// the checks in turn.
TEST(ZagModelEditDeathTest, BrokenPromisesAbort)
{
    Tree t;
    EXPECT_DEATH(t.model.addChildBody(t.one, 2), "slot 2 already holds a body");
    EXPECT_DEATH(t.model.addChildBody(nullptr, 9), "not a body of the model");
    EXPECT_DEATH(t.model.addChildBody(t.one, 0), "outside 1 to");
    EXPECT_DEATH(t.model.changeBodyId(2, 3), "slot 3 already holds a body");
    EXPECT_DEATH(t.model.changeBodyId(9, 10), "slot 9 holds no body");
    // The reference body does sit in slot 0, but renumbering and removal refuse it with the same
    // message as for an empty slot. Id 0 is also refused for new bodies, so valid ids start at 1.
    EXPECT_DEATH(t.model.changeBodyId(0, 10), "slot 0 holds no body");
    EXPECT_DEATH(t.model.changeBodyId(2, -1), "outside 1 to");
    EXPECT_DEATH(t.model.removeBody(0), "slot 0 holds no body");
    EXPECT_DEATH(t.model.removeBody(40), "slot 40 holds no body");
    EXPECT_DEATH(t.model.insertParentBody(t.model.body(0), 9), "with a parent");
}

TEST(ZagModelEdit, InsertParentBody)
{
    Tree t;
    ZagBody* four = t.model.addChildBody(t.one, 4);
    // A vertex of 2 flexing toward its parent 1 and toward 3.
    ZagVertex* v = addVertex(*t.two, 0, 0, 0);
    v->addEffect(new ZagVertexFlexEffect(0.25f));
    v->addEffect(new ZagVertexFlex2Effect(0.125f, 3));
    // A vertex of 3 flexing toward 2.
    ZagVertex* w = addVertex(*t.three, 0, 0, 0);
    w->addEffect(new ZagVertexFlex2Effect(0.5f, 2));

    ZagBody* seven = t.model.insertParentBody(t.two, 7);
    // Body 2 leaves the list and the new body is appended at the end, not put in its place: 2, 3,
    // 4 becomes 3, 4, 7.
    EXPECT_EQ(childIds(t.one), (std::vector<int>{3, 4, 7}));
    EXPECT_EQ(childIds(seven), (std::vector<int>{2}));
    EXPECT_EQ(seven->parent(), t.one);
    EXPECT_EQ(t.two->parent(), seven);
    EXPECT_EQ(t.two->storedParentId(), 7);
    // The inserted body brings no offset of its own, so body 2 rests where it did before.
    EXPECT_EQ(t.two->restCoordSystem.translation(), ZtPoint(1, 0, 0));
    EXPECT_EQ(t.model.bodyCount, 5);
    EXPECT_EQ(four->parent(), t.one);
    // The weight toward the old parent stays with body 1, now through a flex2 effect.
    EXPECT_EQ(weightsOf(*v, *t.two), (std::map<int, float>{{1, 0.25f}, {3, 0.125f}}));
    // A plain flex effect means whatever the parent is, which would now be body 7. It must
    // therefore be replaced by one that names body 1, leaving none of type 2.
    EXPECT_EQ(countOfType(*v, 2), 0);
    // This effect names body 2 by id, and that id has not changed.
    EXPECT_EQ(weightsOf(*w, *t.three), (std::map<int, float>{{2, 0.5f}}));
}

// Body 3 is given every kind of reference: a child, a flex2 effect naming it, a child's flex
// effect, a flex effect of its own and a muscle naming it twice. Renumbering must update those
// that hold the id and leave the rest alone.
TEST(ZagModelEdit, ChangeBodyId)
{
    Tree t;
    ZagBody* four = t.model.addChildBody(t.three, 4);
    ZagVertex* towardThree = addVertex(*t.two, 0, 0, 0);
    towardThree->addEffect(new ZagVertexFlex2Effect(0.5f, 3));
    towardThree->addEffect(new ZagVertexFlex2Effect(0.25f, 1));
    ZagVertex* ofChild = addVertex(*four, 0, 0, 0);
    ofChild->addEffect(new ZagVertexFlexEffect(0.5f));
    ZagVertex* ofMoved = addVertex(*t.three, 0, 0, 0);
    ofMoved->addEffect(new ZagVertexFlexEffect(0.75f));
    ZaMuscle* both = addMuscle(t.model, "both", {3, 2, 3});
    ZaMuscle* other = addMuscle(t.model, "other", {1, 2});

    t.model.changeBodyId(3, 10);
    // The array ends at the highest id in use, so 101 slots shrink to 11 once body 10 is the last.
    EXPECT_EQ(t.model.bodies.count(), 11);
    EXPECT_EQ(t.model.bodies[3], nullptr);
    EXPECT_EQ(t.model.body(10), t.three);
    EXPECT_EQ(t.three->id(), 10);
    EXPECT_EQ(four->parentId(), 10);
    EXPECT_EQ(four->storedParentId(), 10);
    // Unlike an inserted parent, a renumbered body keeps its place among its siblings.
    EXPECT_EQ(childIds(t.one), (std::vector<int>{2, 10}));
    EXPECT_EQ(weightsOf(*towardThree, *t.two), (std::map<int, float>{{1, 0.25f}, {10, 0.5f}}));
    EXPECT_EQ(weightsOf(*ofChild, *four), (std::map<int, float>{{10, 0.5f}}));
    // The flex effect follows the parent link, so it now counts toward 10 without being turned
    // into a flex2 effect.
    EXPECT_EQ(countOfType(*ofChild, 2), 1);
    EXPECT_EQ(weightsOf(*ofMoved, *t.three), (std::map<int, float>{{1, 0.75f}}));
    EXPECT_EQ(countOfType(*ofMoved, 2), 1);
    EXPECT_EQ(muscleIds(*both), (std::vector<int>{10, 2, 10}));
    EXPECT_EQ(muscleIds(*other), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.model.bodyCount, 4);

    // Moving the last body down drops the slots behind it.
    t.model.changeBodyId(10, 3);
    // Body 4 is now the last, which leaves slots 0 to 4. Going to 9 and back grows the array and
    // trims it to 5 again.
    EXPECT_EQ(t.model.bodies.count(), 5);
    t.model.changeBodyId(4, 9);
    t.model.changeBodyId(9, 4);
    EXPECT_EQ(t.model.bodies.count(), 5);
    EXPECT_EQ(t.model.body(4), four);
    EXPECT_EQ(four->parent(), t.three);
}

TEST(ZagModelEdit, RemoveBody)
{
    Tree t;
    ZagBody* five = t.model.addChildBody(t.two, 5);
    ZagBody* six = t.model.addChildBody(t.two, 6);
    ZtCoordSystem local;
    local.translate(0, 2, 0);
    five->setLocalTransform(local);
    // The rest frame has to be updated after the transform changes, so that body 5 starts at (1,
    // 2, 0).
    five->updateRestCoordSystem();
    ZagVertex* flexing = addVertex(*five, 0, 0, 0);
    flexing->addEffect(new ZagVertexFlexEffect(0.5f));        // toward 2: goes
    flexing->addEffect(new ZagVertexFlex2Effect(0.25f, 3));   // stays
    ZagVertex* elsewhere = addVertex(*t.three, 0, 0, 0);
    elsewhere->addEffect(new ZagVertexFlex2Effect(0.5f, 2));  // goes
    ZagVertex* ofOne = addVertex(*t.one, 0, 0, 0);
    ofOne->addEffect(new ZagVertexFlex2Effect(0.5f, 2));      // goes
    addMuscle(t.model, "named", {1, 2});
    ZaMuscle* kept = addMuscle(t.model, "kept", {1, 3});
    addMuscle(t.model, "also named", {2});

    t.model.removeBody(2);
    EXPECT_EQ(t.model.bodies[2], nullptr);
    // Slot 2 is emptied but stays, since the ids behind it must not shift. The array is cut only
    // behind the last body, 6, which gives 7 slots.
    EXPECT_EQ(t.model.bodies.count(), 7);
    EXPECT_EQ(t.model.bodyCount, 4);
    // The children of the removed body move up to its parent and are appended after the ones
    // already there.
    EXPECT_EQ(childIds(t.one), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(five->parent(), t.one);
    EXPECT_EQ(six->storedParentId(), 1);
    // Local transform kept, rest frame under the new parent.
    EXPECT_EQ(five->localTransformRef().translation(), ZtPoint(0, 2, 0));
    EXPECT_EQ(five->restCoordSystem.translation(), ZtPoint(1, 2, 0));
    // The weight toward the removed body is dropped, not passed on to the new parent.
    EXPECT_EQ(weightsOf(*flexing, *five), (std::map<int, float>{{3, 0.25f}}));
    EXPECT_FALSE(elsewhere->hasEffects());
    EXPECT_FALSE(ofOne->hasEffects());
    // A muscle goes as a whole if it names the removed body, even when its other bodies remain, as
    // with 1 and 2 in "named".
    ASSERT_EQ(t.model.muscles.count(), 1);
    EXPECT_EQ(*t.model.muscles[0], kept);

    // The last body trims the array.
    t.model.removeBody(6);
    EXPECT_EQ(t.model.bodies.count(), 6);
    EXPECT_EQ(childIds(t.one), (std::vector<int>{3, 5}));
    EXPECT_TRUE(t.model.bodiesValid());
}

TEST(ZagModelEdit, OperationsOverAllBodies)
{
    // Declared before the tree so that it is destroyed after it; the polygons in the bodies point
    // to this material.
    ZagMaterial skin;
    Tree t;
    t.two->addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 2, 0)));
    for (ZagBody* b : {t.one, t.two}) {
        zagtest::addPolygon(*b, {addVertex(*b, 0, 0, 0), addVertex(*b, 1, 0, 0), addVertex(*b, 0, 1, 0)}, &skin);
        // Fills the draw lists, so that the checks for empty lists below have something to show.
        b->updateDrawLists();
    }
    t.model.setBoneSides(6);
    EXPECT_EQ(t.two->bones[0].sides, 6);
    // Setting the number of sides is checked on the bone itself; its polygons are checked only
    // after this separate update.
    t.model.updateBones();
    EXPECT_GT(t.two->bones[0].polygons.count(), 0);

    t.model.removeElementsAndVertices();
    for (ZagBody* b : {t.one, t.two}) {
        EXPECT_EQ(b->elementCount, 0);
        EXPECT_EQ(b->vertices.count(), 0);
        // The draw lists refer to the elements, so they must be emptied together with them.
        EXPECT_EQ(b->renderElementCount, 0);
        EXPECT_EQ(b->opaqueElements.count(), 0);
    }
    EXPECT_EQ(t.two->bones.count(), 1);
    // Goes further than the call above, which left the bones in place.
    t.model.removeGeometry();
    EXPECT_EQ(t.two->bones.count(), 0);
}

TEST(ZagModelEdit, CopyBodyHierarchy)
{
    Tree t;
    t.two->setName(ZtStr("two"));
    ZtCoordSystem local;
    local.translate(0, 0, 3);
    t.two->setLocalTransform(local);
    // With body 3 gone the highest id is 2, so the copy has exactly the slots 0 to 2.
    t.model.removeBody(3);
    ZaBodyHierarchy h;
    t.model.copyBodyHierarchy(h);
    ASSERT_EQ(h.bodies.count(), 3);
    // The copy counts the reference body, so 0, 1 and 2 make 3, while the model's own count leaves
    // it out.
    EXPECT_EQ(h.bodyCount, 3);
    ASSERT_NE(h.bodies[2], nullptr);
    EXPECT_EQ(h.bodies[2]->name(), "two");
    EXPECT_EQ(h.bodies[2]->parentId(), 1);
    // The parent must be the copied body, not the model's, or the copy would depend on the model
    // staying alive.
    EXPECT_EQ(h.bodies[2]->parent(), h.bodies[1]);
    ZtCoordSystem copied;
    h.bodies[2]->localTransform(copied);
    EXPECT_EQ(copied.translation(), ZtPoint(0, 0, 3));
    EXPECT_EQ(h.bodies[1]->parent(), h.bodies[0]);
}
