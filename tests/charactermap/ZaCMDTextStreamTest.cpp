#include "ZaCMDTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDChannelValue.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTokenReader.h"

namespace {

// What a reader takes from a stream: a number, then the rest of the line, then the
// stream state.
std::string readBack(std::istream& in)
{
    double number = -1.0;
    in >> number;
    std::string rest;
    const bool numberFailed = in.fail();
    in.clear(in.rdstate() & ~std::ios::failbit);
    std::getline(in, rest);
    return std::to_string(number) + "|" + (numberFailed ? "fail" : "ok") + "|" + rest + "|" +
           (in.eof() ? "eof" : "") + (in.bad() ? "bad" : "");
}

const std::vector<std::string> texts = {
    "", "0", "  1.5", "-2e3 tail", "abc", "1e", "7\nnext", "\t\n 3.25", "nan", ".", "1e999",
};

TEST(ZaCMDTextStream, ReadsAsAStringStreamDoes)
{
    for (const std::string& text : texts) {
        ZtISStream plain(text.c_str());
        ZaCMDTextStream pooled(text.c_str());
        EXPECT_EQ(readBack(pooled), readBack(plain)) << "'" << text << "'";
    }
}

// A stream that comes back from the pool after its last user left it failed, at the
// end or with other formatting must read like a new one.
TEST(ZaCMDTextStream, ReusedStreamStartsFresh)
{
    {
        ZaCMDTextStream first("x");
        double number = 0.0;
        first.stream() >> number;   // fails
        first.stream().setf(std::ios::hex, std::ios::basefield);
        first.stream().unsetf(std::ios::skipws);
        first.stream().width(3);
        EXPECT_TRUE(first.stream().fail());
    }
    ASSERT_GT(ZaCMDTextStream::idleCount(), 0);
    for (const std::string& text : texts) {
        const int idle = ZaCMDTextStream::idleCount();
        ZaCMDTextStream again(text.c_str());
        EXPECT_EQ(ZaCMDTextStream::idleCount(), idle - 1);   // taken from the pool
        ZtISStream plain(text.c_str());
        EXPECT_EQ(readBack(again), readBack(plain)) << "'" << text << "'";
        int word = 0;
        ZaCMDTextStream hexLooking("10");
        hexLooking.stream() >> word;
        EXPECT_EQ(word, 10);
    }
}

// Streams open at the same time (a block read inside a block) each read their own text.
TEST(ZaCMDTextStream, NestedStreamsAreIndependent)
{
    ZaCMDTextStream outer("1 2");
    int a = 0, b = 0, c = 0;
    outer.stream() >> a;
    {
        ZaCMDTextStream inner("30");
        inner.stream() >> c;
        EXPECT_NE(&inner.stream(), &outer.stream());
    }
    outer.stream() >> b;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 30);
}

// Number texts around every rule of the stream's double extraction: blanks, signs,
// leading zeros, a point without digits, exponents with and without digits, a second
// point or exponent, hexadecimal and word forms the extraction does not take, numbers
// beyond the double range either way, and a token too long for the direct scan.
const std::vector<std::string> numberTexts = {
    "0", "7", "-7", "+7", "  12", "\t\r\n\v\f3", "1.5", "-.5", "+.5", ".5", "5.", "-5.",
    ".", "-", "+", "- 5", "+-5", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1E-", ".e5",
    "1.e5", "1.5.3", "1e5e3", "1e5.3", "0x1p3", "0x10", "inf", "nan", "-inf", "infinity",
    "1e400", "-1e400", "1e-400", "000000.25", "-000", "00012e-1", "3 4", "3abc", "3,5",
    "", "   ", "1" + std::string(70, '0'), "0." + std::string(70, '1'), "4e1x", "1e09",
    "3.4028235e38", "3.4028236e38", "-3.4028235e38", "1.17549435e-38", "1e-46",
    // Around the exact one-step conversion: 2^53 and beyond, 19 and 20 digits, powers
    // of ten up to 10^22 and past it, long runs of zeros, negative zero.
    "9007199254740992", "9007199254740993", "9007199254740995", "1234567890123456789",
    "12345678901234567890", "0.1", "0.3", "2.675", "1e22", "1e23", "4e22", "1e-22", "1e-23",
    "123.456e-20", "0.000000000000000000000000001", "1" + std::string(30, '0') + "e-30",
    "-0.0", "-0e5", "0e99999", "1e99999", "-1e-99999", "1.7976931348623157e308",
    "4.9e-324", "2.2250738585072014e-308", "123456789.123456789", "0.1e1", "1.0e-0",
};

