/*
 * Checks the channel value of a character map, the vector of three such channels, the slot that
 * stores a vector, and the helpers that quote and escape their texts. Most tests turn a channel
 * into text with written() or parse text with readInto(), then compare against an expected string
 * or another channel. Reading reports through the global status, which the fixture clears around
 * each test and takeMessages() collects, newest message first. A failed read leaves the channel as
 * it was, apart from a RANGE block already completed.
 */
#include "ZaCMDChannelValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZtKeyTangents.h"
#include "ZtSStream.h"
#include "ZtStatus.h"

namespace {

// The name defaults to X, which is why the expected texts begin with it. Passing false for
// rangeAllowed leaves the RANGE block out, as vectors do.
std::string written(const ZaCMDChannelValue& c, bool rangeAllowed, const char* name = "X")
{
    std::ostringstream out;
    writeChannelValue(out, name, c, rangeAllowed);
    return out.str();
}

// Reads a block's inner text (or a simple entry's value) into c; returns the messages.
std::vector<std::string> readInto(ZaCMDChannelValue& c, const std::string& text, bool simple, bool rangeAllowed)
{
    // Clearing first makes sure that the returned messages come from this read and not from an
    // earlier one.
    ZtGlobalStatus().clear();
    ZtISStream in(text.c_str());
    readChannelValue(in, c, simple, rangeAllowed);
    return takeMessages();
}

// Clears the global status before and after each test, so a message left behind by a read cannot
// show up in the message list of another test.
class ZaCMDChannelValueTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaCMDChannelValueTest, EqualityTakesEveryFieldAndCopiesKeepTheirCheckWord)
{
    const ZaCMDChannelValue base;
    EXPECT_TRUE(base == ZaCMDChannelValue());
    // Building from a number leaves the specified flag unset, because that flag takes part in
    // equality and would make the two differ.
    EXPECT_TRUE(base == ZaCMDChannelValue(0.0f));

    // One change to a fresh channel. The change is a plain function pointer, so the lambdas below
    // cannot capture anything.
    struct Change
    {
        const char* what;
        void (*apply)(ZaCMDChannelValue&);
    };
    // Each entry touches one thing, so a field forgotten by the comparison shows up under its own
    // name. An empty expression differs from a null one, and a bound counts even while its hasMin
    // or hasMax flag is off.
    const std::vector<Change> changes = {
        {"value", [](ZaCMDChannelValue& c) { c.value = 1; }},
        {"empty expression", [](ZaCMDChannelValue& c) { c.setExpression(""); }},
        {"driver", [](ZaCMDChannelValue& c) { c.setDriverExpression("frame_id"); }},
        {"specified", [](ZaCMDChannelValue& c) { c.specified = true; }},
        {"type", [](ZaCMDChannelValue& c) { c.type = ZaCMDChannelValue::Explicit; }},
        {"unused min", [](ZaCMDChannelValue& c) { c.setMin(5); }},
        {"unused max", [](ZaCMDChannelValue& c) { c.setMax(5); }},
        {"hasMin", [](ZaCMDChannelValue& c) { c.setHasMin(true); }},
        {"hasMax", [](ZaCMDChannelValue& c) { c.setHasMax(true); }},
        {"enforce", [](ZaCMDChannelValue& c) { c.setEnforce(false); }},
        {"key", [](ZaCMDChannelValue& c) { c.editCurve().setKey(ZtTangentSpline, nullptr, 0, 1); }},
    };
    for (const Change& change : changes) {
        ZaCMDChannelValue c;
        change.apply(c);
        EXPECT_FALSE(c == base) << change.what;
        ZaCMDChannelValue copy(c);
        EXPECT_TRUE(copy == c) << change.what;
        ZaCMDChannelValue assigned;
        // An odd check word tells the two ways of copying apart: assignment leaves the word of the
        // destination alone, while the copy constructor gives the new object the regular one.
        assigned.checkWord = 7;
        assigned = c;
        EXPECT_TRUE(assigned == c) << change.what;
        EXPECT_EQ(7u, assigned.checkWord) << change.what;   // not copied
        EXPECT_EQ(ZaCMDChannelValue::CheckWord, copy.checkWord) << change.what;
    }

    // Values are compared as floats, so a channel holding NaN is unequal even to its exact copy.
    // Equality therefore cannot be used to prove that such a channel was copied faithfully.
    ZaCMDChannelValue nan(std::nanf(""));
    ZaCMDChannelValue nanCopy(nan);
    EXPECT_FALSE(nan == nanCopy);
}

