// Relations in an animation tree, the top bodies of a model, body lists and the bodies
// collected for editing.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimBodyMap.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagBone.h"

using namespace zagtree;

namespace {

// Checks how animations in a tree find one another and which bodies of their models count as top,
// driven, marked or selected. The Tree fixture supplies a fixed arrangement of animations for
// ancestor, descendant and body-pair queries; the TopBodies fixture supplies one model, to which a
// test adds a mapping, motion or child as needed. Queries fill lists that are compared by content
// and order. Marks and selections are kept in an animation's own body data, so they are set after
// the animation has its model.
std::vector<int> ids(const ZtList<ZagBody*>& bodies)
{
    std::vector<int> out;
    for (ZagBody* b : bodies)
        out.push_back(b->id());
    return out;
}

// A translation along X by variable id for each listed body.
void driveBodies(ZaFixedVarMapping& mapping, std::initializer_list<int> bodyIds)
{
    // The variable number runs on across the bodies, so no two share one: {3} uses variable 1, and
    // a second body would use variable 2.
    int var = 1;
    for (int id : bodyIds) {
        ZaUnlockedBodyMap m(id);
        m.append(1, var++);
        mapping.addBodyMap(m);
    }
}

// P with bodies 1 and 2; c1 and c2 hang on body 1, c3 on body 2, c4 on P as a whole.
struct Tree : ::testing::Test
{
    Tree()
    {
        p.setModel(model.get());
        p.addChildToBody(1, &c1);
        p.addChildToBody(1, &c2);
        p.addChildToBody(2, &c3);
        p.addChild(&c4);
        c4.addChild(&g);
    }
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 0}});
    // Declared deepest first: a parent's destructor visits its children.
    ZagAnim g, c1, c2, c3, c4, other, p;
};

TEST_F(Tree, AncestorChainRunsFromTheRootToTheAnimation)
{
    ZtList<ZagAnimBody_t> chain;
    // After a leading pair of nulls, an entry names an animation and the body in it that the next
    // entry hangs on. For g the animations are null, p, c4, g.
    g.ancestorChain(chain);
    ASSERT_EQ(chain.count(), 4);
    EXPECT_EQ(chain[0]->anim, nullptr);
    EXPECT_EQ(chain[0]->body, nullptr);
    EXPECT_EQ(chain[1]->anim, &p);
    EXPECT_EQ(chain[1]->body, nullptr);   // c4 hangs on p as a whole
    EXPECT_EQ(chain[2]->anim, &c4);
    EXPECT_EQ(chain[3]->anim, &g);
    EXPECT_EQ(chain[3]->body, nullptr);

    // The list still holds g's four entries, so a count of 3 shows that it is refilled, not
    // extended.
    c1.ancestorChain(chain);
    ASSERT_EQ(chain.count(), 3);
    EXPECT_EQ(chain[1]->body, model->body(1));
}

TEST_F(Tree, CommonAncestors)
{
    struct Case
    {
        const ZagAnim* a;
        const ZagAnim* b;
        const ZagAnim* anim;
        const ZagBody* body;
    } cases[] = {
        {&c1, &c2, &p, model->body(1)},   // on one body
        {&c1, &c3, &p, nullptr},          // on two bodies
        {&c1, &p, &p, nullptr},           // child and parent
        {&g, &c4, &c4, nullptr},
        {&g, &c1, &p, nullptr},
        {&c3, &c3, &c3, nullptr},
        {&c1, &other, nullptr, nullptr},  // different trees
    };
    // A body comes back only when both animations hang on that same body. g reaches p through c4,
    // which hangs on no body, so g and c1 share just p.
    for (const Case& c : cases) {
        ZagAnimBody_t r = ZagAnim::commonAncestor(c.a, c.b);
        EXPECT_EQ(r.anim, c.anim);
        EXPECT_EQ(r.body, c.body);
    }

    ZtList<ZagAnim*> one;
    one.append(&c2);
    ZagAnimBody_t r = ZagAnim::commonAncestor(one);
    EXPECT_EQ(r.anim, &c2);
    EXPECT_EQ(r.body, nullptr);

    ZtList<ZagAnim*> three;
    three.append(&c1).append(&c2).append(&g);
    EXPECT_EQ(ZagAnim::commonAncestor(three).anim, &p);
    three.append(&other);
    EXPECT_EQ(ZagAnim::commonAncestor(three).anim, nullptr);

    ZagAnimSet set;
    set.insert(&c1);
    set.insert(&c3);
    EXPECT_EQ(ZagAnim::commonAncestor(set).anim, &p);
}

