/*
 * Checks the smallest pieces of motion data: single channel values, node lines, timecodes, quoted
 * strings, sample numbers and optional texts. Small helpers build values and headers, run the node
 * line reader or writer on strings, and turn the outcome into short descriptions that the case
 * tables can compare. The header's version and data mode decide whether a line is handled by
 * position or by channel, and the two forms differ in escaping, in number words and in how values
 * are limited. Some calls report into the status chain passed to them and others are checked
 * through errorText(), so the global status is cleared before cases that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "FormatsTestSupport.h"
#include "ZaAMCHeader.h"
#include "ZaAMCValues.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Reading helpers take no status argument, so their messages are looked up with errorText().
// Clearing before and after a test keeps one test's expected errors out of the next.
class AMCValues : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// The number is given as a double for every type. That lets a test store 1e300 in a single
// precision value and see the overflow when it is written or checked.
ZaAMCChannelValue value(int type, double number, const char* text = nullptr, bool unknown = false)
{
    ZaAMCChannelValue v;
    v.type = type;
    v.number = number;
    v.setText(text);
    v.unknown = unknown;
    return v;
}

// In these tests data mode 0 stands for values by position and 1 for values by channel.
ZaAMCHeader header(float version, int dataMode)
{
    ZaAMCHeader h;
    h.version = version;
    h.dataMode = dataMode;
    return h;
}

// A node line read from text as the sample reader reads it (after the node name).
ZaAMCDOFGroup readLine(const std::string& text, float version, int dataMode)
{
    std::istringstream in(text);
    ZaAMCDOFGroup group;
    ZaAMCReadNodeLine(in, header(version, dataMode), group);
    return group;
}

std::string written(const ZaAMCDOFGroup& group, float version, int dataMode)
{
    std::ostringstream out;
    // This chain is dropped on return, so a failed write shows up here only as shorter text. Tests
    // that need the message call write() themselves.
    ZtStatusChain status;
    group.write(out, header(version, dataMode), status);
    return out.str();
}

// Unknown is looked at before the type, so an unknown value shows as ? whatever else it holds.
// Type 1 is shown as # and the number, type 4 as q: and its text, and any other type as w:. For
// example, "rx=#1.5" is the number 1.5 in channel rx.
std::string describe(const ZaAMCChannelValue& v)
{
    std::string s = v.channel.isSet() ? v.channel.text() + "=" : "";
    if (v.unknown)
        return s + "?";
    if (v.type == 1) {
        std::ostringstream n;
        n << v.number;
        return s + "#" + n.str();
    }
    return s + (v.type == 4 ? "q:" : "w:") + (v.text().isNull() ? "" : v.text().chars());
}

std::string describe(const ZaAMCDOFGroup& g)
{
    std::string s;
    for (const ZaAMCChannelValue& v : g.values)
        s += (s.empty() ? "" : " ") + describe(v);
    return s;
}

}  // namespace

TEST_F(AMCValues, ValuesAreWrittenByType)
{
    // The single precision 0.1 is written with nine digits as 0.100000001, and 1e300 overflows to
    // infinity in that type, though it is fine as a double. Integers round halves upwards: 2.5
    // gives 3 and -2.5 gives -2. A boolean is true for anything that differs from zero, NaN
    // included. Inner quotes stay as they are, because escaping belongs to the by-channel node
    // line. Type 6 writes nothing and reports nothing.
    struct Case {
        ZaAMCChannelValue value;
        const char* text;
        const char* error;
    } cases[] = {
        {value(0, 0.1), "0.100000001", ""},
        {value(1, 0.1), "0.1", ""},
        {value(1, 1e300), "1e+300", ""},
        {value(0, 1e300), "", "Invalid single precision floating point value (inf)."},
        {value(0, kNaN), "", "Single precision floating point value is not a number (nan)."},
        {value(1, kNaN), "", "Double precision floating point value is not a number (nan)."},
        {value(1, -kInf), "", "Invalid double precision floating point value (inf)."},
        {value(2, 2.5), "3", ""},
        {value(2, -2.5), "-2", ""},
        {value(3, 0.0), "false", ""},
        {value(3, -0.0), "false", ""},
        {value(3, kNaN), "true", ""},
        {value(3, 2.0), "true", ""},
        {value(4, 0, "a b"), "\"a b\"", ""},
        {value(4, 0, "say \"hi\""), "\"say \"hi\"\"", ""},
        {value(5, 0, "word"), "word", ""},
        {value(4, kNaN, "x", true), "unknown", ""},
        {value(0, kNaN, nullptr, true), "unknown", ""},
        {value(6, 1.0), "", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ZtStatusChain status;
        c.value.write(out, status);
        EXPECT_EQ(out.str(), c.text) << c.text;
        EXPECT_EQ(status.hasMessages() ? status.latest()->message().chars() : "", std::string(c.error)) << c.text;
    }
    // The answer depends on the type: 1e300 is infinite as a single but finite as a double, and an
    // integer value is not tested at all.
    EXPECT_TRUE(value(0, 1e300).isNotFinite());
    EXPECT_FALSE(value(1, 1e300).isNotFinite());
    EXPECT_FALSE(value(2, kNaN).isNotFinite());
}

TEST_F(AMCValues, NodeLinesByPosition)
{
    // A backslash at the line end joins the next line directly, so "1\" followed by "2" reads as
    // 12, while a blank before the backslash keeps two values. The word unknown is accepted in any
    // case. Quoted texts keep their backslashes in this form. After an error the values read
    // before it remain: "1 nan 2" leaves 1.
    struct Case {
        const char* line;
        const char* values;
        const char* error;
    } cases[] = {
        {"1.0 unknown \"a b\" word # tail\n", "#1 ? q:a b w:word", ""},
        {"1\\\n2\n", "#12", ""},
        {"1 \\\n2\n", "#1 #2", ""},
        {"UNKNOWN -3\n", "? #-3", ""},
        {"\"say \\\"hi\\\"\"\n", "q:say \\\"hi\\\"", ""},
        {"1 nan 2\n", "#1", "Invalid floating point value (nan)."},
        {"inf\n", "", "Invalid floating point value (inf)."},
        {"a\"b\n", "", "Unexpected '\"' encountered."},
        {"\"open\n", "", "Expected ending double quote for string value."},
        {"\n", "", ""},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        const ZaAMCDOFGroup g = readLine(c.line, 2.1f, 0);
        EXPECT_EQ(describe(g), c.values) << c.line;
        EXPECT_EQ(errorText(), c.error) << c.line;
    }
}

TEST_F(AMCValues, NodeLinesByChannel)
{
    // By channel, nan, inf and unknown are plain words, unlike by position, and 1.5x is kept as
    // one word. Escapes in quoted texts are undone here. Names compare without case, so RX repeats
    // rx. A name may contain dots and colons but may not end in a dot. Two messages joined by " |
    // " appear where a string is not closed: the reader's own, then the one naming the channel.
    struct Case {
        const char* line;
        const char* values;
        const char* error;
    } cases[] = {
        {"rx=1.5 ry = 2 # c\n", "rx=#1.5 ry=#2", ""},
        {"rx=nan ry=inf rz=unknown\n", "rx=w:nan ry=w:inf rz=w:unknown", ""},
        {"rx=1.5x\n", "rx=w:1.5x", ""},
        {"a.b:c=1\n", "a.b:c=#1", ""},
        {"label=\"say \\\"hi\\\"\"\n", "label=q:say \"hi\"", ""},
        {"path=\"c:\\\\dir\\\\\"\n", "path=q:c:\\dir\\", ""},
        {"rx=1 RX=2\n", "", "Channel name \"RX\" used more than once."},
        {"rx=\n", "", "No value given for \"rx\"."},
        {"rx 1\n", "", "'=' expected."},
        {"a.=1\n", "", "Invalid channel name \"a.\"."},
        {"1=2\n", "", "Invalid identifier."},
        {"s=\"open\n", "", "No closing '\"' found. | Unable to read value for \"s\"."},
        {"w=a\"b\n", "", "Unexpected '\"' encountered."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        const ZaAMCDOFGroup g = readLine(c.line, 2.1f, 1);
        // Values are compared for clean lines alone. An empty values column in a failing row says
        // nothing about what the group holds after the error.
        if (!*c.error) {
            EXPECT_EQ(describe(g), c.values) << c.line;
        }
        EXPECT_EQ(errorText(), c.error) << c.line;
    }
}

// Read by position, the values past those asked for are read, with their messages, and
// counted but not kept; read by channel every value is kept.
TEST_F(AMCValues, NodeLinesKeepTheValuesAskedFor)
{
    // Take "1 2 3 nan" with 2 kept: 1 and 2 are stored, 3 is counted as omitted, and nan stops the
    // line with an error and is not counted. Limiting the stored values thus does not hide
    // mistakes further along. Text after # is no value, so the second row counts four.
    struct Case {
        const char* line;
        int dataMode;
        int kept;
        const char* values;
        int omitted;
        const char* error;
    } cases[] = {
        {"1 2 3 4 5\n", 0, 2, "#1 #2", 3, ""},
        {"1 \"a b\" w unknown # 7 8\n", 0, 0, "", 4, ""},
        {"1 2 3 nan\n", 0, 2, "#1 #2", 1, "Invalid floating point value (nan)."},
        {"1 2 a\"b\n", 0, 1, "#1", 1, "Unexpected '\"' encountered."},
        {"1 2 \"open\n", 0, 1, "#1", 1, "Expected ending double quote for string value."},
        {"1 2\n", 0, 5, "#1 #2", 0, ""},
        {"rx=1 ry=2 rz=3\n", 1, 1, "rx=#1 ry=#2 rz=#3", 0, ""},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        std::istringstream in(c.line);
        ZaAMCDOFGroup group;
        ZaAMCReadNodeLine(in, header(2.1f, c.dataMode), group, c.kept);
        EXPECT_EQ(describe(group), c.values) << c.line;
        EXPECT_EQ(group.omittedValues, c.omitted) << c.line;
        EXPECT_EQ(errorText(), c.error) << c.line;
    }
}

// A channel name given again is found among many, in any case, where it is given again.
TEST_F(AMCValues, RepeatedChannelAmongManyNames)
{
    // Builds c0 to c4999 on one line. That many names would make a slow or wrong lookup of
    // repeated names noticeable.
    std::string line;
    for (int i = 0; i < 5000; ++i)
        line += "c" + std::to_string(i) + "=1 ";
    ZaAMCDOFGroup many = readLine(line + "\n", 2.1f, 1);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(many.values.size(), 5000u);
    // C4999 differs only in case from the last of the 5000 names, so the lookup has to cover the
    // whole set. The new name c5000 comes after it and must not alter the message.
    readLine(line + "C4999=2 c5000=3\n", 2.1f, 1);
    EXPECT_EQ(errorText(), "Channel name \"C4999\" used more than once.");
}

// By-channel texts are escaped when written so that they read back as they were.
TEST_F(AMCValues, QuotedTextsSurviveWriteAndRead)
{
    // The texts mix quotes and backslashes, the two characters that can upset a quoted string. A
    // text ending in a backslash, such as c:\dir\, would swallow its closing quote if it were
    // written unescaped.
    for (const char* text : {"say \"hi\"", "c:\\dir\\", "a\\\"b", "\\\\\"", "plain"}) {
        ZaAMCDOFGroup group;
        ZaOptionalText name(std::string("root"));
        // The group holds a pointer to the name, not a copy, so the name has to live until the
        // group has been written.
        group.name = &name;
        ZaAMCChannelValue v = value(4, 0, text);
        v.channel = std::string("label");
        group.values.push_back(v);
        const std::string line = written(group, 2.1f, 1);
        // Skips the five characters of "root ", since the node line reader starts after the node
        // name.
        const ZaAMCDOFGroup back = readLine(line.substr(5) + "\n", 2.1f, 1);
        EXPECT_EQ(errorText(), "") << line;
        ASSERT_EQ(back.values.size(), 1u) << line;
        EXPECT_STREQ(back.values[0].text().chars(), text) << line;
    }
}

TEST_F(AMCValues, NodeLineWriteForms)
{
    ZaOptionalText name(std::string("lfemur"));
    ZaAMCDOFGroup group;
    group.name = &name;
    ZaAMCChannelValue a = value(1, 1.5);
    a.channel = std::string("rx");
    // A text with a quote inside shows the difference between the forms: escaped by channel, raw
    // by position.
    ZaAMCChannelValue b = value(4, 0, "a\"b");
    b.channel = std::string("s");
    group.values = {a, b};
    EXPECT_EQ(written(group, 2.1f, 1), "lfemur rx=1.5 s=\"a\\\"b\"");
    // By position the text stays raw and every value is followed by a blank.
    EXPECT_EQ(written(group, 2.1f, 0), "lfemur 1.5 \"a\"b\" ");
    // A last bare word ending in a backslash gets a blank, so the line is not continued.
    ZaAMCChannelValue word = value(5, 0, "a\\");
    word.channel = std::string("w");
    group.values = {a, word};
    EXPECT_EQ(written(group, 2.1f, 1), "lfemur rx=1.5 w=a\\ ");
    // A second line follows on purpose. If the trailing backslash continued the line, the values
    // of "root 2" would be drawn in; two values and an intact word prove that it does not.
    const ZaAMCDOFGroup back = readLine("rx=1.5 w=a\\ \nroot 2\n", 2.1f, 1);
    ASSERT_EQ(back.values.size(), 2u);
    EXPECT_STREQ(back.values[1].text().chars(), "a\\");
    group.values = {a, b};
    // A 1.1 header is read by position, so it is written so too.
    EXPECT_EQ(written(group, 1.1f, 1), "lfemur 1.5 \"a\"b\" ");

    group.values = {value(1, kNaN)};
    std::ostringstream out;
    ZtStatusChain status;
    group.write(out, header(2.1f, 0), status);
    // The latest message is the one that names the bone, so a caller reading just the newest entry
    // learns where the write failed.
    EXPECT_STREQ(status.latest()->message().chars(), "Unable to write value for \"lfemur\".");
}

TEST_F(AMCValues, FiniteCheckReportsByChannelEveryValueElseTheFirst)
{
    ZaOptionalText name(std::string("root"));
    ZaAMCDOFGroup group;
    group.name = &name;
    ZaAMCChannelValue a = value(1, kNaN);
    a.channel = std::string("tx");
    ZaAMCChannelValue b = value(0, 1e300);
    b.channel = std::string("ty");
    // The two bad values enclose a word, which has no number to check. The second one is finite as
    // a double and fails because its type is single precision.
    group.values = {a, value(5, 0, "w"), b};
    ZtStatusChain byChannel;
    EXPECT_TRUE(group.checkFiniteValues(header(2.1f, 1), byChannel));
    EXPECT_STREQ(byChannel.latest()->message().chars(), "Channel \"ty\" of \"root\" has an invalid floating point value.");
    // The chain runs from newest to oldest, so ty, checked last, comes first.
    EXPECT_STREQ(byChannel.latest()->older()->message().chars(),
                 "Channel \"tx\" of \"root\" has an invalid floating point value.");
    ZtStatusChain byPosition;
    EXPECT_TRUE(group.checkFiniteValues(header(2.1f, 0), byPosition));
    EXPECT_STREQ(byPosition.latest()->message().chars(), "Bone \"root\" has an invalid floating point value.");
    // One message is enough by position, since it names the bone and not the channel. The absence
    // of an older entry shows that the second bad value was not reported.
    EXPECT_FALSE(byPosition.latest()->hasOlder());
}

TEST_F(AMCValues, TimecodesAt30FramesPerSecond)
{
    ZaAMCTimecodeSpec stream;
    stream.rateUnknown = false;
    stream.rate = 30.0f;
    // At 30 frames per second the highest frame is 29, so frame 30 and a frame of "--" both become
    // 29 and set adjusted. Fractions are written with four digits, but a zero fraction is left
    // out. A wholly dashed timecode is valid and counts as unset, though not with a fraction
    // behind it. The semicolon survives the round trip.
    struct Case {
        const char* word;
        bool ok;
        const char* written;
        bool adjusted;
    } cases[] = {
        {"10:00:00:29.5", true, "10:00:00:29.5000", false},
        {"10:00:00:30", true, "10:00:00:29", true},
        {"10:00:00:--", true, "10:00:00:29", true},
        {"10:00:00;15", true, "10:00:00;15", false},
        {"10:00:00:15.0", true, "10:00:00:15", false},
        {"--:--:--:--", true, "--:--:--:--", false},
        {"--:--:--;--", true, "--:--:--;--", false},
        {"--:--:--:--.5", false, "", false},
        {"10:00", false, "", false},
        {"24:00:00:00", false, "", false},
        {"10:00:00:x", false, "", false},
        {"10:00:00:01.x", false, "", false},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        std::istringstream in(c.word);
        ZaAMCSampleTimecode tc;
        // Reset for every case, so that a true left by an earlier word cannot pass for an
        // adjustment of this one.
        bool adjusted = false;
        ZtStatusChain status;
        EXPECT_EQ(tc.read(in, stream, adjusted, status), c.ok) << c.word;
        if (c.ok) {
            ZtStr text;
            tc.toString(text);
            EXPECT_STREQ(text.chars(), c.written) << c.word;
            EXPECT_EQ(adjusted, c.adjusted) << c.word;
            EXPECT_EQ(errorText(), "") << c.word;
        } else {
            EXPECT_EQ(errorText(), "Invalid value \"" + std::string(c.word) + "\" for timecode.");
        }
    }
}

TEST_F(AMCValues, TimecodeRatesAndFractions)
{
    ZaAMCTimecodeSpec stream;
    // Four words feed four successful reads in turn, and the fifth read finds the input used up.
    // Each read overwrites the same tc, so its fields are checked before the next one.
    std::istringstream in("01:02:03:04 01:02:03:04 00:00:00:00.99999999 00:00:00:00.25");
    ZaAMCSampleTimecode tc;
    bool adjusted = false;
    ZtStatusChain status;
    ASSERT_TRUE(tc.read(in, stream, adjusted, status));   // unknown rate: 30
    EXPECT_EQ(ZtPackedTimecodeRate(tc.timecode), 30);
    // A fraction of -1 marks a timecode written without one, which differs from a fraction of
    // zero.
    EXPECT_EQ(tc.fraction, -1.0f);
    stream.rateUnknown = false;
    stream.rate = 23.976f;
    ASSERT_TRUE(tc.read(in, stream, adjusted, status));
    // The packed rate is a whole number, so 23.976 is stored as 24.
    EXPECT_EQ(ZtPackedTimecodeRate(tc.timecode), 24);
    ASSERT_TRUE(tc.read(in, stream, adjusted, status));
    // As a float, 0.99999999 would round to 1.0, a full frame. The largest float below 1 is
    // expected instead, which keeps the fraction under one frame.
    EXPECT_EQ(tc.fraction, std::nextafter(1.0f, 0.0f));
    ASSERT_TRUE(tc.read(in, stream, adjusted, status));
    EXPECT_EQ(tc.fraction, 0.25f);
    EXPECT_FALSE(tc.read(in, stream, adjusted, status));
    // Input that has run out is reported in the chain passed to read(), whereas the refused words
    // in the previous test are looked up with errorText().
    EXPECT_STREQ(status.latest()->message().chars(), "Unable to read timecode.");

    // Writing is more lenient than reading here: an unset timecode with a fraction is printed,
    // although the reader refuses a dashed word with a fraction.
    ZaAMCSampleTimecode unsetMark;
    unsetMark.semicolon = true;
    unsetMark.fraction = 0.25f;
    ZtStr text;
    unsetMark.toString(text);
    EXPECT_STREQ(text.chars(), "--:--:--;--.2500");
    ZaAMCSampleTimecode zero;
    zero.unset = false;
    zero.timecode = ZtPackTimecode(1, 2, 3, 4, 30);
    zero.fraction = 0.0f;
    zero.toString(text);
    EXPECT_STREQ(text.chars(), "01:02:03:04");
}

TEST_F(AMCValues, TimecodeEntries)
{
    ZaAMCTimecodeSpec stream;
    stream.name = "vitc";
    std::ostringstream unknown;
    // Drop frame is set while the rate is still unknown, to show that an unknown rate suppresses
    // the mark along with the number.
    stream.dropFrame = true;
    stream.printOn(unknown);
    EXPECT_EQ(unknown.str(), "vitc unknown");
    stream.rateUnknown = false;
    stream.rate = 29.97f;
    stream.dropFrameUnknown = false;
    stream.bodies = {"a", "b"};
    std::ostringstream df;
    stream.printOn(df);
    EXPECT_EQ(df.str(), "vitc 29.970df a b");
    // The drop frame flag is still true from before. Once it is marked unknown, "--" is printed in
    // place of "df", so the unknown marker takes precedence. Rates are printed with three
    // decimals.
    stream.dropFrameUnknown = true;
    stream.rate = 24.0f;
    stream.bodies.clear();
    std::ostringstream open;
    stream.printOn(open);
    EXPECT_EQ(open.str(), "vitc 24.000--");
}

TEST_F(AMCValues, QuotedStringEndsAfterAnEvenRunOfBackslashes)
{
    // A quote closes the string when an even number of backslashes stands before it. Two
    // backslashes form a pair and the quote ends the string; with three, the last one escapes the
    // quote and reading goes on to the next. The raw text keeps its quotes and backslashes. An
    // unclosed string still returns what was read, while input without an opening quote leaves the
    // result null.
    struct Case {
        const char* input;
        const char* raw;
        const char* error;
    } cases[] = {
        {"  \"a b\" rest", "\"a b\"", ""},
        {"\"a\\\"b\" rest", "\"a\\\"b\"", ""},
        {"\"x\\\\\" rest", "\"x\\\\\"", ""},
        {"\"x\\\\\\\"y\" rest", "\"x\\\\\\\"y\"", ""},
        {"\"\"", "\"\"", ""},
        {"\"open", "\"open", "Expected ending double quote for string value."},
        {"bare", nullptr, "Expected beginning double quote for string value."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        std::istringstream in(c.input);
        ZtStr raw;
        ZaAMCReadQuotedString(in, raw);
        EXPECT_EQ(raw.isNull() ? std::string("<null>") : std::string(raw.chars()),
                  c.raw ? std::string(c.raw) : std::string("<null>"))
            << c.input;
        EXPECT_EQ(errorText(), c.error) << c.input;
    }
    EXPECT_STREQ(ZaAMCStripQuotes(ZtStr("\"\"")).chars(), "");
    EXPECT_STREQ(ZaAMCStripQuotes(ZtStr("\"ab\"")).chars(), "ab");
}

TEST_F(AMCValues, SampleNumbersAndComments)
{
    int n = 0;
    // The number is handed back through the pointer. A minus sign is accepted when digits follow;
    // a plus sign, a decimal point, trailing letters, an empty text and a null one are all
    // refused.
    EXPECT_TRUE(ZaAMCIsSampleNumber(ZtStr("12"), &n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(ZaAMCIsSampleNumber(ZtStr("-3"), &n));
    EXPECT_EQ(n, -3);
    for (const char* word : {"-", "1.0", "+4", "", "1a"})
        EXPECT_FALSE(ZaAMCIsSampleNumber(ZtStr(word), nullptr)) << word;
    EXPECT_FALSE(ZaAMCIsSampleNumber(ZtStr(), nullptr));
    // Blanks before the # go together with the comment, but a text without a comment keeps its
    // trailing blanks.
    EXPECT_STREQ(ZaAMCStripComment(ZtStr("a b  # c")).chars(), "a b");
    EXPECT_STREQ(ZaAMCStripComment(ZtStr("a b  ")).chars(), "a b  ");
}

TEST_F(AMCValues, OptionalTextsKeepUnsetApartFromEmpty)
{
    ZaOptionalText unset;
    ZaOptionalText empty(std::string(""));
    EXPECT_FALSE(unset.isSet());
    EXPECT_TRUE(empty.isSet());
    EXPECT_NE(unset, empty);
    // Unset sorts before every set text, the empty one included, so the two remain distinct as
    // keys in ordered containers.
    EXPECT_TRUE(unset < empty);
    EXPECT_FALSE(empty < unset);
    // The braces matter: with ZtStr() in their place this line would declare a function. A null
    // ZtStr gives an unset text, and str() turns it back into a null one.
    ZaOptionalText fromNull(ZtStr{});
    EXPECT_EQ(fromNull, unset);
    EXPECT_TRUE(fromNull.str().isNull());
    EXPECT_STREQ(empty.str().chars(), "");
    EXPECT_TRUE(ZaOptionalText(std::string("a")) < ZaOptionalText(std::string("b")));
}

// A value's channel name and text, set and cleared in either order, copied, moved and
// assigned over values that hold other ones.
TEST_F(AMCValues, ChannelNamesAndTextsThroughCopiesAndChanges)
{
    // Absent and empty are shown differently: "t-" is a null text and "t:" an empty one, with "c-"
    // and "c:" doing the same for the channel name.
    auto state = [](const ZaAMCChannelValue& v) {
        return std::string(v.channel.isSet() ? "c:" + v.channel.text() : "c-") + " " +
               (v.text().isNull() ? "t-" : std::string("t:") + v.text().chars());
    };
    // Each change starts from a fresh value. The rows set name and text in both orders and then
    // clear or replace one of them, because changing one must leave the other alone. The last row
    // uses an empty text, which must survive renaming without turning into a null one.
    struct Case
    {
        const char* label;
        void (*change)(ZaAMCChannelValue&);
        const char* expected;
    };
    const Case cases[] = {
        {"name alone", [](ZaAMCChannelValue& v) { v.channel = std::string("rx"); }, "c:rx t-"},
        {"text alone", [](ZaAMCChannelValue& v) { v.setText("w"); }, "c- t:w"},
        {"name then text",
         [](ZaAMCChannelValue& v) {
             v.channel = std::string("rx");
             v.setText("w");
         },
         "c:rx t:w"},
        {"text then name",
         [](ZaAMCChannelValue& v) {
             v.setText("w");
             v.channel = std::string("rx");
         },
         "c:rx t:w"},
        {"text cleared keeps the name",
         [](ZaAMCChannelValue& v) {
             v.channel = std::string("rx");
             v.setText("w");
             v.setText(ZtStr());
         },
         "c:rx t-"},
        {"name cleared keeps the text",
         [](ZaAMCChannelValue& v) {
             v.channel = std::string("rx");
             v.setText("w");
             v.channel = ZaOptionalText();
         },
         "c- t:w"},
        {"name renamed with a text",
         [](ZaAMCChannelValue& v) {
             v.setText("");
             v.channel = std::string("rx");
             v.channel = std::string("ry");
         },
         "c:ry t:"},
    };
    for (const Case& c : cases) {
        ZaAMCChannelValue v;
        c.change(v);
        EXPECT_EQ(state(v), c.expected) << c.label;
        // Made before v is changed again at the end of the loop, so it can show whether the copy
        // still depends on its source.
        const ZaAMCChannelValue copied(v);
        EXPECT_EQ(state(copied), c.expected) << c.label;
        // The target of the assignment starts with nothing, with a name, or with a name and a
        // text. Whatever it held must be gone afterwards: assigning a value without a text over
        // "old text" has to give "t-".
        for (const char* other : {"none", "name", "both"}) {
            ZaAMCChannelValue over;
            if (std::string(other) != "none")
                over.channel = std::string("old");
            if (std::string(other) == "both")
                over.setText("old text");
            over = v;
            EXPECT_EQ(state(over), c.expected) << c.label << " over " << other;
            // Once moved from, over is not looked at again; what it then holds is not part of the
            // test.
            ZaAMCChannelValue moved(std::move(over));
            EXPECT_EQ(state(moved), c.expected) << c.label << " over " << other;
            ZaAMCChannelValue movedOver;
            // The target holds a text but no name, a starting state that the copy assignments
            // above do not cover.
            movedOver.setText("old text");
            movedOver = std::move(moved);
            EXPECT_EQ(state(movedOver), c.expected) << c.label << " over " << other;
        }
        // The copy's text is its own; the name may be shared but changes apart.
        v.setText("changed");
        v.channel = std::string("other");
        EXPECT_EQ(state(copied), c.expected) << c.label;
    }
}