TEST_F(ZaCMDChannelValueTest, TextsAndRangeKeepNullEmptyAndOwnCopies)
{
    ZaCMDChannelValue c;
    EXPECT_TRUE(c.expression().isNull());
    // There is no text to edit while the expression is null, so callers have to check the pointer
    // before using it.
    EXPECT_EQ(nullptr, c.editExpression());
    c.setExpression("");
    EXPECT_FALSE(c.expression().isNull());   // empty is not null
    EXPECT_EQ(0, c.expression().length());
    c.setExpression(ZtStr("a.rx"));
    ZaCMDChannelValue copy = c;
    // The pointer leads to the copy's own text and changes it in place. If both channels shared
    // one buffer, the append would also turn up in c.
    ZtStr* text = copy.editExpression();
    ASSERT_NE(nullptr, text);
    text->append("_L");
    EXPECT_STREQ("a.rx", c.expression().chars());   // the copy changed alone
    EXPECT_TRUE(copy.expression() == "a.rx_L");
    EXPECT_TRUE(c != copy);
    copy = c;
    EXPECT_TRUE(c == copy);
    c.setExpression(ZtStr());
    EXPECT_TRUE(c.expression().isNull());
    EXPECT_EQ(nullptr, c.editExpression());
    // Dropping the text of c must not take away the text that copy received by assignment.
    EXPECT_FALSE(copy.expression().isNull());

    // A bound of -0 is kept (it is written so); setting the defaults keeps a channel equal
    // to a fresh one, whether or not it held a range before.
    ZaCMDChannelValue bounded;
    bounded.setMin(-0.0f);
    // The sign has to be asked for directly, because comparing with 0 would also pass for a bound
    // that had lost its minus.
    EXPECT_TRUE(std::signbit(bounded.min()));
    EXPECT_TRUE(bounded == ZaCMDChannelValue());   // -0 == 0 as floats
    ZaCMDChannelValue reset;
    reset.setHasMax(true);
    reset.setMax(3);
    reset.setEnforce(false);
    reset.setHasMax(false);
    reset.setMax(0);
    reset.setEnforce(true);
    EXPECT_TRUE(reset == ZaCMDChannelValue());
    // After the move, copy is only assigned to and not read first, so the test demands nothing
    // about what a moved-from channel still holds.
    ZaCMDChannelValue moved(std::move(copy));
    EXPECT_STREQ("a.rx", moved.expression().chars());
    copy = moved;   // a moved-from channel takes assignments
    EXPECT_TRUE(copy == moved);
}

TEST_F(ZaCMDChannelValueTest, VectorClearKeepsExpressionsAndRanges)
{
    ZaCMDVectorValue v(1, 2, 3);
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(2.0f, v.y.value);
    // The x channel gets a non-default setting in nearly every field, so that the checks after
    // clear() show which of them are reset and which survive.
    v.x.setExpression("a.rx");
    v.x.setHasMin(true);
    v.x.setMin(-1);
    v.x.setEnforce(false);
    v.x.specified = true;
    v.x.type = ZaCMDChannelValue::Explicit;
    v.x.setDriverExpression("blend");
    v.x.editCurve().setKey(ZtTangentSpline, nullptr, 0, 1);
    ZaCMDVectorValue copy(v);
    EXPECT_TRUE(copy == v);

    // Value, specified flag, keys, type and driver go back to their defaults, but the expression
    // and the range with its enforce flag stay. A cleared vector is therefore not the same as a
    // freshly built one.
    v.clear();
    EXPECT_EQ(0.0f, v.x.value);
    EXPECT_EQ(0.0f, v.z.value);
    EXPECT_FALSE(v.x.specified);
    EXPECT_EQ(0, v.x.curve().keyCount());
    EXPECT_EQ(ZaCMDChannelValue::Interactive, v.x.type);
    EXPECT_TRUE(v.x.driverExpression().isNull());
    EXPECT_STREQ("a.rx", v.x.expression().chars());
    EXPECT_TRUE(v.x.hasMin());
    EXPECT_EQ(-1.0f, v.x.min());
    EXPECT_FALSE(v.x.enforce());
    EXPECT_FALSE(copy == v);

    // The vector is valid only while its components are: one wrong check word in y is enough to
    // fail it.
    v.y.checkWord = 0;
    EXPECT_FALSE(v.isValid());
}

