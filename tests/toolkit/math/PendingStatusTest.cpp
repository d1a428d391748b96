// What the function-curve file, the key tangents and the expression parser do when the
// global chain's newest message is already an error, a warning, or when it is empty.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "toolkit/PendingFileRows.h"
#include "ZtCompStream.h"
#include "ZtExprNamespace.h"
#include "ZtFile.h"
#include "ZtExprParser.h"
#include "ZtFCurveFile.h"
#include "ZtKeyTangents.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// Serves as input for the readers and, through kSaved, as the exact bytes the writer must produce
// for newRecord(), so a change here has to suit both directions.
const char kCurveText[] =
    "Orvan Studios FCurve File\n"
    "v1.00\n"
    "NAME: walk\n"
    "KEY {\n"
    "  TIME: 1\n"
    "  VALUE: 2\n"
    "  TANGENTS {\n"
    "    TYPE: spline\n"
    "  }\n"
    "}\n";

// The record as a line: name, keys (time:value) and the top-level tags.
std::string describe(const ZtFCurveData& data)
{
    // Puts the record on one line so that a partial read shows at once: oldRecord() gives
    // "name=old keys=5:6; tags=". A null name prints as <null>, and tags show by name alone,
    // without their contents.
    std::ostringstream text;
    text << "name=" << (data.name().isNull() ? "<null>" : data.name().chars()) << " keys=";
    for (const ZtFCurveData::Key& key : data.keys())
        text << key.time << ":" << key.value << ";";
    text << " tags=";
    for (const ZtTaggedBlock& child : data.tags().children())
        text << child.name().chars() << ";";
    return text.str();
}

// A record of one key.
ZtFCurveData record(const char* name, float time, float value)
{
    // Only time and value are set on the key; its tangents keep their defaults, which the writer
    // puts out as the TYPE: spline block of kCurveText.
    ZtFCurveData data;
    data.setName(name);
    ZtFCurveData::Key key;
    key.time = time;
    key.value = value;
    data.keys().push_back(key);
    return data;
}

// A record that a failed read must leave as it is.
ZtFCurveData oldRecord()
{
    return record("old", 5, 6);
}

ZtFCurveData newRecord()
{
    return record("walk", 1, 2);
}

// A call that saves the new record to the file of the scratch directory.
std::function<std::string(const ScratchDir&)> saveOf(const char* name)
{
    // The lambda holds the pointer, not a copy of the text, so name must outlive the returned
    // function; the rows pass literals. The outcome of the save shows only in the messages and the
    // files, hence the fixed "called".
    return [name](const ScratchDir& d) {
        ZtSaveFCurveFile(newRecord(), d.at(name).c_str());
        return std::string("called");
    };
}

std::string readBody(const char* text)
{
    // Starting from a filled record tells the fields that were replaced from those the reader left
    // alone.
    ZtFCurveData data = oldRecord();
    ZtISStream in(text);
    ZtReadFCurveBody(data, in);
    return describe(data);
}

std::string load(const std::string& path)
{
    ZtFCurveData data = oldRecord();
    ZtLoadFCurveFile(data, path.c_str());
    return describe(data);
}

std::string tangentsText(const ZtFCurveKeyTangents& t)
{
    std::ostringstream text;
    text << (t.tied ? "tied" : "split") << " in=" << t.inType << "/" << t.inValue << " out=" << t.outType << "/"
         << t.outValue;
    return text.str();
}

// A call that reads the curve tangents from the text, with type 3 as the default.
std::function<std::string(const ScratchDir&)> curveTangentsRead(const char* text)
{
    // As in saveOf, the pointer is captured, so the text must stay alive until the row runs.
    return [text](const ScratchDir&) {
        ZtFCurveKeyTangents t;
        ZtISStream in(text);
        ZtReadFCurveTangents(in, t, 3);
        return tangentsText(t);
    };
}

std::string keyTangentsText(const ZtKeyTangents& t)
{
    std::ostringstream text;
    text << (t.tied ? "tied" : "split") << " tied=" << t.tiedType << "/" << t.tiedValue << " in=" << t.inType << "/"
         << t.inValue << " out=" << t.outType << "/" << t.outValue;
    return text.str();
}

