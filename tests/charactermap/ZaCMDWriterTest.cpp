/*
 * Holds the map writer's output against a plain stream: a float must print as operator<< prints
 * it, and a line stored in the stream buffer must equal the same line written piece by piece. The
 * float tests send a value through viaStream and viaWriter and compare the strings. The line tests
 * write to an ostringstream or to a FixedPutArea, whose room decides whether a line can be stored
 * in place. The indentation level is shared state that outlives a test, so a test that raises it
 * lowers it again and checks that the indent string ends empty.
 */
#include "ZaCMDWriter.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A stream formats a float as a double, with six significant digits by default, so 1234567 comes
// out as 1.23457e+06.
std::string viaStream(float value)
{
    std::ostringstream out;
    out << static_cast<double>(value);
    return out.str();
}

std::string viaWriter(float value)
{
    std::ostringstream out;
    cmdWriteFloat(out, value);
    return out.str();
}

float fromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(CmdWriteFloat, MatchesTheStreamOnSpecialValues)
{
    // Several values sit where the six-digit format changes form: 999999 prints in full but 1e6 as
    // 1e+06, and 1e-4 prints as 0.0001 but 1e-5 as 1e-05.
    const float cases[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 100.0f, 999999.0f, 1e6f, -1e6f,
                           1234567.0f, 0.1f, 1e-5f, 1e-4f, 123456.5f, 3.14159265f, 16777216.0f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::lowest()};
    // Strings are compared, not floats, so NaN can match NaN and -0 differs from 0.
    for (float v : cases)
        EXPECT_EQ(viaStream(v), viaWriter(v)) << "bits of " << viaStream(v);
}

TEST(CmdWriteFloat, MatchesTheStreamOnEveryIntegerAroundTheSixDigitLimit)
{
    // Every integer near zero and near the million on both sides, a stride between them.
    for (int i = -1100000; i <= 1100000; ++i) {
        // How far the magnitude of i lies from a million. For i = -990000 it is 10000, so the
        // value is tested; i = 500000 is too far off and leaves remainder 503 modulo 997, so it is
        // skipped.
        int distance = std::abs(std::abs(i) - 1000000);
        if (std::abs(i) > 20000 && distance > 20000 && i % 997 != 0)
            continue;
        float v = static_cast<float>(i);
        ASSERT_EQ(viaStream(v), viaWriter(v)) << i;
    }
}

TEST(CmdWriteFloat, MatchesTheStreamOnSpreadBitPatterns)
{
    // A stride through every exponent and sign, and the halves and quarters below 1e6.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 39989) {
        // The counter has 64 bits because a 32-bit one would wrap and the loop would never end.
        // One exponent covers 2^23 patterns, so a stride of 39989 lands in it about 209 times.
        float v = fromBits(static_cast<uint32_t>(bits));
        ASSERT_EQ(viaStream(v), viaWriter(v)) << std::hex << bits;
    }
    // Runs in quarters from -100000 to 100000. For i = 49381 the value is 12345.25, halfway
    // between two six-digit results, so the rounding of ties is compared as well.
    for (int i = -400000; i <= 400000; ++i) {
        float v = static_cast<float>(i) / 4.0f;
        ASSERT_EQ(viaStream(v), viaWriter(v)) << i;
    }
}

// Flags, precision and width already set on the stream have to be honoured: 3 becomes +3.00 in the
// first part, and width 6 puts five blanks before the 7.
TEST(CmdWriteFloat, FollowsTheStreamWhenItsFormatWasChanged)
{
    std::ostringstream a, b;
    a << std::fixed << std::setprecision(2) << std::showpos;
    b << std::fixed << std::setprecision(2) << std::showpos;
    a << 3.0;
    cmdWriteFloat(b, 3.0f);
    EXPECT_EQ(a.str(), b.str());
    std::ostringstream c;
    c << std::setw(6);
    cmdWriteFloat(c, 7.0f);
    EXPECT_EQ("     7", c.str());
}

