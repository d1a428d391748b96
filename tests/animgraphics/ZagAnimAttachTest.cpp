// Drawables and child animations hung on an animation or a body, taken out and moved to
// another parent; the queries on the tree and the lists; the containers that group
// bodies by animation.
#include "ZagAnimBodyMap.h"

#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ZagAnimTreeTestSupport.h"

using namespace zagtree;

namespace {

// Copies a list into a vector in iteration order, so that one EXPECT_EQ checks contents and order
// together.
template <class T>
std::vector<T> items(const ZtList<T>& list)
{
    std::vector<T> out;
    for (const T& v : list)
        out.push_back(v);
    return out;
}

// A braced list with a comma in it needs parentheses inside EXPECT_EQ, because the preprocessor
// splits macro arguments at commas within braces.
typedef std::vector<ZagDrawable*> Drawables;
typedef std::vector<ZagAnim*> Anims;

// An animation on a model with bodies 1, 2 (under 1) and 3.
struct Tree : ::testing::Test
{
    // Both animations show the same model, so model->body(1) is one body for p and q, while the
    // records reached through bodyData() belong to the separate animations.
    Tree() { p.setModel(model.get()); q.setModel(model.get()); }
    // The tests' own animations are gone by now: forget them before p and q walk theirs.
    ~Tree() override
    {
        p.children.clear();
        q.children.clear();
    }
    // The result of bodyData() is dereferenced unchecked: id must be a body that has a record in
    // a, here 1 to 3.
    ZagAnimBodyData_t& record(ZagAnim& a, int id) { return *a.bodyData(id); }
    // The pairs are body id and parent id, with 0 for the root. Declared before p and q, the model
    // is destroyed after them.
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 0}});
    ZagAnim p, q;
};

TEST_F(Tree, DrawablesGoToTheirListsAndKnowWhereTheyHang)
{
    TestDrawable a("a"), b("b"), c("c"), d("d"), e("e");
    p.addDrawable(&a);
    p.addTransparentDrawable(&b);
    p.addBoneDrawable(&c);
    p.addBodyDrawable(3, &d);
    p.addBodyBoneDrawable(2, &e);
    EXPECT_EQ(items(p.afterModelDrawables), Drawables{&a});
    EXPECT_EQ(items(p.transparentPassDrawables), Drawables{&b});
    EXPECT_EQ(items(p.bonePassDrawables), Drawables{&c});
    EXPECT_EQ(items(record(p, 3).afterBodyDrawables), Drawables{&d});
    EXPECT_EQ(items(record(p, 2).bonePassDrawables), Drawables{&e});
    // An owner body id of -1 stands for the animation as a whole. The three drawables hung without
    // a body id expect it.
    const struct {
        TestDrawable* d;
        int bodyId;
    } hung[] = {{&a, -1}, {&b, -1}, {&c, -1}, {&d, 3}, {&e, 2}};
    for (const auto& h : hung) {
        EXPECT_EQ(h.d->ownerAnim, &p) << h.d->name.chars();
        EXPECT_EQ(h.d->ownerBodyId, h.bodyId) << h.d->name.chars();
    }
    EXPECT_EQ(d.attachedBody(), model->body(3));
    EXPECT_TRUE(p.hasDrawable(&a));
    // The query looks in the after-model list alone; b hangs in the transparent list and is not
    // found here.
    EXPECT_FALSE(p.hasDrawable(&b));
    EXPECT_TRUE(p.hasTransparentDrawable(&b));
    EXPECT_TRUE(p.hasBodyDrawable(3, &d));
    EXPECT_FALSE(p.hasBodyDrawable(2, &d));
    // The model has no body 7. The query answers false for it, whereas addBodyDrawable() aborts on
    // a body without a record.
    EXPECT_FALSE(p.hasBodyDrawable(7, &d));
    EXPECT_TRUE(p.hasBodyDrawables());

    // Each removal takes its list's entry out and detaches; other lists are not searched.
    p.removeDrawable(&b);
    // Without a match nothing is detached, so b keeps its owner until the removal for its own list
    // runs.
    EXPECT_EQ(b.ownerAnim, &p);
    EXPECT_EQ(items(p.transparentPassDrawables), Drawables{&b});
    p.removeTransparentDrawable(&b);
    p.removeBoneDrawable(&c);
    p.removeBodyDrawable(3, &d);
    p.removeBodyBoneDrawable(2, &e);
    p.removeDrawable(&a);
    for (TestDrawable* x : {&a, &b, &c, &d, &e}) {
        EXPECT_EQ(x->ownerAnim, nullptr) << x->name.chars();
        EXPECT_EQ(x->ownerBodyId, -1) << x->name.chars();
    }
    EXPECT_EQ(p.afterModelDrawables.count() + p.transparentPassDrawables.count() + p.bonePassDrawables.count(), 0);
    EXPECT_FALSE(p.hasBodyDrawables());
    EXPECT_EQ(record(p, 2).bonePassDrawables.count(), 0);
    // Nothing there, or a body without a record: ignored.
    p.removeBodyDrawable(9, &d);
    p.removeBodyBoneDrawable(2, &e);
}

