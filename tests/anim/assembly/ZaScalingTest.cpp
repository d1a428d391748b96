// Body scaling records and sets: matrices, slots, copies, comparison and combining.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "AssemblyTestSupport.h"
#include "ZaScaling.h"
#include "ZtStatus.h"

namespace {

// Uses the same factor on all axes, so a test can recognise a record by its factor after it was
// moved, copied or replaced.
ZaBodyScaling scalingFor(int id, float factor = 1.0f)
{
    ZaBodyScaling b;
    b.bodyId = id;
    b.scaling = ZtPoint(factor, factor, factor);
    return b;
}

ZaScaling setOf(std::initializer_list<int> ids)
{
    ZaScaling s;
    for (int id : ids)
        s.addBodyScaling(scalingFor(id), ZtGlobalStatus());
    // Adding records leaves the count alone, so it is set here. Combining adds up the counts of
    // its operands and relies on them.
    s.bodyCount = static_cast<int>(ids.size());
    return s;
}

}  // namespace

TEST(ZaBodyScaling, SetFromMatrixRebuildsASymmetricStretch)
{
    // Builds a stretch by 1, 2 and 3 along rotated axes as the transposed rotation times the
    // diagonal times the rotation. The result is symmetric, which lets one rotation and three
    // factors describe it completely.
    ZtMatrix3 r;
    r.setFromEuler(ZtPoint(0.3f, -0.7f, 1.1f), 1, 2, 3);
    ZtMatrix3 rt;
    rt.setTranspose(r);
    ZtMatrix3 d;
    d.setIdentity();
    d[1][1] = 2.0f;
    d[2][2] = 3.0f;
    ZtMatrix3 m;
    m.setProduct(rt, d);
    // The target is also the left operand, so the product must not overwrite elements it still
    // needs.
    m.setProduct(m, r);

    ZaBodyScaling b = scalingFor(4);
    b.correction = ZtPoint(1.0f, 2.0f, 3.0f);
    b.setFromMatrix(m);
    ZtCoordSystem t;
    b.scaleTransform(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(t.m[i][j], m[i][j], 1e-5) << i << "," << j;
    // The correction is 1 2 3 at this point, yet the transform has no translation: it is built
    // from rotation and scaling alone.
    EXPECT_EQ(t.translation(), ZtPoint(0.0f, 0.0f, 0.0f));
    // The decomposition may return the factors in another order, so their product is compared: 1 *
    // 2 * 3 = 6.
    EXPECT_NEAR(b.scaling.x * b.scaling.y * b.scaling.z, 6.0f, 1e-4);
    EXPECT_EQ(b.bodyId, 4);
    EXPECT_EQ(b.correction, ZtPoint(1.0f, 2.0f, 3.0f));

    b.setFromMatrix(ZtIdentityMatrix3);
    EXPECT_EQ(b.rotation, ZtIdentityMatrix3);
    EXPECT_EQ(b.scaling, ZtPoint(1.0f, 1.0f, 1.0f));

    ZtMatrix3 twice;
    // With the same stretch in all directions any rotation fits, so only the factors are checked.
    twice.setIdentity(2.0f);
    b.setFromMatrix(twice);
    EXPECT_NEAR(b.scaling.x, 2.0f, 1e-6);
    EXPECT_NEAR(b.scaling.y, 2.0f, 1e-6);
    EXPECT_NEAR(b.scaling.z, 2.0f, 1e-6);

    // A matrix the decomposition cannot take leaves rotation and scaling.
    ZaBodyScaling kept = b;
    ZtMatrix3 bad;
    // One NaN element is enough for the decomposition to fail; the record must then keep its
    // values instead of taking over NaN.
    bad[0][0] = std::nanf("");
    kept.setFromMatrix(bad);
    EXPECT_EQ(kept.rotation, b.rotation);
    EXPECT_EQ(kept.scaling, b.scaling);
}

// Pins the exact text, including the spacing of each list and the missing line break after the
// closing mark.
TEST(ZaBodyScaling, PrintsItsFields)
{
    ZaBodyScaling b = scalingFor(3, 2.0f);
    b.weightedBodyId = 5;
    b.childBodies.append(7);
    b.childBodies.append(8);
    std::ostringstream out;
    out << b;
    EXPECT_EQ(out.str(), ">--- body scaling for body id = 3\n"
                         "  weighted body id = 5\n"
                         "  rotation matrix  = [\n[1  0  0  ]\n [0  1  0  ]\n [0  0  1  ]\n]\n"
                         "  scaling vector   = [ 2  2  2 ]\n"
                         "  oto correction   = [ 0  0  0 ]\n"
                         "  child bodies     = [  7  8  ]\n"
                         "<---");
}

TEST(ZaScaling, SlotsRefuseClashesAndIdsOutsideTheirRange)
{
    ZaScaling s;
    ZtStatusChain chain;
    EXPECT_TRUE(s.addBodyScaling(scalingFor(3), chain));
    // Slots run from 0 to the highest id, so a single body 3 takes four of them.
    EXPECT_EQ(s.slotCount(), 4);
    EXPECT_FALSE(s.addBodyScaling(scalingFor(3, 2.0f), chain));
    for (int id : {0, -1, 1000001, INT_MAX})
        EXPECT_FALSE(s.addBodyScaling(scalingFor(id), chain)) << id;
    // The newest message comes first, so the refused ids appear in reverse order and the clash of
    // body 3 is last. Refused ids must not enlarge the slots either: INT_MAX would ask for a huge
    // array.
    EXPECT_EQ(messageTexts(chain),
              (std::vector<std::string>{
                  "Invalid body id 2147483647 or number of bodies does not match number in mapping.",
                  "Invalid body id 1000001 or number of bodies does not match number in mapping.",
                  "Invalid body id -1 or number of bodies does not match number in mapping.",
                  "Invalid body id 0 or number of bodies does not match number in mapping.",
                  "There is already a body scaling for body 3."}));
    EXPECT_EQ(s.slotCount(), 4);
    EXPECT_EQ(s.bodyScaling(3).scaling.x, 1.0f);
    EXPECT_EQ(s.highestBodyId(), 3);
    EXPECT_EQ(s.bodyCount, 0);

    // Replaces an existing record, where addBodyScaling refuses to.
    s.setBodyScaling(scalingFor(3, 5.0f));
    EXPECT_EQ(s.bodyScaling(3).scaling.x, 5.0f);

    ZtGlobalStatus().clear();
    s.moveBodyScaling(3, 6);
    EXPECT_FALSE(s.hasBodyScaling(3));
    EXPECT_EQ(s.bodyScaling(6).bodyId, 6);
    // The target is checked before the record leaves its slot, so a refused move loses nothing and
    // the 7 slots for ids 0 to 6 remain.
    s.moveBodyScaling(6, 2000000);
    EXPECT_EQ(messages(),
              Messages{"Invalid body id 2000000 or number of bodies does not match number in mapping."});
    EXPECT_TRUE(s.hasBodyScaling(6));
    EXPECT_EQ(s.slotCount(), 7);

    s.addBodyScaling(scalingFor(1), ZtGlobalStatus());
    s.moveBodyScaling(6, 1);   // replaces the record there
    // The factor 5 identifies the record that went from 3 over 6 to 1, in place of the one with
    // factor 1.
    EXPECT_EQ(s.bodyScaling(1).scaling.x, 5.0f);
    s.deleteBodyScaling(1);
    // An id beyond the last slot is ignored. With no record left, the highest id is 0.
    s.deleteBodyScaling(500);
    EXPECT_EQ(s.highestBodyId(), 0);
}

TEST(ZaScaling, CopiesCompareAndClear)
{
    ZaScaling s = setOf({1, 4});
    s.addInclude("a.scl", 2);
    ZaScaling copy;
    copy = s;
    EXPECT_TRUE(copy == s);
    // Were the record shared between both sets, the change would show in each and they would still
    // compare equal. The include entry below is checked the same way.
    copy.bodyScaling(4).correction.x = 1.0f;
    EXPECT_FALSE(copy == s);
    copy = s;
    copy.includes.begin().operator*()->bodyIdOffset = 3;
    EXPECT_FALSE(copy == s);
    copy = s;
    copy.bodyCount = 5;
    EXPECT_FALSE(copy == s);

    s.clear();
    EXPECT_EQ(s.slotCount(), 0);
    EXPECT_EQ(s.includes.count(), 0);
    EXPECT_EQ(s.bodyCount, 2);   // clear keeps the count
}

TEST(ZaScaling, CombineShiftsAndStopsAtAClash)
{
    const ZaScaling a = setOf({1, 2, 3});
    const ZaScaling b = setOf({1, 2});

    ZaScaling c;
    // An offset of -1 means after the highest id of the first set: 3 here, so bodies 1 and 2
    // become 4 and 5, and the ids inside the records change along with the slots.
    c.combine(a, b, -1);
    EXPECT_TRUE(c.hasBodyScaling(4));
    EXPECT_TRUE(c.hasBodyScaling(5));
    EXPECT_EQ(c.bodyScaling(5).bodyId, 5);
    EXPECT_EQ(c.bodyCount, 5);

    // The set itself as the first operand.
    c.combine(c, b, 10);
    EXPECT_TRUE(c.hasBodyScaling(12));
    EXPECT_EQ(c.bodyCount, 7);

    ZtGlobalStatus().clear();
    ZaScaling clash;
    // Body 1 shifted by 1 meets body 2 of the first set. The count stays at the 3 of that set,
    // without the second one's 2.
    clash.combine(a, b, 1);
    EXPECT_EQ(messages(), Messages{"Combining would result in two scalings for body 2"});
    EXPECT_EQ(clash.bodyCount, 3);   // not updated

    ZtGlobalStatus().clear();
    ZaScaling huge;
    // INT_MAX + 1 would overflow an int; the message shows the real sum 2147483648, and only the
    // records of the first set are present afterwards.
    huge.combine(a, b, INT_MAX);
    EXPECT_EQ(messages(),
              Messages{"Invalid body id 2147483648 or number of bodies does not match number in mapping."});
    EXPECT_EQ(huge.slotCount(), a.slotCount());

    ZaScaling empty;
    ZaScaling fromEmpty;
    fromEmpty.combine(empty, b, -1);   // no records: the offset is 0
    EXPECT_TRUE(fromEmpty.hasBodyScaling(1));
    EXPECT_EQ(fromEmpty.bodyCount, 2);
}
