// The drawable body as a tree node: its body-interface answers, lookup, unlinking,
// ancestor walks, the rest, world and accumulated frames, and validity.
#include "ZagBody.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "ZagMaterial.h"
#include "ZagRenderElement.h"
#include "ZagShadowVolume.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// Bodies of one or more models, linked the way a model links them.
struct Forest
{
    // Creates a body and, when a parent is given, sets the stored parent id, the parent link and
    // the child entry. These are three separate pieces of state, and some tests below make them
    // disagree on purpose. A null parent makes a root.
    ZagBody* add(int id, ZagBody* parent, const char* name = "b")
    {
        // Bodies are held by pointer, so the addresses handed out stay valid when the vector
        // grows.
        bodies.emplace_back(new ZagBody);
        ZagBody* b = bodies.back().get();
        b->setId(id);
        b->setName(name);
        if (parent) {
            b->setStoredParentId(parent->id());
            b->setParent(parent);
            parent->children.append(b);
        }
        return b;
    }
    std::vector<std::unique_ptr<ZagBody>> bodies;
};

ZtCoordSystem rotationZ(float a)
{
    ZtCoordSystem m;
    m.setRotationZ(a);
    return m;
}

ZtCoordSystem uniformScale(float s)
{
    ZtCoordSystem m;
    // The last diagonal element stays 1, so the matrix scales axes without touching the
    // homogeneous part.
    m[0][0] = m[1][1] = m[2][2] = s;
    return m;
}

void expectNear(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], 1e-5) << "element " << i << "," << j;
}

TEST(ZagBody, NewBodyAnswersTheInitialValues)
{
    ZagBody b;
    EXPECT_EQ(b.id(), -1);
    EXPECT_EQ(b.parentId(), -1);
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(b.childCount(), 0);
    EXPECT_TRUE(b.name().isNull());
    ZtCoordSystem local;
    // Starts from something other than the plain identity, so the comparison fails unless the call
    // really overwrites its argument.
    local.setIdentity(5.0f);
    b.localTransform(local);
    expectNear(local, ZtCoordSystem());
    EXPECT_EQ(b.scale(), 1.0f);
    EXPECT_EQ(b.componentType, Zag_ModelComponent::BodyComponent);
    EXPECT_EQ(b.boxColor, 0xFFFFFFu);
    EXPECT_EQ(b.axisSize, 100.0f);
    EXPECT_TRUE(b.pickable);
    // The empty box is inside out: the first point compared with it lowers the minimum and raises
    // the maximum. extentsValid says that no real box has been computed yet.
    EXPECT_EQ(b.minX, FLT_MAX);
    EXPECT_EQ(b.maxZ, -FLT_MAX);
    EXPECT_FALSE(b.extentsValid);
    EXPECT_TRUE(b.isValid());
}

TEST(ZagBody, ParentIdFollowsTheLinkedParent)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(4, root);
    ZagBody* c = f.add(7, a);
    // Makes the stored id contradict the link. While a parent is linked parentId() asks the
    // parent, which is why renumbering it to 12 shows up at once and the stored 99 stays as it
    // was.
    c->setStoredParentId(99);
    EXPECT_EQ(c->parentId(), 4);
    a->setId(12);   // renumbered by the model
    EXPECT_EQ(c->parentId(), 12);
    EXPECT_EQ(c->storedParentId(), 99);
    ZaGenericBody& generic = *a;
    EXPECT_EQ(generic.child(0), c);
    EXPECT_EQ(generic.parent(), root);
}

TEST(ZagBody, FindBodySearchesEachSubtreeInOrder)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* deep = f.add(5, a, "deep");
    f.add(2, root);
    // The search is depth first: all of a's subtree comes before a's later siblings, so the nested
    // 5 wins over this direct child.
    ZagBody* later = f.add(5, root, "later");   // same id, found after a's subtree
    EXPECT_EQ(root->findBody(0), root);
    EXPECT_EQ(root->findBody(5), deep);
    // The search runs downward from its start body, so a sibling is not found.
    EXPECT_EQ(a->findBody(2), nullptr);
    EXPECT_EQ(root->findBody(42), nullptr);
    EXPECT_TRUE(root->hasChild(5));
    // Unlike findBody, hasChild does not count the body itself.
    EXPECT_FALSE(root->hasChild(0));
    (void)later;
}

