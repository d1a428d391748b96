/*
 * Checks the ASF node layer on objects built in memory: axis rotations and bone transforms, named
 * constants with their type and overridable flags, copies of roots and bones, and lists of degrees
 * of freedom. The tests set fields directly, call the functions under test and compare the results
 * with tables or with products of the small rotation helpers. Those helpers use the row vector
 * convention, so the left factor of a product acts first. The file holds no changing state of its
 * own, and each test makes the nodes it needs.
 */
#include "ZaASFNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Radians in one degree, pi / 180. The node functions take radians, so the 20 degree axis used
// below is passed as about 0.349.
const float kDegree = 0.017453292f;

// The rows are the images of the x, y and z axes. A quarter turn makes the second row (0, 0, 1),
// so y goes to z.
ZtMatrix3 rx(float a)
{
    return ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, std::cos(a), std::sin(a)), ZtPoint(0, -std::sin(a), std::cos(a)));
}
// The minus sign is in the first row, unlike in rx and rz, because a positive turn about y takes z
// to x: at a quarter turn the third row is (1, 0, 0) and the first is (0, 0, -1).
ZtMatrix3 ry(float a)
{
    return ZtMatrix3(ZtPoint(std::cos(a), 0, -std::sin(a)), ZtPoint(0, 1, 0), ZtPoint(std::sin(a), 0, std::cos(a)));
}
ZtMatrix3 rz(float a)
{
    return ZtMatrix3(ZtPoint(std::cos(a), std::sin(a), 0), ZtPoint(-std::sin(a), std::cos(a), 0), ZtPoint(0, 0, 1));
}
ZtMatrix3 product(const ZtMatrix3& a, const ZtMatrix3& b)
{
    ZtMatrix3 m;
    m.setProduct(a, b);
    return m;
}

// Slot 0 is the angle about x, slot 1 about y and slot 2 about z, whatever order the axes are
// applied in.
ZtArray<float> angles(float x, float y, float z)
{
    ZtArray<float> a;
    a.setSize(3);
    a[0] = x;
    a[1] = y;
    a[2] = z;
    return a;
}

// Axis numbers count from 1, for x, y and z, and are listed in the order in which the rotations
// are applied.
ZtArray<int> order(int a, int b, int c)
{
    ZtArray<int> o;
    o.setSize(3);
    o[0] = a;
    o[1] = b;
    o[2] = c;
    return o;
}

TEST(ZaASFNodeTest, AxisRotationAppliesTheFirstAxisFirst)
{
    // Three different angles, one of them negative, so that a swapped axis or a wrong sign changes
    // the matrix.
    const float a = 0.3f, b = -0.7f, c = 1.1f;
    struct Case
    {
        ZtArray<int> axes;
        ZtMatrix3 expected;
    };
    const Case cases[] = {
        {order(1, 2, 3), product(product(rx(a), ry(b)), rz(c))},
        {order(3, 2, 1), product(product(rz(c), ry(b)), rx(a))},
        {order(2, 1, 3), product(product(ry(b), rx(a)), rz(c))},
    };
    for (const Case& k : cases) {
        ZtMatrix3 m;
        // The angles stay in x, y, z slots while only the order varies: for 3, 2, 1 the result
        // must be Rz(1.1) * Ry(-0.7) * Rx(0.3).
        ZaASFAxisRotation(m, angles(a, b, c), k.axes);
        EXPECT_TRUE(m.isClose(k.expected));
    }
}