// Every line writer at two blanks of indentation, on a fresh stream and on one with a field
// width (which pads only the indentation, as a piece-by-piece write does).
TEST(CmdLineWriters, WriteWholeLinesAndPadOnlyTheIndentation)
{
    // A string with a zero byte inside: every one of its bytes is written.
    static const ZtStr withZero("a\0b", 3);
    // Built from pointer and length, since the pointer alone would end the string at the zero
    // byte. The size check then shows that ZtStr kept all three bytes.
    const std::string zeroBytes(withZero.chars(), static_cast<size_t>(withZero.length()));
    ASSERT_EQ(3u, zeroBytes.size());

    struct Case
    {
        const char* name;
        void (*write)(std::ostream&);
        std::string text;
        // Whether badbit must be set afterwards. A null string, word or key sets it, and the text
        // stops where the null was met, with no line feed: a null key leaves just the indentation.
        bool bad;
    };
    // A line feed inside a string is written as a backslash and a line feed. A backslash at the
    // end therefore gets a blank after it, or it would join the line's own line feed and look like
    // a continuation.
    const std::vector<Case> cases = {
        {"line", [](std::ostream& o) { cmdWriteLine(o, "TYPE: EXPLICIT"); }, "  TYPE: EXPLICIT\n", false},
        {"string: line feed continued, end backslash kept apart",
         [](std::ostream& o) { cmdWriteEntry(o, "K", ZtStr("a\nb\\")); }, "  K: a\\\nb\\ \n", false},
        {"string with a zero byte", [](std::ostream& o) { cmdWriteEntry(o, "K", withZero); },
         "  K: " + zeroBytes + "\n", false},
        {"null string", [](std::ostream& o) { cmdWriteEntry(o, "K", ZtStr()); }, "  K: ", true},
        {"longer than the line's own buffer",
         [](std::ostream& o) { cmdWriteEntry(o, "K", ZtStr((std::string(300, 'v') + "\n" + std::string(300, 'w') + "\\").c_str())); },
         "  K: " + std::string(300, 'v') + "\\\n" + std::string(300, 'w') + "\\ \n", false},
        {"characters", [](std::ostream& o) { cmdWriteTextEntry(o, "TYPE", "x\ny"); }, "  TYPE: x\\\ny\n", false},
        {"int", [](std::ostream& o) { cmdWriteEntry(o, "N", -42); }, "  N: -42\n", false},
        {"float", [](std::ostream& o) { cmdWriteEntry(o, "V", 0.25f); }, "  V: 0.25\n", false},
        {"negative zero", [](std::ostream& o) { cmdWriteEntry(o, "V", -0.0f); }, "  V: -0\n", false},
        {"yes", [](std::ostream& o) { cmdWriteYesNoEntry(o, "E", true); }, "  E: YES\n", false},
        {"no", [](std::ostream& o) { cmdWriteYesNoEntry(o, "E", false); }, "  E: NO\n", false},
        {"word stops at its zero byte", [](std::ostream& o) { cmdWriteWordEntry(o, "W", "AD\0D"); }, "  W: AD\n",
         false},
        {"null word", [](std::ostream& o) { cmdWriteWordEntry(o, "W", nullptr); }, "  W: ", true},
        {"null key", [](std::ostream& o) { cmdWriteEntry(o, nullptr, ZtStr("v")); }, "  ", true},
        {"block", [](std::ostream& o) { cmdOpenBlock(o, "B"); cmdWriteLine(o, "IN"); cmdCloseBlock(o); },
         "  B {\n    IN\n  }\n", false},
    };

    cmdIndentMore();
    for (const Case& c : cases) {
        for (int width : {0, 6}) {
            SCOPED_TRACE(std::string(c.name) + (width ? ", width 6" : ""));
            std::ostringstream out;
            out.width(width);
            c.write(out);
            // Width 6 pads the two blanks of indentation to six, so four more stand before the
            // expected text. The pieces after it, and the later lines of the block case, get no
            // padding.
            EXPECT_EQ((width ? std::string(4, ' ') : std::string()) + c.text, out.str());
            EXPECT_EQ(c.bad, out.bad());
            // The width must be used up even when the write fails, or it would pad whatever comes
            // next.
            EXPECT_EQ(0, out.width());
        }
    }
    cmdIndentLess();
    EXPECT_STREQ("", cmdIndent().indent.chars());
}

TEST(CmdLineWriters, AxisMapIsTheThreeNamesBetweenBlanks)
{
    ZtArray<ZaCMAxisMap::Type_t> map;
    map.setSize(3, ZaCMAxisMap::PlusX);
    map[1] = ZaCMAxisMap::MinusY;
    map[2] = ZaCMAxisMap::MinusZ;
    // No level is open, so the indentation is empty, yet it still takes the width and becomes nine
    // blanks.
    for (int width : {0, 9}) {
        std::ostringstream out;
        out.width(width);
        cmdWriteAxisMapEntry(out, "TARGET_AXIS_MAPPING", map);
        EXPECT_EQ(std::string(width ? 9 : 0, ' ') + "TARGET_AXIS_MAPPING: X -Y -Z\n", out.str());
    }
}

TEST(CmdLineWriters, NumbersFollowAChangedStreamFormat)
{
    std::ostringstream out;
    out << std::showpos << std::setprecision(2);
    cmdWriteEntry(out, "N", 5);
    cmdWriteEntry(out, "V", 1.0f / 3.0f);
    out << std::noshowpos << std::hex;
    cmdWriteEntry(out, "H", 255);
    EXPECT_EQ("N: +5\nV: +0.33\nH: ff\n", out.str());
}

