/*
 * Checks the text form of key tangents in both directions: records are written as TANGENTS blocks
 * through a plain stream or a block writer, and block bodies are parsed back into records. Both
 * directions share the type numbers 1 spline, 2 fixed, 3 flat and 4 linear, and just the fixed
 * type is written with a VALUE line. Parse failures are read back as message texts from a status
 * chain. A round trip test joins the two halves, and death tests cover the side and type numbers
 * that abort.
 */
#include "ZtKeyTangents.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlockWriter.h"

namespace {

// Fills both sides alike, which is also what the function-curve reader does with a top-level TYPE
// or VALUE, so the result can serve as its expected record.
ZtFCurveKeyTangents tied(int type, float value = 0.0f)
{
    ZtFCurveKeyTangents t;
    t.tied = true;
    t.inType = t.outType = type;
    t.inValue = t.outValue = value;
    return t;
}

ZtFCurveKeyTangents split(int inType, float inValue, int outType, float outValue)
{
    ZtFCurveKeyTangents t;
    t.tied = false;
    t.inType = inType;
    t.outType = outType;
    t.inValue = inValue;
    t.outValue = outValue;
    return t;
}

// The global status chain outlives a test, so it is emptied before and after each one; a leftover
// message would otherwise turn up in the next test's expectations.
class KeyTangentsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(KeyTangentsTest, WritesBlocksLineByLine)
{
    struct Case
    {
        const char* name;
        ZtFCurveKeyTangents tangents;
        const char* indent;
        std::string text;
    };
    // Types 7 and 0 write neither TYPE nor VALUE but keep the braces. Values attached to flat or
    // linear sides, such as the 7 in the split row, must not appear in the text.
    const std::vector<Case> cases = {
        {"tied spline at two blanks", tied(1), "  ", "  TANGENTS {\n    TYPE: spline\n  }\n"},
        {"tied fixed writes its in value", tied(2, -1.25f), "",
         "TANGENTS {\n  TYPE: fixed\n  VALUE: -1.25\n}\n"},
        {"value of a flat tangent is not written", tied(3, 9.0f), "",
         "TANGENTS {\n  TYPE: flat\n}\n"},
        {"split fixed in, flat out", split(2, 0.5f, 3, 7.0f), "",
         "TANGENTS {\n  IN {\n    TYPE: fixed\n    VALUE: 0.5\n  }\n"
         "  OUT {\n    TYPE: flat\n  }\n}\n"},
        {"split linear in, fixed out, nested indent", split(4, 0.0f, 2, 3.0f), "    ",
         "    TANGENTS {\n      IN {\n        TYPE: linear\n      }\n"
         "      OUT {\n        TYPE: fixed\n        VALUE: 3\n      }\n    }\n"},
        {"no tangent type writes an empty block", tied(7, 1.0f), "",
         "TANGENTS {\n}\n"},
        {"type 0 on one side writes an empty side", split(0, 1.0f, 3, 0.0f), "",
         "TANGENTS {\n  IN {\n  }\n  OUT {\n    TYPE: flat\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        // The same string object is passed in and compared afterwards: nested lines need a deeper
        // indent, and any change to the caller's string has to be undone.
        ZtStr indent(c.indent);
        ZtWriteKeyTangents(out, c.tangents, indent);
        EXPECT_EQ(c.text, out.str()) << c.name;
        EXPECT_EQ(ZtStr(c.indent), indent) << c.name << ": indent must be given back";
    }
}

TEST_F(KeyTangentsTest, VectorValuesAreThreeNumbersInTheStreamFormat)
{
    ZtFCurveVectorKeyTangents t;
    t.tied = false;
    t.inType = 2;
    t.inValue = ZtPoint(1.0f, 2.5f, -3.0f);
    t.outType = 2;
    t.outValue = ZtPoint(1.0f / 3.0f, 0.0f, 100.0f);
    std::ostringstream out;
    // Precision 3 shortens 1/3 to 0.333, which shows that the coordinates follow the caller's
    // stream settings.
    out.precision(3);
    ZtStr indent("");
    ZtWriteKeyTangents(out, t, indent);
    EXPECT_EQ("TANGENTS {\n  IN {\n    TYPE: fixed\n    VALUE: 1 2.5 -3\n  }\n"
              "  OUT {\n    TYPE: fixed\n    VALUE: 0.333 0 100\n  }\n}\n",
              out.str());

    std::ostringstream one;
    // The single-tangent form writes just the TYPE and VALUE lines at the given indent, without
    // braces.
    ZtStr two("  ");
    ZtWriteKeyTangent(one, 2, ZtPoint(1.0f, 2.5f, -3.0f), two);
    EXPECT_EQ("  TYPE: fixed\n  VALUE: 1 2.5 -3\n", one.str());
}

TEST_F(KeyTangentsTest, ScalarValueUsesTheStreamsCurrentFormat)
{
    struct Case
    {
        int precision;
        float value;
        const char* line;
    };
    // The default of six significant digits turns 1234567 into 1.23457e+06, so a value with more
    // digits does not read back as the same float.
    const std::vector<Case> cases = {
        {6, 1.0f / 3.0f, "VALUE: 0.333333\n"},
        {3, 1.0f / 3.0f, "VALUE: 0.333\n"},
        {6, 1234567.0f, "VALUE: 1.23457e+06\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.precision(c.precision);
        ZtStr indent("");
        ZtWriteKeyTangent(out, 2, c.value, indent);
        EXPECT_EQ(std::string("TYPE: fixed\n") + c.line, out.str());
    }
}

TEST_F(KeyTangentsTest, LinesBeyondTheUsualShapeStillComeOutPieceByPiece)
{
    const ZtFCurveKeyTangents fixed = tied(2, 0.5f);
    const std::string deep(600, ' ');   // longer than a line buffer
    struct Case
    {
        const char* name;
        ZtStr indent;
        int width;
        std::string text;
        bool bad;
    };
    // In the field width row, two of the five leading blanks are the indent and three are padding:
    // the keyword, brace and line feed make 11 characters, padded to 14. The width falls back to 0
    // after that insertion, so later lines are not padded. A null indentation leaves the output
    // empty and the stream bad.
    const std::vector<Case> cases = {
        {"deep indentation", ZtStr(deep.c_str()), 0,
         deep + "TANGENTS {\n" + deep + "  TYPE: fixed\n" + deep + "  VALUE: 0.5\n" + deep + "}\n", false},
        // The indentation is written as a string, so the width pads the keyword after it.
        {"field width", ZtStr("  "), 14, "     TANGENTS {\n    TYPE: fixed\n    VALUE: 0.5\n  }\n", false},
        {"null indentation", ZtStr(), 0, "", true},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out.width(c.width);
        // Copied because the table is const and the writer needs a string it may modify.
        ZtStr indent = c.indent;
        ZtWriteKeyTangents(out, fixed, indent);
        EXPECT_EQ(c.text, out.str()) << c.name;
        EXPECT_EQ(c.bad, out.bad()) << c.name;
    }
}

TEST_F(KeyTangentsTest, WriterFormGoesThroughTheKeywordWriter)
{
    std::ostringstream out;
    // Starting at depth 2 puts four blanks before each line, two per level.
    ZtTaggedBlockWriter writer(out, 2);
    ZtWriteFCurveTangent(writer, 2, 0.25f);
    ZtWriteFCurveTangent(writer, 4, 8.0f);
    ZtWriteFCurveTangent(writer, 5, 1.0f);   // no tangent type: nothing
    ZtWriteFCurveTangent(writer, -1, 1.0f);
    EXPECT_EQ("    TYPE: fixed\n    VALUE: 0.25\n    TYPE: linear\n", out.str());
}

// ---------------------------------------------------------------------------------------
// Reading, channel-value form

struct ReadCase
{
    const char* name;
    std::string text;
    // 3 reads a whole TANGENTS body and 2 the body of an OUT block directly; 9 matches no side,
    // and nothing is stored.
    int side;
    ZtKeyTangents expected;
    std::vector<std::string> messages;   // newest first
};

// This record keeps the tied type and value in fields of their own, so a tied body leaves the in
// and out fields at 0.
ZtKeyTangents keyTangents(bool tiedFlag, int tiedType, int inType, int outType,
                          float tiedValue, float inValue, float outValue)
{
    ZtKeyTangents t;
    t.tied = tiedFlag;
    t.tiedType = tiedType;
    t.inType = inType;
    t.outType = outType;
    t.tiedValue = tiedValue;
    t.inValue = inValue;
    t.outValue = outValue;
    return t;
}

TEST_F(KeyTangentsTest, ReadsBodiesIntoThePresetRecord)
{
    const ZtKeyTangents preset;   // tied, tied type spline, all else 0
    // Parsing stops at the first failure and keeps what was stored before it: after the bad VALUE
    // the type stays 2 and the later TYPE: flat is not reached. Opening an IN block does not clear
    // the tied flag by itself, as the nested IN and bogus type rows show. An unclosed block stores
    // nothing, although its TYPE line is good.
    const std::vector<ReadCase> cases = {
        {"tied fixed", "TYPE: fixed\nVALUE: 0.5\n", 3, keyTangents(true, 2, 0, 0, 0.5f, 0, 0), {}},
        {"value alone keeps the tied type", "VALUE: 0.25\n", 3,
         keyTangents(true, 1, 0, 0, 0.25f, 0, 0), {}},
        {"only an IN block unties and leaves the out side", "IN {\n  TYPE: flat\n}\n", 3,
         keyTangents(false, 1, 3, 0, 0, 0, 0), {}},
        {"IN and OUT", "IN {\n  TYPE: fixed\n  VALUE: 2\n}\nOUT {\n  TYPE: linear\n}\n", 3,
         keyTangents(false, 1, 2, 4, 0, 2.0f, 0), {}},
        {"IN inside IN is skipped", "IN {\n  IN {\n    TYPE: flat\n  }\n}\n", 3, preset, {}},
        {"other tags skipped, last line without line feed", "COLOR: red\nTYPE: linear", 3,
         keyTangents(true, 4, 0, 0, 0, 0, 0), {}},
        {"text after the number is ignored", "VALUE: 1.5 units\n", 3,
         keyTangents(true, 1, 0, 0, 1.5f, 0, 0), {}},
        {"an OUT body read directly", "TYPE: fixed\nVALUE: -4\n", 2,
         keyTangents(false, 1, 0, 2, 0, 0, -4.0f), {}},
        {"an unknown side leaves the record", "TYPE: flat\nVALUE: 3\n", 9, preset, {}},
        {"keywords are exact", "TYPE: Spline\n", 3, preset, {"Unexpected value of Spline for TYPE."}},
        {"fields before a failure stay", "TYPE: fixed\nVALUE: x\nTYPE: flat\n", 3,
         keyTangents(true, 2, 0, 0, 0, 0, 0),
         {"Unable to read value for VALUE.", "Invalid floating point value."}},
        {"empty value", "VALUE:\n", 3, preset, {"Unable to read value for VALUE.", "No value given."}},
        {"failed IN body", "IN {\n  TYPE: bogus\n}\nTYPE: flat\n", 3, preset,
         {"Unable to read IN section.", "Unexpected value of bogus for TYPE."}},
        {"failed OUT body after a good IN", "IN {\n  TYPE: flat\n}\nOUT {\n  VALUE: ?\n}\n", 3,
         keyTangents(false, 1, 3, 0, 0, 0, 0),
         {"Unable to read OUT section.", "Unable to read value for VALUE.",
          "Invalid floating point value."}},
        {"entry syntax", "TYPE spline\n", 3, preset,
         {"No ':' or '{' following tag 'TYPE spline'."}},
        {"unclosed block", "IN {\n  TYPE: flat\n", 3, preset,
         {"Hit end of file without reading '}' for tag IN"}},
    };
    for (const ReadCase& c : cases) {
        // A fresh record per row holds the preset, so fields the text does not mention reveal any
        // stray write.
        ZtKeyTangents t;
        ZtISStream in(c.text.c_str());
        ZtReadKeyTangents(in, t, c.side, ZtGlobalStatus());
        // Taking the messages has to empty the chain as well: the loop does not clear it, and each
        // row lists just its own messages.
        EXPECT_EQ(c.messages, takeMessageTexts(ZtGlobalStatus())) << c.name;
        EXPECT_EQ(c.expected.tied, t.tied) << c.name;
        EXPECT_EQ(c.expected.tiedType, t.tiedType) << c.name;
        EXPECT_EQ(c.expected.inType, t.inType) << c.name;
        EXPECT_EQ(c.expected.outType, t.outType) << c.name;
        EXPECT_EQ(c.expected.tiedValue, t.tiedValue) << c.name;
        EXPECT_EQ(c.expected.inValue, t.inValue) << c.name;
        EXPECT_EQ(c.expected.outValue, t.outValue) << c.name;
    }
}

TEST_F(KeyTangentsTest, EveryMessageGoesToTheChainGiven)
{
    // Entry syntax errors included: a caller with its own chain must see its failure.
    const std::vector<std::string> texts = {"IN {\n  TYPE spline\n}\n", "TYPE: curvy\n"};
    for (const std::string& text : texts) {
        // A chain apart from the global one. Checking that the global chain stays empty catches a
        // nested step that reports there instead of to the chain it was given.
        ZtStatusChain local;
        ZtKeyTangents t;
        ZtISStream in(text.c_str());
        ZtReadKeyTangents(in, t, 3, local);
        // ASSERT rather than EXPECT, because the next line dereferences the message.
        ASSERT_TRUE(local.latest() != nullptr) << text;
        EXPECT_TRUE(local.latest()->isError()) << text;
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << text;
    }
}

TEST_F(KeyTangentsTest, VectorFormReadsPoints)
{
    ZtVectorKeyTangents t;
    // The top-level VALUE is stored as the tied value and stays there, although the OUT block then
    // clears the tied flag.
    ZtISStream in("VALUE: 1 2.5 -3\nOUT {\n  TYPE: fixed\n  VALUE: 4 5 6\n}\n");
    ZtReadKeyTangents(in, t, 3, ZtGlobalStatus());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(ZtPoint(1.0f, 2.5f, -3.0f), t.tiedValue);
    EXPECT_FALSE(t.tied);
    EXPECT_EQ(2, t.outType);
    EXPECT_EQ(ZtPoint(4, 5, 6), t.outValue);

    ZtVectorKeyTangents bad;
    // Two numbers do not make a point, so the read fails and the value keeps its preset.
    ZtISStream badIn("VALUE: 1 2\n");
    ZtReadKeyTangents(badIn, bad, 3, ZtGlobalStatus());
    std::vector<std::string> messages = takeMessageTexts(ZtGlobalStatus());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Unable to read value for VALUE.", messages.front());
    EXPECT_EQ(ZtPoint(), bad.tiedValue);
}

// ---------------------------------------------------------------------------------------
// Reading, function-curve form

TEST_F(KeyTangentsTest, FCurveReaderSetsBothSidesAtTheTopLevel)
{
    struct Case
    {
        const char* name;
        std::string text;
        ZtFCurveKeyTangents expected;
        std::vector<std::string> messages;
    };
    ZtFCurveKeyTangents presetUntied = split(1, 0, 1, 0);
    ZtFCurveKeyTangents fixedUntied = split(2, 0.5f, 2, 0.5f);
    // The default record is tied with type 1 on both sides. The row that fails in OUT therefore
    // expects 3 on the in side, already stored, and still 1 on the out side.
    const std::vector<Case> cases = {
        {"type and value on both sides", "TYPE: fixed\nVALUE: 0.5\n", tied(2, 0.5f), {}},
        {"IN and OUT untie", "IN {\n  TYPE: linear\n}\nOUT {\n  TYPE: fixed\n  VALUE: -2\n}\n",
         split(4, 0, 2, -2.0f), {}},
        {"failure after IN keeps the IN side",
         "IN {\n  TYPE: flat\n}\nOUT {\n  TYPE: Fixed\n}\n", split(3, 0, 1, 0),
         {"Unable to read OUT section.", "Unexpected value of Fixed for TYPE."}},
        {"bad value", "VALUE: none\n", tied(1),
         {"Unable to read value for VALUE.", "Invalid floating point value."}},
    };
    for (const Case& c : cases) {
        ZtFCurveKeyTangents t;
        ZtISStream in(c.text.c_str());
        ZtReadFCurveTangents(in, t, 3);
        EXPECT_EQ(c.messages, takeMessageTexts(ZtGlobalStatus())) << c.name;
        EXPECT_EQ(c.expected.tied, t.tied) << c.name;
        EXPECT_EQ(c.expected.inType, t.inType) << c.name;
        EXPECT_EQ(c.expected.outType, t.outType) << c.name;
        EXPECT_EQ(c.expected.inValue, t.inValue) << c.name;
        EXPECT_EQ(c.expected.outValue, t.outValue) << c.name;
    }

    // The top-level TYPE leaves the tied flag as the caller preset it.
    ZtFCurveKeyTangents t = presetUntied;
    ZtISStream in("TYPE: fixed\nVALUE: 0.5\n");
    ZtReadFCurveTangents(in, t, 3);
    EXPECT_FALSE(t.tied);
    EXPECT_EQ(fixedUntied.inType, t.inType);
    EXPECT_EQ(fixedUntied.outValue, t.outValue);
}

TEST_F(KeyTangentsTest, WrittenBlocksReadBackToEqualTypesAndFixedValues)
{
    // The values 0.75, -1.5 and 12.5 survive the six-digit default format, so equality can be
    // asked for after the round trip.
    const std::vector<ZtFCurveKeyTangents> records = {
        tied(1), tied(2, 0.75f), tied(3), split(2, -1.5f, 3, 0), split(4, 0, 2, 12.5f),
        split(1, 0, 1, 0),
    };
    for (const ZtFCurveKeyTangents& r : records) {
        std::ostringstream out;
        // The blocks are opened and closed by hand here, the inner ones closed before the outer,
        // because ZtWriteFCurveTangent writes just the lines inside a block.
        ZtTaggedBlockWriter writer(out);
        writer.openBlock("TANGENTS");
        if (r.tied) {
            ZtWriteFCurveTangent(writer, r.inType, r.inValue);
        } else {
            writer.openBlock("IN");
            ZtWriteFCurveTangent(writer, r.inType, r.inValue);
            writer.closeBlock();
            writer.openBlock("OUT");
            ZtWriteFCurveTangent(writer, r.outType, r.outValue);
            writer.closeBlock();
        }
        writer.closeBlock();

        // The stream writer gives the same text.
        std::ostringstream plain;
        ZtStr indent("");
        ZtWriteKeyTangents(plain, r, indent);
        EXPECT_EQ(plain.str(), out.str());

        // Body of the block.
        std::string text = out.str();
        // The reader wants the body without its outer braces, so the text between the first line
        // feed and the last '}' is kept. A tied spline leaves the single line "  TYPE: spline".
        std::string body = text.substr(text.find('\n') + 1);
        body = body.substr(0, body.rfind('}'));
        ZtFCurveKeyTangents back;
        ZtISStream in(body.c_str());
        ZtReadFCurveTangents(in, back, 3);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << text;
        EXPECT_EQ(r.tied, back.tied) << text;
        EXPECT_EQ(r.inType, back.inType) << text;
        EXPECT_EQ(r.outType, back.outType) << text;
        // Other types are written without a VALUE line, so their values cannot come back.
        if (r.inType == 2) {
            EXPECT_EQ(r.inValue, back.inValue) << text;
        }
        if (r.outType == 2) {
            EXPECT_EQ(r.outValue, back.outValue) << text;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Abort paths, each once in a child

TEST(KeyTangentsDeathTest, InvalidSideOrTypeAborts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style runs the child by starting the test program anew, so each statement
    // builds all the objects it needs. Side 0 aborts when a TYPE or VALUE is about to be stored.
    EXPECT_DEATH(
        {
            ZtKeyTangents t;
            ZtISStream in("TYPE: flat\n");
            ZtReadKeyTangents(in, t, 0, ZtGlobalStatus());
        },
        "side 0");
    EXPECT_DEATH(
        {
            ZtFCurveKeyTangents t;
            ZtISStream in("VALUE: 1\n");
            ZtReadFCurveTangents(in, t, 0);
        },
        "side 0");
    // Type 0 aborts in this writer form, which ignores 5 and -1, while the stream form above
    // writes an empty side for type 0.
    EXPECT_DEATH(
        {
            std::ostringstream out;
            ZtTaggedBlockWriter writer(out);
            ZtWriteFCurveTangent(writer, 0, 1.0f);
        },
        "type 0");
}

TEST(KeyTangentsSideZero, WithoutTypeOrValueNothingAborts)
{
    // This test has no fixture, so it clears the chain itself. An unknown tag is skipped before
    // the side number matters.
    ZtGlobalStatus().clear();
    ZtKeyTangents t;
    ZtISStream in("COMMENT: nothing to see\n");
    ZtReadKeyTangents(in, t, 0, ZtGlobalStatus());
    EXPECT_TRUE(t.tied);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

} // namespace