TEST(ZaASFNodeTest, BoneTransformsUnderAParentBone)
{
    // A bone starts at the end of its parent, so the parent's direction times its length, (0, -40,
    // 0), is what the offset must contain. The child's own direction and length are left unset, as
    // they play no part in the expected values.
    ZaASFBone parent;
    parent.direction = ZtPoint(0, -1, 0);
    parent.length = 40;
    ZaASFBone bone;
    bone.parent = &parent;
    bone.axisAngles = angles(0, 0, 20 * kDegree);
    bone.axisOrder = order(1, 2, 3);

    // The parent system: a quarter turn about x, moved by (5, 6, 7).
    ZtCoordSystem parentSystem(ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, 0, 1), ZtPoint(0, -1, 0)), ZtPoint(5, 6, 7));
    ZtCoordSystem axis, offset;
    ZaASFComputeBoneTransforms(axis, offset, bone, parentSystem);

    const float c = std::cos(20 * kDegree), s = std::sin(20 * kDegree);
    // The axis result is the bone's own rotation alone, without the parent system and with no
    // translation.
    const float expectedAxis[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Rows of Rz(20)·Rx(90); the translation (0, -40, 0) turned by Rx(90).
    const float expectedOffset[4][4] = {{c, 0, s, 0}, {-s, 0, c, 0}, {0, -1, 0, 0}, {0, 0, -40, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(axis[i][j], expectedAxis[i][j], 1e-6) << i << "," << j;
            // The looser tolerance is for the entry -40: neighbouring floats of that size are
            // about 4e-6 apart, more than the 1e-6 used for the axis.
            EXPECT_NEAR(offset[i][j], expectedOffset[i][j], 1e-5) << i << "," << j;
        }

    // Directly under the root there is no translation.
    bone.parent = nullptr;
    // The parent system is the same as before, so the parent pointer alone decides whether there
    // is a translation. The (5, 6, 7) of that system does not show up in either case.
    ZaASFComputeBoneTransforms(axis, offset, bone, parentSystem);
    EXPECT_TRUE(offset.translation().isClose(ZtPoint(0, 0, 0)));
}

TEST(ZaASFNodeTest, TypeAndOverridableQueries)
{
    // The constants cover the ways a name and its ".type" companion can combine: x has a value but
    // no type, y has a string value but is typed as float, and z has a type and no value.
    ZaASFNode node;
    node.addConst(ZaASFFloatConst("x", 1));
    node.addConst(ZaASFStrConst("y", "t"));
    node.addConst(ZaASFStrConst("y.type", "FLOAT"));
    node.addConst(ZaASFStrConst("z.type", "Boolean"));
    node.addConst(ZaASFBooleanConst("x.overridable", true));
    node.addConst(ZaASFBooleanConst("a.b.overridable", true));
    node.addConst(ZaASFFloatConst("a.b", 2));
    node.addConst(ZaASFBooleanConst("ghost.overridable", true));
    node.addConst(ZaASFFloatConst("y.overridable", 1));

    EXPECT_TRUE(node.valueIsFloat("x"));
    // The valueIs queries fall back on the kind of the constant itself; the typeIs queries look
    // only at an explicit type.
    EXPECT_FALSE(node.typeIsFloat("x"));
    EXPECT_FALSE(node.hasType("x"));
    EXPECT_TRUE(node.hasType("y"));
    // An explicit type wins over the stored kind, and its spelling is matched without regard to
    // case, as "FLOAT" shows.
    EXPECT_TRUE(node.valueIsFloat("y"));
    EXPECT_TRUE(node.typeIsFloat("y"));
    EXPECT_FALSE(node.valueIsString("y"));
    EXPECT_TRUE(node.valueIsBoolean("z"));
    EXPECT_TRUE(node.typeIsBoolean("z"));
    EXPECT_FALSE(node.valueIsFloat("z"));

    EXPECT_TRUE(node.isOverridable("x"));
    EXPECT_FALSE(node.isOverridable("a.b"));      // a name with a '.'
    EXPECT_FALSE(node.isOverridable("ghost"));    // no constant of that name
    EXPECT_FALSE(node.isOverridable("y"));        // the flag is not boolean
    std::vector<ZtStr> names;
    // Must agree with isOverridable: of the four ".overridable" flags added above, only the one
    // for x counts.
    node.overridableConstNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "x");
}