std::string parsedScalar(const char* text)
{
    // Declared before the expression and so destroyed after it. The unique_ptr takes ownership of
    // what the parser returns, and null means that the text was refused.
    ZtExprNamespace::Scope scope;
    std::unique_ptr<ZtExprNamespace::ScalarExpr> e(parseScalarExpr(text, scope));
    if (!e)
        return "null";
    std::ostringstream value;
    value << "value " << e->evaluate();
    return value.str();
}

std::string parsedProgram(const char* text)
{
    ZtExprNamespace::Scope scope;
    std::unique_ptr<ExprProgram> program(parseExprProgram(text, scope));
    return program ? "program" : "null";
}

const std::string kSaved = std::string(kCurveText);
const std::string kOld = "old\n";

// Each row gives a name, the files to start with and the call, then two sets of result, messages
// and files: the first for a chain without an error, the second for one with an error pending.
// Messages stand with the outer one first: "Unable to read KEY section." comes before the TIME
// message that led to it. Nothing runs while the table is built, since the calls are stored as
// functions.
std::vector<PendingFileRow> rows()
{
    // What describe() gives for a completed read and for an untouched record. With an error
    // pending the body rows keep the old name and keys, yet a tag still arrives: NAME: walk with
    // UNIT: cm gives "name=old keys=5:6; tags=UNIT;". Without one, a body that has no KEY section
    // empties the old keys.
    const std::string walk = "name=walk keys=1:2; tags=";
    const std::string old = "name=old keys=5:6; tags=";
    return {
        {"body with a key", {},
         [](const ScratchDir&) { return readBody("NAME: walk\nKEY {\n  TIME: 1\n  VALUE: 2\n}\n"); },
         walk, {}, {},
         old, {"E: Unable to read KEY section.", "E: Unable to read value for TIME."}, {}},
        {"body of a name and a tag line", {},
         [](const ScratchDir&) { return readBody("NAME: walk\nUNIT: cm\n"); },
         "name=walk keys= tags=UNIT;", {}, {},
         "name=old keys=5:6; tags=UNIT;", {}, {}},
        {"body with a tag block", {},
         [](const ScratchDir&) { return readBody("NAME: walk\nEXTRA {\n  A: 1\n}\n"); },
         "name=walk keys= tags=EXTRA;", {}, {},
         "name=old keys=5:6; tags=EXTRA;", {"E: Unable to read value for EXTRA."}, {}},
        {"file from a stream", {},
         [](const ScratchDir&) {
             // Unlike the load by path, reading from a stream with an error pending keeps the old
             // record without adding a message.
             ZtFCurveData data = oldRecord();
             ZtISStream in(kCurveText);
             ZtReadFCurveFile(data, in);
             return describe(data);
         },
         walk, {}, {},
         old, {}, {}},
        {"header check", {},
         [](const ScratchDir&) {
             // Passing the global chain makes the pending message part of the chain the check is
             // given; with an error there the result is false although the text is good.
             ZtISStream in(kCurveText);
             return std::string(ZtReadFCurveHeader(in, ZtGlobalStatus()) ? "true" : "false");
         },
         "true", {}, {},
         "false", {}, {}},
        {"file kind test", {{"c.fcv", kSaved}},
         [](const ScratchDir& d) {
             return std::string(ZtIsFCurveFile(ZtStr(d.at("c.fcv").c_str()), ZtGlobalStatus()) ? "true" : "false");
         },
         "true", {}, {{"c.fcv", kSaved}},
         "false", {}, {{"c.fcv", kSaved}}},
        {"load of a plain file", {{"c.fcv", kSaved}},
         [](const ScratchDir& d) { return load(d.at("c.fcv")); },
         walk, {}, {{"c.fcv", kSaved}},
         old, {"E: Unable to read \"<dir>/c.fcv\"."}, {{"c.fcv", kSaved}}},
        {"load of a .gz file", {{"c.fcv.gz", kSaved}},
         [](const ScratchDir& d) { return load(d.at("c.fcv.gz")); },
         walk, {}, {{"c.fcv.gz", kSaved}},
         old, {"E: Unable to open \"<dir>/c.fcv.gz\"."}, {{"c.fcv.gz", kSaved}}},
        {"save over an existing file", {{"c.fcv", kOld}},
         saveOf("c.fcv"),
         "called", {}, {{"c.fcv", kSaved}},
         "called", {"E: Unable to save \"<dir>/c.fcv\"."}, {{"c.fcv", kOld}}},
        {"save over an existing .gz file", {{"c.fcv.gz", kOld}},
         saveOf("c.fcv.gz"),
         "called", {}, {{"c.fcv.gz", kSaved}},
         "called", {"E: Unable to save \"<dir>/c.fcv.gz\"."}, {{"c.fcv.gz", kOld}}},
        {"save into a missing directory", {},
         saveOf("none/c.fcv"),
         "called", {"E: File \"<dir>/none/c.fcv\" is unwritable.", "E: Parent directory \"<dir>/none\" does not exist."},
         {},
         "called", {"E: File \"<dir>/none/c.fcv\" is unwritable.", "E: Parent directory \"<dir>/none\" does not exist."},
         {}},
        {"writer to a stream", {},
         [](const ScratchDir&) {
             // Writing to a stream does not depend on the chain: both sets hold the full text,
             // while a save by path with an error pending leaves the existing file as it was.
             std::ostringstream out;
             ZtWriteFCurveFile(newRecord(), out);
             return out.str();
         },
         kSaved, {}, {},
         kSaved, {}, {}},
        {"curve tangents with a type and a value", {},
         curveTangentsRead("TYPE: fixed\nVALUE: 0.5\n"),
         "tied in=2/0.5 out=2/0.5", {}, {},
         "tied in=2/0 out=2/0", {"E: Unable to read value for VALUE."}, {}},
        {"curve tangents with an IN block", {},
         curveTangentsRead("IN {\nTYPE: flat\n}\n"),
         "split in=3/0 out=1/0", {}, {},
         "split in=3/0 out=1/0", {"E: Unable to read IN section."}, {}},
        {"channel tangents on the global chain", {},
         [](const ScratchDir&) {
             // With an error pending the type is still taken but the number is not: the value
             // stays 0 and the message names VALUE.
             ZtKeyTangents t;
             ZtISStream in("TYPE: fixed\nVALUE: 0.5\n");
             ZtReadKeyTangents(in, t, 3, ZtGlobalStatus());
             return keyTangentsText(t);
         },
         "tied tied=2/0.5 in=0/0 out=0/0", {}, {},
         "tied tied=2/0 in=0/0 out=0/0", {"E: Unable to read value for VALUE."}, {}},
        {"scalar expression", {},
         [](const ScratchDir&) { return parsedScalar("1 + 2 * 3"); },
         "value 7", {}, {},
         "value 7", {}, {}},
        {"refused call", {},
         [](const ScratchDir&) { return parsedScalar("foo(1)"); },
         "null", {"E: Unknown function 'foo'."}, {},
         "null", {"E: Unknown function 'foo'."}, {}},
        {"program with a malformed number", {},
         [](const ScratchDir&) { return parsedProgram("5."); },
         "null", {"E: Unexpected 'invalid symbol'.", "E: No digit following '.' in number"}, {},
         "null", {"E: Unexpected 'invalid symbol'.", "E: No digit following '.' in number"}, {}},
        {"scope's function lookup", {},
         [](const ScratchDir&) {
             // Nothing is added to the scope, so "bar" is not found; the lookup returns null and
             // reports it in the same way whatever is pending.
             ZtExprNamespace::Scope scope;
             ZtExprNamespace::ArgList args;
             return std::string(scope.lookupFunction("bar", args) ? "node" : "null");
         },
         "null", {"E: Unknown function 'bar'."}, {},
         "null", {"E: Unknown function 'bar'."}, {}},
    };
}

TEST(PendingStatusTest, EachCallWithNothingAWarningOrAnErrorPending)
{
    checkPendingFileRows(rows());
}

}  // namespace