TEST_F(Tree, ARemovalTakesTheFirstMatchOnly)
{
    TestDrawable a, b;
    p.addDrawable(&a);
    p.addDrawable(&b);
    // The same drawable may stand in a list twice: a, b, a. Taking out the first match leaves b,
    // a.
    p.addDrawable(&a);
    p.removeDrawable(&a);
    EXPECT_EQ(items(p.afterModelDrawables), (Drawables{&b, &a}));
    // The owner is cleared at the first removal, even though one entry for a is still in the list.
    EXPECT_EQ(a.ownerAnim, nullptr);
}

TEST_F(Tree, ChildrenHungOnTheWholeOrOnABody)
{
    ZagAnim whole, atBody, first;
    p.setCurrentFrame(4);
    // A child's frame becomes the parent's frame less its own offset: 4 - 10 = -6 here, and 4 - 0
    // = 4 for the two children without an offset.
    atBody.setFrameOffset(10);
    p.addChild(&whole);
    p.addChildToBody(3, &atBody);
    // The position applies to the children list only. The drawable list is still appended to, so
    // first leads in one list and comes last in the other.
    p.addChild(&first, 0);
    EXPECT_EQ(p.children, (Anims{&first, &whole, &atBody}));
    EXPECT_EQ(items(p.afterModelDrawables), (Drawables{&whole, &first}));
    EXPECT_EQ(items(record(p, 3).attachedChildren), Anims{&atBody});
    EXPECT_EQ(items(record(p, 3).afterBodyDrawables), Drawables{&atBody});

    const struct {
        ZagAnim* child;
        ZagBody* parentBody;
        int ownerBodyId;
        int frame;
    } cases[] = {
        {&whole, nullptr, -1, 4}, {&atBody, model->body(3), 3, -6}, {&first, nullptr, -1, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.child->parent, &p);
        EXPECT_EQ(c.child->parentBody, c.parentBody);
        EXPECT_EQ(c.child->ownerAnim, &p);
        EXPECT_EQ(c.child->ownerBodyId, c.ownerBodyId);
        EXPECT_EQ(c.child->currentFrame(), c.frame);   // not clamped
    }
    EXPECT_EQ(first.childPosition(), 0);
    // Positions count through the one children list that holds both kinds of child, so the child
    // on body 3 has index 2 after first and whole.
    EXPECT_EQ(atBody.childPosition(), 2);
    EXPECT_TRUE(p.hasBodyAttachedChild());
    EXPECT_TRUE(p.hasAttachedChildren());
    // Of the three children, just the one hung on a body counts as attached.
    EXPECT_EQ(p.attachedChildCount(), 1);
    ZagAnim loner;
    EXPECT_EQ(loner.childPosition(), -1);
    // The argument is the supposed ancestor: p lies above atBody. An animation is not its own
    // ancestor.
    EXPECT_TRUE(atBody.isAncestor(&p));
    EXPECT_FALSE(p.isAncestor(&p));
    EXPECT_FALSE(p.isAncestor(&atBody));
}

TEST_F(Tree, ReparentingMovesEveryEntry)
{
    ZagAnim child, other;
    q.addChild(&other);

    p.addChild(&child);
    // The arguments are the new parent, the body id and the position; -1 means the whole animation
    // for the body and the end of the list for the position.
    child.reparent(&q, -1, -1);
    EXPECT_TRUE(p.children.empty());
    EXPECT_EQ(p.afterModelDrawables.count(), 0);
    EXPECT_EQ(child.parent, &q);
    EXPECT_EQ(q.children, (Anims{&other, &child}));
    EXPECT_EQ(items(q.afterModelDrawables), (Drawables{&other, &child}));

    // From the whole animation to a body, at a position; the child takes the new
    // parent's frame less its offset.
    child.reparent(&p, 2, -1);
    child.setFrameOffset(2);
    // Set before the move, since the child's frame is worked out while it is hung: 7 - 2 = 5.
    q.setCurrentFrame(7);
    child.reparent(&q, 1, 0);
    EXPECT_EQ(child.currentFrame(), 5);
    // A child on a body has two entries in that body's record, one as attached child and one as
    // drawable. Both must go, or the old parent would still refer to it.
    EXPECT_EQ(items(record(p, 2).attachedChildren), Anims{});
    EXPECT_EQ(items(record(p, 2).afterBodyDrawables), Drawables{});
    EXPECT_EQ(q.children, (Anims{&child, &other}));
    // Hung on a body, the child is drawn from that body's list and must not appear in the
    // after-model list as well.
    EXPECT_EQ(items(q.afterModelDrawables), Drawables{&other});
    EXPECT_EQ(items(record(q, 1).attachedChildren), Anims{&child});
    EXPECT_EQ(child.parentBody, model->body(1));
    EXPECT_EQ(child.ownerAnim, &q);
    EXPECT_EQ(child.ownerBodyId, 1);

    // From a body back to the whole animation.
    child.reparent(&p, -1, -1);
    EXPECT_EQ(items(record(q, 1).attachedChildren), Anims{});
    EXPECT_EQ(items(record(q, 1).afterBodyDrawables), Drawables{});
    EXPECT_EQ(q.children, Anims{&other});
    EXPECT_EQ(child.parentBody, nullptr);
    EXPECT_EQ(child.ownerBodyId, -1);
    EXPECT_EQ(items(p.afterModelDrawables), Drawables{&child});
}

