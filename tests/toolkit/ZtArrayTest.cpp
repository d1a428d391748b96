/*
 * Checks the arrays ZtArray and ZtDArray through both their contents and their use of the
 * allocator, then the check word ZtCheckWord. The fixture installs a reallocator that logs each
 * request, so a test can see how much storage an operation asked for. Arrays of ZtStr test element
 * lifetimes: the reference count of one shared string shows whether elements are constructed,
 * copied and destroyed as often as they should be. Helpers turn arrays into string vectors and
 * back, which lets the table-driven cases state whole expected arrays.
 */
#include "ZtArray.h"
#include "ZtStr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every request the arrays make of the allocator, in bytes.
std::vector<std::size_t> requests;

// Passes the call on to realloc, so the arrays work as usual while their sizes are logged.
void* recordingRealloc(void* block, std::size_t bytes)
{
    requests.push_back(bytes);
    return std::realloc(block, bytes);
}

// Stands for an allocator that has run out of memory. It is installed only inside the death test's
// child process.
void* refusingRealloc(void*, std::size_t)
{
    return nullptr;
}

// The reallocator is a setting shared by the whole process, so each test puts back the one it
// found. The log is shared as well and is emptied before each test.
class ZtArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        requests.clear();
        previous_ = ZtSetArrayReallocator(recordingRealloc);
    }
    void TearDown() override { ZtSetArrayReallocator(previous_); }

    ZtArrayReallocator previous_ = nullptr;
};

// An element type whose default constructor sets zeros, so new elements can be checked for having
// been constructed.
struct Point3 {
    float x, y, z;
    Point3() : x(0), y(0), z(0) {}
    Point3(float a, float b, float c) : x(a), y(b), z(c) {}
};

