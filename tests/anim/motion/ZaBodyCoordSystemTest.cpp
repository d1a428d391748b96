/*
 * Builds body transforms from a body map and a frame and compares them with double-precision
 * products of elementary matrices. The tests climb from one body's local system to world systems
 * walked through the parents, then turn to pose differences, motion detection, hierarchy
 * comparison and the pairing of variables between two bodies. A map ties a DOF code to a
 * system-variable id; ids count from 1 while frame values are indexed from 0, so variable 7 is
 * frame[6]. Points are row vectors, so the leftmost factor of a product acts first. Tests that
 * look at messages read the shared global status and therefore clear it first.
 */
#include "ZaBodyCoordSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaTransformValueSetter.h"
#include "ZtQuaternion.h"

namespace {

// The wrapper keeps the map's address, so the map must outlive it. Callers pass a named map or one
// held by a mapping; a map built in the call itself would be gone once that statement ends.
ZaReadOnlyBodyMapWrapper viewOf(const ZaUnlockedBodyMap& map)
{
    ZaReadOnlyBodyMapWrapper w;
    w.bodyMap = &map;
    return w;
}

TEST(ZaLocalCoordSystemTest, SixDofListIsRotationsAfterTranslation)
{
    // Variable n drives DOF code n here, so the frame values below stand in the order tx ty tz rx
    // ry rz.
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    struct Case { float tx, ty, tz, rx, ry, rz; };
    const Case cases[] = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}, {0, 0, 0, 0.3f, 0, 0},
                          {1.5f, -2, 0.25f, 0.3f, -0.7f, 1.2f}, {-4, 5, 6, 2.5f, 1.4f, -3}};
    for (const Case& c : cases) {
        const ZaFrame frame = frameOf(1, {c.tx, c.ty, c.tz, c.rx, c.ry, c.rz});
        ZtCoordSystem local;
        // This test goes through the wrapper, while the list-order test hands over the map itself,
        // so both ways of passing a map are exercised.
        ZaLocalCoordSystem(local, frame, viewOf(map));
        // M = Rz·Ry·Rx·Tz·Ty·Tx: the translation row stays unrotated.
        const Mat4 expected = rot4(2, c.rz) * rot4(1, c.ry) * rot4(0, c.rx) * trans4(0, 0, c.tz) *
                              trans4(0, c.ty, 0) * trans4(c.tx, 0, 0);
        EXPECT_LT(maxDifference(mat4Of(local), expected), 1e-5) << c.rx << " " << c.ry << " " << c.rz;

        // The rotation is fetched by two routes, together with the translation and alone, and both
        // must agree.
        ZtMatrix3 r, rOnly;
        ZtPoint t;
        ZaLocalRotationAndTranslation(r, t, frame, map);
        ZaRotationMatrix(rOnly, frame, map);
        EXPECT_TRUE(r.isClose(rOnly));
        EXPECT_FLOAT_EQ(t.x, c.tx);
        EXPECT_FLOAT_EQ(t.y, c.ty);
        EXPECT_FLOAT_EQ(t.z, c.tz);

        // The quaternion of the rotation part: turning (1, 0, 0) by it equals the row.
        ZtQuaternion q;
        map.localRotation(q, frame);
        // Comparing matrices avoids the sign question: q and -q are the same rotation, so a
        // component-wise check could fail on a correct result.
        ZtMatrix3 fromQ(q);
        EXPECT_TRUE(fromQ.isClose(r));
    }
}

// A later list entry multiplies from the left. With rz listed before tx the product is Tx·Rz: a
// point is moved first and then turned, so the origin lands at (2·cos 0.5, 2·sin 0.5), about
// (1.755, 0.959). With tx listed first the product is Rz·Tx, and the origin lands at (2, 0).
TEST(ZaLocalCoordSystemTest, ListOrderDecidesWhetherTheTranslationTurns)
{
    // Variable 1 is the shift of 2 and variable 2 the angle of 0.5. Both maps read this same
    // frame, so a difference in the results can come from the list order alone.
    const ZaFrame frame = frameOf(1, {2, 0.5f});
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, frame, bodyMapOf(1, {{6, 2}, {1, 1}}));   // rz, then tx
    const Mat4 expected = trans4(2, 0, 0) * rot4(2, 0.5);
    EXPECT_LT(maxDifference(mat4Of(local), expected), 1e-6);
    EXPECT_NEAR(local[3][0], 2 * std::cos(0.5), 1e-6);
    EXPECT_NEAR(local[3][1], 2 * std::sin(0.5), 1e-6);

    ZaLocalCoordSystem(local, frame, bodyMapOf(1, {{1, 1}, {6, 2}}));   // tx, then rz
    EXPECT_FLOAT_EQ(local[3][0], 2);
    EXPECT_FLOAT_EQ(local[3][1], 0);
}

