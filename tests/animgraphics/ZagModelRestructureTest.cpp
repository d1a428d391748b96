/*
 * Checks the operations that change which body owns geometry or where a body hangs: moving
 * elements to the body with the most weight, merging bodies, changing a parent and applying a
 * frame of system variables. Each test starts from the same three placed bodies, adds small quads
 * with or without vertex effects, runs one operation, and then looks at positions, weights, draw
 * lists and transforms. Positions are stored in the frame of the owning body, so geometry that
 * changes its owner gets new coordinates.
 */
#include "ZagModelRestructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagModel.h"

namespace {

using zagtest::addVertex;
using zagtest::weightsOf;

const float QuarterTurn = 1.5707963267948966f;   // a quarter turn, in radians

// Compares positions without regard to order. Equal positions collapse into one entry, so a test
// that cares about sharing has to check the vertex count as well.
std::set<std::vector<float>> positionsOf(const ZagBody& b)
{
    std::set<std::vector<float>> out;
    for (int i = 0; i < b.vertices.count(); ++i)
        out.insert({b.vertices[i]->x, b.vertices[i]->y, b.vertices[i]->z});
    return out;
}

bool closeTo(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > 1e-5f)
                return false;
    return true;
}

// The translation is applied after the turns, so t is in the parent's frame and is not turned
// itself.
ZtCoordSystem placed(ZtPoint t, float angleZ = 0.0f, float angleX = 0.0f)
{
    ZtCoordSystem m;
    m.rotateZ(angleZ);
    m.rotateX(angleX);
    m.postTranslate(t);
    return m;
}

// Body 1 at the top, moved by (5, 0, 0); body 2 under 1, moved by (0, 3, 0); body 3 at
// the top, moved by (0, 0, 7) and turned about X.
struct Model
{
    Model()
    {
        model.setUpDefaults();
        one = add(model.body(0), 1, placed(ZtPoint(5, 0, 0)));
        two = add(one, 2, placed(ZtPoint(0, 3, 0)));
        three = add(model.body(0), 3, placed(ZtPoint(0, 0, 7), 0.0f, 0.5f));
    }
    ZagBody* add(ZagBody* parent, int id, const ZtCoordSystem& local)
    {
        ZagBody* b = model.addChildBody(parent, id);
        b->setLocalTransform(local);
        // The rest transform depends on the parent's, so parents have to be added and placed
        // before their children.
        b->updateRestCoordSystem();
        return b;
    }
    // Two triangles sharing an edge, every vertex with the given effects.
    void quad(ZagBody& b, const std::vector<Zag_VertexEffect*>& prototypes)
    {
        std::vector<ZagVertex*> v;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            ZagVertex* x = addVertex(b, c[0], c[1], 0);
            for (const Zag_VertexEffect* p : prototypes)
                x->addEffect(p->cloneDrawable());
            v.push_back(x);
        }
        zagtest::addPolygon(b, {v[0], v[1], v[2]}, &skin);
        zagtest::addPolygon(b, {v[0], v[2], v[3]}, &skin);
        b.rebuildEffectVertices();
    }
    // Declared before the model and so destroyed after it: the elements hold plain pointers to
    // this material.
    ZagMaterial skin;
    ZagModel model;
    ZagBody* one;
    ZagBody* two;
    ZagBody* three;
};

} // namespace

