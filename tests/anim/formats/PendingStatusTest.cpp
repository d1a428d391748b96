// Every reader, writer and merge of the skeleton and motion-capture formats called with an
// empty chain, with an unrelated warning newest on it and with an unrelated error newest on
// it: a warning changes nothing, an error stops the call where it first tests the chain.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaASFNodeReader.h"
#include "ZaASFUnits.h"
#include "ZaBVHDocument.h"
#include "ZaHTRDocument.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"

namespace {

// One root and one bone, so a complete read shows as "hips / thigh" in nodeNames. The units
// section comes before the first node, so a read that stops there has met no root or bone yet.
const char* const kASF =
    ":version 2.1\n"
    ":name tiny\n"
    ":units\n"
    "  mass kg\n"
    "  length in\n"
    "  angle deg\n"
    ":root\n"
    "  name hips\n"
    "  axis XYZ\n"
    "  order tx ty tz\n"
    "  position 0 0 0\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n"
    "    id 1\n"
    "    name thigh\n"
    "    direction 1 0 0\n"
    "    length 2\n"
    "    axis 0 0 0 XYZ\n"
    "  end\n"
    ":hierarchy\n"
    "  begin\n"
    "    hips thigh\n"
    "  end\n";

// Two roots and a bone, imported under the prefix "s_".
const char* const kSubASF =
    ":version 2.1\n"
    ":units\n"
    "  mass kg\n"
    "  length in\n"
    "  angle deg\n"
    ":root\n"
    "  name r1\n"
    "  axis XYZ\n"
    "  order tx\n"
    ":root\n"
    "  name r2\n"
    "  axis XYZ\n"
    "  order tx\n"
    ":bonedata\n"
    "  begin\n"
    "    name arm\n"
    "    direction 1 0 0\n"
    "    length 1\n"
    "    axis 0 0 0 XYZ\n"
    "  end\n"
    ":hierarchy\n"
    "  begin\n"
    "    r1 arm\n"
    "  end\n";

// The skeleton of kAMC: one root named root moving along x and y.
const char* const kAMCSkeleton =
    ":version 2.1\n:units\n  mass kg\n  length in\n  angle deg\n"
    ":root\n  name root\n  axis XYZ\n  order tx ty\n"
    ":hierarchy\n  begin\n    root\n  end\n";

// Two samples numbered 1 and 2, which amcText shows as "samples 2 1 2": the count first, then the
// numbers. Each gives root two values, matching the order tx ty in kAMCSkeleton.
const char* const kAMC = ":version 2.1\n:fully-specified\n:samples\n1\nroot 1 2\n2\nroot 3 4\n";

// The row that saves a BVH file compares the result with this text byte for byte, so tabs, six
// decimals and line ends must stay as the writer produces them.
const char* const kBVH =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "\tOFFSET\t0.000000\t1.000000\t0.000000\n"
    "\tCHANNELS 1 Xposition\n"
    "\tEnd Site\n"
    "\t{\n"
    "\t\tOFFSET\t0.000000\t1.000000\t0.000000\n"
    "\t}\n"
    "}\n"
    "MOTION\n"
    "Frames: 2\n"
    "Frame Time: 0.033333\n"
    "0.000000\n"
    "1.000000\n";

// The header is split in two so that the CalibrationUnits line can be put between the halves or
// left out.
const char* const kHTRHeader =
    "[Header]\n"
    "FileType htr\n"
    "DataType HTRS\n"
    "FileVersion 1\n"
    "NumSegments 1\n"
    "NumFrames 1\n"
    "DataFrameRate 60\n"
    "EulerRotationOrder ZYX\n";
const char* const kHTRRest =
    "RotationUnits Degrees\n"
    "GlobalAxisofGravity Y\n"
    "BoneLengthAxis Y\n"
    "ScaleFactor 1.000000\n"
    "[SegmentNames&Hierarchy]\n"
    "Hips\tGLOBAL\n"
    "[BasePosition]\n"
    "Hips\t0\t1\t0\t0\t0\t0\t2\n"
    "[Hips]\n"
    "1\t0\t0\t0\t0\t0\t0\t1\n";
const std::string kHTR = std::string(kHTRHeader) + "CalibrationUnits mm\n" + kHTRRest;
// No CalibrationUnits: the header fails.
const std::string kHTRWithoutUnits = std::string(kHTRHeader) + kHTRRest;

// Starts like none of the formats, so a row can tell a file left alone from one replaced or half
// written.
const char* const kOld = "old content\n";

// Runs fill with an empty global chain, then puts the chain back: documents a row works on
// are built clean, whatever the row leaves pending.
void clean(const std::function<void()>& fill)
{
    // Messages that fill adds are lost when the saved copy goes back, so a setup text that no
    // longer reads well shows up as a wrong result string and not as an extra message.
    const ZtStatusChain saved = ZtGlobalStatus();
    ZtGlobalStatus().clear();
    fill();
    ZtGlobalStatus() = saved;
}

// The document gets filled even in a round with an error pending, which would otherwise stop this
// read too and leave nothing for the tested call to work on.
void readASF(ZaASFDocument& doc, const char* text)
{
    clean([&] {
        std::istringstream in(text);
        doc.read(in, ZtStr());
    });
}

// Root names are separated by spaces, then comes " /", then each bone name after a space of its
// own. An empty document therefore gives " /", and a bone without roots gives " / b".
std::string nodeNames(const ZaASFDocument& doc)
{
    std::string out;
    for (int i = 0; i < doc.roots.count(); ++i)
        out += std::string(out.empty() ? "" : " ") + doc.roots[i]->nameOrNull().chars();
    out += " /";
    for (int i = 0; i < doc.bones.count(); ++i)
        out += std::string(" ") + doc.bones[i]->nameOrNull().chars();
    return out;
}

// A section text through a tokenizer standing after its keyword, as the ASF reader
// leaves it, the version in the tokenizer.
struct Section
{
    // Members are initialised in the order they are declared, and tok reads from in, so in has to
    // stay declared first.
    explicit Section(const std::string& text) : in(text), tok(in)
    {
        tok.version = 2.1f;
        char keyword[1025];
        // The keyword is taken off with the chain empty, so the section reader under test is the
        // first to meet the pending message.
        clean([&] { tok.nextTokenSkippingNewlines(keyword, sizeof keyword); });
    }
    std::istringstream in;
    ZtStreamTokenizer tok;
};

// A unit number, then * or / for how the factor applies, then the factor: "unit 1 *2" is unit 1
// multiplied by 2.
std::string unitText(const ZaASFUnits& u)
{
    std::ostringstream out;
    out << "unit " << u.unit << (u.multiply ? " *" : " /") << u.factor;
    return out.str();
}

std::string amcText(const ZaAMCDocument& doc)
{
    std::ostringstream out;
    out << "samples " << doc.samples.count();
    for (int i = 0; i < doc.samples.count(); ++i)
        out << " " << doc.samples[i].number;
    return out.str();
}

bool startsWith(const std::string& text, const std::string& start)
{
    // A text shorter than start compares unequal, so an empty file counts as not starting with it
    // and no length check is needed.
    return text.compare(0, start.size(), start) == 0;
}

// One call: what it read, merged or wrote, described as text, with the messages it added
// newest first (the pending message comes under them). ok: with an empty chain or a pending
// warning; stopped: with a pending error. %s in a message stands for the row's path.
struct Row
{
    const char* name;
    // Rows that work on streams ignore the path; the others create, read or replace a file there.
    std::function<std::string(const std::string& path)> call;
    std::string ok;
    // Empty in each row of the table, because a pending warning must not make a call add messages.
    std::vector<std::string> okMessages;
    std::string stopped;
    std::vector<std::string> stoppedMessages;
};

// Works on its own copy, since the table is shared by all rounds and the path differs in each.
// Just the first %s of a message is replaced, and a message without one passes unchanged.
std::vector<std::string> withPath(std::vector<std::string> texts, const std::string& path)
{
    for (std::string& text : texts) {
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, path);
    }
    return texts;
}