TEST(ZaLocalCoordSystemTest, LockedMapIsIdentityAndRepeatedAxisKeepsBoth)
{
    // Variable id 0 marks a DOF that no variable drives. The frame holds 7, 8 and 9 so that
    // reading some value for id 0 would show up as a move away from the identity.
    const ZaUnlockedBodyMap locked = bodyMapOf(1, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    const ZaFrame frame = frameOf(1, {7, 8, 9});
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, frame, viewOf(locked));
    EXPECT_EQ(local, ZtIdentityCoordSystem);
    ZtPoint r, t, s;
    // For locked DOFs the neutral values come back: 0 for angles and translations, but 1 for
    // scales.
    ZaRotationValues(r, frame, locked);
    ZaTranslationValues(frame, locked, t);
    ZaBodyScale(frame, locked, s);
    EXPECT_EQ(r, ZtPoint(0, 0, 0));
    EXPECT_EQ(t, ZtPoint(0, 0, 0));
    EXPECT_EQ(s, ZtPoint(1, 1, 1));

    // Two rx entries, driven by 7 and 8. The per-axis value query has one slot for x and ends up
    // with the later entry, 8, while the matrix applies both turns, 7 + 8 = 15 radians.
    const ZaUnlockedBodyMap twice = bodyMapOf(1, {{4, 1}, {4, 2}});
    ZaRotationValues(r, frame, twice);
    EXPECT_FLOAT_EQ(r.x, 8);
    ZaLocalCoordSystem(local, frame, twice);
    EXPECT_LT(maxDifference(mat4Of(local), rot4(0, 15)), 1e-5);
}

// Scale variables store the scale minus one, so a zero-filled frame means unscaled. Here x = 2 is
// stored as 1 in frame[6] and z = 0.5 as -0.5 in frame[7].
TEST(ZaBodyScaleTest, FrameHoldsScaleMinusOne)
{
    ZaUnlockedBodyMap map = sixDofMap(1, 1);
    map.scaleX = 7;
    map.scaleZ = 8;
    ZaFrame frame(1, 8);
    // The y scale of 3 has no variable in this map, so it is dropped, and reading back gives y =
    // 1.
    ZaSetBodyScale(frame, map, ZtPoint(2, 3, 0.5f));
    EXPECT_FLOAT_EQ(frame[6].value, 1);
    EXPECT_FLOAT_EQ(frame[7].value, -0.5f);
    ZtPoint s;
    ZaBodyScale(frame, map, s);
    EXPECT_EQ(s, ZtPoint(2, 1, 0.5f));
    float v = 0;
    // The single-value accessors take the 1-based id and convert too: id 7 holds 1 and reads as 2,
    // and writing 4 to id 8 stores 3.
    frame.scaleValue(7, v);
    EXPECT_FLOAT_EQ(v, 2);
    frame.setScaleValue(8, 4);
    EXPECT_FLOAT_EQ(frame[7].value, 3);

    // A scale id beyond the frame reads as scale 1 and writes nothing.
    map.scaleY = 50;
    ZaSetBodyScale(frame, map, ZtPoint(2, 9, 4));
    ZaBodyScale(frame, map, s);
    EXPECT_FLOAT_EQ(s.y, 1);
}