// A failed stream takes no text, but opening and closing a block must still leave the shared level
// where it was, or later lines would be indented wrongly.
TEST(CmdLineWriters, NothingReachesAFailedStream)
{
    std::ostringstream out;
    out.setstate(std::ios::failbit);
    cmdOpenBlock(out, "B");
    cmdWriteEntry(out, "K", ZtStr("v"));
    cmdWriteEntry(out, "V", 1.5f);
    cmdCloseBlock(out);
    EXPECT_EQ("", out.str());
    EXPECT_STREQ("", cmdIndent().indent.chars());
}

// A stream buffer with a fixed put area of the given room; what does not fit goes to
// overflow, one character at a time.
class FixedPutArea : public std::streambuf
{
public:
    // The extra byte keeps area_ non-empty for a room of 0. The put area then starts and ends at
    // the same place, so the first character already goes to overflow.
    explicit FixedPutArea(size_t room) : area_(room + 1, '\0') { setp(&area_[0], &area_[0] + room); }
    // Nothing empties the put area, so once it is full the rest goes to spill_, and joining the
    // two gives the characters in the order they were written.
    std::string text() const { return std::string(pbase(), pptr()) + spill_; }

protected:
    // An eof argument carries no character to keep. Returning eof would report a failed write and
    // make the stream set badbit, hence not_eof.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            spill_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    std::string area_;
    std::string spill_;
};

TEST(CmdLineWriters, LinesBuiltInTheStreamBufferAreTheLinesWrittenApart)
{
    // Lines of every length around the room a line is built in within the buffer, into
    // buffers with too little, just enough and plenty of room: the same text and state as
    // through a stream whose buffer has no room at all.
    const std::string lengths[] = {std::string(), std::string(200, 'a'), std::string(495, 'b'),
                                   std::string(505, 'c'), std::string(700, 'd'), std::string(3000, 'e')};
    cmdIndentMore();
    // Two levels in, a K line is eight characters longer than its value, so 495 and 505 give lines
    // of 503 and 513, either side of 512.
    for (size_t room : {0u, 10u, 511u, 512u, 513u, 600u, 8192u}) {
        for (const std::string& value : lengths) {
            for (bool nullWord : {false, true}) {
                SCOPED_TRACE("room " + std::to_string(room) + ", value " + std::to_string(value.size()) +
                             (nullWord ? ", then a null word" : ""));
                auto write = [&](std::ostream& o) {
                    cmdOpenBlock(o, "B");
                    cmdWriteEntry(o, "K", ZtStr(value.c_str()));
                    cmdWriteWordEntry(o, "W", nullWord ? nullptr : value.c_str());
                    cmdCloseBlock(o);
                };
                FixedPutArea none(0);
                std::ostream apart(&none);
                write(apart);
                FixedPutArea buffer(room);
                std::ostream in(&buffer);
                write(in);
                EXPECT_EQ(none.text(), buffer.text());
                EXPECT_EQ(apart.rdstate(), in.rdstate());
                // Both outputs could be wrong in the same way, so the text is spelled out too.
                // rfind cuts off the closing line; after a null word there is none, and substr
                // with npos keeps the whole text.
                EXPECT_EQ("  B {\n    K: " + value + "\n    W: " + (nullWord ? "" : value + "\n"),
                          buffer.text().substr(0, buffer.text().rfind("  }\n")));
            }
        }
    }
    cmdIndentLess();
    EXPECT_STREQ("", cmdIndent().indent.chars());
}

// A block at once, or line by line when it cannot be.
void entryBlock(std::ostream& out, const char* name, std::vector<ZaCMDBlockEntry> entries)
{
    // A false return has to mean that nothing was stored, because the whole block is written again
    // below.
    if (cmdPutBlock(out, name, strlen(name), entries.data(), static_cast<int>(entries.size())))
        return;
    cmdOpenBlock(out, name);
    for (const ZaCMDBlockEntry& e : entries) {
        // A null word marks a number entry. An unchecked word goes out as a finished line, since
        // cmdWriteWordEntry would judge it.
        if (!e.word)
            cmdWriteEntry(out, e.key, e.value);
        else if (e.checked)
            cmdWriteWordEntry(out, e.key, e.word);
        else
            cmdWriteLine(out, (std::string(e.key) + ": " + e.word).c_str());
    }
    cmdCloseBlock(out);
}