TEST(ZagBody, RemoveChildUnlinksEveryChildWithTheId)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* b1 = f.add(2, root);
    ZagBody* c = f.add(3, root);
    // The two bodies with id 2 are not neighbours, so removal has to go on after the first match
    // without skipping 3 or disturbing the order of those that remain.
    ZagBody* b2 = f.add(2, root);
    b1->setLocalTransform(translation(1, 2, 3));
    root->setLocalTransform(translation(10, 0, 0));
    // Puts b1's rest origin at (11, 2, 3). It can become (1, 2, 3) at the end of the test only if
    // unlinking recomputes the frame.
    root->updateRestCoordSystem();

    // An unknown id leaves the children as they are.
    root->removeChild(9);
    ASSERT_EQ(root->childCount(), 4);

    root->removeChild(2);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0), a);
    EXPECT_EQ(root->child(1), c);
    for (ZagBody* gone : {b1, b2}) {
        EXPECT_EQ(gone->parent(), nullptr);
        // After unlinking the answer is -1 and not 0, the parent id that add stored. The bodies
        // themselves live on, since the forest owns them.
        EXPECT_EQ(gone->parentId(), -1);
    }
    // Its rest frame is now that of a root.
    expectNear(b1->restCoordSystem, translation(1, 2, 3));
}

// A model: 0 -> 1 -> 2 -> 3, 0 -> 4; a second model: 0' -> 1'; a detached body 7.
struct TwoModels : ::testing::Test
{
    void SetUp() override
    {
        r = f.add(0, nullptr);
        b1 = f.add(1, r);
        b2 = f.add(2, b1);
        b3 = f.add(3, b2);
        b4 = f.add(4, r);
        // The second model repeats the ids 0 and 1, so results have to be told apart by pointer;
        // comparing ids would mix the two trees.
        r2 = f.add(0, nullptr);
        c1 = f.add(1, r2);
        detached = f.add(7, nullptr);
        below = f.add(8, detached);
    }
    Forest f;
    ZagBody *r, *b1, *b2, *b3, *b4, *r2, *c1, *detached, *below;
};

// What sets the reference body apart is its id 0, not the lack of a parent: detached has no parent
// either, yet counts as an ancestor of below.
TEST_F(TwoModels, IsDescendantOfStopsAtTheReferenceBody)
{
    struct Case
    {
        ZagBody* body;
        ZagBody* ancestor;
        bool expected;
    };
    const Case cases[] = {
        {b1, r, false},            // the reference body is never an ancestor
        {b2, b1, true},
        {b3, b1, true},
        {b3, b3, false},           // not its own descendant
        {b1, b2, false},
        {b4, b1, false},
        {r, r, false},
        {below, detached, true},   // a walk ends at a missing parent
        {detached, r, false},
        {c1, b1, false},           // another model: its walk ends at its own reference body
        {c1, r2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.body->isDescendantOf(*c.ancestor), c.expected) << c.body->id() << " of " << c.ancestor->id();
        // The static form takes the ancestor first and the body second, the reverse of how the
        // member call reads.
        EXPECT_EQ(ZagBody::isDescendantOf(*c.ancestor, *c.body), c.expected);
    }
}

TEST_F(TwoModels, AncestorChainRunsFromTheRoot)
{
    ZtList<ZaGenericBody*> chain;
    // Both ends are part of the chain, including the reference body, which isDescendantOf leaves
    // out.
    ZagBody::ancestorChain(*b3, chain);
    ASSERT_EQ(chain.count(), 4);
    EXPECT_EQ(*chain[0], r);
    EXPECT_EQ(*chain[1], b1);
    EXPECT_EQ(*chain[3], b3);
    // The list still holds four bodies from the call before; a count of 1 shows that it is
    // refilled and not extended.
    ZagBody::ancestorChain(*r, chain);
    ASSERT_EQ(chain.count(), 1);
    ZagBody::ancestorChain(*below, chain);
    ASSERT_EQ(chain.count(), 2);
    EXPECT_EQ(*chain[0], detached);
}