TEST_F(ZaCMDChannelValueTest, WriteForms)
{
    // The expected text is compared character by character, so indentation, entry order and the
    // final line feed are part of the format being held fixed.
    struct Case
    {
        const char* what;
        void (*set)(ZaCMDChannelValue&);
        bool rangeAllowed;
        const char* text;
    };
    // A channel with nothing beyond its value takes one line, while a driver, an expression, a
    // permitted range or keys open a block. A driver of frame_id counts as none. Numbers go out
    // with six significant digits, so 1/3 becomes 0.333333 and does not read back to the same
    // float.
    const std::vector<Case> cases = {
        {"plain", [](ZaCMDChannelValue& c) { c.value = 100; }, true, "X: 100\n"},
        {"six digits", [](ZaCMDChannelValue& c) { c.value = 1.0f / 3; }, true, "X: 0.333333\n"},
        {"frame_id driver is the frame", [](ZaCMDChannelValue& c) { c.setDriverExpression("frame_id"); }, true,
         "X: 0\n"},
        {"driven constant", [](ZaCMDChannelValue& c) { c.setDriverExpression("blend\n* 2"); c.value = 100; }, true,
         "X {\n  DRIVER_EXPRESSION: blend\\n* 2\n  VALUE: 100\n}\n"},
        {"range only with MAX",
         [](ZaCMDChannelValue& c) {
             // Only the maximum is switched on, so the block holds MAX and ENFORCE. The stored
             // minimum of 5 stays out because its flag is off.
             c.setHasMax(true);
             c.setMax(90);
             c.setMin(5);   // not set: not written
             c.setEnforce(false);
         },
         true, "X {\n  TYPE: INTERACTIVE\n  RANGE {\n    MAX: 90\n    ENFORCE: NO\n  }\n  VALUE: 0\n}\n"},
        {"range not allowed", [](ZaCMDChannelValue& c) { c.setHasMin(true); c.value = 2; }, false, "X: 2\n"},
        {"explicit expression",
         [](ZaCMDChannelValue& c) {
             // The line feed goes out as a backslash and an n to keep the entry on one line. The
             // frame_id driver gets no entry here either, even though the channel is already
             // written as a block.
             c.type = ZaCMDChannelValue::Explicit;
             c.setExpression("let a = 1;\na");
             c.setDriverExpression("frame_id");
         },
         true, "X {\n  TYPE: EXPLICIT\n  VALUE: 0\n  EXPRESSION: let a = 1;\\na\n}\n"},
        {"expression ending in a backslash keeps the next line apart",
         [](ZaCMDChannelValue& c) { c.setExpression("a\\"); }, false,
         "X {\n  TYPE: INTERACTIVE\n  VALUE: 0\n  EXPRESSION: a\\ \n}\n"},
        {"keys with tangents",
         [](ZaCMDChannelValue& c) {
             c.editCurve().setKey(ZtTangentSpline, nullptr, 0, 1.5f);
             int k = c.editCurve().setKey(ZtTangentSpline, nullptr, 10, -2);
             // Side 3 addresses both sides of the key at once, so a single TYPE is written, with
             // no IN and OUT blocks. The first key keeps the spline type it was given by setKey.
             c.editCurve().setTangentType(k, 3, ZtTangentFlat);
         },
         false,
         "X {\n  TYPE: INTERACTIVE\n  VALUE: 0\n"
         "  KEY {\n    TIME: 0\n    VALUE: 1.5\n    TANGENTS {\n      TYPE: spline\n    }\n  }\n"
         "  KEY {\n    TIME: 10\n    VALUE: -2\n    TANGENTS {\n      TYPE: flat\n    }\n  }\n"
         "}\n"},
    };
    for (const Case& c : cases) {
        ZaCMDChannelValue channel;
        c.set(channel);
        EXPECT_EQ(c.text, written(channel, c.rangeAllowed)) << c.what;
    }
}

