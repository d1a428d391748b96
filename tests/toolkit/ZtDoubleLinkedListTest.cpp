/*
 * Tests a list of untyped pointers whose nodes count the cursors standing on them. Removing an
 * element lowers the list's count() at once, but a node that a cursor still holds is only marked
 * deleted and stays linked at least until the last cursor leaves; walks, positions and printing
 * skip it. Tests build lists with Filled, compare contents through walk(), and look at the
 * neighbours' prev and next to see whether a node is still linked. Misuse ends in an abort, so
 * those cases run through runInChild(), which collects the output and the signal.
 */
#include "ZtDoubleLinkedList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each element equals its index, so a list can be checked by value or by address.
int values[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// A list holding &values[0] .. &values[n-1]; nodes[i] is the node of values[i].
struct Filled {
    // n may be at most 8, the size of values. The pointers in nodes are not owned: once the list
    // frees a node, its entry dangles, which is why tests then look at the neighbours.
    explicit Filled(int n)
    {
        for (int i = 0; i < n; ++i)
            nodes.push_back(list.append(&values[i]));
    }
    ZtDoubleLinkedList list;
    std::vector<ZtDLListNode*> nodes;
};

// The live elements as a read cursor walks them.
std::vector<int> walk(const ZtDoubleLinkedList& list)
{
    std::vector<int> out;
    for (ZtDLListReadCursor c(list); !c.atEnd(); c.next())
        out.push_back(*static_cast<int*>(c.data()));
    return out;
}

struct ChildResult {
    bool aborted;
    std::string out;
};

// Runs fn in a child process and collects what it writes to standard output.
ChildResult runInChild(const std::function<void()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {false, "pipe failed"};
    // Empties the buffer before the fork; otherwise the child would inherit pending text and write
    // it into the pipe as well.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        fn();
        // _exit does not flush stdio. If fn aborts, this is not reached, so only text already
        // flushed by then gets to the parent.
        fflush(stdout);
        _exit(0);
    }
    // The parent's copy of the write end has to go, or read would never report the end of the
    // data.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reads to the end before waitpid, so a child with much output cannot block on a full pipe
    // while the parent waits.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, out};
}

const char* const kDeletedNode = "Zt_DLListCursor::data(): retrieving data from deleted node.\n";

} // namespace