TEST_F(TwoModels, CommonAncestor)
{
    struct Case
    {
        ZagBody* a;
        ZagBody* b;
        ZaGenericBody* expected;
    };
    // Here a body counts as its own ancestor, so b3 with b1 gives b1. Bodies of different trees
    // have nothing in common, even when both are reference bodies with id 0.
    const Case cases[] = {
        {b3, b3, b3}, {b3, b1, b1}, {b1, b3, b1}, {b3, b4, r},  {b2, c1, nullptr},
        {r, r2, nullptr}, {below, detached, detached}, {below, b1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZagBody::commonAncestor(*c.a, *c.b), c.expected) << c.a->id() << ", " << c.b->id();

    ZtList<ZaGenericBody*> list;
    // An empty list has no common ancestor, and a single body is its own. Longer lists narrow step
    // by step: b3 and b2 give b2, and adding b4 moves the answer up to r.
    EXPECT_EQ(ZagBody::commonAncestor(list), nullptr);
    list.append(b3);
    EXPECT_EQ(ZagBody::commonAncestor(list), b3);
    list.append(b2);
    EXPECT_EQ(ZagBody::commonAncestor(list), b2);
    list.append(b4);
    EXPECT_EQ(ZagBody::commonAncestor(list), r);
    list.append(c1);
    // Added after the foreign body on purpose: once the result is null, a further body must not
    // start the search afresh and bring back an answer.
    list.append(b1);
    EXPECT_EQ(ZagBody::commonAncestor(list), nullptr);
}

TEST_F(TwoModels, VertexVisitorWalksTheBodyThenEachChildSubtree)
{
    struct Collect : ZagVertexVisitor
    {
        void visit(ZagVertex& v) override { seen.push_back(int(v.x)); }
        std::vector<int> seen;
    };
    // The x coordinate serves as a label for the vertex; small whole numbers survive the trip
    // through float exactly.
    auto give = [](ZagBody* b, int x) {
        auto* v = new ZagVertex;
        v->x = float(x);
        b->vertices.append(v);
    };
    give(b1, 1);
    give(b1, 2);
    give(b3, 3);
    give(b4, 4);
    // Added last but visited first: the order comes from the tree, a body's own vertices before
    // its children's, and not from when they were made.
    give(r, 0);
    Collect c;
    r->acceptVertexVisitor(c);
    EXPECT_EQ(c.seen, (std::vector<int>{0, 1, 2, 3, 4}));
    Collect below;
    // Starting at b2, which has no vertices itself, still reaches b3 and leaves out everything
    // above and beside.
    b2->acceptVertexVisitor(below);
    EXPECT_EQ(below.seen, (std::vector<int>{3}));
}

// Frames against products formed here.
TEST(ZagBodyFrames, RestAndWorldFramesScaleInTheBodysOwnFrame)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* c = f.add(2, a);
    const ZtCoordSystem rootLocal = translation(0, 0, 5);
    const ZtCoordSystem aLocal = product(rotationZ(0.5f), translation(1, 2, 3));
    const ZtCoordSystem cLocal = translation(4, 0, 0);
    root->setLocalTransform(rootLocal);
    a->setLocalTransform(aLocal);
    c->setLocalTransform(cLocal);
    a->scaleFactor = 2.0f;

    // Runs down the tree from the root, so one call is enough once the local transforms and the
    // scale factor are set.
    root->updateRestCoordSystem();
    // The scale stands leftmost and therefore stretches the axes but not the body's own position:
    // a stays at (1, 2, 8), while c's offset of 4 along a's axis becomes 8 units long.
    const ZtCoordSystem aRest = product(uniformScale(2), product(aLocal, rootLocal));
    expectNear(root->restCoordSystem, rootLocal);
    expectNear(a->restCoordSystem, aRest);
    expectNear(c->restCoordSystem, product(cLocal, aRest));
    // The axes of a are twice as long, and c inherits it.
    ZtPoint axis(a->restCoordSystem[0][0], a->restCoordSystem[0][1], a->restCoordSystem[0][2]);
    EXPECT_NEAR(axis.length(), 2.0f, 1e-5);
    EXPECT_NEAR(ZtPoint(c->restCoordSystem[1][0], c->restCoordSystem[1][1], c->restCoordSystem[1][2]).length(), 2.0f,
                1e-5);

    const ZtCoordSystem rootPose = rotationZ(0.25f);
    const ZtCoordSystem aPose = translation(0, 1, 0);
    const ZtCoordSystem cPose = rotationZ(-1.0f);
    // A world frame builds on the parent's current one, so updates have to go from parent to
    // child, each with that body's own pose.
    root->updateWorldCoordSystem(rootPose);
    // World does not recurse: c keeps whatever it had until it is updated.
    ZtCoordSystem before = c->worldCoordSystem;
    a->updateWorldCoordSystem(aPose);
    expectNear(c->worldCoordSystem, before);
    c->updateWorldCoordSystem(cPose);
    const ZtCoordSystem rootWorld = product(rootPose, rootLocal);
    // The pose acts first in the body's own frame, then the local transform, then the parent's
    // world frame. The scale again comes before them all.
    const ZtCoordSystem aWorld = product(uniformScale(2), product(aPose, product(aLocal, rootWorld)));
    expectNear(root->worldCoordSystem, rootWorld);
    expectNear(a->worldCoordSystem, aWorld);
    expectNear(c->worldCoordSystem, product(cPose, product(cLocal, aWorld)));
}