// A null string gets a visible mark, which keeps it distinct from an empty one in comparisons.
std::string text(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

std::vector<std::string> texts(const ZtArray<ZtStr>& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(text(a[i]));
    return out;
}

ZtDArray<ZtStr> strings(const std::vector<std::string>& values)
{
    ZtDArray<ZtStr> a;
    for (const std::string& v : values)
        a.append(ZtStr(v.c_str()));
    return a;
}

TEST_F(ZtArrayTest, StorageIsExactlyTheCount)
{
    ZtDArray<int> a;
    EXPECT_EQ(nullptr, a.items());
    EXPECT_EQ(0, a.count());
    a.append(1);
    a.append(2);
    a.append(3);
    // With 4-byte ints each append asks for just the new count times 4, so there is no spare
    // capacity and every append reallocates.
    EXPECT_EQ((std::vector<std::size_t>{4, 8, 12}), requests);

    a.extend(2);
    // The count goes from 3 to 5, and 5 * 4 = 20 bytes.
    EXPECT_EQ(20u, requests.back());
    EXPECT_EQ(0, a[3]);
    a.extend(0);
    EXPECT_EQ(5, a.count());

    std::size_t before = requests.size();
    a.resize(5);   // same count: nothing
    EXPECT_EQ(before, requests.size());

    a.resize(0);
    EXPECT_EQ(nullptr, a.items());
    EXPECT_EQ(0, a.count());
    EXPECT_EQ(before, requests.size());   // a count of 0 frees instead of reallocating

    // The array must be usable again after its storage was freed, starting from a null block.
    a.append(9);
    EXPECT_NE(nullptr, a.items());
    EXPECT_EQ(1, a.count());
    EXPECT_EQ(9, a[0]);
    EXPECT_EQ(4u, requests.back());
}

TEST_F(ZtArrayTest, ResizeKeepsContentsAndFillsNewElements)
{
    ZtDArray<int> a;
    a.resize(3, 7);
    EXPECT_EQ(7, a[2]);
    a[0] = 1;
    // Without a fill value the new elements are zero. The 7 given to the earlier resize is not
    // remembered.
    a.resize(5);
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(7, a[2]);
    EXPECT_EQ(0, a[4]);
    a.resize(2);
    EXPECT_EQ(2, a.count());
    EXPECT_EQ(1, a[0]);

    a.resizeStorage(4);   // plain slots left for the caller
    // Only the count and the kept element are checked, because the two new int slots have no
    // promised value.
    EXPECT_EQ(4, a.count());
    EXPECT_EQ(1, a[0]);
    a.resizeStorage(0);
    EXPECT_EQ(nullptr, a.items());

    ZtDArray<Point3> points;
    points.resize(2, Point3(1, 2, 3));
    // The third point comes from the default constructor, while the first two keep the fill value
    // of the earlier resize.
    points.resize(3);
    EXPECT_EQ(2.0f, points[1].y);
    EXPECT_EQ(0.0f, points[2].x);
    EXPECT_EQ(0.0f, points[2].z);

    // setSize takes fresh storage; the contents are not kept.
    ZtArray<int> fixed;
    fixed.setSize(3, 5);
    EXPECT_EQ(3, fixed.count());
    EXPECT_EQ(5, fixed[1]);
    fixed.setSize(2);
    EXPECT_EQ(0, fixed[0]);
    fixed.setSize(0);
    EXPECT_EQ(nullptr, fixed.items());
}

TEST_F(ZtArrayTest, StringElementsHoldReferences)
{
    ZtStr shared("shared");
    ZtDArray<ZtStr> a;
    a.resize(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(a[i].isNull()) << i;
    a[1] = shared;
    a[2] = shared;
    // One reference belongs to the variable shared itself and two to the elements.
    EXPECT_EQ(3, shared.refCount());

    {
        ZtDArray<ZtStr> copy(a);
        // The copied array holds two references of its own, and they must go when it leaves the
        // block.
        EXPECT_EQ(5, shared.refCount());
        EXPECT_TRUE(copy[0].isNull());
        EXPECT_EQ("shared", text(copy[2]));
    }
    EXPECT_EQ(3, shared.refCount());

    a.resize(2);   // drops the string beyond the new count
    EXPECT_EQ(2, shared.refCount());
    a.resize(1);
    EXPECT_EQ(1, shared.refCount());

    a.resize(3, shared);
    // Only a null element was left, so the two filled ones bring the count from 1 to 3.
    EXPECT_EQ(3, shared.refCount());
    a.resizeStorage(4);   // strings still get a safe value
    EXPECT_TRUE(a[3].isNull());
    a.extend(1);
    EXPECT_TRUE(a[4].isNull());

    // setSize on a filled array destroys its old elements first.
    ZtArray<ZtStr> sized;
    sized.setSize(2, shared);
    // The two elements of a and the variable make 3, and the two of sized make 5.
    EXPECT_EQ(5, shared.refCount());
    // Both old references are dropped and the single new element is null, so the count falls back
    // to 3.
    sized.setSize(1);
    EXPECT_EQ(3, shared.refCount());
    EXPECT_TRUE(sized[0].isNull());

    a.resize(0);
    // Emptying the array must release its last two references, leaving just the variable's own.
    EXPECT_EQ(1, shared.refCount());
}

TEST_F(ZtArrayTest, AssignmentCopiesExactly)
{
    // Each shape serves as target and as source, so the nine pairs cover growing, shrinking, equal
    // counts and empty arrays on either side.
    const std::vector<std::vector<std::string>> shapes = {
        {}, {"a", "b"}, {"a", "b", "c", "d", "e"}};
    for (const auto& target : shapes) {
        for (const auto& source : shapes) {
            std::vector<std::string> renamed;
            // The prefix makes old target texts differ from source texts, so an element left
            // unassigned shows up.
            for (const std::string& s : target)
                renamed.push_back("old-" + s);
            ZtDArray<ZtStr> to = strings(renamed);
            ZtDArray<ZtStr> from = strings(source);
            to = from;
            EXPECT_EQ(source, texts(to)) << target.size() << " <- " << source.size();
            for (int i = 0; i < from.count(); ++i)
                EXPECT_EQ(from[i].chars(), to[i].chars());   // elements share, not copy text
            if (source.empty()) {
                EXPECT_EQ(nullptr, to.items());
            }

            // The same through the base class, and for a plain type.
            ZtArray<int> ints;
            // The target starts with -1 and the source with 4, so a stale element cannot pass for
            // a copied one.
            ints.setSize(static_cast<int>(target.size()), -1);
            ZtArray<int> srcInts;
            srcInts.setSize(static_cast<int>(source.size()), 4);
            ints = srcInts;
            EXPECT_EQ(srcInts.count(), ints.count());
            for (int i = 0; i < ints.count(); ++i)
                EXPECT_EQ(4, ints[i]);
        }
    }

    ZtDArray<ZtStr> self = strings({"x", "y"});
    // Assigning an array to itself must not destroy the elements before they have been read.
    self = self;
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), texts(self));
}