TEST(ZtDoubleLinkedList, PrependAppendAndPositions)
{
    ZtDoubleLinkedList list;
    list.append(&values[1]);
    list.prepend(&values[0]);
    list.append(&values[2]);
    EXPECT_EQ(walk(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.nodeAt(1)->data, &values[1]);
    EXPECT_EQ(list.nodeAt(3), nullptr);
    EXPECT_EQ(list.nodeAt(-1), nullptr);
    EXPECT_EQ(list.lastNode()->data, &values[2]);
    EXPECT_EQ(ZtDoubleLinkedList().lastNode(), nullptr);
}

TEST(ZtDoubleLinkedList, TwoCursorsOnARemovedNode)
{
    Filled f(3);
    ZtDLListCursor a(f.list), b(f.list);
    a.next();
    b.next();
    ZtDLListNode* middle = f.nodes[1];
    EXPECT_EQ(middle->cursors, 2);

    EXPECT_EQ(f.list.remove(middle), &values[1]);
    EXPECT_TRUE(middle->deleted);
    EXPECT_EQ(f.list.count(), 2);
    EXPECT_EQ(walk(f.list), (std::vector<int>{0, 2}));

    a.next();  // the first cursor leaves: still held by b, still linked
    EXPECT_EQ(*static_cast<int*>(a.data()), 2);
    EXPECT_EQ(f.nodes[0]->next, middle);
    EXPECT_EQ(middle->cursors, 1);

    b.next();  // the last holder leaves: unlinked and freed
    // middle is freed by now and must not be touched, so the neighbours show the result.
    EXPECT_EQ(f.nodes[0]->next, f.nodes[2]);
    EXPECT_EQ(f.nodes[2]->prev, f.nodes[0]);
    EXPECT_EQ(*static_cast<int*>(b.data()), 2);
    EXPECT_EQ(f.list.count(), 2);
}

TEST(ZtDoubleLinkedList, CursorRemoveThenNext)
{
    Filled f(4);
    ZtDLListCursor c(f.list);
    c.goTo(1);
    EXPECT_EQ(c.remove(), &values[1]);
    EXPECT_EQ(f.list.count(), 3);
    EXPECT_EQ(f.nodes[0]->next, f.nodes[1]);  // held by the cursor
    c.next();
    EXPECT_EQ(*static_cast<int*>(c.data()), 2);
    EXPECT_EQ(f.nodes[0]->next, f.nodes[2]);  // freed on leaving
    EXPECT_EQ(walk(f.list), (std::vector<int>{0, 2, 3}));

    // Removing the current head and tail through a cursor moves the list's ends.
    c.toFirst();
    // The list is 0, 2, 3 here. Removing 0 and moving to the last element frees the old head;
    // removing 3 and stepping back frees the tail, which leaves 2 alone with no neighbours.
    c.remove();
    c.toLast();
    c.remove();
    c.previous();
    EXPECT_EQ(*static_cast<int*>(c.data()), 2);
    EXPECT_EQ(f.nodes[2]->prev, nullptr);
    EXPECT_EQ(f.nodes[2]->next, nullptr);
    EXPECT_EQ(f.list.lastNode(), f.nodes[2]);
}

TEST(ZtDoubleLinkedList, ReadCursorLeavesDeletedEndsLinked)
{
    struct Case {
        int position;
        bool staysLinked;
    };
    // A deleted middle node is unlinked when the read cursor leaves it, but a deleted first or
    // last node stays linked with a cursor count of 0.
    const Case cases[] = {{0, true}, {2, true}, {1, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.position);
        Filled f(3);
        {
            ZtDLListReadCursor r(f.list);
            r.goTo(k.position);
            f.list.remove(f.nodes[k.position]);
        }
        EXPECT_EQ(walk(f.list).size(), 2u);
        EXPECT_EQ(f.list.count(), 2);
        if (k.position == 0)
            EXPECT_EQ(f.nodes[1]->prev, f.nodes[0]);
        else if (k.position == 2)
            EXPECT_EQ(f.nodes[1]->next, f.nodes[2]);
        else
            EXPECT_EQ(f.nodes[0]->next, f.nodes[2]);
        if (k.staysLinked) {
            EXPECT_TRUE(f.nodes[k.position]->deleted);
            EXPECT_EQ(f.nodes[k.position]->cursors, 0);
            ZtDLListReadCursor again(f.list);
            // Lookups pass over the node left behind: with position 0 deleted the live nodes are 1
            // and 2, so the first is nodes[1] and nodeAt(1) is nodes[2].
            EXPECT_EQ(again.node(), k.position == 0 ? f.nodes[1] : f.nodes[0]);
            EXPECT_EQ(f.list.lastNode(), k.position == 2 ? f.nodes[1] : f.nodes[2]);
            EXPECT_EQ(f.list.nodeAt(1), k.position == 2 ? f.nodes[1] : f.nodes[2]);
        }
        // The list's destructor frees a node left linked (the leak checker watches).
    }
}

TEST(ZtDoubleLinkedList, LaterRemovalThroughTheListFreesALeftEnd)
{
    Filled f(3);
    {
        ZtDLListReadCursor r(f.list);
        f.list.remove(f.nodes[0]);
    }
    EXPECT_EQ(f.nodes[1]->prev, f.nodes[0]);
    // No cursor holds nodes[2], so it is freed at once, and the same call frees the old head,
    // leaving nodes[1] alone.
    f.list.remove(f.nodes[2]);
    EXPECT_EQ(f.nodes[1]->prev, nullptr);
    EXPECT_EQ(f.nodes[1]->next, nullptr);
    EXPECT_EQ(walk(f.list), (std::vector<int>{1}));
}

TEST(ZtDoubleLinkedList, RemoveByPosition)
{
    Filled f(4);
    // Positions shift after each removal: 0 1 2 3 becomes 0 1 3, then 1 3, so position 1 is now
    // values[3].
    EXPECT_EQ(f.list.remove(2), &values[2]);
    EXPECT_EQ(f.list.remove(0), &values[0]);
    EXPECT_EQ(walk(f.list), (std::vector<int>{1, 3}));
    EXPECT_EQ(f.list.remove(1), &values[3]);
    EXPECT_EQ(f.list.remove(0), &values[1]);
    EXPECT_EQ(f.list.count(), 0);
    EXPECT_EQ(ZtDLListReadCursor(f.list).atEnd(), true);
}

TEST(ZtDoubleLinkedList, IndexOperatorReportsMissingElementsOnStandardOutput)
{
    struct Case {
        int size;
        int position;
        int expected;  // -1: not found
    };
    const Case cases[] = {{0, 0, -1}, {3, -1, -1}, {3, 3, -1}, {3, 0, 0}, {3, 2, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.size << " " << k.position);
        Filled f(k.size);
        testing::internal::CaptureStdout();
        void* got = f.list[k.position];
        const std::string out = testing::internal::GetCapturedStdout();
        if (k.expected < 0) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(out, "ZtDoubleLinkedList::operator [] (int) : element " + std::to_string(k.position) +
                               " not found!\n");
        } else {
            EXPECT_EQ(got, &values[k.expected]);
            EXPECT_EQ(out, "");
        }
    }
    // Deleted nodes do not count as positions.
    Filled f(3);
    // Holds the first node so that it stays linked after the removal and position 0 has something
    // to skip.
    ZtDLListCursor c(f.list);
    f.list.remove(f.nodes[0]);
    EXPECT_EQ(f.list[0], &values[1]);
}

