#include "ZtList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live instances, so that the tests see which cells and values a list destroys.
struct Tracked {
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& o) : value(o.value) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
    int value;
    static int alive;
};
int Tracked::alive = 0;

std::vector<int> values(const ZtList<Tracked>& list)
{
    std::vector<int> out;
    for (ZtList<Tracked>::ReadRange r(list); r.begin != r.end; r.begin.next())
        out.push_back(ZtList<Tracked>::cell(r.begin).value);
    return out;
}

class ZtListTest : public testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
};

} // namespace

TEST_F(ZtListTest, ValueListCopiesAndDestroysItsValues)
{
    {
        ZtList<Tracked> list;
        Tracked one(1), two(2);
        list.append(one).append(two);
        EXPECT_EQ(Tracked::alive, 4);  // two originals and two cells
        one.value = 9;                 // the cell holds a copy
        EXPECT_EQ(values(list), (std::vector<int>{1, 2}));
        EXPECT_EQ(list[1]->value, 2);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ZtListTest, PointerListFreesCellsOnlyNeverThePointedToObjects)
{
    Tracked a(1), b(2);
    {
        ZtList<Tracked*> list;
        list.append(&a).append(&b);
        EXPECT_EQ(*list[0], &a);
        list.clear();
        EXPECT_EQ(list.count(), 0);
        list.append(&b);
    }
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(a.value + b.value, 3);
}

TEST_F(ZtListTest, AppendListCopiesLiveElementsAndDoublesItselfOnce)
{
    ZtList<Tracked> list;
    list.append(Tracked(1)).append(Tracked(2)).append(Tracked(3));
    {
        ZtDLListCursor c(list);
        delete static_cast<Tracked*>(c.remove());  // deleted but held: skipped by the copy
        list.append(list);
    }
    EXPECT_EQ(values(list), (std::vector<int>{2, 3, 2, 3}));

    ZtList<Tracked> other;
    other.append(list);
    EXPECT_EQ(values(other), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(Tracked::alive, 8);
}

TEST_F(ZtListTest, TakeAllMovesTheCellsWithoutCopies)
{
    ZtList<Tracked> list;
    list.append(Tracked(1));
    ZtList<Tracked> other;
    other.append(Tracked(2)).append(Tracked(3));
    const Tracked* second = other[0];
    EXPECT_EQ(Tracked::alive, 3);

    list.takeAll(other);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(other.count(), 0);
    EXPECT_EQ(list[1], second);   // the same cell, not a copy
    EXPECT_EQ(Tracked::alive, 3);

    list.takeAll(list);           // itself: unchanged
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
}

TEST_F(ZtListTest, CopyAndAssignmentHoldTheirOwnCells)
{
    {
        ZtList<Tracked> list;
        list.append(Tracked(1)).append(Tracked(2));
        ZtList<Tracked> copy(list);
        list.clear();
        EXPECT_EQ(values(copy), (std::vector<int>{1, 2}));

        ZtList<Tracked> assigned;
        assigned.append(Tracked(7));
        assigned = copy;
        assigned = assigned;
        EXPECT_EQ(values(assigned), (std::vector<int>{1, 2}));
        EXPECT_EQ(Tracked::alive, 4);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ZtListTest, ClearWhileACursorHoldsTheLastElement)
{
    ZtList<Tracked> list;
    list.append(Tracked(1)).append(Tracked(2));
    ZtDLListReadCursor c(list);
    c.toLast();
    list.clear();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_TRUE(c.node()->deleted);
    c.next();
    EXPECT_TRUE(c.atEnd());
    list.append(Tracked(3));
    EXPECT_EQ(values(list), (std::vector<int>{3}));
}

TEST_F(ZtListTest, ReadRangeOfAnEmptyList)
{
    ZtList<Tracked> list;
    ZtList<Tracked>::ReadRange r(list);
    EXPECT_EQ(r.list, &list);
    EXPECT_TRUE(r.begin == r.end);
}