TEST_F(ZaCMDChannelValueTest, WrittenChannelsReadBackEqual)
{
    struct Case
    {
        const char* what;
        void (*set)(ZaCMDChannelValue&);
    };
    // The values were picked to survive six digits of text, since the test asks for exact equality
    // after reading.
    const std::vector<Case> cases = {
        {"constant", [](ZaCMDChannelValue& c) { c.value = -2.5f; }},
        {"range", [](ZaCMDChannelValue& c) { c.setHasMin(true); c.setMin(-1); c.setHasMax(true); c.setMax(1); }},
        {"driven", [](ZaCMDChannelValue& c) { c.setDriverExpression("w *\n2"); c.value = 3; }},
        {"explicit", [](ZaCMDChannelValue& c) { c.type = ZaCMDChannelValue::Explicit; c.setExpression("a\nb"); }},
        {"keys",
         [](ZaCMDChannelValue& c) {
             c.editCurve().setKey(ZtTangentSpline, nullptr, 0, 1);
             int k = c.editCurve().setKey(ZtTangentSpline, nullptr, 5, 2);
             // A fixed tangent carries a number as well as a type, so this key checks that 0.5
             // comes back too.
             c.editCurve().setTangentType(k, 3, ZtTangentFixed);
             c.editCurve().setTangentValue(k, 3, 0.5f);
             k = c.editCurve().setKey(ZtTangentSpline, nullptr, 9, 0);
             // The last key is untied and gets a linear IN side (1) and a flat OUT side (2), so
             // the two sides have to be written and read separately.
             c.editCurve().setTangentsTied(k, false);
             c.editCurve().setTangentType(k, 1, ZtTangentLinear);
             c.editCurve().setTangentType(k, 2, ZtTangentFlat);
         }},
    };
    for (const Case& c : cases) {
        ZaCMDChannelValue channel;
        c.set(channel);
        // The flag takes part in equality, so without this line each comparison at the end of the
        // loop would fail.
        channel.specified = true;   // what a read sets
        std::string text = written(channel, true);
        std::istringstream lines(text);
        std::string first;
        std::getline(lines, first);
        // The first line shows which form was written: a block opens with a brace at its end, and
        // a simple entry ends with its value.
        const bool simple = first.back() != '{';
        // The readers expect the entry without its name. For "X: -2.5" that is "-2.5", and for a
        // block it is all that follows the first line and its line feed.
        std::string body = simple ? first.substr(first.find(": ") + 2) : text.substr(first.size() + 1);
        // Searching from the end finds the brace that closes the channel itself, so the closing
        // braces of nested KEY and RANGE blocks stay in the body.
        if (!simple)
            body = body.substr(0, body.rfind('}'));
        ZaCMDChannelValue back;
        std::vector<std::string> got = readInto(back, body, simple, true);
        EXPECT_TRUE(got.empty()) << c.what << describe(got);
        EXPECT_TRUE(back == channel) << c.what << "\n" << text << written(back, true);
    }
}

TEST_F(ZaCMDChannelValueTest, ReadingFillsTheFieldsTheEntryNames)
{
    // A simple entry changes only value, type and specified.
    ZaCMDChannelValue c;
    // These settings are made before the read to show which of them a simple entry leaves alone.
    c.setExpression("kept");
    c.setHasMax(true);
    c.type = ZaCMDChannelValue::Explicit;
    c.editCurve().setKey(ZtTangentSpline, nullptr, 1, 1);
    // Spaces around the number are accepted.
    EXPECT_TRUE(readInto(c, " 12.5 ", true, true).empty());
    EXPECT_EQ(12.5f, c.value);
    EXPECT_TRUE(c.specified);
    EXPECT_EQ(ZaCMDChannelValue::Interactive, c.type);
    EXPECT_STREQ("kept", c.expression().chars());
    EXPECT_TRUE(c.hasMax());
    EXPECT_EQ(1, c.curve().keyCount());

    // A block starts afresh; the last TYPE wins; frame_id is read as it stands.
    EXPECT_TRUE(readInto(c,
                         "TYPE: EXPLICIT\nTYPE: INTERACTIVE\nVALUE: 4\nDRIVER_EXPRESSION: a\\nb\n"
                         "EXPRESSION: \"\nRANGE {\n  MIN: 1\n}\n",
                         false, false)
                    .empty());
    EXPECT_EQ(ZaCMDChannelValue::Interactive, c.type);
    EXPECT_EQ(4.0f, c.value);
    // The text holds a backslash followed by n, which the reader turns into a real line feed.
    EXPECT_STREQ("a\nb", c.driverExpression().chars());
    EXPECT_STREQ("\"", c.expression().chars());   // one quote is no quoting
    // The key set before the simple read is gone, because a block without KEY entries leaves an
    // empty curve.
    EXPECT_EQ(0, c.curve().keyCount());
    EXPECT_TRUE(c.hasMax());   // RANGE ignored without rangeAllowed: the old range stays

    // Two keys at one time leave one key with the second value.
    ZaCMDChannelValue k;
    EXPECT_TRUE(readInto(k, "KEY {\n TIME: 2\n VALUE: 1\n}\nKEY {\n TIME: 2\n VALUE: 7\n}\n", false, true).empty());
    ASSERT_EQ(1, k.curve().keyCount());
    EXPECT_EQ(7.0f, k.curve().keyValue(0));
}