TEST_F(ZtArrayTest, Insert)
{
    // The copies go in front of the element at index. An index equal to the count appends, and
    // zero copies leave the array as it was.
    struct Case {
        std::vector<std::string> initial;
        int index;
        int copies;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, 0, 1, {"v"}},
        {{"a", "b"}, 0, 1, {"v", "a", "b"}},
        {{"a", "b"}, 1, 2, {"a", "v", "v", "b"}},
        {{"a", "b"}, 2, 1, {"a", "b", "v"}},
        {{"a", "b"}, 1, 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtStr> a = strings(c.initial);
        a.insert(c.index, ZtStr("v"), c.copies);
        EXPECT_EQ(c.expected, texts(a)) << c.index << " x" << c.copies;
    }

    ZtDArray<int> ints;
    ints.append(1);
    ints.append(4);
    // 1 4 becomes 1 2 4 and then 1 2 3 4, so the second index counts the element just inserted.
    ints.insert(1, 2);
    ints.insert(2, 3);
    ASSERT_EQ(4, ints.count());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i + 1, ints[i]);
}

TEST_F(ZtArrayTest, ValuesFromTheArrayItselfSurviveReallocation)
{
    ZtDArray<ZtStr> a = strings({"first", "second"});
    // The argument lies in the storage that the append reallocates, so its value has to outlive
    // the move. The array is then first, second, first.
    ZtStr& last = a.append(a[0]);
    EXPECT_EQ("first", text(last));
    // a[1] is "second". It must be read as it was before the insertion shifts the elements, or the
    // copies would hold another text.
    a.insert(0, a[1], 2);
    EXPECT_EQ((std::vector<std::string>{"second", "second", "first", "second", "first"}), texts(a));
    // The count goes from 5 to 8, and a[2] is "first" at the time of the call, so elements 5 to 7
    // take that text.
    a.resize(8, a[2]);
    EXPECT_EQ("first", text(a[7]));

    ZtArray<ZtStr> sized;
    sized.setSize(2, ZtStr("x"));
    // setSize destroys the old elements, one of which is the fill value here, so the value must be
    // secured before that happens.
    sized.setSize(3, sized[0]);
    EXPECT_EQ("x", text(sized[2]));
}

TEST_F(ZtArrayTest, ArraysOfArraysCopyDeeply)
{
    ZtDArray<ZtDArray<int>> rows;
    rows.resize(2);
    rows[0].append(1);
    rows[1].append(2);
    rows[1].append(3);
    rows.append(rows[1]);   // reallocation moves the inner arrays bitwise
    ZtDArray<ZtDArray<int>> copy(rows);
    // The write goes to the copy's inner array. Had the copy shared storage with rows, the 2
    // checked next would read 99.
    copy[2][0] = 99;
    EXPECT_EQ(2, rows[2][0]);
    EXPECT_EQ(3, rows[2][1]);
    EXPECT_EQ(2, rows[1].count());
    EXPECT_NE(rows[2].items(), copy[2].items());
}

// Comparison for sort: it receives pointers to two elements, and a negative result puts the first
// one earlier in ascending order.
int byText(ZtStr* a, ZtStr* b)
{
    return a->compare(b->chars());
}

// Compares digit runs by value, so "take9" comes before "take10", which byte order would reverse.
int byNumber(ZtStr* a, ZtStr* b)
{
    return a->compareNumeric(*b);
}

TEST_F(ZtArrayTest, Sort)
{
    // Order 0 sorts upwards and 1 downwards.
    struct Case {
        std::vector<std::string> input;
        int (*compare)(ZtStr*, ZtStr*);
        int order;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, byText, 1, {"b", "a"}},
        {{"b", "a"}, byText, 0, {"a", "b"}},
        {{}, byText, 0, {}},
        {{"x"}, byText, 0, {"x"}},
        {{"c", "a", "b", "a"}, byText, 0, {"a", "a", "b", "c"}},
        {{"c", "a", "b", "a"}, byText, 1, {"c", "b", "a", "a"}},
        {{"take10", "take9", "take1"}, byNumber, 0, {"take1", "take9", "take10"}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtStr> a = strings(c.input);
        // Both bounds are inclusive, so an empty array passes 0 and -1, which must be accepted as
        // an empty range.
        a.sort(c.compare, c.order, 0, a.count() - 1);
        EXPECT_EQ(c.expected, texts(a));
    }

    // A larger shuffled set against the standard sort.
    std::vector<std::string> values;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same values on
    // every run. The remainder by 97 allows at most 97 different texts among 300, so there are
    // many duplicates.
    unsigned seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.push_back("n" + std::to_string(seed % 97));
    }
    ZtDArray<ZtStr> a = strings(values);
    a.sort(byText, 0, 0, a.count() - 1);
    std::vector<std::string> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, texts(a));
    a.sort(byText, 1, 0, a.count() - 1);
    // Reversing is enough for the descending order because equal strings cannot be told apart by
    // their text.
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(expected, texts(a));

    // Only the given range is sorted; a first index past the end does nothing.
    ZtDArray<ZtStr> part = strings({"d", "c", "b", "a"});
    // Only elements 1 and 2 change places. The d and a outside the range stay, although a full
    // sort would move them.
    part.sort(byText, 0, 1, 2);
    EXPECT_EQ((std::vector<std::string>{"d", "b", "c", "a"}), texts(part));
    part.sort(byText, 0, 4, 9);
    part.sort(byText, 0, 0, -1);
    EXPECT_EQ((std::vector<std::string>{"d", "b", "c", "a"}), texts(part));
}