// For frames a and b the delta rotation is RA·RBᵀ, except in mode 1, where it is RBᵀ·RA. Mode 3 is
// included to show that it gives the same result as mode 0.
TEST(ZaLocalCoordSystemDeltaTest, ModesOrderTheChange)
{
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    const ZaFrame a = frameOf(1, {1, 2, 3, 0.2f, -0.4f, 0.9f});
    const ZaFrame b = frameOf(2, {-1, 0.5f, 4, 0.6f, 0.1f, -0.3f});
    const Mat4 ra = rot4(2, 0.9) * rot4(1, -0.4) * rot4(0, 0.2);
    const Mat4 rb = rot4(2, -0.3) * rot4(1, 0.1) * rot4(0, 0.6);
    // The inverse of a pure rotation is its transpose. Swapping the 3x3 part is enough, because rb
    // has no translation row to undo.
    Mat4 rbT = rb;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rbT[i][j] = rb[j][i];
    for (int mode : {0, 1, 2, 3}) {
        ZtMatrix3 d;
        ZtPoint dt;
        ZaLocalCoordSystemDelta(d, dt, map, a, b, mode);
        const Mat4 expected = mode == 1 ? rbT * ra : ra * rbT;
        // The delta rotation is wrapped with a zero translation so that this check sees the turn
        // alone; dt is checked separately below.
        EXPECT_LT(maxDifference(mat4Of(ZtCoordSystem(d, ZtPoint(0, 0, 0))), expected), 1e-5) << mode;
        // tA - tB = (2, 1.5, -1), carried by RBᵀ in mode 2.
        Mat4 carried = trans4(2, 1.5, -1) * (mode == 2 ? rbT : identity4());
        EXPECT_NEAR(dt.x, carried[3][0], 1e-5) << mode;
        EXPECT_NEAR(dt.y, carried[3][1], 1e-5) << mode;
        EXPECT_NEAR(dt.z, carried[3][2], 1e-5) << mode;
    }

    // Exactly equal rotations: the identity in every mode.
    const ZaFrame c = frameOf(3, {5, 5, 5, 0.6f, 0.1f, -0.3f});
    for (int mode : {0, 1, 2}) {
        ZtMatrix3 d;
        ZtPoint dt;
        ZaLocalCoordSystemDelta(d, dt, map, c, b, mode);
        // The comparison is exact, so even the rounding left by multiplying RB with its transpose
        // would fail it.
        EXPECT_EQ(d, ZtIdentityMatrix3) << mode;
    }
}

// Root 0, hips (1) at (0, 10, 0) turned about Z, spine (2) at (0, 5, 0) under it, arm (3)
// under the spine.
struct ThreeBodies
{
    ThreeBodies()
    {
        model.addReferenceBody();
        hipsRest = trans4(0, 10, 0);
        // The turn stands to the left of the shift, so it acts about the body's own origin and the
        // hips stay at (0, 10, 0).
        hipsRest = rot4(2, 0.25) * hipsRest;
        spineRest = trans4(0, 5, 0);
        armRest = rot4(0, -0.5) * trans4(3, 0, 0);
        model.createBody(1, 0, "hips", coordOf(hipsRest));
        model.createBody(2, 1, "spine", coordOf(spineRest));
        model.createBody(3, 2, "arm", coordOf(armRest));
        mapping.addBodyMap(sixDofMap(0, 1));   // body 0's transforms never count
        // This map uses the same variables 1 to 6 as the map of body 0. If the root's map counted,
        // the hips' motion would enter the world systems twice.
        mapping.addBodyMap(sixDofMap(1, 1));
        // Body 2 gets no map, so the spine moves only because the hips do. Variable 7 turns the
        // arm about Z.
        mapping.addBodyMap(bodyMapOf(3, {{6, 7}}));
    }

    ZaModel model;
    ZaFixedVarMapping mapping;
    // The rest matrices are kept in double precision so that the expected products do not start
    // from values already rounded to float.
    Mat4 hipsRest, spineRest, armRest;
};