TEST_F(ZaCMDChannelValueTest, OneSidedTangentsKeepTheCurvesOtherSide)
{
    // Only IN, or only OUT: the other side's preset type 0 is skipped instead of set.
    for (const char* side : {"IN", "OUT"}) {
        // The channel starts without keys, so the key under test gets its tangents from the text
        // alone.
        ZaCMDChannelValue c;
        std::string text = std::string("KEY {\n  TIME: 0\n  VALUE: 1\n  TANGENTS {\n    ") + side +
                           " {\n      TYPE: flat\n    }\n  }\n}\n";
        std::vector<std::string> got = readInto(c, text, false, false);
        EXPECT_TRUE(got.empty()) << side << describe(got);
        ASSERT_EQ(1, c.curve().keyCount()) << side;
        // Naming one side alone unties the key, which lets the named side turn flat without
        // changing the other.
        EXPECT_FALSE(c.curve().isTied(0)) << side;
        // The curve numbers the sides: 1 is IN and 2 is OUT.
        EXPECT_EQ(ZtTangentFlat, c.curve().tangentType(0, std::string(side) == "IN" ? 1 : 2)) << side;
    }
}

TEST_F(ZaCMDChannelValueTest, MalformedBlocksLeaveTheChannelAndReport)
{
    // A nested failure reports its cause first and the enclosing section afterwards, so in these
    // newest-first lists the outermost message leads.
    struct Case
    {
        const char* text;
        bool simple;
        std::vector<std::string> messages;   // newest first
    };
    // 1e39 is a proper number but exceeds the largest float, about 3.4e38. Fully quoted
    // expressions are refused, and the message shows a real line feed because the escape is undone
    // before the check. Tangent type names are case-sensitive, so "Spline" fails. A KEY needs both
    // TIME and VALUE, and an empty one reports only the missing TIME.
    const std::vector<Case> cases = {
        {"abc", true, {"E:Unable to read float value."}},
        {"1e39", true, {"E:Unable to read float value."}},
        {"TYPE: CONSTANT\n", false, {"E:Unexpected value (CONSTANT) for TYPE."}},
        {"VALUE: x\n", false, {"E:Unable to read value for VALUE.", "E:Invalid floating point value."}},
        {"EXPRESSION: \"a\\nb\"\n", false, {"E:Invalid value for EXPRESSION '\"a\nb\"'."}},
        {"DRIVER_EXPRESSION: \"\"\n", false, {"E:Invalid value for DRIVER_EXPRESSION '\"\"'."}},
        {"KEY {\n  VALUE: 1\n}\n", false, {"E:Unable to read KEY section.", "E:No TIME specified."}},
        {"KEY {\n}\n", false, {"E:Unable to read KEY section.", "E:No TIME specified."}},
        {"KEY {\n  TIME: 1\n}\n", false, {"E:Unable to read KEY section.", "E:No VALUE specified."}},
        {"KEY {\n  TIME: t\n}\n", false,
         {"E:Unable to read KEY section.", "E:Unable to read value for TIME.", "E:Invalid floating point value."}},
        {"KEY {\n  TIME: 1\n  VALUE: 1\n  TANGENTS {\n    TYPE: Spline\n  }\n}\n", false,
         {"E:Unable to read KEY section.", "E:Unable to read TANGENTS section.",
          "E:Unexpected value of Spline for TYPE."}},
        {"RANGE {\n  MIN: 1\n  ENFORCE: maybe\n}\n", false,
         {"E:Unable to read RANGE section.", "E:Unable to read value for ENFORCE.", "E:Invalid boolean value."}},
        {"VALUE: 1\nKEY\n", false, {"E:No ':' or '{' following tag 'KEY'."}},
    };
    for (const Case& c : cases) {
        // The value 9 and the old expression make a partial change visible. In the last case
        // VALUE: 1 is read before the bad tag and still must not reach the channel.
        ZaCMDChannelValue channel(9);
        channel.setExpression("old");
        const ZaCMDChannelValue before(channel);
        std::vector<std::string> got = readInto(channel, c.text, c.simple, true);
        // An empty string means that the messages agree. The sizes are compared as well, to catch
        // extra messages.
        EXPECT_EQ("", newestMismatch(got, c.messages)) << c.text << describe(got);
        EXPECT_EQ(c.messages.size(), got.size()) << c.text << describe(got);
        EXPECT_TRUE(channel == before) << c.text;
    }

    // A completed RANGE block stays stored when a later entry fails.
    ZaCMDChannelValue channel;
    readInto(channel, "RANGE {\n  MAX: 3\n}\nTYPE: ODD\n", false, true);
    EXPECT_TRUE(channel.hasMax());
    EXPECT_EQ(3.0f, channel.max());
    // The failing TYPE comes after the range was stored, so the read ends before it marks the
    // channel as specified.
    EXPECT_FALSE(channel.specified);
}