TEST_F(ZtArrayTest, SortWithIndexCarriesTheIndexAlong)
{
    struct Case {
        std::vector<std::string> input;
        int mode;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"spine", "arm", "leg", "arm"}, 0, {"arm", "arm", "leg", "spine"}},
        {{"spine", "arm", "leg"}, 1, {"spine", "leg", "arm"}},
        {{"B", "a", "A"}, 0, {"A", "B", "a"}},   // byte order, not case-folded
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtStr> names = strings(c.input);
        ZtArray<int> index;
        index.setSize(names.count());
        for (int i = 0; i < names.count(); ++i)
            index[i] = i;
        // The index array is permuted in step with the names, so it must have as many entries as
        // there are names.
        names.sortWithIndex(index, c.mode, 0, names.count() - 1);
        EXPECT_EQ(c.expected, texts(names));
        // The check goes through the index to the input text and not to fixed positions, since the
        // two equal "arm" entries may come out in either order.
        for (int i = 0; i < names.count(); ++i)   // each index still names its string
            EXPECT_EQ(c.input[index[i]], std::string(names[i].chars()));
    }
}

TEST(ZtArrayDeathTest, FailedAllocationReportsAndExits)
{
    // The total is 10 ints of 4 bytes, 40 in all.
    const std::string report =
        "ERROR: Out of memory.\nUnable to allocate memory!\nAttempted to allocate 10 elements, total size: 40.\n";
    // The statement runs in a child process, so neither the refusing reallocator nor the exit
    // reaches the other tests. Eq requires the whole error output to match, not just a part of it.
    EXPECT_EXIT(
        {
            ZtSetArrayReallocator(refusingRealloc);
            ZtDArray<int> a;
            a.resize(10);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(report));
}

}  // namespace

#include "ZtCheckWord.h"

TEST(ZtCheckWordTest, SetOnConstructionNotCopiedZeroedOnDestruction)
{
    using Word = ZtCheckWord<0x1234abcdULL>;
    // Raw storage is used so that the bytes can still be looked at after the destructor has run,
    // with the alignment the word needs.
    alignas(Word) unsigned char storage[sizeof(Word)];
    Word* w = new (storage) Word;
    EXPECT_TRUE(w->isValid());
    Word copy(*w);
    copy = *w;
    EXPECT_EQ(copy.value(), Word::expected);
    w->~Word();
    // GCC takes the bytes of an object whose destructor has run for uninitialized and warns
    // inside gtest's comparison; reading what the destructor left is the point here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    // The volatile read makes the compiler load the bytes instead of assuming what they hold.
    EXPECT_EQ(reinterpret_cast<volatile uint64_t*>(storage)[0], 0u);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// A record's check word tells whether that very object is alive, so it must not travel with the
// data. Copy construction sets a fresh word, and assignment leaves the target's word alone, which
// keeps a broken record recognisable even after a good one is assigned to it.
TEST(ZtCheckWordTest, ASetWordIsNeitherCopiedNorOverwrittenByAssignment)
{
    using Word = ZtCheckWord<0x77ULL>;
    struct Record
    {
        Word word;
        int value = 0;
    };
    static_assert(sizeof(Word) == sizeof(uint64_t), "the word keeps its size");
    static_assert(sizeof(ZtCheckWord<0x77ULL, uint32_t>) == sizeof(uint32_t), "a narrow word too");
    Record broken;
    broken.word = 5;   // memory that is no longer a live record
    EXPECT_FALSE(broken.word.isValid());
    EXPECT_EQ(5u, broken.word);
    // Built from a record whose word is 5, yet the copy gets the expected value, since it is a new
    // live object.
    Record copy(broken);
    EXPECT_TRUE(copy.word.isValid());
    broken = copy;
    EXPECT_EQ(5u, broken.word);
}