// A body's world system is its local motion, then its rest system, then the world system of its
// parent: local · rest · parent. The expected matrices are built from the hips outwards because
// each one needs its parent's.
TEST(ZaWorldCoordSystemTest, WalksUpToTheRoot)
{
    ThreeBodies m;
    const ZaFrame frame = frameOf(1, {1, 2, 3, 0.1f, 0.2f, 0.3f, -0.8f});
    const Mat4 hipsL = rot4(2, 0.3) * rot4(1, 0.2) * rot4(0, 0.1) * trans4(1, 2, 3);
    const Mat4 armL = rot4(2, -0.8);
    const Mat4 hips = hipsL * m.hipsRest;
    const Mat4 spine = m.spineRest * hips;
    const Mat4 arm = armL * m.armRest * spine;

    ZtCoordSystem w;
    ZaWorldCoordSystem(w, *m.model.body(3), m.mapping, frame);
    EXPECT_LT(maxDifference(mat4Of(w), arm), 1e-5);
    ZaRestWorldCoordSystem(w, *m.model.body(3));
    EXPECT_LT(maxDifference(mat4Of(w), m.armRest * m.spineRest * m.hipsRest), 1e-5);
    // Body 0 has a map and its variables are nonzero, yet the result is exactly the identity.
    ZaWorldCoordSystem(w, *m.model.body(0), m.mapping, frame);
    EXPECT_EQ(w, ZtIdentityCoordSystem);

    // The table gives the same systems.
    ZaReadOnlyBodyMapArray maps;
    // Slot 0 stays empty and slot 1 receives the hips' map, so arrays with unset entries and
    // arrays shorter than the largest body id both occur here.
    maps.resize(2);   // body 3's map lies beyond the array: unmapped
    maps[1] = ZtWrapperPtr<ZaReadOnlyBodyMapWrapper>(viewOf(*m.mapping.bodyMap(1)));
    ZaBodyCoordSystemTable table(4);
    // One call on the root fills in the systems of all its descendants. The arm is expected
    // without its turn of -0.8, since its map is not in the array.
    table.addFrameSystems(*m.model.body(0), maps, frame);
    ASSERT_EQ(table.systems.count(), 4);
    EXPECT_LT(maxDifference(mat4Of(*table.system(1)), hips), 1e-5);
    EXPECT_LT(maxDifference(mat4Of(*table.system(2)), spine), 1e-5);
    EXPECT_LT(maxDifference(mat4Of(*table.system(3)), m.armRest * spine), 1e-5);
    // Ids outside the table give a null pointer, on both ends of the range.
    EXPECT_EQ(table.system(4), nullptr);
    EXPECT_EQ(table.system(-1), nullptr);
    ZaWorldCoordSystem(w, *m.model.body(3), maps, frame);
    EXPECT_LT(maxDifference(mat4Of(w), m.armRest * spine), 1e-5);

    ZaBodyCoordSystemTable rest(4);
    rest.addRestSystems(*m.model.body(0));
    // index translates a body id into a position in systems. In this single chain the depth-first
    // position happens to equal the id.
    EXPECT_EQ(rest.index[0], 0);
    EXPECT_EQ(rest.index[3], 3);   // depth first, parent before children
    EXPECT_LT(maxDifference(mat4Of(*rest.system(3)), m.armRest * m.spineRest * m.hipsRest), 1e-5);
}

TEST(ZaWorldCoordSystemTest, WalkStopsAtAMissingParent)
{
    ZaModel model;
    model.createBody(2, 1, "orphan", coordOf(trans4(1, 0, 0)));   // parent 1 never exists
    ZaMapping mapping;
    ZtCoordSystem w;
    // An empty mapping and a frame without values are enough here: an unmapped body contributes
    // just its rest system.
    ZaWorldCoordSystem(w, *model.body(2), mapping, ZaFrame(1, 0));
    EXPECT_LT(maxDifference(mat4Of(w), trans4(1, 0, 0)), 1e-6);

    // A table parent without a system counts as none.
    ZaBodyCoordSystemTable table(3);
    // The walk starts at the orphan itself, so the table never receives an entry for parent id 1.
    table.addRestSystems(*model.body(2));
    EXPECT_LT(maxDifference(mat4Of(*table.system(2)), trans4(1, 0, 0)), 1e-6);
}