TEST(ZagBodyFrames, AccumulatedFrameStopsBelowTheReferenceBody)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* c = f.add(2, a);
    root->setLocalTransform(translation(100, 100, 100));   // never part of the product
    const ZtCoordSystem aLocal = product(rotationZ(0.3f), translation(1, 0, 2));
    const ZtCoordSystem cLocal = product(rotationZ(-0.7f), translation(0, 3, 0));
    a->setLocalTransform(aLocal);
    c->setLocalTransform(cLocal);
    a->scaleFactor = 3.0f;
    c->scaleFactor = 0.5f;

    ZtCoordSystem out;
    ZagBody::accumulateCoordSystem(*c, out);
    // Each level contributes its scale and then its local transform, from the body upward. These
    // are read directly from the bodies, so no frame update is needed beforehand.
    const ZtCoordSystem expected =
        product(product(product(uniformScale(0.5f), cLocal), uniformScale(3.0f)), aLocal);
    expectNear(out, expected);

    // The reference body itself gives the identity despite its translation, and the reused output
    // shows that earlier contents are overwritten.
    ZagBody::accumulateCoordSystem(*root, out);
    expectNear(out, ZtCoordSystem());
    // A detached body: the walk ends where the parents do.
    ZagBody* lone = f.add(5, nullptr);
    lone->setLocalTransform(translation(1, 1, 1));
    ZagBody::accumulateCoordSystem(*lone, out);
    expectNear(out, translation(1, 1, 1));
}

TEST(ZagBodyFrames, KeptAccumulatedFramesAreTheWalksOwn)
{
    // A chain well deeper than the exact levels, each level turned, moved and scaled a little.
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    root->setLocalTransform(translation(100, 100, 100));
    std::vector<ZagBody*> chain;
    ZagBody* parent = root;
    // Tied to the constant so that the chain stays deeper than the exact levels if that value
    // changes. chain[i] is the body with id i + 1.
    const int depth = 3 * ZagAccumulatedCoordSystems::ExactLevels + 5;
    for (int i = 1; i <= depth; ++i) {
        ZagBody* b = f.add(i, parent);
        // Small angles and near-unit scales differ from level to level but keep the long product
        // from growing out of float range or accuracy.
        b->setLocalTransform(product(rotationZ(0.01f * static_cast<float>(i % 7)), translation(0.5f, 1, 0)));
        b->scaleFactor = i % 5 == 0 ? 1.01f : 1.0f;
        chain.push_back(b);
        parent = b;
    }
    // A branch at level 12, below chain[10], checks that a frame kept for the main chain is not
    // handed out for a body beside it.
    ZagBody* side = f.add(depth + 1, chain[10]);
    side->setLocalTransform(translation(-1, 0, 0));
    ZagBody* lone = f.add(depth + 2, nullptr);
    lone->setLocalTransform(translation(1, 1, 1));

    ZagAccumulatedCoordSystems kept;
    // Asked deepest first, then in any order: every answer is the walk's.
    const ZtCoordSystem& deepest = kept.of(*chain.back());
    // chain[40] needs at least 41 bodies in the chain and side sits at level 12, so both rely on
    // ExactLevels being 12 or more.
    for (ZagBody* b : {side, lone, root, chain[3], chain[40], chain.back()}) {
        ZtCoordSystem walked;
        ZagBody::accumulateCoordSystem(*b, walked);
        const ZtCoordSystem& answer = kept.of(*b);
        const bool exact = b == side || b == lone || b == root || b == chain[3];
        // Regrouping a float product changes its rounding, so deeper frames are compared with a
        // margin that grows with the value and stays at 1e-3 near zero.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                if (exact)   // within the exact levels: the same product, bit for bit
                    EXPECT_EQ(walked[i][j], answer[i][j]) << b->id() << " element " << i << "," << j;
                else         // deeper: the same product grouped otherwise
                    EXPECT_NEAR(walked[i][j], answer[i][j], 1e-3f * (1.0f + std::fabs(walked[i][j])))
                        << b->id() << " element " << i << "," << j;
            }
    }
    EXPECT_EQ(&deepest, &kept.of(*chain.back()));
}