TEST(ZaASFNodeTest, ImplicitTypesSkipTypedAndDottedNames)
{
    ZaASFNode node;
    node.addConst(ZaASFFloatConst("f", 1));
    node.addConst(ZaASFStrConst("s", "t"));
    node.addConst(ZaASFBooleanConst("b", true));
    node.addConst(ZaASFStrConst("typed", "t"));
    node.addConst(ZaASFStrConst("typed.type", "int"));
    node.addImplicitTypeConsts();
    node.addImplicitTypeConsts();   // nothing left to add
    // Five constants were added by hand, and f, s and b each gain a type: 5 + 3 = 8. The dotted
    // "typed.type" gets no type of its own, and the second call finds the new ones in place.
    EXPECT_EQ(node.consts.count(), 8);
    EXPECT_EQ(static_cast<ZaASFStrConst*>(node.findConst("f.type"))->value, "float");
    EXPECT_EQ(static_cast<ZaASFStrConst*>(node.findConst("s.type"))->value, "string");
    // A boolean constant gets the implicit type "float", not a boolean one.
    EXPECT_EQ(static_cast<ZaASFStrConst*>(node.findConst("b.type"))->value, "float");
    EXPECT_EQ(static_cast<ZaASFStrConst*>(node.findConst("typed.type"))->value, "int");
}

TEST(ZaASFNodeTest, CopiesKeepEverything)
{
    ZaASFRoot root;
    root.bodymass = 70;
    root.cofmass = ZtPoint(1, 2, 3);
    root.addConst(ZaASFFloatConst("w", 2));
    root.addAttr(ZaASFAttr("colour"));
    root.dofs.append(ZaASFDof_TX)->min = -5;
    root.scale[1] = 2;
    ZaASFRoot copy(root);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.bodymass, 70.0f);
    ASSERT_TRUE(copy.cofmass);
    EXPECT_EQ(copy.cofmass->y, 2.0f);
    ASSERT_TRUE(copy.findConst("w"));
    // The copy must own separate constants and entries; equal pointers here would mean that
    // changing one root changes the other.
    EXPECT_NE(copy.findConst("w"), root.findConst("w"));
    EXPECT_TRUE(copy.findAttr("colour"));
    EXPECT_EQ(copy.dofs.entries[0]->min, -5.0f);
    EXPECT_NE(copy.dofs.entries[0], root.dofs.entries[0]);
    EXPECT_EQ(copy.scale[1], 2.0f);
    EXPECT_TRUE(copy.isRoot());
    EXPECT_FALSE(copy.isBone());

    ZaASFBone parent;
    ZaASFBone bone;
    bone.parent = &parent;
    bone.parentScaleCompensate = false;
    ZaASFBone boneCopy(bone);
    // A bone pointer is copied as it is, so whoever copies a whole skeleton has to point the
    // copies at each other afterwards.
    EXPECT_EQ(boneCopy.parent, &parent);   // still the source's until relinked
    // The setting can also be absent, so the test first checks that it is present and then that
    // its value is false.
    ASSERT_TRUE(boneCopy.parentScaleCompensate);
    EXPECT_FALSE(*boneCopy.parentScaleCompensate);
    EXPECT_FALSE(boneCopy.hasValidAxisOrder());
    boneCopy.axisOrder = order(3, 1, 2);
    EXPECT_TRUE(boneCopy.hasValidAxisOrder());

    ZaASFNode plain;
    EXPECT_FALSE(plain.isRoot() || plain.isBone());
    EXPECT_EQ(plain.checkWord.value(), 0xaaabbcULL);
}