TEST_F(ZaCMDChannelValueTest, VectorComponents)
{
    ZaCMDVectorValue v(1, 2, 3);
    // This text has to vanish, because the entry for X replaces the whole channel and not only its
    // number.
    v.x.setExpression("old");
    // A component is read into a fresh channel; other tags are ignored.
    ZtISStream in("X: 5\nW: 7\nY {\n  DRIVER_EXPRESSION: d\n  VALUE: 6\n}\nCOORDINATE_SYSTEM: local\n");
    ZtStr system;
    readVectorValueWithSystem(in, system, v);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(5.0f, v.x.value);
    EXPECT_TRUE(v.x.expression().isNull());
    EXPECT_STREQ("d", v.y.driverExpression().chars());
    // The text has no Z entry, so the component keeps the 3 it was built with.
    EXPECT_EQ(3.0f, v.z.value);
    EXPECT_STREQ("local", system.chars());

    struct Case
    {
        const char* text;
        std::vector<std::string> messages;
    };
    // The message depends on the form: a simple entry is reported as a value and a block as a
    // section. In both cases a good component follows the bad one and must not be read, since the
    // whole vector is expected to stay unchanged.
    const std::vector<Case> cases = {
        {"Y: q\nZ: 1\n", {"E:Unable to read value for Y.", "E:Unable to read float value."}},
        {"Z {\n  TYPE: no\n}\nX: 1\n", {"E:Unable to read Z section.", "E:Unexpected value (no) for TYPE."}},
    };
    for (const Case& c : cases) {
        ZaCMDVectorValue w(1, 2, 3);
        const ZaCMDVectorValue before(w);
        ZtISStream body(c.text);
        readVectorValue(body, w);
        std::vector<std::string> got = takeMessages();
        EXPECT_EQ("", newestMismatch(got, c.messages)) << c.text << describe(got);
        EXPECT_TRUE(w == before) << c.text;   // stopped at the failing component
    }

    ZaCMDVectorValue s(1, 2, 3);
    s.y.specified = true;
    std::ostringstream out;
    // With the last argument true only components marked as specified are written, so Y stands
    // alone. With false all three go out whatever their flags say.
    writeVectorValue(out, "OFFSET", s, true);
    EXPECT_EQ("OFFSET {\n  Y: 2\n}\n", out.str());
    std::ostringstream all;
    s.x.setHasMin(true);   // vectors write no ranges
    writeVectorValue(all, "OFFSET", s, false);
    EXPECT_EQ("OFFSET {\n  X: 1\n  Y: 2\n  Z: 3\n}\n", all.str());
}

// A component read over a channel that held keys, expressions and a range is exactly the
// channel a fresh read of the same text gives.
TEST_F(ZaCMDChannelValueTest, VectorComponentReplacesTheWholeChannel)
{
    // Each text is paired with a flag that says whether it is a simple value (true) or the inside
    // of a block.
    const std::vector<std::pair<const char*, bool>> texts = {
        {"5", true},
        {"TYPE: EXPLICIT\nVALUE: 2\nEXPRESSION: e\n", false},
        {"KEY {\n  TIME: 1\n  VALUE: 4\n}\nDRIVER_EXPRESSION: d\n", false},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.first);
        ZaCMDVectorValue v(1, 2, 3);
        // The channel is loaded with a range, both texts, a type and a key, so that any of them
        // surviving the read breaks the comparison with the fresh channel.
        v.x.setHasMin(true);
        v.x.setMin(-4.0f);
        v.x.setHasMax(true);
        v.x.setMax(4.0f);
        v.x.setEnforce(false);
        v.x.setExpression("old");
        v.x.setDriverExpression("oldDriver");
        v.x.type = ZaCMDChannelValue::Explicit;
        v.x.editCurve().setKey(1, nullptr, 0.0f, 9.0f);
        ZaCMDChannelValue fresh;
        // Ranges are refused in this reference read as well, as in vectors, so the fresh channel
        // has none and the old bounds of v.x have to disappear.
        readInto(fresh, t.first, t.second, false);
        ZtGlobalStatus().clear();
        readVectorComponent("X", t.first, t.second, v);
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_TRUE(v.x == fresh);
        EXPECT_TRUE(v.x.isValid());
        EXPECT_EQ(fresh.curve().keyCount(), v.x.curve().keyCount());
    }

    // An error already newest fails even a good component: its message goes on top and the
    // component keeps what it held.
    for (bool simple : {true, false}) {
        ZaCMDVectorValue v(1, 2, 3);
        v.y.setExpression("kept");
        ZtGlobalStatus().clear();
        // The error is planted by the test and has nothing to do with the component text, which is
        // well formed in both forms.
        ZtError("earlier");
        readVectorComponent("Y", simple ? "5" : "VALUE: 5\n", simple, v);
        const std::vector<std::string> got = takeMessages();
        const std::vector<std::string> want = {simple ? "E:Unable to read value for Y." : "E:Unable to read Y section.",
                                               "E:earlier"};
        EXPECT_EQ(want, got) << describe(got);
        EXPECT_EQ(2.0f, v.y.value);
        EXPECT_EQ(ZtStr("kept"), v.y.expression());
    }
}