// Records the removals it hears of.
struct Listener : ZagAnim
{
    void childAnimationRemoved(ZagAnim* child) override
    {
        heard.push_back(child);
        // The base version still runs, so listening adds to the normal handling of a removal and
        // does not replace it.
        ZagAnim::childAnimationRemoved(child);
    }
    std::vector<ZagAnim*> heard;
};

TEST_F(Tree, RemovedChildrenAreFreedAndTheTopHearsOfIt)
{
    ZagAnim loose, onBody;
    Listener middle;
    Listener top;
    // The model supplies the record for body 2 that the body child below is hung on. The top needs
    // none, as its child hangs on the whole animation.
    middle.setModel(model.get());
    top.addChild(&middle);
    middle.addChild(&loose);
    middle.addChildToBody(2, &onBody);

    // The children are locals of this test, so a removal may detach them but must not delete them.
    middle.removeChild(&loose);
    EXPECT_EQ(loose.parent, nullptr);
    EXPECT_EQ(loose.parentBody, nullptr);
    EXPECT_EQ(loose.ownerAnim, nullptr);
    EXPECT_FALSE(middle.hasDrawable(&loose));
    EXPECT_EQ(middle.children, Anims{&onBody});

    middle.removeBodyChild(2, &onBody);
    EXPECT_EQ(onBody.parent, nullptr);
    EXPECT_EQ(onBody.parentBody, nullptr);
    EXPECT_EQ(onBody.ownerBodyId, -1);
    EXPECT_EQ(record(middle, 2).attachedChildren.count(), 0);
    EXPECT_EQ(record(middle, 2).afterBodyDrawables.count(), 0);
    EXPECT_TRUE(middle.children.empty());
    EXPECT_EQ(middle.heard, (Anims{&loose, &onBody}));
    // The top was never the direct parent of these two; it hears of removals one level further
    // down, in the order they happen.
    EXPECT_EQ(top.heard, (Anims{&loose, &onBody}));
}

TEST_F(Tree, AChildEntryGoesWithEveryOccurrence)
{
    ZagAnim a, b;
    // The list is filled directly, so the parent pointer has to be set by hand for the test to see
    // it cleared. Unlike removeDrawable(), this removal takes out all three entries for a.
    p.children = {&a, &b, &a, &a};
    a.parent = &p;
    p.removeChildEntry(&a);
    EXPECT_EQ(p.children, Anims{&b});
    EXPECT_EQ(a.parent, nullptr);
    // Not attached to the body list, so nothing there to take out.
    p.removeAttachedChildEntry(1, &b);
    EXPECT_EQ(p.children, Anims{&b});
}

TEST_F(Tree, CountsAndOwnershipOverTheTree)
{
    auto otherModel = makeModel({{1, 0}});
    // The children of a are declared before it and so are destroyed after it: they are still alive
    // when a walks its children on destruction.
    ZagAnim a1, a2, a3, a, b;
    a.setModel(otherModel.get());
    p.addChild(&a);
    p.addChild(&b);
    a.addChild(&a1);
    a.addChild(&a2);
    a.addChild(&a3);
    EXPECT_EQ(p.childCount(false), 2);
    // The recursive count adds the grandchildren: a and b, then the three under a, give 5. The
    // animation itself is not counted.
    EXPECT_EQ(p.childCount(true), 5);
    EXPECT_EQ(a.childCount(true), 3);
    EXPECT_EQ(a1.childCount(true), 0);

    EXPECT_TRUE(p.ownsBody(model->body(3)));
    // The search goes down the tree, so p finds a body of its child's model, while a does not look
    // up into its parent's.
    EXPECT_TRUE(p.ownsBody(otherModel->body(1)));
    EXPECT_FALSE(a.ownsBody(model->body(3)));
    ZagBody stray;
    // The id equals that of a body in both models, which shows that bodies are matched by identity
    // and not by id.
    stray.setId(1);
    EXPECT_FALSE(p.ownsBody(&stray));
    EXPECT_FALSE(p.hasBodyAttachedChild());
    EXPECT_EQ(p.attachedChildCount(), 0);
}

