#include "ZtCharClass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "CommaLocale.h"

namespace {

// Every byte value and EOF.
std::vector<int> allBytes()
{
    std::vector<int> bytes;
    for (int c = 0; c < 256; ++c)
        bytes.push_back(c);
    bytes.push_back(EOF);
    return bytes;
}

// The byte tests as a string of classes, one letter a byte, for comparing whole tables.
std::string byteClasses()
{
    std::string classes;
    for (int c : allBytes())
        classes += std::string(ZtIsBlankByte(c) ? "b" : "-") + (ZtIsSpaceByte(c) ? "s" : "-") +
                   (ZtIsDigitByte(c) ? "d" : "-") + (ZtIsLetterByte(c) ? "l" : "-") + (ZtIsWordByte(c) ? "w" : "-");
    return classes;
}

// The C library's answers in the current locale, in the same form.
std::string cLibraryClasses()
{
    std::string classes;
    for (int c : allBytes())
        classes += std::string(std::isblank(c) ? "b" : "-") + (std::isspace(c) ? "s" : "-") +
                   (std::isdigit(c) ? "d" : "-") + (std::isalpha(c) ? "l" : "-") +
                   (std::isalnum(c) || c == '_' ? "w" : "-");
    return classes;
}

// The character tests against the C library's, for every char, in the current locale.
void expectLocaleTestsAsTheCLibrary()
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        EXPECT_EQ(ZtIsLocaleSpace(c), std::isspace(b) != 0);
        EXPECT_EQ(ZtIsLocaleDigit(c), std::isdigit(b) != 0);
        EXPECT_EQ(ZtIsLocaleAlpha(c), std::isalpha(b) != 0);
        EXPECT_EQ(ZtIsLocaleAlnum(c), std::isalnum(b) != 0);
        EXPECT_EQ(ZtIsLocaleHexDigit(c), std::isxdigit(b) != 0);
    }
}

}  // namespace

TEST(ZtCharClassTest, ByteTestsAreTheCLocalesWhateverTheLocale)
{
    std::setlocale(LC_ALL, "C");
    const std::string inC = cLibraryClasses();
    EXPECT_EQ(byteClasses(), inC);
    expectLocaleTestsAsTheCLibrary();

    const CommaLocale& comma = CommaLocale::get();
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
        SCOPED_TRACE(localeWayName(way));
        LocaleScope scope(way, comma.name());
        EXPECT_EQ(byteClasses(), inC);
        expectLocaleTestsAsTheCLibrary();
    }
}