// Only a backslash directly before an n becomes a line feed in expression texts.
// A vector field holds a vector of its own exactly while some channel differs from a
// fresh channel in any way, a -0 or the specified flag included; copies are its own.
TEST_F(ZaCMDChannelValueTest, VectorFieldsHoldOnlyVectorsThatDifferFromTheDefault)
{
    // held tells whether the field has to own a vector after the change instead of pointing to the
    // shared default.
    struct Case
    {
        const char* name;
        void (*change)(ZaCMDVectorValue&);
        bool held;
    };
    // The test for holding is stricter than equality: -0 equals 0 as a float but is written with
    // its sign, so dropping it would change the text. Writing +0 over the default changes nothing
    // and needs no vector.
    const std::vector<Case> cases = {
        {"defaults", [](ZaCMDVectorValue&) {}, false},
        {"+0 written back", [](ZaCMDVectorValue& v) { v.y.value = 0.0f; }, false},
        {"-0", [](ZaCMDVectorValue& v) { v.z.value = -0.0f; }, true},
        {"NaN", [](ZaCMDVectorValue& v) { v.x.value = std::nanf(""); }, true},
        {"specified", [](ZaCMDVectorValue& v) { v.x.specified = true; }, true},
        {"explicit", [](ZaCMDVectorValue& v) { v.y.type = ZaCMDChannelValue::Explicit; }, true},
        {"range", [](ZaCMDVectorValue& v) { v.z.setHasMin(true); }, true},
        {"driver", [](ZaCMDVectorValue& v) { v.x.setDriverExpression("frame_id"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZaCMDVectorValue value;
        c.change(value);
        ZaCMDVectorSlot field;
        field = value;
        EXPECT_EQ(!field.isShared(), c.held);
        // The texts are compared instead of the vectors because equality would miss a lost -0 and
        // would fail for NaN even when it was kept.
        std::ostringstream fieldText;
        std::ostringstream valueText;
        writeVectorValue(fieldText, "V", *field, false);
        writeVectorValue(valueText, "V", value, false);
        EXPECT_EQ(fieldText.str(), valueText.str());

        // A copy is a vector of its own; the default given back releases it.
        ZaCMDVectorSlot copy(field);
        // In the cases where nothing is held, the copy still points to the shared default, so
        // edit() has to give it a vector of its own before the write. Otherwise the 5 would appear
        // in field, and in each other slot that shares the default.
        copy.edit().x.value = 5.0f;
        EXPECT_NE(field->x.value, 5.0f);
        // Assigning a default vector releases the one made by edit(), so the slot ends up shared
        // again and equal to a new one.
        copy = ZaCMDVectorValue();
        EXPECT_TRUE(copy.isShared());
        EXPECT_EQ(copy, ZaCMDVectorSlot());
    }
    // The shared default is never changed through a field.
    EXPECT_TRUE(ZaCMDVectorSlot::defaultVector().x.holdsDefaults());
}

TEST_F(ZaCMDChannelValueTest, ExpressionTextsTurnOnlyBackslashNPairs)
{
    // In the third case two backslashes stand before the n: the first stays and the second forms a
    // line feed with the n. A backslash before t, or at the end of the text, is left as it is.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"plain", "plain"},   {"a\\tb", "a\\tb"}, {"a\\\\nb", "a\\\nb"},
        {"\\n", "\n"},       {"x\\ny\\nz", "x\ny\nz"}, {"n\\", "n\\"},
    };
    for (const auto& c : cases) {
        for (const char* key : {"EXPRESSION", "DRIVER_EXPRESSION"}) {
            SCOPED_TRACE(std::string(key) + ": " + c.first);
            ZaCMDChannelValue channel;
            // The space before the line feed is trimmed from the result. It is needed for the case
            // that ends in a backslash, which would otherwise stand directly at the line end and
            // run into the next line.
            const std::string text = std::string("VALUE: 1\n") + key + ": " + c.first + " \n";
            EXPECT_TRUE(readInto(channel, text, false, false).empty());
            const ZtStr& read = std::string(key) == "EXPRESSION" ? channel.expression() : channel.driverExpression();
            EXPECT_STREQ(c.second, read.chars());
        }
    }
}

TEST_F(ZaCMDChannelValueTest, TextEscapes)
{
    // Unescaping leaves a lone backslash at the end in place, and escaping a null string gives
    // null and not an empty text.
    EXPECT_STREQ("a\\nb\\n", escapeNewlines("a\nb\n").chars());
    EXPECT_STREQ("a\nb\\", unescapeNewlines("a\\nb\\").chars());
    EXPECT_STREQ("\"a\\nb\"", quoteEscaped("a\nb").chars());
    EXPECT_TRUE(escapeNewlines(ZtStr()).isNull());

    struct Quoting
    {
        const char* text;
        bool unquoted;
    };
    // Quoted means an opening and a closing quote that are two separate characters. A single quote
    // therefore counts as unquoted, while a pair with nothing between counts as quoted.
    for (const Quoting& q : std::vector<Quoting>{{"\"a\"", false}, {"\"\"", false}, {"\"", true},
                                                 {"a\"", true}, {"", true}, {"\"a", true}})
        EXPECT_EQ(q.unquoted, isUnquoted(q.text)) << q.text;

    // The two flags say whether a text survives quoting and reading, once for a reader that turns
    // backslash-n pairs into line feeds and once for one that does not.
    struct Quoted
    {
        const char* text;
        const char* written;
        bool backWithPairs;      // explicit VALUE reader
        bool backWithoutPairs;   // PASS_NAME, DESCRIPTION reader
    };
    const std::vector<Quoted> cases = {
        {"plain", "\"plain\"", true, true},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", true, true},
        {"C:\\rig\\", "\"C:\\\\rig\\\\\"", true, true},
        {"\\\"", "\"\\\\\\\"\"", true, true},
        {"two\nlines", "\"two\\nlines\"", true, true},
        {"a\\nb", "\"a\\\\nb\"", false, true},
        {"a\\\nb", "\"a\\\\\\nb\"", true, true},
        {"", "\"\"", true, true},
    };
    for (const Quoted& c : cases) {
        EXPECT_STREQ(c.written, quoteText(c.text).chars()) << c.text;
        EXPECT_EQ(c.backWithPairs, quotedTextReadsBack(c.text, true)) << c.text;
        EXPECT_EQ(c.backWithoutPairs, quotedTextReadsBack(c.text, false)) << c.text;
    }
    // Without backslash-n pairs a line feed continues the quoted text on the next line.
    EXPECT_STREQ("\"two\\\nlines\\\\\\\n\"", quoteText("two\nlines\\\n", false).chars());

    ZtStr back;
    // Reading stops at the first quote without a backslash before it, so the word after it is
    // ignored. Inside, an escaped quote and a doubled backslash each become one character.
    EXPECT_TRUE(readQuotedText("\"a \\\"b\\\" \\\\\" trailing", back));
    EXPECT_STREQ("a \"b\" \\", back.chars());
    // A text whose closing quote is missing is refused.
    EXPECT_FALSE(readQuotedText("\"open", back));
    takeMessages();
}

TEST_F(ZaCMDChannelValueTest, SourceBody)
{
    ZaCMDSourceBody a;
    EXPECT_EQ(0, a.kind);
    EXPECT_TRUE(a.name.isNull());
    a.name = "lhip";
    a.sameAsTarget = true;
    a.kind = ZaCMDSourceBody::SameAsTargetKind;
    ZaCMDSourceBody b;
    // The odd check word shows that assignment does not carry it over and that equality does not
    // look at it.
    b.checkWord = 1;
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_EQ(1u, b.checkWord);
    // Setting the kind back to 0 makes the two differ although name and sameAsTarget still agree,
    // so the kind is compared in its own right and SameAsTargetKind is not 0.
    b.kind = 0;
    EXPECT_FALSE(b == a);
}

}  // namespace