TEST_F(Tree, LabelAxesReachTheWholeSubtree)
{
    ZagAnim a1, a, b;
    a.addChild(&a1);
    p.setLabelAxes(false);
    p.addChild(&a);   // a and a1 take the parent's setting
    EXPECT_FALSE(a.labelAxes);
    EXPECT_FALSE(a1.labelAxes);
    p.addChildToBody(1, &b);
    EXPECT_FALSE(b.labelAxes);
    // A later change reaches children already hung, including the grandchild and the child on a
    // body.
    p.setLabelAxes(true);
    for (ZagAnim* x : {&p, &a, &a1, &b})
        EXPECT_TRUE(x->labelAxes);
}

TEST(ZagAnimDrawables, PrintsTheAfterModelList)
{
    TestDrawable x("box"), unnamed;
    ZagAnim child;
    ZagAnim a;
    std::ostringstream none;
    a.printDrawables(none);
    EXPECT_EQ(none.str(), "  There are no drawables on this animation.\n");

    child.name = "Walker";
    a.addDrawable(&x);
    // A child animation is itself an entry in the after-model list, so it is printed by name
    // between the two drawables, in the order of adding.
    a.addChild(&child);
    a.addDrawable(&unnamed);
    std::ostringstream some;
    a.printDrawables(some);
    // An unnamed drawable still gets its line, which then holds just the indentation.
    EXPECT_EQ(some.str(), "  The list of drawables on this animation are:\n    box\n    Walker\n    \n");
}

TEST(ZagAnimDeathTest, HangingOnABodyWithoutARecordAborts)
{
    auto model = makeModel({{1, 0}});
    ZagAnim child, a;
    a.setModel(model.get());
    TestDrawable d;
    EXPECT_DEATH(a.addBodyDrawable(5, &d), "no body 5");
    // Death test statements run in a child process, so a is unchanged by the one before. It has no
    // children, and position 1 lies past the end of an empty list.
    EXPECT_DEATH(a.addChild(&child, 1), "beyond");
}

TEST(ZagAnimBodyMap, GroupsBodiesByAnimation)
{
    ZagAnim a, b;
    ZagBody x, y;
    ZagAnimBodyMap map;
    EXPECT_FALSE(map.hasBodies());
    EXPECT_TRUE(map.insert(&a, &x));
    // A pair already present is refused with false; the same body under another animation is a new
    // pair.
    EXPECT_FALSE(map.insert(&a, &x));
    EXPECT_TRUE(map.insert(&a, &y));
    EXPECT_TRUE(map.insert(&b, &x));
    // Pairs are counted, not distinct bodies: x under a, y under a and x under b make 3.
    EXPECT_EQ(map.bodyCount(), 3);
    EXPECT_TRUE(map.hasBodies());
    EXPECT_TRUE(map.contains(&b));
    EXPECT_TRUE(map.contains(&b, &x));
    EXPECT_FALSE(map.contains(&b, &y));
    ZtList<ZagAnim*> anims;
    map.animations(anims);
    EXPECT_EQ(anims.count(), 2);

    ZtDArray<ZagAnimBody_t> pairs;
    pairs.append(ZagAnimBody_t{&b, &y});
    pairs.append(ZagAnimBody_t{&b, &y});
    // Assigning replaces the old contents and merges equal pairs, so two copies of b with y leave
    // one body and a is gone.
    map.assign(pairs);
    EXPECT_EQ(map.bodyCount(), 1);
    EXPECT_FALSE(map.contains(&a));
    // Indexing creates the entry when it is missing, so hasBodies() has to look into the sets and
    // not just at whether the map is empty.
    map[&a];   // an animation with an empty set holds no bodies
    map.erase(&b);
    EXPECT_FALSE(map.hasBodies());

    ZagAnimSet set, target;
    // The result is the number of pairs gone through, 2, not the number of animations added, which
    // is 1.
    EXPECT_EQ(set.insertAnimations(pairs), 2);
    EXPECT_EQ(set.size(), 1u);
    target.insert(&a);
    // Copying adds to the target and keeps what it held: a stays and b joins it.
    set.copyInto(target);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target.count(&b), 1u);
}

}  // namespace
