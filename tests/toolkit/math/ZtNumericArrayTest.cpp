/*
 * Checks the integer and float arrays built from a count, a start value and a step: filling,
 * arithmetic with a scalar or another array, and comparison. Test data passes from a std::vector
 * through ints() or floats() into an array, and results come back through of(), so that a failed
 * expectation prints whole sequences. An operation between arrays is governed by the left
 * operand's count: extra right elements are ignored, while a right operand that is too short
 * leaves the left values as they were and records an error. That error lands in the process-wide
 * status, which the fixture empties around each test.
 */
#include "ZtNumericArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ZtStatus.h"

namespace {

// The constructor takes count, start and step, so step 0 just sizes the array with zeros before
// the loop overwrites them. An empty vector gives an array of count 0.
ZtIntArray ints(const std::vector<int>& values)
{
    ZtIntArray a(static_cast<int>(values.size()), 0, 0);
    for (size_t i = 0; i < values.size(); ++i)
        a[static_cast<int>(i)] = values[i];
    return a;
}

ZtFloatArray floats(const std::vector<float>& values)
{
    ZtFloatArray a(static_cast<int>(values.size()), 0.0f, 0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        a[static_cast<int>(i)] = values[i];
    return a;
}

// T appears only in the return type and cannot be deduced, so callers must name both template
// arguments.
template <class A, class T>
std::vector<T> elements(const A& a)
{
    std::vector<T> v;
    for (int i = 0; i < a.count(); ++i)
        v.push_back(a[i]);
    return v;
}

// Taking a const reference lets the tests pass temporaries such as the result of a + 1 directly.
std::vector<int> of(const ZtIntArray& a) { return elements<ZtIntArray, int>(a); }
std::vector<float> of(const ZtFloatArray& a) { return elements<ZtFloatArray, float>(a); }

class ZtNumericArrayTest : public testing::Test
{
protected:
    // The status outlives a single test, so a message left by an earlier one would break the
    // hasMessages() checks here. Clearing it again in TearDown keeps errors provoked on purpose
    // from reaching later tests.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZtNumericArrayTest, ConstructorsFillSequences)
{
    EXPECT_EQ((std::vector<int>{10, 7, 4, 1}), of(ZtIntArray(4, 10, -3)));
    EXPECT_EQ(0, ZtIntArray(0, 5, 1).count());
    // The step past INT_MAX must wrap to INT_MIN instead of saturating.
    EXPECT_EQ((std::vector<int>{INT_MAX, INT_MIN}), of(ZtIntArray(2, INT_MAX, 1)));
    EXPECT_EQ((std::vector<float>{1.0f, 1.5f, 2.0f}), of(ZtFloatArray(3, 1.0f, 0.5f)));
    EXPECT_EQ(0, ZtFloatArray(0, 1.0f, 1.0f).count());
}

TEST_F(ZtNumericArrayTest, FloatSequenceAccumulatesItsStep)
{
    ZtFloatArray a(1000, 0.0f, 0.1f);
    ASSERT_EQ(1000, a.count());
    // Adding 0.1f 999 times gathers rounding error: the last element is about 99.89905, while a
    // direct product gives about 99.9. The gap of roughly 0.00095 exceeds the 5e-4 required below,
    // so a change to start + i * step would be noticed.
    EXPECT_NEAR(99.89905f, a[999], 1e-4f);
    EXPECT_GT(std::fabs(a[999] - 999 * 0.1f), 5e-4f);   // not start + i·step
}

TEST_F(ZtNumericArrayTest, NegativeCountFailsTheStorageRequest)
{
    // The death test runs the constructor in a child process and matches the text against its
    // stderr, so the test run itself survives.
    EXPECT_DEATH(ZtIntArray(-1, 0, 0), "Unable to allocate memory!");
}

TEST_F(ZtNumericArrayTest, IntOperationsWithAScalar)
{
    struct Case
    {
        const char* name;
        // The compound operators modify their target, so their lambdas work on a copy. This gives
        // both kinds of operator one signature and leaves the input intact.
        std::function<ZtIntArray(const ZtIntArray&, int)> apply;
        std::vector<int> input;
        int scalar;
        std::vector<int> expected;
    };
    // The rows cover wrap-around and truncation: INT_MAX + 1 gives INT_MIN, 0x40000000 * 4 is 2^32
    // and leaves 0 in 32 bits, and -7 / 2 gives -3 because division rounds toward zero.
    const Case cases[] = {
        {"+", [](const ZtIntArray& a, int s) { return a + s; }, {1, -2, INT_MAX}, 1, {2, -1, INT_MIN}},
        {"-", [](const ZtIntArray& a, int s) { return a - s; }, {1, INT_MIN}, 2, {-1, INT_MAX - 1}},
        {"*", [](const ZtIntArray& a, int s) { return a * s; }, {3, -4, 0x40000000}, 4, {12, -16, 0}},
        {"/", [](const ZtIntArray& a, int s) { return a / s; }, {7, -7, 1}, 2, {3, -3, 0}},
        {"+=", [](const ZtIntArray& a, int s) { ZtIntArray r(a); r += s; return r; }, {5}, -5, {0}},
        {"-=", [](const ZtIntArray& a, int s) { ZtIntArray r(a); r -= s; return r; }, {5}, 7, {-2}},
        {"*=", [](const ZtIntArray& a, int s) { ZtIntArray r(a); r *= s; return r; }, {5, 6}, -1, {-5, -6}},
        {"/=", [](const ZtIntArray& a, int s) { ZtIntArray r(a); r /= s; return r; }, {9, -9}, 4, {2, -2}},
        {"+ empty", [](const ZtIntArray& a, int s) { return a + s; }, {}, 3, {}},
    };
    for (const Case& c : cases) {
        ZtIntArray input = ints(c.input);
        EXPECT_EQ(c.expected, of(c.apply(input, c.scalar))) << c.name;
        // This also catches a copy constructor that shares storage, since a compound operator on
        // the copy would then alter the input.
        EXPECT_EQ(c.input, of(input)) << c.name << " changed its left operand";
    }
}

TEST_F(ZtNumericArrayTest, FloatOperationsWithAScalar)
{
    // The operands and finite results are exactly representable in binary, which is why the
    // vectors can be compared without a tolerance.
    ZtFloatArray a = floats({1.0f, 2.0f});
    EXPECT_EQ((std::vector<float>{1.5f, 2.5f}), of(a + 0.5f));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), of(a));
    EXPECT_EQ((std::vector<float>{0.5f, 1.5f}), of(a - 0.5f));
    EXPECT_EQ((std::vector<float>{3.0f, 6.0f}), of(a * 3.0f));
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), of(a / 4.0f));
    ZtFloatArray byZero = a / 0.0f;
    EXPECT_TRUE(std::isinf(byZero[0]));
    // The order matters: {1, 2} becomes {-2, -4} and then {-1, -3}.
    a *= -2.0f;
    a += 1.0f;
    EXPECT_EQ((std::vector<float>{-1.0f, -3.0f}), of(a));
}

