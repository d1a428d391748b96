/*
 * Tests the tree through its public nodes, its iterator and its counters. A recursive checker
 * walks the nodes and verifies parent links, colours, order and black height, and is run while
 * elements go in under several insertion orders. The tree holds pointers to the caller's ints, so
 * each test keeps its storage alive and unmoved while the tree uses it. Further tests cover how
 * iterators register with the tree and how clearing reports the elements.
 */
#include "ZtRedBlackTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

int compareInts(void* a, void* b)
{
    const int x = *static_cast<int*>(a);
    const int y = *static_cast<int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Checks order, parent links and colours below a node; returns its black height (-1: broken).
int check(const ZtRedBlackTreeNode* n, const ZtRedBlackTreeNode* parent, int& nodes)
{
    // An empty subtree has height 1, which keeps it apart from -1 and makes an empty tree pass in
    // isValidTree.
    if (!n)
        return 1;
    ++nodes;
    if (n->parent != parent)
        return -1;
    if (n->color == ZtRedBlackTreeNode::Red &&
        ((n->smaller && n->smaller->color == ZtRedBlackTreeNode::Red) ||
         (n->greater && n->greater->color == ZtRedBlackTreeNode::Red)))
        return -1;
    // A result of 0 fails as well, because the tree holds one node per value.
    if (n->smaller && compareInts(n->smaller->element, n->element) >= 0)
        return -1;
    if (n->greater && compareInts(n->greater->element, n->element) <= 0)
        return -1;
    const int hs = check(n->smaller, n, nodes);
    const int hg = check(n->greater, n, nodes);
    // A broken greater side needs no test of its own: hs is at least 1 here, so an hg of -1
    // differs from it.
    if (hs < 0 || hs != hg)
        return -1;
    return hs + (n->color == ZtRedBlackTreeNode::Black ? 1 : 0);
}

bool isValidTree(const ZtRedBlackTree& t)
{
    if (t.root() && t.root()->color != ZtRedBlackTreeNode::Black)
        return false;
    int nodes = 0;
    // The order matters: check() fills in nodes before the right side of && compares it with the
    // tree's own count.
    return check(t.root(), nullptr, nodes) > 0 && nodes == t.count();
}

// Takes the tree by non-const reference because an iterator registers itself with the tree it
// walks.
std::vector<int> inOrder(ZtRedBlackTree& t)
{
    std::vector<int> out;
    for (ZtRedBlackTreeIterator it(t); !it.finished();)
        out.push_back(*static_cast<int*>(it.next()));
    return out;
}

} // namespace

TEST(ZtRedBlackTree, EqualElementsAreFoundNotInserted)
{
    int first = 5, second = 5, other = 6;
    ZtRedBlackTree t;
    EXPECT_EQ(t.findOrInsert(&first, compareInts), &first);
    EXPECT_EQ(t.findOrInsert(&second, compareInts), &first);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.find(&second, compareInts)->element, &first);
    EXPECT_EQ(t.find(&other, compareInts), nullptr);
}

TEST(ZtRedBlackTree, StaysBalancedAndIteratesInOrder)
{
    const int n = 1000;
    std::vector<int> shuffled(n);
    for (int i = 0; i < n; ++i)
        shuffled[i] = i;
    std::mt19937 rng(1234);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<int> ascending(n), descending(n), zigzag(n);
    for (int i = 0; i < n; ++i) {
        ascending[i] = i;
        descending[i] = n - 1 - i;
        // Takes values from both ends in turn: 0, 999, 1, 998 and so on, ending with 499 and 500.
        zigzag[i] = i % 2 ? n - 1 - i / 2 : i / 2;
    }
    const std::vector<std::vector<int>*> orders = {&shuffled, &ascending, &descending, &zigzag};
    for (std::vector<int>* order : orders) {
        SCOPED_TRACE(order == &shuffled ? "shuffled" : order == &ascending ? "ascending"
                     : order == &descending ? "descending" : "zigzag");
        ZtRedBlackTree t;
        for (int i = 0; i < n; ++i) {
            t.findOrInsert(&(*order)[i], compareInts);
            // The check visits the whole tree, so it runs after insertions 1, 98, 195 and so on
            // rather than after each.
            if (i % 97 == 0) {
                ASSERT_TRUE(isValidTree(t)) << "after " << i + 1;
            }
        }
        for (int i = 0; i < n; i += 10)  // equal elements change nothing
            t.findOrInsert(&ascending[i], compareInts);
        EXPECT_EQ(t.count(), n);
        ASSERT_TRUE(isValidTree(t));
        for (int i = 0; i < n; i += 37)
            EXPECT_EQ(*static_cast<int*>(t.find(&ascending[i], compareInts)->element), i);

        const int before = t.iteratorCount();
        ZtRedBlackTreeIterator it(t);
        EXPECT_EQ(t.iteratorCount(), before + 1);
        std::vector<int> seen;
        while (!it.finished())
            seen.push_back(*static_cast<int*>(it.next()));
        EXPECT_EQ(seen, ascending);
        // The iterator is still in scope here: reaching the end has already unregistered it,
        // without waiting for its destructor.
        EXPECT_EQ(t.iteratorCount(), before);
        EXPECT_EQ(it.next(), nullptr);
    }
}

TEST(ZtRedBlackTree, IteratorRegistration)
{
    ZtRedBlackTree t;
    {
        ZtRedBlackTreeIterator empty(t);
        EXPECT_TRUE(empty.finished());
        EXPECT_EQ(empty.next(), nullptr);
        // An iterator over an empty tree is finished from the start and is not counted, even while
        // it exists.
        EXPECT_EQ(t.iteratorCount(), 0);
    }
    int v[3] = {2, 1, 3};
    for (int& x : v)
        t.findOrInsert(&x, compareInts);
    {
        ZtRedBlackTreeIterator a(t), b(t);
        EXPECT_EQ(t.iteratorCount(), 2);
        // Leaves a partway through and b untouched, so that both are still registered when the
        // block ends.
        EXPECT_EQ(*static_cast<int*>(a.next()), 1);
    }
    EXPECT_EQ(t.iteratorCount(), 0);  // left early: unregistered by the destructor
    EXPECT_EQ(inOrder(t), (std::vector<int>{1, 2, 3}));
}

TEST(ZtRedBlackTree, ClearCallsBackPostOrderWithTheUserValue)
{
    std::vector<int> v(20);
    ZtRedBlackTree t;
    for (int i = 0; i < 20; ++i) {
        v[i] = i;
        t.findOrInsert(&v[i], compareInts);
    }
    // Read before clearing, which takes the root away; rebalancing decides which value ends up
    // there.
    const int rootValue = *static_cast<int*>(t.root()->element);
    struct Seen {
        std::vector<int> elements;
    } seen;
    // A lambda without captures is used, so the list of elements reaches it through the user
    // pointer.
    t.clear(
        [](void* element, void* user) { static_cast<Seen*>(user)->elements.push_back(*static_cast<int*>(element)); },
        &seen);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.root(), nullptr);
    ASSERT_EQ(seen.elements.size(), 20u);
    EXPECT_EQ(seen.elements.back(), rootValue);  // the root comes last
    std::vector<int> sorted = seen.elements;
    std::sort(sorted.begin(), sorted.end());
    // Equality after sorting shows that each element was reported exactly once.
    EXPECT_EQ(sorted, v);

    t.findOrInsert(&v[3], compareInts);  // usable again after clearing
    EXPECT_EQ(inOrder(t), (std::vector<int>{3}));
}