TEST(ZagModelRestructure, ElementsMoveToTheDominantBody)
{
    struct Case
    {
        const char* what;
        int type;      // 0 none, 2 flex toward the parent, 3 flex2 toward body 1
        float weight;
        bool moves;
    };
    // The weight is the share of the other body. With 0.6 the own share is 0.4 and the elements
    // move; with 0.4 the own share is 0.6 and they stay; an even 0.5 moves them too.
    const Case cases[] = {
        {"no effects", 0, 0.0f, false},
        {"flex2 0.6", 3, 0.6f, true},
        {"flex2 0.5: the own weight must be strictly greater", 3, 0.5f, true},
        {"flex2 0.4", 3, 0.4f, false},
        {"flex toward the parent 0.6", 2, 0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        std::vector<Zag_VertexEffect*> effects;
        if (c.type == 3)
            effects.push_back(new ZagVertexFlex2Effect(c.weight, 1));
        else if (c.type == 2)
            effects.push_back(new ZagVertexFlexEffect(c.weight));
        m.quad(*m.two, effects);
        for (Zag_VertexEffect* e : effects)
            delete e;
        // Fills the draw lists before the move. Without this the old body's lists would be empty
        // anyway, and the checks on them would prove nothing.
        m.two->updateDrawLists();
        m.model.moveElementsToDominantBodies();
        ZagBody* holder = c.moves ? m.one : m.two;
        ZagBody* other = c.moves ? m.two : m.one;
        EXPECT_EQ(holder->elementCount, 2);
        EXPECT_EQ(other->elementCount, 0);
        EXPECT_EQ(other->vertices.count(), 0);
        // No draw list or render element keeps a moved element.
        EXPECT_EQ(other->renderElementCount, 0);
        EXPECT_EQ(other->opaqueElements.count(), 0);
        EXPECT_EQ(holder->opaqueElements.count(), 2);
        EXPECT_GT(holder->renderElementCount, 0);
        // The shared edge stays shared: four vertices, placed where they lay.
        ASSERT_EQ(holder->vertices.count(), 4);
        // Body 2 sits at (0, 3, 0) in body 1, so a corner (1, 1, 0) becomes (1, 4, 0) when it
        // moves.
        const float dy = c.moves ? 3.0f : 0.0f;
        EXPECT_EQ(positionsOf(*holder),
                  (std::set<std::vector<float>>{{0, dy, 0}, {1, dy, 0}, {1, 1 + dy, 0}, {0, 1 + dy, 0}}));
        if (c.moves) {
            // The moved vertices keep the old body's share.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(weightsOf(*holder->vertices[i], *holder), (std::map<int, float>{{2, 1.0f - c.weight}}));
        }
        // Each corner of an element has to point into its holder's own vertex list, and not to a
        // vertex left with the old body.
        for (int i = 0; i < holder->elementCount; ++i) {
            int n = 0;
            ZagVertex** v = holder->elements[i]->vertices(n);
            for (int k = 0; k < n; ++k) {
                bool owned = false;
                for (int j = 0; j < holder->vertices.count(); ++j)
                    owned = owned || holder->vertices[j] == v[k];
                EXPECT_TRUE(owned);
            }
        }
        EXPECT_TRUE(m.model.bodiesValid());
    }
}

TEST(ZagModelRestructure, MovedTransparentGeometryMarksItsNewSubtree)
{
    Model m;
    ZagMaterial glass;
    glass.noAlphaOverride = false;
    glass.alphaOverride = 0.5f;
    glass.transparent = true;
    // The own share is 0.25 against 0.75, so both triangles go to body 2, in another branch of the
    // tree.
    ZagVertexFlex2Effect towardTwo(0.75f, 2);
    m.quad(*m.three, {&towardTwo});
    for (int i = 0; i < m.three->elementCount; ++i)
        m.three->elements[i]->material = &glass;
    m.model.updateDrawLists();
    ASSERT_TRUE(m.three->hasTransparentSubtree);
    // Body 1 is clear beforehand, so the flag it shows after the move can only come from its
    // child, body 2.
    ASSERT_FALSE(m.one->hasTransparentSubtree);

    m.model.moveElementsToDominantBodies();
    EXPECT_EQ(m.two->transparentElements.count(), 2);
    EXPECT_TRUE(m.two->hasTransparentSubtree);
    EXPECT_TRUE(m.one->hasTransparentSubtree);
    EXPECT_FALSE(m.three->hasTransparentSubtree);
}

TEST(ZagModelRestructure, MoveElementSharesWithWaitingVertices)
{
    Model m;
    m.quad(*m.two, {});
    // A vertex waiting in body 1's tree where a moved corner lands, and one elsewhere.
    auto* waiting = new ZagVertex;
    waiting->x = 1;
    waiting->y = 3;
    // Vertices in this tree do not belong to the body's vertex list until adoptNewVertices is
    // called.
    m.one->newVertices.findOrInsert(waiting, ZagCompareVertexPositions);
    auto* apart = new ZagVertex;
    apart->x = -4;
    m.one->newVertices.findOrInsert(apart, ZagCompareVertexPositions);

    ZagMoveElement(m.two->elements[0], m.two, m.one);
    EXPECT_EQ(m.two->elementCount, 1);
    ASSERT_EQ(m.one->elementCount, 1);
    int n = 0;
    ZagVertex** v = m.one->elements[0]->vertices(n);
    ASSERT_EQ(n, 3);
    // The second corner, (1, 0, 0) in body 2, lands at (1, 3, 0) in body 1, exactly on the waiting
    // vertex, which is used in place of a new one.
    EXPECT_EQ(v[1], waiting);
    // The two vertices put in by hand plus the corners at (0, 3, 0) and (1, 4, 0).
    EXPECT_EQ(m.one->newVertices.count(), 4);
    m.one->adoptNewVertices();
    EXPECT_EQ(positionsOf(*m.one), (std::set<std::vector<float>>{{-4, 0, 0}, {0, 3, 0}, {1, 3, 0}, {1, 4, 0}}));

    // A line has no vertex list to copy: it stays where it is.
    auto* line = new ZagLine;
    ZtDArray<ZagVertex*> ends;
    ends.append(m.two->vertices[0]);
    ends.append(m.two->vertices[1]);
    line->setVertices(ends);
    line->material = &m.skin;
    m.two->addElement(line);
    ZagMoveElement(line, m.two, m.one);
    EXPECT_EQ(m.two->elementCount, 2);
    EXPECT_EQ(m.one->elementCount, 1);
}

TEST(ZagModelRestructure, MergeBody)
{
    Model m;
    ZagBody* four = m.add(m.one, 4, placed(ZtPoint()));
    m.quad(*four, {});
    // The line shares two corners with the polygons, so the merge must not take those vertices
    // away from body 4.
    auto* line = new ZagLine;
    ZtDArray<ZagVertex*> ends;
    ends.append(four->vertices[0]);
    ends.append(four->vertices[1]);
    line->setVertices(ends);
    line->material = &m.skin;
    four->addElement(line);
    // A vertex of 2 flexing toward 4.
    ZagVertex* flexing = addVertex(*m.two, 0, 0, 0);
    flexing->addEffect(new ZagVertexFlex2Effect(0.25f, 4));
    m.two->rebuildEffectVertices();

    // Maps positions of body 4 straight into body 2. The placements of the two bodies play no
    // part: corner (1, 1, 0) ends at (1, 1, 2), with no shift by body 2's own (0, 3, 0).
    ZtCoordSystem lift;
    lift.translate(0, 0, 2);
    m.model.mergeBody(4, 2, lift, false);
    // The draw lists are checked without an update in between, so the merge has to refresh them
    // for both bodies.
    EXPECT_EQ(m.two->elementCount, 2);
    EXPECT_EQ(m.two->opaqueElements.count(), 2);
    EXPECT_GT(m.two->renderElementCount, 0);
    EXPECT_EQ(four->opaqueElements.count(), 1);
    EXPECT_EQ(positionsOf(*m.two),
              (std::set<std::vector<float>>{{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}));
    // Only the line stays, with the two vertices it uses.
    ASSERT_EQ(four->elementCount, 1);
    EXPECT_EQ(four->elements[0], line);
    EXPECT_EQ(four->vertices.count(), 2);
    // The weight toward the merged body now goes to the body itself.
    EXPECT_TRUE(weightsOf(*flexing, *m.two).empty());
    EXPECT_TRUE(m.model.bodiesValid());

    // Equal ids and missing bodies change nothing.
    m.model.mergeBody(2, 2, lift, true);
    m.model.mergeBody(2, 40, lift, true);
    EXPECT_EQ(m.two->elementCount, 2);
}

TEST(ZagModelRestructure, ReparentBody)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keepPlacement" : "local transform kept");
        Model m;
        ZagBody* five = m.add(m.two, 5, placed(ZtPoint(1, 1, 1)));
        ZagVertex* flexing = addVertex(*m.two, 0, 0, 0);
        flexing->addEffect(new ZagVertexFlexEffect(0.25f));
        // Body 5 hangs under the body that moves, which shows whether a whole subtree keeps its
        // place.
        ZtCoordSystem before, beforeFive;
        ZagBody::accumulateCoordSystem(*m.two, before);
        ZagBody::accumulateCoordSystem(*five, beforeFive);
        // A copy, because the call below may change the transform behind the reference.
        const ZtCoordSystem local = m.two->localTransformRef();

        m.model.reparentBody(2, 3, keep);
        EXPECT_EQ(m.two->parent(), m.three);
        // The parent is held both as a pointer and as an id, and the two have to change together.
        EXPECT_EQ(m.two->storedParentId(), 3);
        EXPECT_EQ(m.one->childCount(), 0);
        ASSERT_EQ(m.three->childCount(), 1);
        EXPECT_EQ(m.three->child(0), m.two);
        ZtCoordSystem after, afterFive;
        ZagBody::accumulateCoordSystem(*m.two, after);
        ZagBody::accumulateCoordSystem(*five, afterFive);
        if (keep) {
            EXPECT_TRUE(closeTo(before, after));
            EXPECT_TRUE(closeTo(beforeFive, afterFive));
            EXPECT_TRUE(closeTo(before, m.two->restCoordSystem));
        } else {
            EXPECT_TRUE(closeTo(local, m.two->localTransformRef()));
            // Body 2 starts at x 5 through body 1. Under body 3, which is moved along z and turned
            // about X, the same local (0, 3, 0) has x 0.
            EXPECT_FALSE(closeTo(before, after));
        }
        // The flex toward the old parent stays with body 1.
        EXPECT_EQ(weightsOf(*flexing, *m.two), (std::map<int, float>{{1, 0.25f}}));

        // A new parent in the child's own subtree, or the reference body as the child,
        // changes nothing.
        m.model.reparentBody(2, 5, keep);
        m.model.reparentBody(0, 1, keep);
        EXPECT_EQ(m.two->parent(), m.three);
        EXPECT_EQ(five->parent(), m.two);
    }
}

