#include "ZtSStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

TEST(ZtOSStreamTest, BlockGrowsBy1024AndTextIsComplete)
{
    struct Case {
        int bytes;
        int sizeAfterText;
    };
    const std::vector<Case> cases = {
        {0, 1024},
        {1023, 1024},
        {1024, 2048},   // the terminator needs one more block
        {1025, 2048},
        {3000, 3072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ZtOSStream out;
        EXPECT_EQ(out.buffer()->size(), 1024);
        std::string written;
        for (int i = 0; i < c.bytes; ++i)
            written += static_cast<char>('a' + i % 26);
        out << written;
        EXPECT_EQ(out.buffer()->written(), c.bytes);
        EXPECT_EQ(std::string(out.text()), written);
        EXPECT_EQ(out.buffer()->size(), c.sizeAfterText);
    }
}

TEST(ZtOSStreamTest, WritingAfterTakingTextContinues)
{
    ZtOSStream out;
    out << "a" << 5 << ' ' << 1.5;
    EXPECT_STREQ(out.text(), "a5 1.5");
    out << "!";
    EXPECT_STREQ(out.text(), "a5 1.5!");
    EXPECT_TRUE(out.good());
}

TEST(ZtOSStreamTest, SetTextReplacesContents)
{
    ZtOSStream out;
    out << "something long enough";
    out.buffer()->setText("abc");
    out << "d";
    EXPECT_STREQ(out.text(), "abcd");

    // A text longer than the block resizes it to exactly the text's length.
    const std::string big(3000, 'z');
    out.buffer()->setText(big.c_str());
    EXPECT_EQ(out.buffer()->size(), 3000);
    out << "y";
    EXPECT_EQ(std::string(out.text()), big + "y");
    EXPECT_EQ(out.buffer()->size(), 4024);

    // A read buffer has no block: nothing happens.
    ZtSStreamBuf reader("text");
    reader.setText("other");
    EXPECT_EQ(reader.block(), nullptr);
    EXPECT_EQ(reader.size(), 0);
}

TEST(ZtOSStreamTest, DumpWritesTheTextSoFar)
{
    ZtOSStream out;
    out << "abc";
    testing::internal::CaptureStderr();
    out.buffer()->dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer is 'abc'\n");
}

TEST(ZtSStreamBufTest, WriteWithoutBlock)
{
    // Writing to a buffer that has no block: with abortOnFailure off the write fails,
    // with it on (always so in the system) the process aborts.
    ZtSStreamBuf quiet("");
    quiet.setAbortOnFailure(false);
    EXPECT_EQ(quiet.sputc('a'), std::char_traits<char>::eof());
    EXPECT_DEATH(
        {
            ZtSStreamBuf buf("");
            buf.sputc('a');
        },
        "Unable to allocate stream buffer, aborting\\.");
}

TEST(ZtISStreamTest, ReadsTheCallersTextInPlace)
{
    char text[] = "12 word 3.5";
    ZtISStream in(text);
    text[0] = '9';   // not copied: the stream sees the change
    int number = 0;
    std::string word;
    double value = 0;
    in >> number >> word >> value;
    EXPECT_EQ(number, 92);
    EXPECT_EQ(word, "word");
    EXPECT_EQ(value, 3.5);
    EXPECT_FALSE(in.fail());
    in >> word;
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.fail());

    ZtISStream empty("");
    EXPECT_EQ(empty.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(empty.eof());

    std::string line;
    ZtISStream lines("first\nsecond");
    std::getline(lines, line);
    EXPECT_EQ(line, "first");
    std::getline(lines, line);
    EXPECT_EQ(line, "second");
    EXPECT_TRUE(lines.eof());
}

TEST(ZtWriteNumberTest, Output)
{
    struct Case {
        const char* name;
        void (*write)(std::ostream&);
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"fixed float", [](std::ostream& o) { ZtWriteFixed(o, 3, 1.5f); }, "1.500"},
        {"fixed double", [](std::ostream& o) { ZtWriteFixed(o, 2, 2.0 / 3.0); }, "0.67"},
        {"fixed zero decimals", [](std::ostream& o) { ZtWriteFixed(o, 0, 2.5); }, "2"},
        {"float 0.1", [](std::ostream& o) { ZtWriteFloat(o, 0.1f); }, "0.100000001"},
        {"float whole", [](std::ostream& o) { ZtWriteFloat(o, 1.0f); }, "1"},
        {"float large", [](std::ostream& o) { ZtWriteFloat(o, 1e20f); }, "1.00000002e+20"},
        {"double 0.1", [](std::ostream& o) { ZtWriteDouble(o, 0.1); }, "0.1"},
        {"double third", [](std::ostream& o) { ZtWriteDouble(o, 1.0 / 3.0); }, "0.3333333333333333"},
        {"double large", [](std::ostream& o) { ZtWriteDouble(o, 1e300); }, "1e+300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::ios_base::fmtflags flags : {std::ios_base::fmtflags(), std::ios_base::fixed,
                                              std::ios_base::scientific}) {
            std::ostringstream out;
            out.flags(flags);
            out.precision(3);
            c.write(out);
            EXPECT_EQ(out.str(), c.expected);
            EXPECT_EQ(out.flags(), flags);
            EXPECT_EQ(out.precision(), 3);
        }
    }
}