TEST(ZaASFNodeTest, DofLists)
{
    ZaASFDofList group;
    group.name = "arm";
    group.append(ZaASFDof_RX)->max = 1.5f;
    group.append(ZaASFDof_RY);

    ZaASFDofList list;
    list.append(ZaASFDof_TX);
    list.append(ZaASFDof_RZ);
    // This entry takes its limits from the group, which must outlive the list; it is therefore
    // declared first.
    list.append(ZaASFDof_RX)->group = &group;
    list.append(ZaASFDof_SY);

    EXPECT_EQ(list.indexOf(ZaASFDof_RZ), 1);
    EXPECT_EQ(list.indexOf(ZaASFDof_TY), -1);
    // TX, RZ and SY count as own entries; RX does not, since it refers to a group.
    EXPECT_EQ(list.ownEntryCount(), 3);
    EXPECT_EQ(list.scaleEntryCount(), 1);
    EXPECT_TRUE(list.hasGroupEntries());
    EXPECT_TRUE(list.hasOwnEntries());
    EXPECT_TRUE(list.hasTranslation());
    EXPECT_TRUE(list.hasRotation());
    EXPECT_TRUE(list.refersToGroup("arm"));
    EXPECT_TRUE(list.refersToGroup("arm", ZaASFDof_RX));
    EXPECT_FALSE(list.refersToGroup("arm", ZaASFDof_RZ));
    // Translations and scales are left out, but the RX that refers to a group is kept: RZ then RX
    // gives 3, 1.
    ZtDArray<int> rotations = list.rotationOrder();
    ASSERT_EQ(rotations.count(), 2);
    EXPECT_EQ(rotations[0], 3);
    EXPECT_EQ(rotations[1], 1);

    ASSERT_TRUE(list.limitsOf(ZaASFDof_RX));
    // The limits come from the group's RX entry, found by following the pointer, and not from the
    // list's own.
    EXPECT_EQ(list.limitsOf(ZaASFDof_RX)->max, 1.5f);
    EXPECT_EQ(list.limitsOf(ZaASFDof_TX), list.entries[0]);
    EXPECT_EQ(list.limitsOf(ZaASFDof_TZ), nullptr);

    // Groups that refer to each other end the walk.
    group.entries[0]->group = &list;
    // RX now leads from the list to the group and back, with no entry holding limits, so the
    // answer is null instead of an endless loop.
    EXPECT_EQ(list.limitsOf(ZaASFDof_RX), nullptr);
    group.entries[0]->group = nullptr;

    ZaASFDofList copy;
    // Assignment must replace what was there: the count below is 4, not 5.
    copy.append(ZaASFDof_L);
    copy = list;
    ASSERT_EQ(copy.count(), 4);
    EXPECT_EQ(copy.entries[2]->group, &group);
    EXPECT_NE(copy.entries[0], list.entries[0]);
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_TRUE(copy.name.isNull());

    EXPECT_EQ(ZaASFDofTypeFromName("Rz", false), ZaASFDof_RZ);
    // Scale names are recognised only when the second argument is true; 0 means that no type
    // matched.
    EXPECT_EQ(ZaASFDofTypeFromName("sx", false), 0);
    EXPECT_EQ(ZaASFDofTypeFromName("SX", true), ZaASFDof_SX);
    EXPECT_STREQ(ZaASFDofName(ZaASFDof_L), "l");
    EXPECT_EQ(ZaASFDofName(11), nullptr);
}

TEST(ZaASFNodeTest, ConstantKinds)
{
    const ZaASFBooleanConst b("b", true);
    const ZaASFStrConst s;
    const ZaASFFloatConst f("f", 3);
    const ZaASFConst* all[] = {&b, &s, &f};
    for (const ZaASFConst* c : all) {
        EXPECT_FALSE(c->isInt() || c->isDouble() || c->isTimecode() || c->isUserDefined());
        // The caller owns the clone. It is deleted through the base pointer, which needs a virtual
        // destructor in ZaASFConst.
        ZaASFConst* clone = c->clone();
        EXPECT_EQ(clone->isBoolean(), c->isBoolean());
        EXPECT_EQ(clone->isString(), c->isString());
        EXPECT_EQ(clone->isFloat(), c->isFloat());
        EXPECT_EQ(clone->name, c->name);
        delete clone;
    }
    EXPECT_TRUE(s.name.isNull() && s.value.isNull());
    // With no limit given, the lower bound is the most negative float, so it excludes no finite
    // value.
    EXPECT_EQ(f.lower, -FLT_MAX);
    EXPECT_EQ(f.fixedKind, 2);
    EXPECT_EQ(f.fixedIndex, -1);
}

}  // namespace