TEST(ZagModelRestructure, ApplyFrameToTransforms)
{
    Model m;
    ZaMapping mapping;
    auto* map = new ZaUnlockedBodyMap(2);
    map->append(1, 1);   // tx by variable 1
    ASSERT_TRUE(mapping.adoptBodyMap(map));
    auto* rootMap = new ZaUnlockedBodyMap(1);
    // This map drives body 1, not the reference body.
    rootMap->append(6, 2);   // rz by variable 2
    ASSERT_TRUE(mapping.adoptBodyMap(rootMap));
    ZaFrame frame(1, 2);
    // Variables count from 1 and frame entries from 0, so variable 1 is entry 0.
    frame[0].value = 2.0f;
    frame[1].value = QuarterTurn;

    // Called on the reference body, it works down through the children, parents first, since a
    // child's rest transform needs the new one of its parent.
    m.model.body(0)->applyFrameToTransforms(mapping, frame);
    // Body 1: the turn, then its own translation.
    ZtCoordSystem expectedOne = placed(ZtPoint(5, 0, 0), QuarterTurn);
    EXPECT_TRUE(closeTo(m.one->localTransformRef(), expectedOne));
    EXPECT_TRUE(closeTo(m.one->drawTransform, expectedOne));
    // Body 2: (2, 0, 0) before its (0, 3, 0); its rest frame goes through body 1's new one.
    EXPECT_TRUE(closeTo(m.two->localTransformRef(), placed(ZtPoint(2, 3, 0))));
    ZtCoordSystem rest;
    // The local transform comes first and the parent's second. Body 2's (2, 3, 0) is turned to
    // (-3, 2, 0) and then moved by (5, 0, 0), which gives (2, 2, 0); with the parent's old
    // transform it would be (7, 3, 0).
    rest.setProduct(m.two->localTransformRef(), m.one->restCoordSystem);
    EXPECT_TRUE(closeTo(m.two->restCoordSystem, rest));
    // Body 3 has no body map.
    EXPECT_TRUE(closeTo(m.three->localTransformRef(), placed(ZtPoint(0, 0, 7), 0.0f, 0.5f)));
}