TEST(ZaCMDTextStream, PlainNumberScanTakesWhatTheStreamTakes)
{
    int direct = 0;
    for (const std::string& text : numberTexts) {
        double scanned = 0.0;
        if (!cmdScanPlainNumber(text.c_str(), &scanned))
            continue;   // left to the stream
        ++direct;
        ZtISStream in(text.c_str());
        double streamed = 0.0;
        in >> streamed;
        if (in.fail()) {
            // The stream refuses only numbers beyond the double range, which the scan
            // answers with an infinity, so that the channel reader refuses them too.
            EXPECT_TRUE(std::isinf(scanned)) << "'" << text << "'";
        } else {
            EXPECT_EQ(std::signbit(scanned), std::signbit(streamed)) << "'" << text << "'";
            EXPECT_EQ(scanned, streamed) << "'" << text << "'";
        }
    }
    EXPECT_GT(direct, 20);
}

// Random plain decimals (digit counts, points and exponents around the limits of the
// exact conversion) read by the scan as the stream reads them, bit for bit.
TEST(ZaCMDTextStream, PlainNumberScanMatchesTheStreamOnRandomDecimals)
{
    std::mt19937 random(62);
    auto digits = [&random](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        text += digits(static_cast<int>(random() % 21));
        if (random() % 2)
            text += "." + digits(static_cast<int>(random() % 21));
        if (random() % 3 == 0)
            text += std::string(random() % 2 ? "e" : "E") + (random() % 2 ? "-" : "") +
                    std::to_string(random() % 40);
        double scanned = 0.0;
        if (!cmdScanPlainNumber(text.c_str(), &scanned))
            continue;
        ZtISStream in(text.c_str());
        double streamed = 0.0;
        in >> streamed;
        ASSERT_FALSE(in.fail()) << "'" << text << "'";
        ASSERT_EQ(0, std::memcmp(&scanned, &streamed, sizeof scanned)) << "'" << text << "'";
    }
}

// The channel read from a simple entry's text, direct or through a stream, changes the
// channel and reports exactly as readChannelValue on a stream over the text.
TEST(ZaCMDTextStream, ChannelTextReadsAsTheStreamReader)
{
    for (const std::string& text : numberTexts) {
        for (bool simple : {true, false}) {
            ZaCMDChannelValue viaText(3.0f);
            ZaCMDChannelValue viaStream(3.0f);
            ZtGlobalStatus().clear();
            cmdReadChannelText(text.c_str(), viaText, simple, true);
            const std::vector<std::string> textMessages = takeMessages();
            ZtGlobalStatus().clear();
            ZtISStream in(text.c_str());
            readChannelValue(in, viaStream, simple, true);
            const std::vector<std::string> streamMessages = takeMessages();
            EXPECT_EQ(textMessages, streamMessages) << "'" << text << "'";
            EXPECT_TRUE(viaText == viaStream) << "'" << text << "'";
            EXPECT_EQ(viaText.specified, viaStream.specified) << "'" << text << "'";
        }
    }
    ZtGlobalStatus().clear();
}

// A boolean value decides, flags and reports exactly as the token reader on a copy.
TEST(ZaCMDTextStream, BoolWordDecidesAsTheTokenReader)
{
    const std::vector<const char*> values = {
        "yes", "No", "TRUE", "On", "oFF", "false", "0", "1", "yes tail", "no\n", " yes", "\tNO",
        "maybe", "", "ye", "yess", "10", "1x", "Yes1", "yes,", "-1", "y", "nO=1", nullptr,
        "FALSE", "fAlSe", "falsey", "false!", "TRUEX", "tru", "OFFs", "oN", "0n", "1yes", "yes\0no",
        "n\0", "No ", "\xe9s", "YE\xd3",
    };
    for (const char* text : values) {
        const ZtStr value(text);
        int viaWord = -7;
        ZtGlobalStatus().clear();
        const bool wordRead = cmdReadBoolWord(value, &viaWord);
        const std::vector<std::string> wordMessages = takeMessages();
        int viaReader = -7;
        ZtStr copy = value;
        const bool readerRead = ZtReadBool(copy, &viaReader, ZtGlobalStatus());
        const std::vector<std::string> readerMessages = takeMessages();
        const std::string label = text ? std::string("'") + text + "'" : "null";
        EXPECT_EQ(readerRead, wordRead) << label;
        EXPECT_EQ(viaReader, viaWord) << label;
        EXPECT_EQ(readerMessages, wordMessages) << label;
        EXPECT_STREQ(text ? text : "", value.chars()) << label;   // the value itself untouched
        // The bool form answers the same and keeps the flag when the read fails.
        for (bool before : {false, true}) {
            bool flag = before;
            EXPECT_EQ(readerRead, cmdReadBoolWord(value, flag)) << label;
            EXPECT_EQ(readerRead ? viaReader != 0 : before, flag) << label;
            ZtGlobalStatus().clear();
        }
    }
    ZtGlobalStatus().clear();
}

}  // namespace
