/*
 * Checks a list's ownership rules by counting live instances: appended values are copied into
 * cells, while cells of pointers leave their targets alone. The tests append, remove, copy, assign
 * and move cells, then compare the live count with the contents read back through a read range.
 * Several keep a cursor or a range-for loop on an element while it is deleted, which must leave
 * the walk able to go on.
 */
#include "ZtList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live instances, so that the tests see which cells and values a list destroys.
struct Tracked {
    explicit Tracked(int v) : value(v) { ++alive; }
    // Copies count as well, so append(Tracked(1)) nets one: temporary and cell make two, then the
    // temporary goes. Assignment makes no instance and leaves the count alone.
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
    // The counter is static and outlives each test, so every test has to start it from zero.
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
        // A cell appended after clear() gives the list's destructor something to free too.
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
        // remove() hands the element to the caller untyped; only the cast lets delete run
        // ~Tracked.
        delete static_cast<Tracked*>(c.remove());  // deleted but held: skipped by the copy
        // Source and target are the same list, so the copy has to stop at the old end: 2, 3
        // becomes 2, 3, 2, 3.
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
        // The cell with 7 has to go: two cells in copy and two in assigned make 4, and a leftover
        // would make 5.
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
    // The value is destroyed, yet the node the cursor holds can still be read, and next() leads
    // from it to the end.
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

TEST_F(ZtListTest, RangeForVisitsTheLiveElementsInOrder)
{
    ZtList<Tracked> list;
    EXPECT_TRUE(list.begin() == list.end());
    for (int v : {1, 2, 3, 4})
        list.append(Tracked(v));
    delete static_cast<Tracked*>(list.remove(1));
    std::vector<int> walked;
    for (Tracked& t : list)
        walked.push_back(t.value);
    EXPECT_EQ(walked, values(list));
    EXPECT_EQ(walked, (std::vector<int>{1, 3, 4}));
}

TEST_F(ZtListTest, RangeForReachesElementsAppendedDuringTheWalk)
{
    ZtList<int*> list;
    int a = 1, b = 2;
    list.append(&a);
    std::vector<int> walked;
    for (int* p : list) {
        walked.push_back(*p);
        // Without this condition each visited element would append another and the loop would not
        // end.
        if (p == &a)
            list.append(&b);   // the end is "past the last node", wherever that is then
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2}));
}

TEST_F(ZtListTest, RangeForGoesOnAfterTheCurrentElementIsRemoved)
{
    ZtList<int> list;
    list.append(1).append(2).append(3);
    std::vector<int> walked;
    for (int& v : list) {
        walked.push_back(v);
        // The delete ends the int that v refers to, so v may not be read after it in this pass.
        if (v == 2)
            delete static_cast<int*>(list.remove(1));   // held by the walk: only marked
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.count(), 2);
}