// A body that is its own parent: the walks must still end.
class LoopBody : public ZaGenericBody
{
public:
    const ZtStr& name() const override { return name_; }
    int parentId() const override { return 5; }
    int id() const override { return 5; }
    // The cycle is closed through the pointer as well as through the id. The cast is needed
    // because this const method has to return a pointer to a non-const body.
    ZaGenericBody* parent() const override { return const_cast<LoopBody*>(this); }
    // No children are reported, so the cycle exists only on the way up.
    int childCount() const override { return 0; }
    ZaGenericBody* child(int) const override { return nullptr; }
    void localTransform(ZtCoordSystem& out) const override { out.set(ZtIdentityCoordSystem); }

private:
    ZtStr name_ = "loop";
};

TEST(ZaWorldCoordSystemTest, ParentCycleEnds)
{
    LoopBody loop;
    ZaMapping mapping;
    // The x translation is driven by a variable whose value is 0. One turn around the loop and
    // many turns give the same identity, so the test demands that the walk ends without fixing how
    // often the body is counted.
    mapping.addBodyMap(bodyMapOf(5, {{1, 1}}));
    ZtCoordSystem w;
    ZaWorldCoordSystem(w, loop, mapping, frameOf(1, {0}));
    EXPECT_EQ(w, ZtIdentityCoordSystem);
    ZaReadOnlyBodyMapArray none;
    // Here the variable is 1, but the array holds no map to read it, so the result stays the
    // identity.
    ZaWorldCoordSystem(w, loop, none, frameOf(1, {1}));
    EXPECT_EQ(w, ZtIdentityCoordSystem);
    ZaRestWorldCoordSystem(w, loop);
    EXPECT_EQ(w, ZtIdentityCoordSystem);
}

TEST(ZaBodyMovesTest, ComparesEveryFrameWithTheFirst)
{
    ZaMapping mapping;
    mapping.addBodyMap(bodyMapOf(1, {{1, 1}, {4, 2}}));
    // Body 2 has a map whose single DOF is locked, which is a different case from body 7, which
    // has no map.
    mapping.addBodyMap(bodyMapOf(2, {{1, 0}}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::vector<std::vector<float> > frames; int body; bool moves; };
    // Body 1 depends on variables 1 and 2. In the second case 9 and 8 differ in variable 3 and are
    // ignored; in the third, 2 against 2.5 in variable 2 counts as movement. The case with a
    // single NaN frame shows that the first frame is compared with itself too.
    const Case cases[] = {
        {{}, 1, false},                               // no frames
        {{{1, 2, 9}, {1, 2, 8}}, 1, false},           // variable 3 is not the body's
        {{{1, 2}, {1, 2.5f}}, 1, true},
        {{{1, 2}, {1, nan}}, 1, true},
        {{{nan, 2}}, 1, true},                        // a NaN never equals itself
        {{{1, 2}, {5, 5}}, 2, false},                 // a map using no variables
        {{{1, 2}, {5, 5}}, 7, false},                 // no map
        {{{1, 2}, {5, 5}}, -3, false},
    };
    for (const Case& c : cases) {
        ZaMotion motion;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            ZaFrame f(int(i) + 1, int(c.frames[i].size()));
            for (size_t k = 0; k < c.frames[i].size(); ++k)
                f[int(k)].value = c.frames[i][k];
            motion.insertFrame(f);
        }
        EXPECT_EQ(ZaBodyMoves(c.body, mapping, motion), c.moves) << c.frames.size() << " " << c.body;
    }
}

// Two small hierarchies: a (0) with children b (1) and c (2), b with child d (3).
struct Hierarchy
{
    // With extraLeaf, body d gains the child e. The two forms then differ at one place, the child
    // count of d, two levels below the root.
    explicit Hierarchy(bool extraLeaf)
    {
        model.addReferenceBody();
        model.createBody(1, 0, "b", ZtIdentityCoordSystem);
        model.createBody(2, 0, "c", ZtIdentityCoordSystem);
        model.createBody(3, 1, "d", ZtIdentityCoordSystem);
        if (extraLeaf)
            model.createBody(4, 3, "e", ZtIdentityCoordSystem);
    }
    const ZaBody& body(int id) const { return *model.body(id); }
    ZaModel model;
};

