/*
 * Builds transform lists from short code and id pairs, runs one operation on each and compares the
 * outcome with text or plain vectors. The text comes from transformsOf, which shows the transforms
 * in list order, so order and driving variables are checked together. Codes 1 to 6 stand for tx,
 * ty, tz, rx, ry and rz; id 0 is a locked transform and a positive id names the system variable
 * that drives it. No list is shared between tests, so they can run in any order.
 */
#include "ZaUnlockedTransformList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MotionTestUtil.h"

namespace {

// A list from (code, id) pairs; an id below 0 makes a combination with constant 0.5 and
// one term (id -id, coefficient 2).
ZaUnlockedTransformList listOf(std::initializer_list<std::pair<int, int>> items)
{
    ZaUnlockedTransformList list;
    for (const auto& item : items) {
        // The sign of the id picks the append overload: {2, -4} gives a combination that prints as
        // "ty=(0.5+4*2)", while {2, 0} gives a locked ty.
        if (item.second < 0)
            list.append(item.first, arrayOf<int>({-item.second}), arrayOf<float>({2.0f}), 0.5f);
        else
            list.append(item.first, item.second);
    }
    return list;
}

std::vector<int> valuesOf(const ZtArray<int>& a)
{
    return std::vector<int>(a.items(), a.items() + a.count());
}

TEST(ZaTransformFactoriesTest, CodesGiveAxisKindAndClass)
{
    struct Case { int dof; int axis; int kind; const char* name; };
    const Case cases[] = {
        {1, 0, ZaKindTranslation, "tx"}, {2, 1, ZaKindTranslation, "ty"}, {3, 2, ZaKindTranslation, "tz"},
        {4, 0, ZaKindRotation, "rx"},    {5, 1, ZaKindRotation, "ry"},    {6, 2, ZaKindRotation, "rz"},
    };
    for (const Case& c : cases) {
        // -7 is neither an axis nor a kind, so an output left unwritten shows up in the
        // comparison.
        int axis = -7, kind = -7;
        ZaDOFAxisAndKind(c.dof, axis, kind);
        EXPECT_EQ(c.axis, axis) << c.dof;
        EXPECT_EQ(c.kind, kind) << c.dof;
        std::unique_ptr<ZaUnlockedTransform> t(ZaNewTransform(c.dof, 9));
        ASSERT_TRUE(t) << c.dof;
        EXPECT_EQ(c.dof, t->dofCode());
        std::unique_ptr<ZaUnlockedTransform> comb(
            ZaNewCombTransform(c.dof, arrayOf<int>({3}), arrayOf<float>({1.5f}), 2.0f));
        ASSERT_TRUE(comb);
        // Each combination kind is numbered one above its simple kind, so the kind constants
        // cannot be renumbered freely.
        EXPECT_EQ(c.kind + 1, comb->kind());
        // The copy is made through the base type, yet must keep the combination class and its
        // terms to compare equal.
        std::unique_ptr<ZaUnlockedTransform> copy(ZaCopyTransform(*comb));
        EXPECT_TRUE(*copy == *comb);
        EXPECT_NE(copy.get(), comb.get());
    }
    // 0 and 7 lie just outside the valid codes. A bad code leaves both outputs as they were and
    // makes the factories return null, so callers have to test the pointer.
    for (int bad : {0, 7, -1}) {
        int axis = -7, kind = -7;
        ZaDOFAxisAndKind(bad, axis, kind);
        EXPECT_EQ(-7, axis);
        EXPECT_EQ(-7, kind);
        EXPECT_EQ(nullptr, ZaNewTransform(bad, 1));
        EXPECT_EQ(nullptr, ZaNewCombTransform(bad, ZtDArray<int>(), ZtDArray<float>(), 0.0f));
    }
}

TEST(ZaUnlockedTransformListTest, NormalizePlacesLockedDOFsAfterTheirAnchors)
{
    // Driven transforms keep their relative order. A locked one is placed by the chain tx, ty, tz,
    // rz, ry, rx: tx goes to the front, the others go right after their predecessor. With driven
    // tz and rx, locked tx goes first, ty after it, rz after tz and ry after rz. A locked
    // transform whose predecessor is absent is dropped, as tz is in the last row, where there is
    // no ty.
    struct Case { const char* what; ZaUnlockedTransformList list; const char* expected; };
    const Case cases[] = {
        {"six locked", listOf({{4, 0}, {5, 0}, {6, 0}, {1, 0}, {2, 0}, {3, 0}}), "tx=0 ty=0 tz=0 rz=0 ry=0 rx=0"},
        {"driven rotations then locked translations", listOf({{6, 1}, {5, 2}, {4, 3}, {1, 0}, {2, 0}, {3, 0}}),
         "tx=0 ty=0 tz=0 rz=1 ry=2 rx=3"},
        {"driven tx rx ry rz, locked ty tz", listOf({{1, 1}, {4, 2}, {5, 3}, {6, 4}, {2, 0}, {3, 0}}),
         "tx=1 ty=0 tz=0 rx=2 ry=3 rz=4"},
        {"a driven combination counts as driven", listOf({{3, -8}, {4, 7}, {1, 0}, {2, 0}, {6, 0}, {5, 0}}),
         "tx=0 ty=0 tz=(0.5+8*2) rz=0 ry=0 rx=7"},
        {"surplus locked transforms go", listOf({{1, 0}, {1, 0}, {4, 5}, {4, 0}}), "tx=0 rx=5"},
        {"no anchor, nothing inserted", listOf({{2, 0}, {6, 0}}), ""},
        {"driven order kept", listOf({{5, 2}, {1, 1}, {3, 0}}), "ry=2 tx=1"},
    };
    for (const Case& c : cases) {
        // normalize edits in place and the table is const, so it works on a copy.
        ZaUnlockedTransformList list(c.list);
        list.normalize();
        EXPECT_EQ(c.expected, transformsOf(list)) << c.what;
    }
}

TEST(ZaUnlockedTransformListTest, AddMissingDOFs)
{
    ZaUnlockedTransformList empty;
    empty.addMissingDOFs();
    EXPECT_EQ("tx=0 ty=0 tz=0 rz=0 ry=0 rx=0", transformsOf(empty));

    // The driven ty stays a combination; only the five absent DOFs are added, locked, around it.
    ZaUnlockedTransformList onlyY = listOf({{2, -4}});
    onlyY.addMissingDOFs();
    EXPECT_EQ("tx=0 ty=(0.5+4*2) tz=0 rz=0 ry=0 rx=0", transformsOf(onlyY));
}

TEST(ZaUnlockedTransformListTest, EditsAndDeepCopies)
{
    ZaUnlockedTransformList list = listOf({{1, 1}, {2, 2}});
    // Starting from tx ty, this gives tx rz ty; the next call adds rx at the end and the third
    // puts tz in front, so rz ends at index 2.
    list.insert(1, 6, 3);
    list.insert(99, 4, 4);   // outside: appended
    list.insert(0, 3, arrayOf<int>({5}), arrayOf<float>({1.0f}), 0.0f);
    EXPECT_EQ("tz=(0+5*1) tx=1 rz=3 ty=2 rx=4", transformsOf(list));
    list.insert(0, 9, 1);    // a bad code adds nothing
    EXPECT_EQ(5, list.count());

    ZaRotation ry(1, 8);
    list.replace(2, ry);
    list.replace(5, ry);     // outside: nothing
    list.replace(-1, ry);
    EXPECT_EQ("tz=(0+5*1) tx=1 ry=8 ty=2 rx=4", transformsOf(list));
    // The argument is the very element being replaced, so it has to be copied before the old one
    // is destroyed.
    list.replace(2, *list[2]);   // a transform replaced by a copy of itself
    EXPECT_EQ("tz=(0+5*1) tx=1 ry=8 ty=2 rx=4", transformsOf(list));

    ZaUnlockedTransformList copy(list);
    ZaUnlockedTransformList assigned;
    assigned = list;
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_NE(list[i], copy[i]);
        EXPECT_NE(list[i], assigned[i]);
    }
    // Changing the source after copying shows that the copy holds no pointer into it.
    list[1]->setSysVarId(42);
    EXPECT_EQ("tz=(0+5*1) tx=1 ry=8 ty=2 rx=4", transformsOf(copy));
    // Assignment that cleared the target before reading the source would leave this list empty.
    assigned = assigned;
    EXPECT_EQ(5, assigned.count());
}

