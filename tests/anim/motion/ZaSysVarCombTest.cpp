/*
 * Pins down a linear combination, a constant plus coefficients times frame values, in both
 * directions. Reading sums the terms; writing spreads the gap to the wanted value over the
 * variables in proportion to their coefficients, divided by the sum of their squares. Further
 * tests cover terms that take no part, removal, equality and printing.
 */
#include "ZaSysVarComb.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaFrame.h"

namespace {

ZaSysVarComb combOf(float constant, std::initializer_list<std::pair<int, float>> terms)
{
    ZaSysVarComb comb;
    comb.setConstant(constant);
    for (const auto& t : terms)
        comb.addTerm(t.first, t.second);
    return comb;
}

std::string termsOf(const ZaSysVarComb& comb)
{
    std::string out;
    for (int i = 0; i < comb.termCount(); ++i) {
        std::ostringstream term;
        term << comb.termId(i) << "*" << comb.termCoefficient(i);
        out += (out.empty() ? "" : " ") + term.str();
    }
    return out;
}

TEST(ZaSysVarCombTest, ValueAndSpreadWrite)
{
    // constant 1, 2 * v1 + 1 * v2 with v1 = v2 = 1: value 4; writing 9 moves by 5 / 5 per
    // unit of coefficient.
    const ZaSysVarComb comb(1.0f, arrayOf<float>({2, 1}), arrayOf<int>({1, 2}));
    ZaFrame frame = frameOf({1, 1});
    EXPECT_EQ(4.0f, comb.value(frame));
    // v1 moves by 2 and v2 by 1, so the sum becomes 1 + 2 * 3 + 2 = 9.
    comb.setValue(frame, 9);
    EXPECT_EQ(std::vector<float>({3, 2}), valuesOf(frame));
    EXPECT_EQ(9.0f, comb.value(frame));
}

TEST(ZaSysVarCombTest, WritesThatChangeNothing)
{
    struct Case { const char* what; ZaSysVarComb comb; float value; };
    const Case cases[] = {
        {"no terms", combOf(2.5f, {}), 2.5f},
        {"ids beyond the frame", combOf(2.5f, {{3, 1}, {4, 2}}), 2.5f},
        {"ids below 1", combOf(2.5f, {{0, 1}, {-1, 2}}), 2.5f},
        {"zero coefficients", combOf(2.5f, {{1, 0}, {2, 0}}), 2.5f},
    };
    // In each case no term contributes, so the sum of squares is 0 and there is nothing to divide
    // the gap by; the write has to leave the frame alone.
    for (const Case& c : cases) {
        ZaFrame frame = frameOf({5, 6});
        EXPECT_EQ(c.value, c.comb.value(frame)) << c.what;
        c.comb.setValue(frame, 100);
        EXPECT_EQ(std::vector<float>({5, 6}), valuesOf(frame)) << c.what;
    }
}

TEST(ZaSysVarCombTest, OnlyTermsTheFrameHoldsTakeAShare)
{
    // The term of id 5 is left out of both the value and the sum of squares.
    const ZaSysVarComb comb = combOf(0, {{1, 1}, {5, 3}});
    ZaFrame frame = frameOf({2});
    EXPECT_EQ(2.0f, comb.value(frame));
    // Counting the 3 of id 5 would divide the gap of 5 by 10 and stop at 2.5; with the 1 alone the
    // variable reaches 7.
    comb.setValue(frame, 7);
    EXPECT_EQ(std::vector<float>({7}), valuesOf(frame));
}

TEST(ZaSysVarCombTest, ARepeatedIdTakesOneSharePerTerm)
{
    const ZaSysVarComb comb = combOf(0, {{1, 1}, {1, 1}});
    ZaFrame frame = frameOf({0});
    // Squares are summed per term: 1 + 1 = 2, so each term adds 2 / 2 = 1 to the same variable. It
    // ends at 2, which reads back as 4 because both terms count it.
    comb.setValue(frame, 2);
    EXPECT_EQ(std::vector<float>({2}), valuesOf(frame));
    EXPECT_EQ(4.0f, comb.value(frame));
}

TEST(ZaSysVarCombTest, RemovingTerms)
{
    struct Case { std::vector<int> positions; const char* terms; };
    const Case cases[] = {
        {{0, 2}, "2*20"},
        {{}, "1*10 2*20 3*30"},
        {{5, -1, 3}, "1*10 2*20 3*30"},
        {{2, 2}, "1*10 2*20"},
        {{0, 1, 2}, ""},
    };
    for (const Case& c : cases) {
        ZaSysVarComb comb = combOf(1, {{1, 10}, {2, 20}, {3, 30}});
        ZtDArray<int> positions;
        for (int p : c.positions)
            positions.append(p);
        // Positions refer to the list before the call, so {0, 2} keeps the middle term. Positions
        // outside the list are ignored, and a repeated one removes a single term.
        comb.removeTerms(positions);
        EXPECT_EQ(c.terms, termsOf(comb));
        EXPECT_EQ(comb.coefficients().count(), comb.ids().count());
        EXPECT_EQ(1.0f, comb.constant());
    }
    ZaSysVarComb comb = combOf(1, {{1, 10}, {2, 20}});
    // The argument is a position, not an id: 1 removes the term of id 2.
    comb.removeTerm(1);
    EXPECT_EQ("1*10", termsOf(comb));
}

TEST(ZaSysVarCombTest, EqualityAndText)
{
    EXPECT_TRUE(combOf(1, {{1, 2}}) == combOf(1, {{1, 2}}));
    EXPECT_FALSE(combOf(1, {{1, 2}}) == combOf(1, {{1, 2}, {2, 0}}));
    EXPECT_FALSE(combOf(1, {{1, 2}}) == combOf(1, {{2, 2}}));
    EXPECT_FALSE(combOf(1, {{1, 2}}) == combOf(1, {{1, 3}}));

    std::ostringstream out;
    out.precision(2);
    // The constant 9 is not printed, digits follow the stream's precision, and no line break ends
    // the text.
    combOf(9, {{3, 1.0f / 3.0f}, {12, 2}}).printOn(out);
    EXPECT_EQ("  System Variables:\n  3\n  12\n  Coefficients:\n  0.33\n  2", out.str());
}

TEST(ZaSysVarCombTest, ArraysOfDifferentLengthsAbort)
{
    EXPECT_DEATH(ZaSysVarComb(0, arrayOf<float>({1, 2}), arrayOf<int>({1})),
                 "2 coefficients for 1 system variables");
}

}  // namespace