// Root, then A (turn 90 degrees about Z, at (1, 0, 0)), B (the same turn, at (0, 2, 0)) and
// C (at (3, 0, 0)); the positions below were worked out by hand.
TEST(ZagBodyFrames, GlobalPointsOfATurnedChain)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* b = f.add(2, a);
    ZagBody* c = f.add(3, b);
    root->setLocalTransform(translation(50, 0, 0));   // the reference body never counts
    // A quarter turn sends x to y and y to -x. C's origin is (3, 0, 0) in B, turns to (0, 3, 0)
    // and moves to (0, 5, 0) in A, then turns to (-5, 0, 0) and moves to (-4, 0, 0).
    ZtCoordSystem aLocal = rotationZ(float(M_PI / 2));
    aLocal.setTranslation(ZtPoint(1, 0, 0));
    ZtCoordSystem bLocal = rotationZ(float(M_PI / 2));
    bLocal.setTranslation(ZtPoint(0, 2, 0));
    a->setLocalTransform(aLocal);
    b->setLocalTransform(bLocal);
    c->setLocalTransform(translation(3, 0, 0));

    ZtCoordSystem g;
    ZagBody::globalCoordSystem(g, c);
    ZtCoordSystem accumulated;
    ZagBody::accumulateCoordSystem(*c, accumulated);
    // The two functions differ in argument order and in taking a pointer or a reference, but yield
    // the same frame.
    expectNear(g, accumulated);

    const struct {
        const ZagBody* body;
        ZtPoint local;
        ZtPoint global;
    } cases[] = {
        {c, ZtPoint(0, 0, 0), ZtPoint(-4, 0, 0)},
        {c, ZtPoint(1, 0, 0), ZtPoint(-5, 0, 0)},
        {b, ZtPoint(0, 0, 0), ZtPoint(-1, 0, 0)},
        {a, ZtPoint(0, 1, 0), ZtPoint(0, 0, 0)},
        {root, ZtPoint(2, 3, 4), ZtPoint(2, 3, 4)},
    };
    for (const auto& k : cases) {
        ZtPoint out;
        ZagBody::toGlobal(out, k.body, k.local);
        EXPECT_NEAR(out.x, k.global.x, 1e-5) << "body " << k.body->id();
        EXPECT_NEAR(out.y, k.global.y, 1e-5) << "body " << k.body->id();
        EXPECT_NEAR(out.z, k.global.z, 1e-5) << "body " << k.body->id();
        ZtPoint back;
        // Starts from the table's global point and not from the value just computed, so matching
        // errors in the two directions cannot cancel out.
        ZagBody::toLocal(back, k.body, k.global);
        EXPECT_NEAR(back.x, k.local.x, 1e-5) << "body " << k.body->id();
        EXPECT_NEAR(back.y, k.local.y, 1e-5) << "body " << k.body->id();
        EXPECT_NEAR(back.z, k.local.z, 1e-5) << "body " << k.body->id();
    }

    // C is turned 180 degrees: a global turn taken into C's frame is r x (Rz(180))^-1.
    const ZtMatrix3 r(ZtPoint(0, 0, 1), ZtPoint(0, 1, 0), ZtPoint(-1, 0, 0));
    ZtMatrix3 local;
    ZagBody::rotationToLocal(local, c, r);
    // The inverse of a half turn about Z negates x and y, so multiplying from the right flips the
    // first two columns of r: (0, 1, 0) becomes (0, -1, 0) and (-1, 0, 0) becomes (1, 0, 0).
    const ZtMatrix3 expected(ZtPoint(0, 0, 1), ZtPoint(0, -1, 0), ZtPoint(1, 0, 0));
    EXPECT_TRUE(local.isClose(expected));
}