TEST_F(ZtNumericArrayTest, ElementWiseOperationsRunOverTheLeftCount)
{
    ZtIntArray a = ints({10, 20});
    // The third element has no partner on the left, so 99 must not influence a result or lengthen
    // it.
    ZtIntArray longer = ints({3, 4, 99});
    EXPECT_EQ((std::vector<int>{13, 24}), of(a + longer));
    EXPECT_EQ((std::vector<int>{7, 16}), of(a - longer));
    EXPECT_EQ((std::vector<int>{30, 80}), of(a * longer));
    EXPECT_EQ((std::vector<int>{3, 5}), of(a / longer));
    a += longer;
    EXPECT_EQ((std::vector<int>{13, 24}), of(a));

    ZtFloatArray f = floats({1.0f, 2.0f});
    ZtFloatArray g = floats({0.5f, 4.0f});
    EXPECT_EQ((std::vector<float>{1.5f, 6.0f}), of(f + g));
    EXPECT_EQ((std::vector<float>{0.5f, -2.0f}), of(f - g));
    EXPECT_EQ((std::vector<float>{0.5f, 8.0f}), of(f * g));
    EXPECT_EQ((std::vector<float>{2.0f, 0.5f}), of(f / g));
    // A right operand that is too long is accepted silently, unlike one that is too short.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(ZtNumericArrayTest, ShorterRightOperandIsRefused)
{
    ZtIntArray a = ints({1, 2, 3});
    ZtIntArray shorter = ints({5, 6});
    a += shorter;
    EXPECT_EQ((std::vector<int>{1, 2, 3}), of(a));
    ASSERT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(std::string("ZtIntArray::operator+=: the right operand holds 2 elements, fewer than "
                          "the 3 of the left; the array is left unchanged."),
              ZtGlobalStatus().latest()->message().chars());
    // Without this the next error check would pass on the message left by the first refusal.
    ZtGlobalStatus().clear();

    // The binary form has no target to leave alone, so a refusal shows as a result equal to the
    // left operand.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), of(a / ZtIntArray(0, 0, 0)));
    EXPECT_TRUE(ZtLastStatusIsError());
    ZtGlobalStatus().clear();

    ZtFloatArray f = floats({1.0f, 2.0f});
    ZtFloatArray one = floats({4.0f});
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), of(f * one));
    f -= one;
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), of(f));
    EXPECT_TRUE(ZtLastStatusIsError());
}

TEST_F(ZtNumericArrayTest, Equality)
{
    struct Case
    {
        std::vector<int> left;
        std::vector<int> right;
        bool equal;
    };
    const Case arrays[] = {
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {1, 2, 3}, true},   // extra right elements are ignored
        {{1, 2}, {1, 3}, false},
        {{1, 2, 3}, {1, 2}, false},  // a shorter right operand is never equal
        {{}, {}, true},
        {{}, {4, 5}, true},
    };
    for (const Case& c : arrays)
        EXPECT_EQ(c.equal, ints(c.left) == ints(c.right))
            << testing::PrintToString(c.left) << " == " << testing::PrintToString(c.right);

    // Comparison with a scalar asks whether every element equals it, so an empty array matches
    // whatever value is given.
    EXPECT_TRUE(ints({4, 4, 4}) == 4);
    EXPECT_FALSE(ints({4, 4, 5}) == 4);
    EXPECT_FALSE(ints({5, 4}) == 4);
    EXPECT_TRUE(ints({}) == 7);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZtFloatArray withNan = floats({1.0f, nan});
    // Comparing an array with itself must still look at the elements: NaN differs from itself, so
    // a shortcut on identical addresses would give the wrong answer.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_FALSE(withNan == nan);
    EXPECT_TRUE(floats({1.5f, 2.0f}) == floats({1.5f, 2.0f, 9.0f}));
    EXPECT_FALSE(floats({1.5f, 2.0f}) == floats({1.5f}));
    EXPECT_TRUE(floats({2.0f, 2.0f}) == 2.0f);
    EXPECT_TRUE(floats({}) == nan);
    // Comparing with a shorter right operand is simply false and records no error, in contrast to
    // the arithmetic operators.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

} // namespace