TEST(ZaHierarchyTest, CompareAndPair)
{
    Hierarchy x(false), y(false), z(true);
    ZtGlobalStatus().clear();
    EXPECT_TRUE(ZaCompareHierarchies(x.body(0), y.body(0), true));
    // With the last argument false the extra leaf goes unnoticed, since both roots have two
    // children. With true the comparison descends and reports d.
    EXPECT_TRUE(ZaCompareHierarchies(x.body(0), z.body(0), false));
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_FALSE(ZaCompareHierarchies(x.body(0), z.body(0), true));
    EXPECT_EQ(taggedMessageTexts(),
              std::vector<std::string>{"E: The number of children (0) of body d does not match the number of "
                                       "children (1) of body d."});
    ZtGlobalStatus().clear();

    std::map<int, int> pairing;
    // Pairing starts at b, so it covers b and its child d; neither the root nor c enters the map.
    EXPECT_TRUE(ZaPairBodyIds(pairing, x.body(1), y.body(1), true));
    EXPECT_EQ(pairing, (std::map<int, int>{{1, 1}, {3, 3}}));
    // The entry for body 2 is set beforehand to a value that pairing would not produce, so an
    // overwrite would be visible.
    pairing = {{2, 99}};
    // d itself is paired before its children are compared, which is why {3, 3} is in the map
    // although the mismatch of one child against none makes the call return false.
    EXPECT_FALSE(ZaPairBodyIds(pairing, z.body(0), x.body(0), true));
    // Pairs entered before the failure stay, and a present key is not replaced.
    EXPECT_EQ(pairing, (std::map<int, int>{{0, 0}, {1, 1}, {2, 99}, {3, 3}}));
    // A failed pairing is told by the return value alone, unlike the comparison above, which
    // leaves a message.
    EXPECT_TRUE(taggedMessageTexts().empty());
}

// Pairs the entries of two body maps by their order. The pairs string lists source>destination
// variable ids, so "1>11 2>12 " means that source variable 1 feeds 11 and 2 feeds 12.
TEST(ZaMatchBodyTransformsTest, Cases)
{
    Hierarchy h(false);
    const ZaBody& body = h.body(1);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int> > destination, source;   // empty: no map
        std::vector<int> fixed, filter;
        std::string pairs;
        std::vector<std::string> messages;
    };
    // The filter holds DOF indices, which are the DOF codes minus one: 0 to 2 for translations, 3
    // to 5 for rotations. In the second case rz has code 6 and index 5, and filter {5} selects it
    // although it is only the second entry of its map.
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    const Case cases[] = {
        {"same order", {{1, 11}, {6, 12}}, {{1, 1}, {6, 2}}, {}, all, "1>11 2>12 ", {}},
        {"filter by DOF index, not channel", {{1, 11}, {6, 12}}, {{1, 1}, {6, 2}}, {}, {5}, "2>12 ", {}},
        {"locked source passed over", {{1, 11}, {6, 12}}, {{1, 0}, {6, 2}}, {}, all, "2>12 ", {}},
        {"fixed destination is an order mismatch", {{1, 11}, {6, 12}}, {{1, 1}, {6, 2}}, {12}, all, "1>11 ",
         {"E: The transformation order for the source body 'b' and the destination body 'b' do not match."}},
        {"axis mismatch", {{2, 11}}, {{1, 1}}, {}, all, "",
         {"E: The transformation order for source body 'b' and destination body 'b' do not match."}},
        {"missing x translation", {{1, 0}}, {{1, 1}}, {}, all, "",
         {"E: The destination body 'b' does not have an x translation."}},
        {"missing z rotation", {{6, 0}}, {{6, 1}}, {}, all, "",
         {"E: The destination body 'b' does not have a z rotation."}},
        {"shorter source map", {{1, 11}, {4, 12}}, {{1, 1}}, {}, all, "1>11 ",
         {"E: The transformation order for the source body 'b' and the destination body 'b' do not match."}},
        {"no destination map", {}, {{1, 1}}, {}, all, "",
         {"E: Destination body 'b' has no transformations, but the source body 'b' does."}},
        {"no source map", {{1, 1}}, {}, {}, all, "",
         {"E: Source body 'b' has no transformations, but the destination body 'b' does."}},
        {"neither", {}, {}, {}, all, "", {}},
    };
    for (const Case& c : cases) {
        ZaFixedVarMapping destination;
        ZaMapping source;
        // An empty list must add no map at all, because having no map and having a map with locked
        // entries lead to different messages.
        if (!c.destination.empty()) {
            ZaUnlockedBodyMap m(1);
            for (auto d : c.destination)
                m.append(d.first, d.second);
            destination.addBodyMap(m);
        }
        if (!c.source.empty()) {
            ZaUnlockedBodyMap m(1);
            for (auto d : c.source)
                m.append(d.first, d.second);
            source.addBodyMap(m);
        }
        // Fixed variables cannot receive motion. With 12 fixed, the destination has no partner
        // left for the source's rz, so the pair 1>11 remains and an order mismatch is reported.
        destination.fixedSet.ids.insert(c.fixed.begin(), c.fixed.end());
        ZtDArray<int> filter;
        for (int f : c.filter)
            filter.append(f);
        ZtDArray<int> keys;
        ZtDArray<ZtDArray<int> > targets;
        ZtGlobalStatus().clear();
        ZaMatchBodyTransforms(keys, targets, body, destination, body, source, false, filter);
        std::string pairs;
        // This has to be an ASSERT: the loop below indexes both arrays with the same i and would
        // run past the shorter one.
        ASSERT_EQ(keys.count(), targets.count());
        for (int i = 0; i < keys.count(); ++i)
            pairs += std::to_string(keys[i]) + ">" + std::to_string(targets[i][0]) + " ";
        EXPECT_EQ(pairs, c.pairs) << c.name;
        EXPECT_EQ(taggedMessageTexts(), c.messages) << c.name;
    }
    ZtGlobalStatus().clear();
}