// A fresh stream takes the writer's own text; one set otherwise the stream's: both as the
// stream writes the value in fixed notation.
TEST(ZtWriteNumberTest, FixedOnAFreshStreamAsTheStreamWritesIt)
{
    const double values[] = {0.0, -0.0, 0.5, 2.5, -2.5, 1.0 / 3.0, 123456.789, -1e-7, 1e20, 3.4028234663852886e38,
                             1e300, 4.9e-324, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (double value : values)
        for (int decimals : {0, 1, 2, 4, 6, 9, 64, 65}) {
            SCOPED_TRACE(std::to_string(value) + " with " + std::to_string(decimals) + " decimals");
            std::ostringstream expected;
            expected << std::fixed << std::setprecision(decimals) << value;
            std::ostringstream fresh;
            ZtWriteFixed(fresh, decimals, value);
            EXPECT_EQ(fresh.str(), expected.str());
            std::ostringstream asFloat;
            ZtWriteFixed(asFloat, decimals, static_cast<float>(value));
            std::ostringstream expectedFloat;
            expectedFloat << std::fixed << std::setprecision(decimals) << static_cast<double>(static_cast<float>(value));
            EXPECT_EQ(asFloat.str(), expectedFloat.str());
            std::ostringstream signedOut;
            signedOut << std::showpos;
            ZtWriteFixed(signedOut, decimals, value);
            std::ostringstream expectedSigned;
            expectedSigned << std::showpos << std::fixed << std::setprecision(decimals) << value;
            EXPECT_EQ(signedOut.str(), expectedSigned.str());
        }
}

// ---------------------------------------------------------------------------------------
// Line writers' fast paths

namespace {

std::string streamDefault(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(ZtDefaultNumberTextTest, WritesWhatAFreshStreamWrites)
{
    const double doubles[] = {0.0, -0.0, 1.0, -1.0, 9.0, -9.0, 10.0, -10.0, 100.0, 999999.0, -999999.0, 1e6, 999999.5, 999999.9999999,
                              0.1, 1.0 / 3.0, -2.5e-5, 1e-4, 1e-300, 4.9e-324, 1e15, 9007199254740993.0,
                              1e300, -1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN()};
    for (double v : doubles) {
        char text[32];
        int n = ZtDefaultDoubleText(v, text);
        ASSERT_GE(n, 0);
        EXPECT_EQ(streamDefault(v), std::string(text, static_cast<size_t>(n))) << streamDefault(v);
    }
    const long longs[] = {0, 7, -7, 1000000, -999999, std::numeric_limits<long>::max(),
                          std::numeric_limits<long>::min()};
    for (long v : longs) {
        char text[24];
        int n = ZtDecimalText(v, text);
        EXPECT_EQ(std::to_string(v), std::string(text, static_cast<size_t>(n)));
    }
}

TEST(ZtDefaultNumberTextTest, OnlyAnUntouchedFormatIsTheDefault)
{
    struct Case
    {
        const char* name;
        void (*change)(std::ostream&);
        bool isDefault;
    };
    const std::vector<Case> cases = {
        {"fresh", [](std::ostream&) {}, true},
        {"precision is not part of it", [](std::ostream& o) { o.precision(3); }, true},
        {"hex", [](std::ostream& o) { o << std::hex; }, false},
        {"showpos", [](std::ostream& o) { o << std::showpos; }, false},
        {"fixed", [](std::ostream& o) { o << std::fixed; }, false},
        {"no skipws", [](std::ostream& o) { o << std::noskipws; }, false},
        {"width", [](std::ostream& o) { o.width(4); }, false},
        {"another locale", [](std::ostream& o) { o.imbue(std::locale(std::locale::classic(), new std::numpunct<char>)); },
         false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        c.change(out);
        EXPECT_EQ(c.isDefault, ZtHasDefaultFormat(out)) << c.name;
        EXPECT_EQ(c.isDefault, ZtHasDefaultFormat(static_cast<const std::ostream&>(out))) << c.name;
    }
}

// The answer a stream remembers about its locale is forgotten with every new locale or
// copied format, in whichever order they come.
TEST(ZtDefaultNumberTextTest, ARememberedLocaleFollowsImbueAndCopyfmt)
{
    const std::locale other(std::locale::classic(), new std::numpunct<char>);
    struct Step
    {
        const char* name;
        void (*change)(std::ostream& out, std::ostream& otherLocale, std::ostream& fresh);
        bool isDefault;
    };
    const std::vector<Step> steps = {
        {"fresh", [](std::ostream&, std::ostream&, std::ostream&) {}, true},
        {"asked again", [](std::ostream&, std::ostream&, std::ostream&) {}, true},
        {"imbued", [](std::ostream& o, std::ostream& x, std::ostream&) { o.imbue(x.getloc()); }, false},
        {"imbued back", [](std::ostream& o, std::ostream&, std::ostream&) { o.imbue(std::locale::classic()); }, true},
        {"format of another locale's stream", [](std::ostream& o, std::ostream& x, std::ostream&) { o.copyfmt(x); },
         false},
        {"format of a fresh stream", [](std::ostream& o, std::ostream&, std::ostream& f) { o.copyfmt(f); }, true},
        {"imbued once more", [](std::ostream& o, std::ostream& x, std::ostream&) { o.imbue(x.getloc()); }, false},
        {"dec again after hex", [](std::ostream& o, std::ostream&, std::ostream&) { o << std::hex << std::dec; },
         false},
    };
    std::ostringstream out, otherLocale, fresh;
    otherLocale.imbue(other);
    ZtHasDefaultFormat(fresh);   // remembers, so that copyfmt copies a remembered answer
    for (const Step& step : steps) {
        step.change(out, otherLocale, fresh);
        EXPECT_EQ(step.isDefault, ZtHasDefaultFormat(out)) << step.name;
        EXPECT_EQ(step.isDefault, ZtHasDefaultFormat(static_cast<const std::ostream&>(out))) << step.name;
    }
    // A stream that copies a remembering one's format forgets what it copied when it gets
    // another locale.
    std::ostringstream copy;
    copy.copyfmt(fresh);
    EXPECT_TRUE(ZtHasDefaultFormat(copy));
    copy.imbue(other);
    EXPECT_FALSE(ZtHasDefaultFormat(copy));
}

// A sink with a put area of a chosen size (0: every character through overflow) that
// takes at most a number of characters and counts its flushes.
class RecordingBuf : public std::streambuf
{
public:
    RecordingBuf(size_t area, size_t limit) : area_(area ? area : 1), limit_(limit)
    {
        if (area)
            setp(area_.data(), area_.data() + area_.size());
    }
    std::string text() const { return taken_ + std::string(pbase(), pptr()); }
    int syncs() const { return syncs_; }

protected:
    int_type overflow(int_type ch) override
    {
        if (!drain())
            return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        if (taken_.size() >= limit_)
            return traits_type::eof();
        if (pbase())
            sputc(traits_type::to_char_type(ch));
        else
            taken_.push_back(traits_type::to_char_type(ch));
        return ch;
    }
    int sync() override
    {
        ++syncs_;
        return drain() ? 0 : -1;
    }

private:
    bool drain()
    {
        if (!pbase())
            return true;
        size_t n = static_cast<size_t>(pptr() - pbase());
        if (taken_.size() + n > limit_)
            return false;
        taken_.append(pbase(), n);
        setp(area_.data(), area_.data() + area_.size());
        return true;
    }

    std::vector<char> area_;
    std::string taken_;
    size_t limit_;
    int syncs_ = 0;
};

TEST(ZtPutTextTest, LeavesWhatWriteLeaves)
{
    struct Case
    {
        const char* name;
        size_t area;
        size_t limit;
        void (*prepare)(std::ostream&);
        bool tied;
    };
    const std::vector<Case> cases = {
        {"room in the put area", 64, 1000, [](std::ostream&) {}, false},
        {"put area smaller than the text", 4, 1000, [](std::ostream&) {}, false},
        {"no put area", 0, 1000, [](std::ostream&) {}, false},
        {"sink full part way", 4, 6, [](std::ostream&) {}, false},
        {"stream already failed", 64, 1000, [](std::ostream& o) { o.setstate(std::ios::failbit); }, false},
        {"width is left alone", 64, 1000, [](std::ostream& o) { o.width(30); }, false},
        {"unit buffered", 64, 1000, [](std::ostream& o) { o << std::unitbuf; }, false},
        {"tied stream", 64, 1000, [](std::ostream&) {}, true},
    };
    const std::string text = "  KEY: a longer value\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBuf viaWrite(c.area, c.limit), viaPut(c.area, c.limit);
        RecordingBuf tieWrite(64, 1000), tiePut(64, 1000);
        std::ostream a(&viaWrite), b(&viaPut), ta(&tieWrite), tb(&tiePut);
        c.prepare(a);
        c.prepare(b);
        if (c.tied) {
            a.tie(&ta);
            b.tie(&tb);
            ta << "pending";
            tb << "pending";
        }
        a.write(text.data(), static_cast<std::streamsize>(text.size()));
        ZtPutText(b, text.data(), text.size());
        EXPECT_EQ(viaWrite.text(), viaPut.text());
        EXPECT_EQ(a.rdstate(), b.rdstate());
        EXPECT_EQ(a.width(), b.width());
        EXPECT_EQ(viaWrite.syncs(), viaPut.syncs());
        EXPECT_EQ(tieWrite.syncs(), tiePut.syncs());
    }
}

}  // namespace

// The fixed-notation text is printf's "%.*f": ties to even on exact halves, the sign of a
// negative zero and of negatives that round to zero, the longest values, inf and nan.
TEST(ZtFixedTextTest, WritesWhatPrintfWrites)
{
    const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1e-7, 5e-7, -5e-7, 4.9999995e-7,
                             0.0000005, 123456.0000005, 1e20, -1e22, 3.4028234663852886e38,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             static_cast<double>(0.1f), static_cast<double>(16777217.0f), static_cast<double>(-1e-7f),
                             static_cast<double>(std::numeric_limits<float>::max())};
    for (double value : values) {
        for (int decimals : {0, 1, 2, 6, 12}) {
            char expected[400];
            const int n = std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            char text[ZtFixedTextRoom + 12];
            const int length = ZtFixedText(value, decimals, text);
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string(expected, static_cast<size_t>(n)))
                << value << " with " << decimals;
        }
    }
}