TEST(ZaUnlockedTransformListTest, QueriesByAxisAndDOF)
{
    // tx combination, ty locked, rz 6, rx 4, ry locked; no tz
    ZaUnlockedTransformList list = listOf({{1, -3}, {2, 0}, {6, 6}, {4, 4}, {5, 0}});
    EXPECT_EQ(nullptr, list.txTransform());           // combinations are not simple
    EXPECT_EQ(list[0], list.transformForDOF(1));
    EXPECT_EQ(list[0], list.find(ZaKindCombTranslation, 0));
    EXPECT_EQ(list[1], list.tyTransform());
    EXPECT_EQ(nullptr, list.tzTransform());
    EXPECT_EQ(nullptr, list.transformForDOF(7));
    EXPECT_EQ(list[2], list.transformForChannel(2));  // channel 2: Z rotation
    // The id is 0 for a combination as well as for a locked transform; hasUnlockedTX below tells
    // the two apart.
    EXPECT_EQ(0, list.txSysVarId());
    EXPECT_EQ(6, list.rzSysVarId());
    EXPECT_EQ(4, list.rxSysVarId());
    EXPECT_EQ(0, list.rySysVarId());

    EXPECT_TRUE(list.hasUnlockedTX());
    EXPECT_FALSE(list.hasUnlockedTY());
    EXPECT_FALSE(list.hasUnlockedTZ());
    EXPECT_TRUE(list.hasUnlockedRX());
    EXPECT_FALSE(list.hasUnlockedRY());
    EXPECT_TRUE(list.hasUnlockedRZ());
    EXPECT_TRUE(list.hasUnlockedTranslation());
    EXPECT_TRUE(list.hasUnlockedRotation());
    EXPECT_FALSE(listOf({{1, 0}, {4, 0}}).hasUnlockedRotation());

    ZtList<int> codes;
    // The 99 must vanish: dofCodes replaces the contents, then fills up to six entries with -1.
    codes.append(99);
    listOf({{1, 0}, {6, 0}, {5, 0}, {4, 0}}).dofCodes(codes);
    std::vector<int> got;
    for (ZtList<int>::ReadRange r(codes); r.begin != r.end; r.begin.next())
        got.push_back(ZtList<int>::cell(r.begin));
    EXPECT_EQ((std::vector<int>{1, 6, 5, 4, -1, -1}), got);

    ZtDArray<int> order;
    // rotationOrder fills the size it is given, so the array is sized first. Entries are axes
    // counted from 1 in list order, locked ones included: rz, rx, ry give 3, 1, 2.
    order.resize(3, 0);
    list.rotationOrder(order);
    EXPECT_EQ((std::vector<int>{3, 1, 2}), valuesOf(order));
    ZtDArray<int> small;
    small.resize(1, 0);
    list.rotationOrder(small);   // no more than the array holds
    EXPECT_EQ((std::vector<int>{3}), valuesOf(small));
    int axes[3] = {0, 0, 0};
    list.rotationAxes(axes);
    EXPECT_EQ(3, axes[0]);
    EXPECT_EQ(1, axes[1]);
    EXPECT_EQ(2, axes[2]);

    ZtDArray<int> driven;
    // Unlike rotationOrder, this call sets the size itself: the 9 goes and the locked ry is left
    // out.
    driven.append(9);
    list.drivenRotationOrder(driven);
    EXPECT_EQ((std::vector<int>{3, 1}), valuesOf(driven));
}

