// The in-place view of a stream's buffered bytes: which streams it may stand in for, and
// that the stream and the view take over from each other exactly where the other stopped.
#include "ZtStreamView.h"
#include "PieceStreamBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string held(const ZtStreamView& view)
{
    return std::string(view.next, view.end);
}

TEST(ZtStreamViewTest, StreamAndViewTakeOverFromEachOther)
{
    std::istringstream in("alpha beta gamma");
    {
        ZtStreamView view(in);
        ASSERT_TRUE(view.scannable());
        EXPECT_EQ(held(view), "alpha beta gamma");
        view.next += 6;
        view.sync();
        std::string word;
        in >> word;
        EXPECT_EQ(word, "beta");
        view.reload();
        EXPECT_EQ(held(view), " gamma");
        view.next += 2;
    }
    // Leaving the view hands its position back.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "amma");
}

TEST(ZtStreamViewTest, FillTakesTheNextPieceAndStopsAtTheEnd)
{
    PieceStreamBuffer buffer("abcdefgh", 3);
    std::istream in(&buffer);
    ZtStreamView view(in);
    ASSERT_TRUE(view.scannable());
    std::string seen;
    while (view.next != view.end || view.fill()) {
        seen += held(view);
        view.next = view.end;
    }
    EXPECT_EQ(seen, "abcdefgh");
    // At the end the stream stands as peek leaves it.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
}

TEST(ZtStreamViewTest, OnlyStreamsThatReadAsTheViewDoAreScannable)
{
    std::ostringstream tied;
    const std::vector<std::pair<const char*, std::function<void(std::istream&)>>> cases = {
        {"another locale", [](std::istream& in) { in.imbue(std::locale(std::locale::classic(), new std::numpunct<char>)); }},
        {"noskipws", [](std::istream& in) { in >> std::noskipws; }},
        {"hex", [](std::istream& in) { in >> std::hex; }},
        {"a width", [](std::istream& in) { in.width(3); }},
        {"exceptions", [](std::istream& in) { in.exceptions(std::ios_base::badbit); }},
        {"a tied stream", [&](std::istream& in) { in.tie(&tied); }},
        {"failed", [](std::istream& in) { in.setstate(std::ios_base::failbit); }},
        {"no buffer", [](std::istream& in) { in.rdbuf(nullptr); }},
    };
    for (const auto& c : cases) {
        std::istringstream in("1 2 3");
        c.second(in);
        ZtStreamView view(in);
        EXPECT_FALSE(view.scannable()) << c.first;
    }
    std::istringstream plain("1 2 3");
    EXPECT_TRUE(ZtStreamView(plain).scannable());
}

}  // namespace