TEST(ZtDoubleLinkedList, Printing)
{
    std::ostringstream empty;
    empty << ZtDoubleLinkedList();
    EXPECT_EQ(empty.str(), "[\nEmpty\n]");

    Filled f(3);
    ZtDLListCursor held(f.list);
    f.list.remove(f.nodes[0]);  // deleted but linked: not printed
    std::ostringstream expected, got;
    expected << "[\n   " << static_cast<const void*>(&values[1]) << "\n   " << static_cast<const void*>(&values[2])
             << "\n]";
    got << f.list;
    EXPECT_EQ(got.str(), expected.str());
}

TEST(ZtDoubleLinkedList, AppendListSkipsDeletedAndDoublesItselfOnce)
{
    Filled f(3);
    ZtDLListCursor held(f.list);
    f.list.remove(f.nodes[0]);
    // Source and destination are the same list, so the copying has to stop at the old end: 1 2
    // becomes 1 2 1 2 and grows no further.
    f.list.append(f.list);
    EXPECT_EQ(walk(f.list), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(f.list.count(), 4);

    ZtDoubleLinkedList other;
    other.append(f.list);
    EXPECT_EQ(walk(other), (std::vector<int>{1, 2, 1, 2}));
}

TEST(ZtDoubleLinkedList, CursorMovesAndEquality)
{
    Filled f(3);
    ZtDLListReadCursor end(f.list);
    end.goTo(3);
    EXPECT_TRUE(end.atEnd());

    ZtDLListReadCursor c(f.list);
    EXPECT_EQ(c.position(), 0);
    c.goTo(2);
    EXPECT_EQ(c.position(), 2);
    EXPECT_NE(c, end);
    c.next();
    EXPECT_EQ(c, end);
    EXPECT_EQ(c.node(), nullptr);

    // From past the end, previous goes to the last element.
    EXPECT_EQ(c.previousNode(), f.nodes[2]);
    c.previous();
    EXPECT_EQ(c.node(), f.nodes[2]);
    EXPECT_FALSE(c.atEnd());

    // From the first element, previous goes before the start; next comes back to the first.
    EXPECT_EQ(c.toFirst(), f.nodes[0]);
    c.previous();
    // Before the start and past the end both have a null node; atEnd() and the comparison tell
    // them apart.
    EXPECT_EQ(c.node(), nullptr);
    EXPECT_FALSE(c.atEnd());
    EXPECT_NE(c, end);
    c.next();
    EXPECT_EQ(c.node(), f.nodes[0]);

    // Moves skip deleted nodes.
    ZtDLListCursor holder(f.list);
    // Keeps nodes[1] linked after its removal, so c has to step over it. Positions count live
    // nodes only, which puts nodes[2] at 1.
    holder.next();
    f.list.remove(f.nodes[1]);
    c.next();
    EXPECT_EQ(c.node(), f.nodes[2]);
    EXPECT_EQ(c.position(), 1);
    c.previous();
    EXPECT_EQ(c.node(), f.nodes[0]);
    c.goTo(1);
    EXPECT_EQ(c.node(), f.nodes[2]);

    // An empty list: every cursor starts past the end.
    ZtDoubleLinkedList none;
    ZtDLListReadCursor e(none);
    EXPECT_TRUE(e.atEnd());
    EXPECT_EQ(e.toFirst(), nullptr);
    EXPECT_TRUE(e.atEnd());
    e.toLast();
    EXPECT_TRUE(e.atEnd());
}

TEST(ZtDoubleLinkedList, CopiedCursorHoldsTheNode)
{
    Filled f(2);
    ZtDLListCursor a(f.list);
    {
        ZtDLListCursor copy(a);
        EXPECT_EQ(f.nodes[0]->cursors, 2);
        EXPECT_EQ(copy, a);
        a.remove();
        a.next();
        EXPECT_EQ(f.nodes[1]->prev, f.nodes[0]);  // the copy still holds it
        // Starts on the first live node, nodes[1], where a stands too. The assignment must give up
        // the old hold as it takes the new one, leaving a count of 2, not 3.
        ZtDLListCursor assigned(f.list);
        assigned = a;
        EXPECT_EQ(assigned.node(), f.nodes[1]);
        EXPECT_EQ(f.nodes[1]->cursors, 2);
    }
    EXPECT_EQ(f.nodes[1]->prev, nullptr);
    EXPECT_EQ(f.nodes[1]->cursors, 1);
}

TEST(ZtDoubleLinkedList, InsertBeforeAndAfter)
{
    struct Case {
        int position;  // 0..2 on that element, 3 past the end, -1 before the start
        bool before;
        std::vector<int> expected;
    };
    // Past the end, insertBefore appends and insertAfter puts the element first; before the start,
    // both put it first.
    const std::vector<Case> cases = {
        {0, true, {7, 0, 1, 2}}, {1, true, {0, 7, 1, 2}}, {3, true, {0, 1, 2, 7}}, {-1, true, {7, 0, 1, 2}},
        {2, false, {0, 1, 2, 7}}, {1, false, {0, 1, 7, 2}}, {3, false, {7, 0, 1, 2}}, {-1, false, {7, 0, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.position << (k.before ? " before" : " after"));
        Filled f(3);
        ZtDLListCursor c(f.list);
        if (k.position < 0) {
            c.previous();
        } else {
            c.goTo(k.position);
        }
        ZtDLListNode* n = k.before ? c.insertBefore(&values[7]) : c.insertAfter(&values[7]);
        EXPECT_EQ(n->data, &values[7]);
        EXPECT_EQ(walk(f.list), k.expected);
        EXPECT_EQ(f.list.count(), 4);
        // lastNode() and a fresh cursor check the list's own ends, which change when the insertion
        // is at either edge.
        EXPECT_EQ(f.list.lastNode()->data, &values[k.expected.back()]);
        EXPECT_EQ(ZtDLListReadCursor(f.list).data(), &values[k.expected.front()]);
    }
}

TEST(ZtDoubleLinkedList, SetDataAndSwapData)
{
    Filled f(3);
    ZtDLListCursor a(f.list), b(f.list);
    b.goTo(2);
    // Swaps the data pointers, not the nodes, so a stays on the first node and setData below
    // changes position 0.
    f.list.swapData(a, b);
    EXPECT_EQ(walk(f.list), (std::vector<int>{2, 1, 0}));
    f.list.swapData(a, a);
    EXPECT_EQ(walk(f.list), (std::vector<int>{2, 1, 0}));
    a.setData(&values[5]);
    EXPECT_EQ(walk(f.list), (std::vector<int>{5, 1, 0}));
}

TEST(ZtDoubleLinkedList, DeletedNodeErrorsAbortWithTheMessageOnStandardOutput)
{
    // A cursor holds the deleted node in each case, so it is still there to be recognised; in the
    // second case the cursor stays on the node it removed. gtest's death tests match standard
    // error, hence the separate child runner.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"data", [] {
             Filled f(2);
             ZtDLListCursor c(f.list);
             f.list.remove(f.nodes[0]);
             c.data();
         }},
        {"cursor remove", [] {
             Filled f(2);
             ZtDLListCursor c(f.list);
             c.remove();
             c.remove();
         }},
        {"list remove twice", [] {
             Filled f(2);
             ZtDLListCursor c(f.list);
             f.list.remove(f.nodes[0]);
             f.list.remove(f.nodes[0]);
         }},
        {"swapData", [] {
             Filled f(2);
             ZtDLListCursor a(f.list), b(f.list);
             b.next();
             a.remove();
             f.list.swapData(a, b);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.first);
        ChildResult r = runInChild(k.second);
        EXPECT_TRUE(r.aborted);
        EXPECT_EQ(r.out, kDeletedNode);
    }
}

TEST(ZtDoubleLinkedList, CursorMisuseAborts)
{
    // With 2 elements, 2 is the last position goTo accepts, so 3 is the first too high. In an
    // empty list a cursor starts past the end, where position, data and remove have no node to
    // work on.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"goTo above the count", [] {
             Filled f(2);
             ZtDLListReadCursor c(f.list);
             c.goTo(3);
         }},
        {"goTo negative", [] {
             Filled f(2);
             ZtDLListReadCursor c(f.list);
             c.goTo(-1);
         }},
        {"position past the end", [] {
             ZtDoubleLinkedList l;
             ZtDLListReadCursor c(l);
             c.position();
         }},
        {"data past the end", [] {
             ZtDoubleLinkedList l;
             ZtDLListReadCursor c(l);
             c.data();
         }},
        {"remove past the end", [] {
             ZtDoubleLinkedList l;
             ZtDLListCursor c(l);
             c.remove();
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.first);
        ChildResult r = runInChild(k.second);
        EXPECT_TRUE(r.aborted);
        // Only that something was printed is checked, not the wording.
        EXPECT_FALSE(r.out.empty());
    }
}
