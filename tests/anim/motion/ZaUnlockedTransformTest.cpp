/*
 * Applies single transforms to a coordinate system, with values read from a frame, and compares
 * the resulting rows with hand-written matrices or with products reckoned by the small matrix
 * helpers here. A transform finds its value by system variable id, counted from 1, either directly
 * or through a combination of coefficients, ids and a constant; setValue takes the same path back
 * into the frame. The remaining tests cover codes, names, printed text and equality. Each test
 * builds its own frame and coordinate system, so writes made by one are not seen by another.
 */
#include "ZaUnlockedTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaFrame.h"
#include "ZtCoordSystem.h"

namespace {

// A quarter turn in radians, which makes the expected matrix entries 0, 1 or -1.
const float kHalfPi = static_cast<float>(M_PI / 2);

std::vector<int> idsOf(const ZaUnlockedTransform& t)
{
    // Held in a local so that both pointers below come from one array that outlives the copy.
    const ZtDArray<int> ids = t.sysVarIds();
    return std::vector<int>(ids.items(), ids.items() + ids.count());
}

std::string textOf(const ZaUnlockedTransform& t)
{
    std::ostringstream out;
    t.printOn(out);
    return out.str();
}

void expectRows(const ZtCoordSystem& cs, const float (&rows)[4][4], const char* what)
{
    // The float cosine of kHalfPi is about -4e-8 rather than 0, so the comparison needs a
    // tolerance.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rows[r][c], cs.m[r][c], 1e-6) << what << " row " << r << " column " << c;
}

// 4x4 matrices of row-vector elementary moves and their product, written out here so that
// the transforms are checked against an independent reckoning.
struct Matrix
{
    float m[4][4];
};

Matrix identity()
{
    return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    // The braces zero the entries, which the loop then adds to. With row vectors the left factor
    // acts first: v * (a * b) equals (v * a) * b.
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.m[r][c] += a.m[r][k] * b.m[k][c];
    return out;
}

Matrix translationX(float d)
{
    Matrix t = identity();
    // Row 3 holds the origin, the same layout expectRows assumes for ZtCoordSystem.
    t.m[3][0] = d;
    return t;
}

Matrix rotationZ(float a)
{
    Matrix r = identity();
    // Row 0 is the image of the X axis. For kHalfPi it becomes (0, 1, 0), so X turns onto Y, in
    // agreement with the "rz" row further down.
    r.m[0][0] = std::cos(a);
    r.m[0][1] = std::sin(a);
    r.m[1][0] = -std::sin(a);
    r.m[1][1] = std::cos(a);
    return r;
}

// ---------------------------------------------------------------- applying

TEST(ZaUnlockedTransformTest, RotationAboutXByHalfATurnOnTheIdentity)
{
    ZaFrame frame = frameOf({kHalfPi});
    ZtCoordSystem cs;
    ZaRotation(0, 1).applyTo(frame, cs);
    // Y turns onto Z and Z onto minus Y. Swapping the signs would describe the opposite sense of
    // rotation.
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    expectRows(cs, rows, "rx");
}

TEST(ZaUnlockedTransformTest, ElementaryMovesOfEveryKindAndAxis)
{
    struct Case
    {
        const char* what;
        std::shared_ptr<ZaUnlockedTransform> transform;
        float rows[4][4];
    };
    // With one term of coefficient 1, a combination gives the frame value plus its constant, so
    // "crz" must match "rz" and "cty" moves by kHalfPi + 1. These constructors take coefficients
    // before ids, whereas the list's append and ZaNewCombTransform take ids first.
    const ZtDArray<float> one = arrayOf<float>({1});
    const ZtDArray<int> id1 = arrayOf<int>({1});
    const Case cases[] = {
        {"ry", std::make_shared<ZaRotation>(1, 1), {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
        {"rz", std::make_shared<ZaRotation>(2, 1), {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"crz", std::make_shared<ZaCombRotation>(2, one, id1, 0.0f),
         {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"tx", std::make_shared<ZaTranslation>(0, 1), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {kHalfPi, 0, 0, 1}}},
        {"tz", std::make_shared<ZaTranslation>(2, 1), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, kHalfPi, 1}}},
        {"cty", std::make_shared<ZaCombTranslation>(1, one, id1, 1.0f),
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, kHalfPi + 1, 0, 1}}},
        {"bad axis", std::make_shared<ZaRotation>(3, 1), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    const ZaFrame frame = frameOf({kHalfPi});
    for (const Case& c : cases) {
        ZtCoordSystem cs;
        c.transform->applyTo(frame, cs);
        expectRows(cs, c.rows, c.what);
    }
}

TEST(ZaUnlockedTransformTest, TranslationMovesAlongTheCurrentAxis)
{
    ZtCoordSystem cs;
    // The system's own Y axis now points along the outer Z. Moving 2 along it adds 2 * (0, 0, 1)
    // to the origin (5, 0, 0), giving (5, 0, 2); a move along the outer Y would give (5, 2, 0).
    cs.m[1][0] = 0;
    cs.m[1][1] = 0;
    cs.m[1][2] = 1;
    cs.m[3][0] = 5;
    ZaTranslation(1, 2).applyTo(frameOf({0, 2}), cs);
    EXPECT_EQ(5, cs.m[3][0]);
    EXPECT_EQ(0, cs.m[3][1]);
    EXPECT_EQ(2, cs.m[3][2]);
    EXPECT_EQ(1, cs.m[3][3]);
}

TEST(ZaUnlockedTransformTest, AListActsAsTheProductLastToFirst)
{
    const ZaFrame frame = frameOf({1, kHalfPi});
    const ZaTranslation tx(0, 1);
    const ZaRotation rz(2, 2);

    // Each new move acts in the axes left by the earlier ones. Here the origin moves to (1, 0, 0)
    // and the turn leaves it there; in the second case X already points along Y, so the origin
    // ends at (0, 1, 0).
    ZtCoordSystem first;   // tx, then rz
    tx.applyTo(frame, first);
    rz.applyTo(frame, first);
    ZtCoordSystem second;  // rz, then tx
    rz.applyTo(frame, second);
    tx.applyTo(frame, second);

    EXPECT_NEAR(1, first.m[3][0], 1e-6);
    EXPECT_NEAR(0, first.m[3][1], 1e-6);
    EXPECT_NEAR(0, second.m[3][0], 1e-6);
    EXPECT_NEAR(1, second.m[3][1], 1e-6);

    // The transform applied last becomes the left factor, so the product runs against list order.
    const Matrix expectedFirst = multiply(rotationZ(kHalfPi), translationX(1));
    const Matrix expectedSecond = multiply(translationX(1), rotationZ(kHalfPi));
    expectRows(first, expectedFirst.m, "tx, rz");
    expectRows(second, expectedSecond.m, "rz, tx");
}

// ---------------------------------------------------------------- simple kinds

TEST(ZaUnlockedTransformTest, ALockedTransformNeitherReadsNorWrites)
{
    ZaFrame frame = frameOf({3, 4});
    // The casts give both pointers one type, without which the braced list has no element type.
    // Both forms make a locked transform: leaving out the id and passing 0.
    for (const ZaUnlockedTransform* t : {static_cast<const ZaUnlockedTransform*>(new ZaTranslation(1)),
                                         static_cast<const ZaUnlockedTransform*>(new ZaRotation(0, 0))}) {
        ZtCoordSystem cs;
        cs.m[3][0] = 7;
        t->applyTo(frame, cs);
        t->setValue(frame, 9);
        // The origin set beforehand has to survive, which shows that applyTo left the system alone
        // rather than resetting it.
        EXPECT_TRUE(cs.isClose(ZtCoordSystem(ZtMatrix3(), ZtPoint(7, 0, 0)))) << t->kindName(false);
        EXPECT_EQ(std::vector<float>({3, 4}), valuesOf(frame));
        EXPECT_TRUE(idsOf(*t).empty());
        EXPECT_FALSE(t->usesSysVar(0));
        // Deleting through the base type relies on a virtual destructor. The checks above are
        // EXPECTs, which do not leave the loop, so this line is reached even when one fails.
        delete t;
    }
}

TEST(ZaUnlockedTransformTest, AnIdTheFrameLacksReadsZeroAndWritesNothing)
{
    // The frame has two values, so 3 is the first id past the end. The largest int catches a
    // bounds test that adds to the id and overflows.
    for (int id : {3, 100, -1, 2147483647}) {
        ZaFrame frame = frameOf({3, 4});
        const ZaTranslation tx(0, id);
        const ZaRotation rx(0, id);
        EXPECT_EQ(0.0f, tx.value(frame)) << id;
        EXPECT_EQ(0.0f, rx.value(frame)) << id;
        tx.setValue(frame, 9);
        rx.setValue(frame, 9);
        EXPECT_EQ(std::vector<float>({3, 4}), valuesOf(frame)) << id;
        // A value read as zero also means no move, so the system stays at the identity.
        ZtCoordSystem cs;
        tx.applyTo(frame, cs);
        rx.applyTo(frame, cs);
        EXPECT_TRUE(cs.isClose(ZtCoordSystem())) << id;
    }
}

TEST(ZaUnlockedTransformTest, SimpleValuesAndIds)
{
    ZaFrame frame = frameOf({3, 4});
    ZaTranslation t(1, 2);
    EXPECT_EQ(4.0f, t.value(frame));
    t.setValue(frame, 8);
    EXPECT_EQ(std::vector<float>({3, 8}), valuesOf(frame));
    EXPECT_EQ(std::vector<int>({2}), idsOf(t));
    EXPECT_TRUE(t.usesSysVar(2));
    EXPECT_FALSE(t.usesSysVar(1));

    // The id is changed through the base type, as code that holds only ZaUnlockedTransform
    // pointers would do it.
    ZaUnlockedTransform& base = t;
    base.setSysVarId(1);
    EXPECT_EQ(1, t.sysVarId());
    EXPECT_EQ(3.0f, t.value(frame));

    ZaTranslation copy(t);
    EXPECT_TRUE(copy == t);
    EXPECT_EQ(ZaKindTranslation, copy.kind());
    EXPECT_EQ(1, copy.axis());
    EXPECT_FALSE(t.kindHook(nullptr));
}

// ---------------------------------------------------------------- combinations

TEST(ZaUnlockedTransformTest, CombinationKindsReadAndWriteThroughTheirCombination)
{
    ZaFrame frame = frameOf({1, 1});
    ZaCombTranslation ct(0, arrayOf<float>({2, 1}), arrayOf<int>({1, 2}), 1.0f);
    // 1 + 2 * 1 + 1 * 1 = 4.
    EXPECT_EQ(4.0f, ct.value(frame));
    // Many pairs of values give 9. The missing 5 is shared in proportion to the coefficients:
    // divided by 2 * 2 + 1 * 1 it gives steps of 2 and 1, hence 3 and 2, and 1 + 2 * 3 + 1 * 2 =
    // 9.
    ct.setValue(frame, 9);
    EXPECT_EQ(std::vector<float>({3, 2}), valuesOf(frame));

    // Variable 2 appears in two terms, and its id is reported twice, in term order.
    ZaCombRotation cr(1, arrayOf<float>({1, 1, 1}), arrayOf<int>({2, 1, 2}), 0.0f);
    EXPECT_EQ(std::vector<int>({2, 1, 2}), idsOf(cr));
    EXPECT_TRUE(cr.usesSysVar(1));
    EXPECT_FALSE(cr.usesSysVar(3));
    cr.setSysVarId(5);   // nothing for a combination
    EXPECT_EQ(std::vector<int>({2, 1, 2}), idsOf(cr));
    // combination() gives the address of the transform's own combination, not of a copy; for
    // simple kinds it is null, so callers must check.
    EXPECT_EQ(&cr.sysVarComb(), cr.combination());
    EXPECT_EQ(nullptr, ZaRotation(0, 1).combination());

    // sysVarComb() is a live reference, so a term added through it shows up in the transform at
    // once.
    cr.sysVarComb().addTerm(3, 0.5f);
    EXPECT_EQ(std::vector<int>({2, 1, 2, 3}), idsOf(cr));
    EXPECT_FALSE(cr.kindHook(nullptr));
}

// ---------------------------------------------------------------- codes and names

TEST(ZaUnlockedTransformTest, DofCodesAndChannelIndices)
{
    struct Case { int kind; int axis; int dof; int channel; };
    // DOF codes put translations first, 1 to 3, then rotations, 4 to 6; channels put rotations
    // first, 0 to 2, then translations, 3 to 5. With a bad axis the code falls back to the X axis
    // of the kind, but the channel is 3 for both kinds, so for such a rotation the code says rx
    // while the channel is that of tx.
    const Case cases[] = {
        {0, 0, 1, 3}, {0, 1, 2, 4}, {0, 2, 3, 5}, {1, 0, 1, 3}, {1, 2, 3, 5},
        {2, 0, 4, 0}, {2, 1, 5, 1}, {2, 2, 6, 2}, {3, 1, 5, 1}, {3, 2, 6, 2},
        {0, 3, 1, 3}, {0, -1, 1, 3}, {2, 3, 4, 3}, {3, -1, 4, 3},
    };
    // Code and channel depend on kind and axis alone, so empty combinations will do.
    const ZtDArray<float> none;
    const ZtDArray<int> noIds;
    for (const Case& c : cases) {
        std::unique_ptr<ZaUnlockedTransform> t;
        switch (c.kind) {
        case 0: t.reset(new ZaTranslation(c.axis, 1)); break;
        case 1: t.reset(new ZaCombTranslation(c.axis, none, noIds, 0)); break;
        case 2: t.reset(new ZaRotation(c.axis, 1)); break;
        default: t.reset(new ZaCombRotation(c.axis, none, noIds, 0)); break;
        }
        EXPECT_EQ(c.dof, t->dofCode()) << c.kind << " " << c.axis;
        EXPECT_EQ(c.channel, t->channelIndex()) << c.kind << " " << c.axis;
    }
}

TEST(ZaUnlockedTransformTest, KindAndAxisNames)
{
    const char* const full[] = {"Translation", "Combination Translation", "Rotation", "Combination Rotation", "", ""};
    const char* const brief[] = {"T", "CT", "R", "CR", "", ""};
    // The last two kinds are out of range. They give an empty string and not null, which
    // EXPECT_STREQ tells apart.
    const int kinds[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(full[i], ZaTransformKindName(kinds[i], false));
        EXPECT_STREQ(brief[i], ZaTransformKindName(kinds[i], true));
    }
    EXPECT_STREQ("Combination Rotation", ZaCombRotation(0, ZtDArray<float>(), ZtDArray<int>(), 0).kindName(false));

    const char* const axesFull[] = {"XAxis", "YAxis", "ZAxis", ""};
    const char* const axesBrief[] = {"X", "Y", "Z", ""};
    for (int axis = 0; axis < 4; ++axis) {
        EXPECT_STREQ(axesFull[axis], ZaRotation(axis, 1).axisName(false));
        EXPECT_STREQ(axesBrief[axis], ZaRotation(axis, 1).axisName(true));
    }
}

TEST(ZaUnlockedTransformTest, DofNames)
{
    struct Case { const char* name; int code; };
    // Case is ignored, but the whole name has to match: "rzz" is refused although it starts with a
    // valid name.
    const Case cases[] = {
        {"tx", 1}, {"ty", 2}, {"tz", 3}, {"rx", 4}, {"ry", 5}, {"rz", 6}, {"RZ", 6}, {"Tx", 1},
        {"r z", -1}, {"r", -1}, {"", -1}, {"rzz", -1}, {"x", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, ZaDOFCodeFromName(c.name)) << c.name;
    EXPECT_EQ(-1, ZaDOFCodeFromName(nullptr));
    const char* const names[] = {"", "tx", "ty", "tz", "rx", "ry", "rz", ""};
    for (int code = 0; code < 8; ++code)
        EXPECT_STREQ(names[code], ZaDOFName(code));
    EXPECT_STREQ("", ZaDOFName(-1));
}

// ---------------------------------------------------------------- text and equality

TEST(ZaUnlockedTransformTest, TextForms)
{
    EXPECT_EQ("Translation  YAxis  4", textOf(ZaTranslation(1, 4)));
    EXPECT_EQ("Rotation  XAxis  0", textOf(ZaRotation(0, 0)));
    // In printed text axis 7 appears as ZAxis, while axisName gives an empty string for axis 3.
    EXPECT_EQ("Rotation  ZAxis  2", textOf(ZaRotation(7, 2)));
    // Ids come first, then coefficients, with no line end after the last one. The constant 0.5 is
    // not printed, so combinations that differ only in it give the same text; use equality to tell
    // them apart.
    EXPECT_EQ("CombTranslation  XAxis  \n"
              "  System Variables:\n"
              "  3\n"
              "  7\n"
              "  Coefficients:\n"
              "  1\n"
              "  0.25",
              textOf(ZaCombTranslation(0, arrayOf<float>({1, 0.25f}), arrayOf<int>({3, 7}), 0.5f)));
    EXPECT_EQ("CombRotation  ZAxis  \n"
              "  System Variables:\n"
              "  Coefficients:\n",
              textOf(ZaCombRotation(2, ZtDArray<float>(), ZtDArray<int>(), 0.5f)));
}

TEST(ZaUnlockedTransformTest, Equality)
{
    const ZaCombTranslation ab(0, arrayOf<float>({1, 2}), arrayOf<int>({1, 2}), 0);
    // The same sum as ab with its terms swapped. Equality compares term by term, so the two are
    // not equal.
    const ZaCombTranslation ba(0, arrayOf<float>({2, 1}), arrayOf<int>({2, 1}), 0);
    const ZaCombTranslation ab2(0, arrayOf<float>({1, 2}), arrayOf<int>({1, 2}), 0);
    const ZaCombTranslation otherConstant(0, arrayOf<float>({1, 2}), arrayOf<int>({1, 2}), 1);
    const ZaCombTranslation nan(0, arrayOf<float>({std::nanf("")}), arrayOf<int>({1}), 0);
    const ZaCombRotation rotation(0, arrayOf<float>({1, 2}), arrayOf<int>({1, 2}), 0);
    EXPECT_TRUE(ab == ab2);
    EXPECT_FALSE(ab != ab2);
    EXPECT_FALSE(ab == ba);
    EXPECT_FALSE(ab == otherConstant);
    // NaN differs from itself, so a shortcut that took an object as equal to itself would break
    // this check.
    EXPECT_FALSE(nan == nan);
    // The kinds are compared from both sides, since the left operand could decide which comparison
    // runs.
    EXPECT_FALSE(ab == rotation);
    EXPECT_FALSE(rotation == ab);

    EXPECT_TRUE(ZaTranslation(0, 1) == ZaTranslation(0, 1));
    EXPECT_FALSE(ZaTranslation(0, 1) == ZaTranslation(0, 2));
    EXPECT_FALSE(ZaTranslation(0, 1) == ZaTranslation(1, 1));
    EXPECT_FALSE(ZaTranslation(0, 1) == ZaRotation(0, 1));
    EXPECT_FALSE(ZaRotation(0, 1) == ZaTranslation(0, 1));
    EXPECT_FALSE(ZaTranslation(0, 1) == ab);
}

}  // namespace