// A checked word of a block is judged as cmdWriteWordEntry judges it, whether the block
// is stored at once or written line by line; an unchecked one is not judged.
TEST(CmdLineWriters, ABlockJudgesItsCheckedWords)
{
    for (size_t room : {0u, 4096u}) {
        for (bool checked : {false, true}) {
            SCOPED_TRACE("room " + std::to_string(room) + (checked ? ", checked" : ""));
            FixedPutArea buffer(room);
            std::ostream out(&buffer);
            ZaCMDValueCheck check;
            const ZaCMDBlockEntry entries[] = {{"TYPE", 4, 0.0f, "opens {", checked}};
            if (!cmdPutBlock(out, "B", 1, entries, 1)) {
                EXPECT_EQ(0u, room);
            }
            // The word is the same in both rounds, so the checked flag alone decides the verdict.
            // It has to come from cmdPutBlock, as nothing else is written here.
            EXPECT_EQ(checked, check.failed());
        }
    }
}

TEST(CmdLineWriters, EveryWriterStoresInTheBufferWhatItWritesApart)
{
    // Each line writer at depths inside and beyond the shared blank levels, into buffers
    // with room around the blank stretch a line starts with and around the longest line
    // stored in place: the same text and state as through a buffer with no room.
    for (int depth : {0, 1, 62, 63, 64, 70}) {
        for (size_t length : {0u, 3u, 100u, 4000u, 4100u}) {
            const std::string value(length, 'v');
            auto write = [&](std::ostream& o) {
                // Opening the block adds a level and a nested block one more: from depth 62 the
                // lines stand at level 63 and the X entry at 64.
                cmdOpenBlock(o, "BLOCK");
                cmdWriteLine(o, value.c_str());
                cmdWriteEntry(o, "STRING", ZtStr(value.c_str()));
                cmdWriteEntry(o, "ENDS_IN_BACKSLASH", ZtStr((value + "\\").c_str()));
                cmdWriteTextEntry(o, "TEXT", value.c_str());
                cmdWriteWordEntry(o, "WORD", value.c_str());
                cmdWriteEntry(o, "INT", -42);
                cmdWriteEntry(o, "FLOAT", 0.125f);
                cmdWriteEntry(o, "SMALL", 1e-7f);
                cmdWriteYesNoEntry(o, "YES", true);
                cmdWriteYesNoEntry(o, "NO", false);
                entryBlock(o, "NUMBERS", {{"X", 1, -0.0f}, {"LONGER_KEY", 10, 123456.5f}, {"Z", 1, 1e-7f}});
                entryBlock(o, "EMPTY", {});
                entryBlock(o, "MIXED", {{"W", 1, 0.0f, value.c_str()}, {"N", 1, 2.5f}, {"C", 1, 0.0f, "ADD", true}});
                cmdCloseBlock(o);
            };
            for (int i = 0; i < depth; ++i)
                cmdIndentMore();
            FixedPutArea none(0);
            std::ostream apart(&none);
            write(apart);
            for (size_t room : {0u, 20u, 127u, 128u, 129u, 300u, 4095u, 4096u, 4097u, 4200u, 5000u, 20000u}) {
                SCOPED_TRACE("depth " + std::to_string(depth) + ", value " + std::to_string(length) + ", room " +
                             std::to_string(room));
                FixedPutArea buffer(room);
                std::ostream in(&buffer);
                write(in);
                EXPECT_EQ(none.text(), buffer.text());
                EXPECT_EQ(apart.rdstate(), in.rdstate());
            }
            for (int i = 0; i < depth; ++i)
                cmdIndentLess();
            const std::string indent(2 * depth, ' ');
            // The 11 counts "BLOCK {" with its line feed (8), the two extra blanks and the second
            // line feed; the indentation occurs twice. Depth 1 and length 3 give 4 + 11 + 3 = 18.
            EXPECT_EQ(indent + "BLOCK {\n" + indent + "  " + value + "\n", none.text().substr(0, 2 * indent.size() + 11 + length));
            EXPECT_NE(std::string::npos, none.text().find(indent + "  FLOAT: 0.125\n" + indent + "  SMALL: 1e-07\n"));
            // 123456.5 is halfway between two six-digit numbers and goes to the even one, 123456.
            // A block without entries still gets its opening and closing lines.
            EXPECT_NE(std::string::npos,
                      none.text().find(indent + "  NUMBERS {\n" + indent + "    X: -0\n" + indent +
                                       "    LONGER_KEY: 123456\n" + indent + "    Z: 1e-07\n" + indent + "  }\n" +
                                       indent + "  EMPTY {\n" + indent + "  }\n" + indent + "  MIXED {\n" + indent +
                                       "    W: " + value + "\n" + indent + "    N: 2.5\n" + indent + "    C: ADD\n" +
                                       indent + "  }\n"));
            EXPECT_EQ(indent + "}\n", none.text().substr(none.text().size() - indent.size() - 2));
        }
    }
    EXPECT_STREQ("", cmdIndent().indent.chars());
}

}  // namespace