TEST(ZaUnlockedTransformListTest, SystemVariableIdsAndRenumbering)
{
    ZaUnlockedTransformList list;
    list.append(1, 2);
    list.append(5, arrayOf<int>({5, 2}), arrayOf<float>({1.0f, 1.0f}), 0.0f);
    list.append(6, 5);
    list.append(3, 0);

    ZtDArray<int> all, translations, rotations;
    list.sysVarIds(all);
    list.translationSysVarIds(translations);
    list.rotationSysVarIds(rotations);
    // Ids come in list order with duplicates kept, and the locked tz adds none.
    EXPECT_EQ((std::vector<int>{2, 5, 2, 5}), valuesOf(all));
    EXPECT_EQ((std::vector<int>{2}), valuesOf(translations));
    EXPECT_EQ((std::vector<int>{5, 2, 5}), valuesOf(rotations));
    EXPECT_TRUE(list.usesSysVar(5));
    // The locked tz stores id 0, but 0 never counts as a variable in use.
    EXPECT_FALSE(list.usesSysVar(0));

    ZtList<ZaUnlockedTransform*> users;
    list.transformsUsing(users, 2);
    ASSERT_EQ(2, users.count());
    // The cells hold the list's own pointers, not copies, so they are valid only while the list
    // keeps those transforms.
    EXPECT_EQ(list[0], *users[0]);
    EXPECT_EQ(list[1], *users[1]);

    // A table of 3 entries: id 2 becomes entry 2, id 5 (beyond) and 0 stay.
    list.renumberSysVars(arrayOf<int>({10, 20, 30}));
    // Terms of a combination are mapped one by one: in ry the 5 stays while the 2 becomes 20.
    EXPECT_EQ("tx=20 ry=(0+5*1+20*1) rz=5 tz=0", transformsOf(list));
    list.renumberSysVars(ZtDArray<int>());   // an empty table changes nothing
    EXPECT_EQ("tx=20 ry=(0+5*1+20*1) rz=5 tz=0", transformsOf(list));
}

}  // namespace