const std::vector<Row>& rows()
{
    // Built once, at the first call, and reused for each pending state. The calls therefore create
    // their own documents and streams and carry nothing from one round to the next.
    static const std::vector<Row> table = {
        {"ASF read from a stream fails its units section and clears the document",
         [](const std::string&) {
             ZaASFDocument doc;
             // The version and name lines come before the units section and add no message; the
             // one message expected shows that the units section is where the error is noticed.
             std::istringstream in(kASF);
             doc.read(in, ZtStr());
             return nodeNames(doc);
         },
         "hips / thigh", {}, " /", {"E: Unable to read :units section."}},

        {"ASF read by path reads nothing and clears the document",
         [](const std::string& path) {
             writeFile(path, kASF);
             ZaASFDocument doc;
             doc.roots.append(new ZaASFRoot);
             // In contrast to the stream read, no message is added here: with an error pending,
             // the caller finds just that earlier error on the chain.
             doc.readFile(path.c_str());
             return nodeNames(doc);
         },
         "hips / thigh", {}, " /", {}},

        {"units section stops after an entry",
         [](const std::string&) {
             Section s(":units\n  mass g\n  length cm\n  angle rad\n:end\n");
             // The starting unit 0 differs from the 2 that g, cm and rad each read as, so an entry
             // that was not stored can be told from one that was. With an error pending even the
             // first entry, mass, keeps its 0.
             ZaASFUnits mass(1.0f, true, 0), length(1.0f, true, 0), angle(1.0f, true, 0);
             ZaReadUnitsSection(s.tok, mass, length, angle);
             return unitText(mass) + ", " + unitText(length) + ", " + unitText(angle);
         },
         "unit 2 *1, unit 2 *1, unit 2 *1", {}, "unit 0 *1, unit 0 *1, unit 0 *1", {}},

        {"units entry with a factor reports the factor unreadable",
         [](const std::string&) {
             Section s(":units\n  length mm * 2\n:end\n");
             ZaASFUnits mass(1.0f, true, 0), length(1.0f, true, 0), angle(1.0f, true, 0);
             ZaReadUnitsSection(s.tok, mass, length, angle);
             return unitText(length);
         },
         "unit 1 *2", {}, "unit 0 *1", {"E: Line 2:  Unable to read scale factor for length in :units section."}},

        {"skin length units are left as they were",
         [](const std::string&) {
             Section s(":skin cm\n:end\n");
             // Starts at unit 4, which cm does not read as, so "unit 4" in the result can come
             // only from a value left alone.
             ZaASFUnits length(1.0f, true, 4);
             ZaReadLengthUnits(s.tok, length);
             return unitText(length);
         },
         "unit 2 *1", {}, "unit 4 *1", {}},

        {"root axis is not read",
         [](const std::string&) {
             Section s(":root\n  name r\n  axis XYZ\n  order tx\n:end\n");
             ZaASFDocument doc;
             ZaASFRoot root;
             ZaReadASFRoot(s.tok, doc, root);
             std::string out = "axis";
             for (int i = 0; i < root.axis.count(); ++i)
                 out += " " + std::to_string(root.axis[i]);
             return out;
         },
         "axis 1 2 3", {}, "axis 0 0 0", {"E: Line 3:  Unable to read value for axis."}},

        {"root rotorder is not read",
         [](const std::string&) {
             // Here rotorder stands ahead of axis, so it is the entry that meets the error, and
             // the message names it instead of axis. The count goes from 3 letters read to 0.
             Section s(":root\n  name r\n  rotorder zyx\n  axis XYZ\n  order tx\n:end\n");
             ZaASFDocument doc;
             ZaASFRoot root;
             ZaReadASFRoot(s.tok, doc, root);
             return "rotorder " + std::to_string(root.rotorder.count());
         },
         "rotorder 3", {}, "rotorder 0", {"E: Line 3:  Unable to read value for rotorder."}},

        {"bone rotorder is not read and the bone is dropped",
         [](const std::string&) {
             Section s(":bonedata\n  begin\n    name b\n    rotorder zyx\n    direction 1 0 0\n"
                       "    length 1\n    axis 0 0 0 XYZ\n  end\n:end\n");
             ZaASFDocument doc;
             // An empty root list is enough, since the section mentions no root.
             ZtDArray<ZaASFRoot*> roots;
             ZaReadASFBoneData(s.tok, roots, doc.bones, doc);
             return nodeNames(doc);
         },
         " / b", {}, " /", {"E: Line 4:  Unable to read value for rotorder."}},

        {"ASF written to a stream stops after the header",
         [](const std::string&) {
             ZaASFDocument doc;
             readASF(doc, kASF);
             std::ostringstream out;
             doc.write(out);
             const std::string text = out.str();
             // The version line is out before the chain is tested, so a stopped write still leaves
             // some text in the stream. A caller can't take a non-empty stream for a finished one.
             return std::string(startsWith(text, ":version 2.10\n") ? "header" : "no header") +
                    (text.find(":root") != std::string::npos ? " and nodes" : " only");
         },
         "header and nodes", {}, "header only", {"E: Unable to write header info."}},

        {"ASF saved by path keeps the existing file",
         [](const std::string& path) {
             writeFile(path, kOld);
             ZaASFDocument doc;
             readASF(doc, kASF);
             doc.writeFile(path.c_str());
             const std::string text = readFile(path);
             // The stream row above shows that a stopped write has already put out its version
             // line. "kept" proves that those bytes do not reach the existing file, and "broken"
             // would catch a file that is neither the old text nor a new skeleton.
             return text == kOld ? "kept" : startsWith(text, ":version 2.10\n") ? "replaced" : "broken";
         },
         "replaced", {}, "kept", {"E: Unable to write '%s'.", "E: Unable to write header info."}},

        {"combining appends no root after the first",
         [](const std::string&) {
             ZaASFDocument doc, sub;
             readASF(doc, kASF);
             readASF(sub, kSubASF);
             // The merge is not all or nothing. With an error pending, r1 has been appended as
             // s_r1 when the chain is tested, and then r2 and the bone arm are left out. No
             // message tells the caller so.
             doc.combine(sub, ZtStr("s_"), ZtStr(""), false, false);
             return nodeNames(doc);
         },
         "hips s_r1 s_r2 / thigh s_arm", {}, "hips s_r1 / thigh", {}},

        {"AMC read from a stream fails its header and keeps the document",
         [](const std::string&) {
             ZaAMCDocument doc;
             clean([&] {
                 // A sample numbered 7 is put in first, so that "samples 1 7" proves the old
                 // content survived; a document that had been emptied would give "samples 0".
                 std::istringstream in(":version 2.1\n:fully-specified\n:samples\n7\nroot 1\n");
                 doc.read(in, ZtStr());
             });
             std::istringstream in(kAMC);
             doc.read(in, ZtStr());
             return amcText(doc);
         },
         "samples 2 1 2", {}, "samples 1 7", {"E: Unable to read AMC header."}},

        {"AMC read by path fails its header",
         [](const std::string& path) {
             writeFile(path, kAMC);
             ZaAMCDocument doc;
             // Two messages are expected: the header's below, and on top the one naming the file.
             doc.readFile(path.c_str());
             return amcText(doc);
         },
         "samples 2 1 2", {}, "samples 0", {"E: Unable to read \"%s\".", "E: Unable to read AMC header."}},

        {"AMC first sample by path fails its header",
         [](const std::string& path) {
             writeFile(path, kAMC);
             ZaAMCDocument doc;
             // Reads one of the two samples in the file, hence "samples 1 1": a count of 1, then
             // the sample number 1. The path stands in single quotes in this message and in double
             // quotes in the full read's.
             doc.readFirstSampleFile(path.c_str());
             return amcText(doc);
         },
         "samples 1 1", {}, "samples 0", {"E: Unable to read '%s'.", "E: Unable to read AMC header."}},

        {"AMC header reader answers false",
         [](const std::string&) {
             std::istringstream in(kAMC);
             ZaAMCHeader header;
             // No message is added on failure, so the answer false is what a caller has to test.
             return std::string(ZaReadAMCHeader(in, &header, ZtStr(), true) ? "true" : "false");
         },
         "true", {}, "false", {}},

        {"AMC header file reader answers false",
         [](const std::string& path) {
             writeFile(path, kAMC);
             ZaAMCHeader header;
             // The file version does add a message with the path, but none about the header.
             return std::string(ZaReadAMCHeaderFile(path.c_str(), &header, true) ? "true" : "false");
         },
         "true", {}, "false", {"E: Unable to read \"%s\"."}},

        {"AMC skeleton named by the header is not loaded",
         [](const std::string& path) {
             writeFile(path, kAMCSkeleton);
             ZaAMCHeader header;
             header.version = 2.1f;
             // The path leads to a file that exists and reads well, so "none" is due to the
             // pending error and not to a missing skeleton.
             header.asfPath = std::string(path);
             header.loadASFReferences();
             return std::string(header.asfDocument ? nodeNames(*header.asfDocument) : "none");
         },
         "root /", {}, "none", {"E: Unable to read the ASF file specified in the AMC."}},

        {"AMC validation leaves the values unchecked",
         [](const std::string&) {
             ZaAMCDocument doc;
             ZaASFDocument asf;
             readASF(asf, kAMCSkeleton);
             clean([&] {
                 std::istringstream in(kAMC);
                 doc.read(in, ZtStr());
             });
             // Each value has type 1 after reading and type 0 once it has been checked against the
             // skeleton. For the two values of sample 1 that gives "types 00" after a full check
             // and "types 11" when it stops before them.
             doc.validateASFScale(asf);
             std::string types;
             for (const ZaAMCChannelValue& v : doc.samples[0].dofGroups[0].values)
                 types += std::to_string(v.type);
             return "types " + types;
         },
         "types 00", {}, "types 11", {}},

        {"AMC written to a stream stops after the header",
         [](const std::string&) {
             ZaAMCDocument doc;
             clean([&] {
                 std::istringstream in(kAMC);
                 doc.read(in, ZtStr());
             });
             std::ostringstream out;
             // The chain to test is handed in as an argument; passing the global one lets this
             // call see the message the round left pending.
             doc.write(out, ZtGlobalStatus());
             const std::string text = out.str();
             // The header text does not contain the word root, so finding it means that sample
             // lines were written.
             return std::string(text.find(":samples\n") != std::string::npos ? "header" : "no header") +
                    (text.find("root") != std::string::npos ? " and samples" : " only");
         },
         "header and samples", {}, "header only", {}},

        {"AMC saved over an existing file keeps it",
         [](const std::string& path) {
             writeFile(path, kOld);
             ZaAMCDocument doc;
             clean([&] {
                 std::istringstream in(kAMC);
                 doc.read(in, ZtStr());
             });
             // The wording of the newest message depends on whether the path already holds a file;
             // the next row saves the same document where there is none.
             doc.writeFile(path.c_str(), ZtGlobalStatus());
             const std::string text = readFile(path);
             return text == kOld ? "kept" : startsWith(text, ":version 2.10\n") ? "replaced" : "broken";
         },
         "replaced", {}, "kept",
         {"E: The AMC data one or more invalid floating point values, save aborted.  The existing file \"%s\" "
          "has not be overwritten.",
          "E: Invalid floating point value in sample 1."}},

        {"AMC saved to a new path creates nothing",
         [](const std::string& path) {
             ZaAMCDocument doc;
             clean([&] {
                 std::istringstream in(kAMC);
                 doc.read(in, ZtStr());
             });
             doc.writeFile(path.c_str(), ZtGlobalStatus());
             // "nothing" means that no bytes can be read at the path. This relies on the scratch
             // directory being new in each round, since a file from an earlier one would count as
             // written.
             return readFile(path).empty() ? "nothing" : "written";
         },
         "written", {}, "nothing",
         {"E: The AMC data has one or more invalid floating point values, save aborted.",
          "E: Invalid floating point value in sample 1."}},

        {"BVH read from a stream keeps the document",
         [](const std::string&) {
             ZaBVHDocument doc;
             std::istringstream in(kBVH);
             // The failure is silent: the document stays empty and no message is added, while the
             // read by path below adds one.
             doc.read(in);
             return "roots " + std::to_string(doc.roots.count()) + " frames " + std::to_string(doc.frames.count());
         },
         "roots 1 frames 2", {}, "roots 0 frames 0", {}},

        {"BVH read by path keeps the document",
         [](const std::string& path) {
             writeFile(path, kBVH);
             ZaBVHDocument doc;
             doc.readFile(path.c_str());
             return "roots " + std::to_string(doc.roots.count()) + " frames " + std::to_string(doc.frames.count());
         },
         "roots 1 frames 2", {}, "roots 0 frames 0", {"E: Unable to read file \"%s\"."}},

        {"BVH written to a stream has no motion section",
         [](const std::string&) {
             ZaBVHDocument doc;
             clean([&] {
                 std::istringstream in(kBVH);
                 doc.read(in);
             });
             std::ostringstream out;
             doc.write(out);
             // The message names the hierarchy section, which comes before MOTION in the file, so
             // the writer stops before it gets to the frames.
             return std::string(out.str().find("MOTION") != std::string::npos ? "motion" : "no motion");
         },
         "motion", {}, "no motion", {"E: Unable to write hierarchy section."}},

        {"BVH saved by path keeps the existing file",
         [](const std::string& path) {
             writeFile(path, kOld);
             ZaBVHDocument doc;
             clean([&] {
                 std::istringstream in(kBVH);
                 doc.read(in);
             });
             doc.writeFile(path.c_str());
             // "replaced" asks for the exact text of kBVH, so this row also checks that reading
             // and then writing a file gives it back unchanged.
             return readFile(path) == kBVH ? "replaced" : readFile(path) == kOld ? "kept" : "broken";
         },
         "replaced", {}, "kept", {"E: Unable to write file \"%s\".", "E: Unable to write hierarchy section."}},

        {"HTR read from a stream finds no header",
         [](const std::string&) {
             ZaHTRDocument doc;
             std::istringstream in(kHTR);
             // The header in kHTR is complete. With an error pending it still counts as not found,
             // which gives the same message as a file of another kind would.
             doc.read(in, 0);
             return "segments " + std::to_string(doc.segMotions.count());
         },
         "segments 1", {}, "segments 0", {"E: File does not contain htr data."}},

        {"HTR read by path finds no header",
         [](const std::string& path) {
             writeFile(path, kHTR);
             ZaHTRDocument doc;
             doc.readFile(path.c_str());
             return "segments " + std::to_string(doc.segMotions.count());
         },
         "segments 1", {}, "segments 0", {"E: Unable to read file '%s'.", "E: File does not contain htr data."}},

        {"HTR saved by path keeps the existing file",
         [](const std::string& path) {
             writeFile(path, kOld);
             ZaHTRDocument doc;
             clean([&] {
                 std::istringstream in(kHTR);
                 doc.read(in, 0);
             });
             // The comment "c" becomes the first line of the file as "# c", ahead of the writer's
             // own comment lines; the check for "replaced" relies on that.
             doc.writeFile(path.c_str(), "c");
             const std::string text = readFile(path);
             return text == kOld ? "kept" : startsWith(text, "# c\n# Hierarchical") ? "replaced" : "broken";
         },
         "replaced", {}, "kept", {"E: Unable to write file '%s'."}},
    };
    return table;
}