TEST(ZagBody, FillBodyObjWritesTheStoredParentId)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(3, root, "arm");
    // The linked parent has id 0. The object gets the stored 6 instead, so code that writes bodies
    // out has to keep the stored id current itself.
    a->setStoredParentId(6);
    a->setLocalTransform(translation(1, 2, 3));
    ZaBodyObj out;
    ZaBodyObj child;
    // Attached beforehand to show that giving the object its id 3 also updates the parent id of
    // children it already has.
    out.addChild(&child);
    a->fillBodyObj(out);
    EXPECT_EQ(out.parentId(), 6);
    EXPECT_EQ(out.id(), 3);
    EXPECT_EQ(child.parentId(), 3);
    EXPECT_TRUE(out.name() == "arm");
    expectNear(out.m_transform, translation(1, 2, 3));
    // The child is destroyed before out, so it is unlinked while both exist.
    out.removeChild(&child);
}

TEST(ZagBody, OverrideMaterialWithoutTheTagInvalidatesTheBodyAndItsAncestors)
{
    Forest f;
    ZagBody* root = f.add(0, nullptr);
    ZagBody* a = f.add(1, root);
    ZagBody* c = f.add(2, a);
    ZagBody* side = f.add(3, root);
    ZagMaterial material;
    c->overrideMaterial = &material;
    EXPECT_TRUE(root->isValid());

    // The tag cleared as a destroyed material leaves it.
    using Tag = decltype(material.checkWord);
    // Ends the life of the tag alone and leaves the rest of the material intact, so the check can
    // be tried without reading a dead object.
    material.checkWord.~Tag();
    EXPECT_FALSE(c->isValid());
    // Validity takes in the whole subtree, so one bad body makes each body above it invalid as
    // well, while the sibling branch is unaffected.
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(root->isValid());
    EXPECT_FALSE(root->childrenValid());
    EXPECT_TRUE(side->isValid());
    // Builds the tag again in the same place. This is also needed because the material's own
    // destructor will destroy the member once more at the end of the test.
    new (&material.checkWord) Tag;
    EXPECT_TRUE(root->isValid());
}

// The leak checker of the sanitizer build tells when a part is not deleted.
TEST(ZagBody, OwnedPartsGoWithTheBody)
{
    // Static because a local class cannot use automatic variables of the enclosing function. It
    // keeps its value between runs in one process, hence the reset below.
    static int deleted = 0;
    struct Counted : ZagBasicRenderElement
    {
        Counted() : ZagBasicRenderElement(nullptr, false) {}
        ~Counted() override { ++deleted; }
    };
    deleted = 0;
    {
        ZagBody b;
        b.shadowVolume = new ZagShadowVolume;
        EXPECT_EQ(b.shadowVolume->lightPosition.w, -1.0f);
        // Deleting also clears the pointer, so the destructor will not free the same volume twice;
        // the second volume is left for the destructor to free.
        b.deleteShadowVolume();
        EXPECT_EQ(b.shadowVolume, nullptr);
        b.shadowVolume = new ZagShadowVolume;
        b.renderElements.append(new Counted);
        // The count is kept apart from the array, so appending directly means setting it by hand.
        b.renderElementCount = 1;
        b.animatedGeometry = new ZagAnimatedGeometry;
        b.addElement(new ZagLine);
        b.vertices.append(new ZagVertex);
        auto* pending = new ZagVertex;   // made for an element, not adopted yet
        // Vertices waiting here are in a separate container from vertices, and the body has to
        // free both.
        b.newVertices.findOrInsert(pending, ZagCompareVertexPositions);
        b.addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
        ZagBody child;
        // Children are linked but not owned: this one is on the stack, so a body that deleted its
        // children would fail here.
        b.children.append(&child);
    }
    // Counted after the block has ended and b is gone; 1 means the element was deleted, and not
    // twice.
    EXPECT_EQ(deleted, 1);
}

TEST(ZagBody, ElementsWithoutMaterialAreNotValid)
{
    ZagBody b;
    auto* line = new ZagLine;
    b.addElement(line);
    // A body without elements is valid, so it is the line's missing material that fails the check;
    // setting one is enough to make the body valid again.
    EXPECT_FALSE(b.isValid());
    ZagMaterial m;
    line->material = &m;
    EXPECT_TRUE(b.isValid());
}

} // namespace