// A block hands over its text when full, when flushed and when it goes; a text longer than
// a block goes through in pieces; the stream gets the bytes in order either way.
TEST(ZtTextBlockTest, HandsOverEveryByteInOrder)
{
    std::ostringstream out;
    std::string expected;
    {
        ZtTextBlock block(out);
        const std::string big(ZtTextBlock::Size * 2 + 17, 'x');
        block.add("start ");
        block.add(big.data(), big.size());
        block.addDecimal(-42);
        block.add(' ');
        block.addFixed(-0.5, 3);
        expected = "start " + big + "-42 -0.500";
        EXPECT_EQ(out.str().size() % ZtTextBlock::Size, 0u);   // whole blocks so far
        block.flush();
        EXPECT_EQ(out.str(), expected);
        for (int i = 0; i < 5000; ++i) {
            block.addFixed(i, 6);
            block.add('\n');
            expected += std::to_string(i) + ".000000\n";
        }
    }
    EXPECT_EQ(out.str(), expected);
}

// The general text is printf's "%.*g" at the precisions the motion writers use: the switch
// to the exponent form, trailing zeros dropped, negative zero, float values widened, the
// extremes, inf and nan.
TEST(ZtGeneralTextTest, WritesWhatPrintfWrites)
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-4, 9.99999999e-5, 1e-5, 123456789.0, 1234567890.0,
                             1e15, 1e16, 9999999999999999.0, 1e17, -2.5e-300, 0.1, 1.0 / 3.0, 100.0,
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             static_cast<double>(0.1f), static_cast<double>(-17.4236f), static_cast<double>(16777217.0f),
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             // digits taken from the shortest form: decade and binade edges
                             7e10, -7e10, 9.37220001, -17.3197994, 8.0, 9.999999999999998, 1.0000000000000002,
                             0.00015, 1.5e-5, 123456.789, 1785144626051493.0, 4.5, 0.3, 2.0 / 3.0};
    for (double value : values) {
        for (int precision = 1; precision <= 17; ++precision) {
            char expected[64];
            const int n = std::snprintf(expected, sizeof expected, "%.*g", precision, value);
            char text[ZtGeneralTextRoom];
            const int length = ZtGeneralText(value, precision, text);
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string(expected, static_cast<size_t>(n)))
                << value << " with " << precision;
        }
    }
}