class PendingStatus : public ::testing::Test
{
protected:
    // The chain is global to the process, so a message left by the last round would otherwise
    // reach whichever test runs next.
    void TearDown() override { ZtGlobalStatus().clear(); }
};

}  // namespace

TEST_F(PendingStatus, EachCallStopsOnAnErrorAndNeverOnAWarning)
{
    // Nothing in the loop itself empties the chain, so each round relies on leavePending to set
    // the state it names.
    for (const Row& row : rows())
        for (Pending pending : AllPendings) {
            SCOPED_TRACE(std::string(row.name) + ", pending " + pendingName(pending));
            ScratchDir dir;
            const std::string path = dir.at("file");
            // Comes last before the call, so that no other step runs with the message pending.
            leavePending(pending);
            const std::string result = row.call(path);
            const bool stops = pending == Pending::Error;
            EXPECT_EQ(result, stops ? row.stopped : row.ok);
            // The row's messages come first and the pending one under them. For the HTR save with
            // an error pending, that is "E: Unable to write file" with the scratch path filled in,
            // then the error left before the call.
            EXPECT_EQ(taggedMessageTexts(),
                      withPending(withPath(stops ? row.stoppedMessages : row.okMessages, path), pending));
            // A save stopped or done leaves no temporary beside its file.
            for (const std::string& name : dir.entries())
                EXPECT_EQ(name, "file");
        }
}

// A header that fails takes only its own messages off the chain: one left before stays, and
// the reading still reports that it found no header.
TEST_F(PendingStatus, FailedHTRHeaderKeepsEarlierMessages)
{
    for (Pending pending : AllPendings) {
        SCOPED_TRACE(pendingName(pending));
        leavePending(pending);
        ZaHTRDocument doc;
        std::istringstream in(kHTRWithoutUnits);
        // With an error pending, the read fails as in the HTR rows above, even before the missing
        // line matters; the result is the same single message, so one expectation fits all the
        // states.
        doc.read(in, 0);
        EXPECT_EQ(taggedMessageTexts(), withPending({"E: File does not contain htr data."}, pending));
        EXPECT_EQ(doc.segMotions.count(), 0);
    }
}