// With descendants included, the walk goes depth first: d under b is reached before c. That puts
// key 3 ahead of key 2 in the result. Body b has no map on either side and adds nothing.
TEST(ZaMatchBodyTransformsTest, DescendantsAndChildCounts)
{
    Hierarchy x(false), z(true);
    ZaFixedVarMapping destination;
    ZaMapping source;
    destination.addBodyMap(bodyMapOf(3, {{4, 30}}));
    source.addBodyMap(bodyMapOf(3, {{4, 3}}));
    destination.addBodyMap(bodyMapOf(2, {{5, 20}}));
    source.addBodyMap(bodyMapOf(2, {{5, 2}}));
    ZtDArray<int> filter;
    for (int f = 0; f < 6; ++f)
        filter.append(f);
    ZtDArray<int> keys;
    ZtDArray<ZtDArray<int> > targets;
    ZtGlobalStatus().clear();
    ZaMatchBodyTransforms(keys, targets, z.body(0), destination, x.body(0), source, true, filter);
    // d's child counts differ; the error does not stop c.
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{
                                    "E: Source body 'd' and destination body 'd' have a different number of children."});
    ASSERT_EQ(keys.count(), 2);
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(targets[0][0], 30);
    EXPECT_EQ(keys[1], 2);
    EXPECT_EQ(targets[1][0], 20);
    ZtGlobalStatus().clear();

    // Appended, never merged.
    ZaAddSysVarCorrespondence(keys, targets, 3, 31);
    EXPECT_EQ(keys.count(), 3);
    EXPECT_EQ(targets[2].count(), 1);
}

// A rotation about axis 1 has DOF index 3 + 1 = 4, which the filter holds. With the flag true the
// axis alone is the index, 1, which it does not hold. An axis outside x, y and z gives index 0.
TEST(ZaDOFFilterContainsTest, IndexFromAxisAndKind)
{
    ZtDArray<int> filter;
    filter.append(4);
    ZaRotation ry(1, 5);
    ZaTranslation outside(7, 5);
    // Starting from -1 proves that the index is written, also when the answer is false.
    int index = -1;
    EXPECT_TRUE(ZaDOFFilterContains(filter, ZaTransformValueSetter(ry, nullptr), false, index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(ZaDOFFilterContains(filter, ZaTransformValueSetter(ry, nullptr), true, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(ZaDOFFilterContains(filter, ZaTransformValueSetter(outside, nullptr), true, index));
    EXPECT_EQ(index, 0);
}

}  // namespace