TEST_F(Tree, DescendantsAndAttachedChildren)
{
    ZtList<ZagAnim*> out;
    p.appendDescendants(out);
    std::vector<ZagAnim*> got;
    for (ZagAnim* a : out)
        got.push_back(a);
    EXPECT_EQ(got, (std::vector<ZagAnim*>{&c1, &c2, &c3, &c4, &g}));

    p.attachedChildrenOf(out, 1);
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(*out[1], &c2);

    ZtArray<ZagAnim*> anims;
    ZtDArray<int> bodyIds;
    // The two arrays run in parallel: c1 and c2 with body 1, c3 with body 2. c4 is left out
    // because it hangs on p as a whole.
    p.collectAttachedChildren(anims, bodyIds);
    ASSERT_EQ(anims.count(), 3);
    ASSERT_EQ(bodyIds.count(), 3);
    EXPECT_EQ(anims[2], &c3);
    EXPECT_EQ(bodyIds[0], 1);
    EXPECT_EQ(bodyIds[2], 2);
}

TEST_F(Tree, HiddenAnimationsGiveNoBodyPairsNotEvenThroughTheirChildren)
{
    std::unique_ptr<ZagModel> childModel = makeModel({{1, 0}});
    c4.setModel(childModel.get());
    c4.bodyData(1)->selected = true;
    std::unique_ptr<ZagModel> grandModel = makeModel({{1, 0}, {2, 0}});
    g.setModel(grandModel.get());
    g.bodyData(2)->selected = true;
    g.bodyData(1)->selected = true;
    grandModel->body(1)->setName("skip");

    ZtList<ZagAnimBody_t> pairs;
    // Of the three selected bodies, g's body 1 is dropped by its name, leaving c4's body 1 and g's
    // body 2.
    p.collectBodyPairs(pairs, true, {ZtStr("skip")});
    ASSERT_EQ(pairs.count(), 2);
    EXPECT_EQ(pairs[0]->anim, &c4);
    EXPECT_EQ(pairs[1]->anim, &g);
    EXPECT_EQ(pairs[1]->body, grandModel->body(2));

    // g is not hidden itself, but the search does not go below a hidden animation, so its selected
    // body 2 is lost too.
    c4.hidden = true;
    ZtDArray<ZagAnimBody_t> array;
    p.collectBodyPairs(array, true, {});
    EXPECT_EQ(array.count(), 0);
    c4.hidden = false;
    p.collectBodyPairs(array, false, {});
    EXPECT_EQ(array.count(), 0);   // p's bodies are neither selected nor showing anything
}

TEST(ZagAnimBodyPairs, UnmarkedBodiesThatShowSomething)
{
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 0}});
    model->body(1)->bones.append(ZagBone());   // bones, no elements
    ZagAnim anim;
    anim.setModel(model.get());
    struct Case
    {
        bool showBones;
        bool marked;
        int pairs;
    } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    // Body 2 has neither bones nor elements, so it adds no pair. Body 1 has nothing to show until
    // bones are switched on, and marking it then removes it again: 0, 1, 0.
    for (const Case& c : cases) {
        anim.showBones = c.showBones;   // showGeometry stays on
        anim.bodyData(1)->marked = c.marked;
        ZtList<ZagAnimBody_t> pairs;
        anim.collectBodyPairs(pairs, false, {});
        EXPECT_EQ(pairs.count(), c.pairs);
    }
}

// Root children A (1) and B (2); G (3) under A; with a leaf L (4) under A after G.
struct TopBodies : ::testing::Test
{
    std::vector<int> tops(bool skipMarked = false)
    {
        ZtList<ZagBody*> out;
        anim.topBodies(out, skipMarked);
        return ids(out);
    }
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 0}, {3, 1}});
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZagAnim anim;
};

TEST_F(TopBodies, WithoutMappingTheRootsChildren)
{
    anim.setModel(model.get());
    EXPECT_EQ(tops(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(anim.hasTopBodies());
    ZagBody* first = nullptr;
    anim.firstTopBody(first);
    EXPECT_EQ(first, model->body(1));
    EXPECT_EQ(anim.topBodyOf(model->body(3)), model->body(1));
}

TEST_F(TopBodies, DrivenBodiesNearestTheRootAndUndrivenBodiesWithoutAny)
{
    driveBodies(mapping, {3});
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    // Body 3 stands in for its undriven parent 1, while body 2, with nothing driven at or below
    // it, counts itself.
    EXPECT_EQ(tops(), (std::vector<int>{3, 2}));

    // An undriven leaf after G does not hide G's find from A.
    model->addChildBody(model->body(1), 4);
    // The model has just gained a body, so the animation's per-body data is brought up to date
    // before the next query.
    anim.refreshBodyData();
    EXPECT_EQ(tops(), (std::vector<int>{3, 2}));

    ZtList<ZagBody*> driven;
    anim.drivenTopBodies(driven);
    EXPECT_EQ(ids(driven), (std::vector<int>{3}));
    EXPECT_TRUE(anim.hasDrivenTopBodies());
    EXPECT_EQ(anim.drivenTopBodyOf(model->body(3)), model->body(3));
    EXPECT_EQ(anim.drivenTopBodyOf(model->body(2)), nullptr);
    // Neither body 4 nor its parent 1 is a top body, since body 3 took the place of 1 on that
    // branch.
    EXPECT_EQ(anim.topBodyOf(model->body(4)), nullptr);

    // Marked: G is skipped and its search goes below it (nothing there); A then counts.
    anim.markBody(3);
    EXPECT_EQ(tops(true), (std::vector<int>{1, 2}));
}

TEST_F(TopBodies, WithoutAModelNothing)
{
    EXPECT_EQ(tops(), std::vector<int>{});
    EXPECT_FALSE(anim.hasTopBodies());
    EXPECT_EQ(anim.topBodyOf(nullptr), nullptr);
    ZagAnim* a = &anim;
    ZagBody* b = model->body(1);
    // Both arguments start non-null to show that a search without a result overwrites them.
    anim.findFirstTopBody(a, b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(anim.countTreeTopBodies(), 0);
}

TEST_F(TopBodies, TranslationAndFullyDriven)
{
    ZaUnlockedBodyMap full(1);
    for (int dof = 1; dof <= 6; ++dof)
        full.append(dof, dof);
    mapping.addBodyMap(full);
    ZaUnlockedBodyMap moves(2);
    moves.append(1, 7);
    moves.append(2, 8);
    moves.append(3, 9);
    mapping.addBodyMap(moves);
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    // The mapping alone is not enough: the same question for body 3 turns true once a motion is
    // set, even one without frames.
    EXPECT_FALSE(anim.isTranslationDriven(model->body(3)));   // no motion yet
    anim.setMotion(&motion);
    EXPECT_TRUE(anim.isTranslationDriven(model->body(3)));    // through its top body A
    EXPECT_TRUE(anim.isFullyDriven(model->body(3)));
    EXPECT_TRUE(anim.isTranslationDriven(model->body(2)));
    EXPECT_FALSE(anim.isFullyDriven(model->body(2)));
    EXPECT_TRUE(anim.hasTranslationDrivenTopBody());
    EXPECT_TRUE(anim.hasFullyDrivenTopBody());
    EXPECT_TRUE(anim.treeHasFullyDrivenTopBody());
}

TEST_F(TopBodies, TreeCollectionsRunInParallel)
{
    driveBodies(mapping, {3});
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    std::unique_ptr<ZagModel> unmapped = makeModel({{1, 0}, {2, 1}, {5, 0}});
    ZagAnim child;
    child.setModel(unmapped.get());
    anim.addChild(&child);

    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    // Body 2 counts although nothing drives it, because it is a top body of an animation that has
    // a mapping. The child has no mapping and is left out.
    anim.collectMappedTopBodies(bodies, anims);
    EXPECT_EQ(ids(bodies), (std::vector<int>{3, 2}));
    ASSERT_EQ(anims.count(), 2);
    EXPECT_EQ(*anims[1], &anim);

    bodies.clear();
    anims.clear();
    // The child's bodies follow the parent's. Ids alone do not tell the models apart, so anims
    // names the owner of the body at the same index.
    anim.collectTreeTopBodies(bodies, anims, false);
    EXPECT_EQ(ids(bodies), (std::vector<int>{3, 2, 1, 5}));
    ASSERT_EQ(anims.count(), 4);
    EXPECT_EQ(*anims[2], &child);
    EXPECT_EQ(anim.countMappedTopBodies(), 2);
    EXPECT_EQ(anim.countTreeTopBodies(), 4);

    ZagAnim* a = nullptr;
    ZagBody* b = nullptr;
    child.findFirstTopBody(a, b);
    EXPECT_EQ(a, &child);
    EXPECT_EQ(b, unmapped->body(1));
    // child is a local and is destroyed before the fixture's anim, so it is detached first.
    anim.removeChild(&child);
}

TEST(ZagAnimBodyLists, BodyAndAncestorsSubtreesAndMarking)
{
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 0}});
    ZaFixedVarMapping mapping;
    driveBodies(mapping, {2});
    ZagAnim anim;
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    ZtList<ZagBody*> out;

    anim.bodyAndAncestors(out, model->body(1));
    EXPECT_EQ(ids(out), (std::vector<int>{1}));
    // The reference body is left out of the result, so asking for it gives an empty list.
    anim.bodyAndAncestors(out, model->body(0));
    EXPECT_EQ(ids(out), std::vector<int>{});
    anim.bodyAndAncestors(out, model->body(3));
    EXPECT_EQ(ids(out), (std::vector<int>{3, 2, 1}));

    // The order is depth first: 3, below 2, comes before 4. Body 1 itself is left out.
    anim.descendantsOf(out, model->body(1));
    EXPECT_EQ(ids(out), (std::vector<int>{2, 3, 4}));
    // The driven top body above 3 is 2, so the list starts there and runs down.
    anim.drivenTopBodySubtree(out, model->body(3));
    EXPECT_EQ(ids(out), (std::vector<int>{2, 3}));
    anim.drivenTopBodySubtree(out, model->body(5));   // under no driven top body
    EXPECT_EQ(ids(out), std::vector<int>{});
    // Unlike the call above, this one puts the top body after its descendants: 3, then 2.
    anim.topBodySubtree(out, 3);
    EXPECT_EQ(ids(out), (std::vector<int>{3, 2}));
    anim.topBodySubtree(out, 1);   // A has no top body of its own: itself
    EXPECT_EQ(ids(out), (std::vector<int>{2, 3, 4, 1}));

    anim.markBodyAndAncestors(3);
    EXPECT_TRUE(anim.bodyData(1)->marked);
    EXPECT_FALSE(anim.bodyData(0)->marked);
    anim.markSubtree(0);
    EXPECT_TRUE(anim.allBodiesMarked);
    // This clears bodies 1 to 4 and leaves 5 marked; the flag for all bodies has to drop as soon
    // as some are unmarked.
    anim.unmarkSubtree(1);
    EXPECT_FALSE(anim.bodyData(4)->marked);
    EXPECT_TRUE(anim.bodyData(5)->marked);
    EXPECT_FALSE(anim.allBodiesMarked);

    anim.unmarkSubtree(0);
    anim.bodyData(1)->selected = true;
    anim.markSelectedDescendants();
    EXPECT_FALSE(anim.bodyData(1)->marked);
    EXPECT_TRUE(anim.bodyData(3)->marked);

    // Body 3 is still marked from the step before, which would let its check below pass without
    // the next call doing anything.
    anim.unmarkSubtree(0);
    anim.bodyData(1)->selected = false;
    anim.bodyData(3)->selected = true;
    // The selected body 3 leads up to its driven top body 2, and the subtree from there, 2 and 3,
    // is marked. Body 1 lies above it and stays unmarked.
    anim.markSelectedDrivenSubtrees();
    EXPECT_TRUE(anim.bodyData(2)->marked);
    EXPECT_TRUE(anim.bodyData(3)->marked);
    EXPECT_FALSE(anim.bodyData(1)->marked);
}

}  // namespace
