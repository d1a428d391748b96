// What the assembly's readers, savers and conversions do with the message they find newest
// on the global chain: each case runs with an empty chain, with an unrelated warning and
// with an unrelated error left newest. A warning changes nothing; an error stops each one
// where it tests the newest message, and a save then leaves the old file and no temporary.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaAMCExport.h"
#include "ZaAMCMotion.h"
#include "ZaASFDocument.h"
#include "ZaASFModel.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaBVHConvert.h"
#include "ZaBVHDocument.h"
#include "ZaHTRConvert.h"
#include "ZaHTRDocument.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZaSkinImport.h"
#include "ZtTimecodeStream.h"

namespace {

// A case's run prepares its input on an empty chain, leaves the pending message (Prepared
// does it), makes the call and describes what it read, made or wrote.
struct Case
{
    // Shown in the trace of a failing check together with the kind of message that was pending.
    const char* name;
    // Returns the description as text and leaves the messages on the global chain, where the test
    // collects them after the run. It is called once for each kind of pending message, so it has
    // to build its whole input anew each time.
    std::function<std::string(Pending)> run;
    std::string done;                  // the description without an error pending
    std::vector<std::string> added;    // the messages the call adds then, newest first
    std::string stopped;               // the description with an error pending
    // The messages the call adds with an error pending, newest first. The pending error itself is
    // not listed, since withPending appends it when the expectation is put together.
    std::vector<std::string> addedStopped;
};

// The first element "E: ..." stands for any messages that readers of other layers may add
// above the rest, the newest being an error.
bool sameMessages(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    // Without the marker the two lists have to agree exactly, in number, order and tags.
    if (want.empty() || want[0] != "E: ...")
        return got == want;
    // The number of messages expected under the marker. For {"E: ...", "E: Earlier error."} it is
    // 1, so only the oldest message found is compared word for word.
    const size_t tail = want.size() - 1;
    // The size test has to come first: it keeps got.end() - tail inside the list. The cast makes
    // the count signed before it is subtracted from the iterator.
    return got.size() >= tail && !got.empty() && got[0].compare(0, 3, "E: ") == 0 &&
           std::equal(want.begin() + 1, want.end(), got.end() - static_cast<long>(tail));
}

// Leaves the pending message after checking that the preparation added none.
void prepared(Pending p)
{
    // A failure here is recorded but does not end the run. leavePending then empties the chain, so
    // a message from the preparation is reported once, here, and does not also upset the
    // comparison of the call's own messages.
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>()) << "while preparing";
    leavePending(p);
}

std::string text(const ZtStr& s)
{
    // A null string shows as "-", so a path that was never read stays visible in a description, as
    // in "model a.mdl motion -".
    return s.isNull() ? "-" : s.chars();
}

std::string pathOf(const ZtPath& p)
{
    return text(p.path());
}

// Put before every body that readDescription parses and before the .anm files the cases write to
// disk, so that the table rows hold only the entries they are about.
const char* const Header = "Zel Animation File\nv1.00\n";

// The skin import's warning about the group of rig_skin.obj that no bone takes.
const std::string StrayTail = "Added 1 elements from group(s) rig_tail to body 'stray_element_body'.";

// A description read from its body text.
std::string readDescription(const std::string& body, Pending p, const std::function<std::string(const ZaAnimData&)>& show)
{
    // Stream and description are made before the pending message is left, so that read is the
    // first call to meet it. show runs while the description still exists and must return text
    // that does not point into it.
    ZaAnimData d;
    std::istringstream in(Header + body);
    prepared(p);
    d.read(in);
    return show(d);
}

std::string sources(const ZaAnimData& d)
{
    return "model " + pathOf(d.model) + " motion " + pathOf(d.motion);
}

// A saved file's first line, and every name in the directory.
std::string fileAndEntries(const ScratchDir& dir, const char* name)
{
    // An unreadable file gives "" and so an empty first part. Without a line end, find returns
    // npos and substr takes the whole content.
    std::string content = readFile(dir.at(name));
    std::string out = content.substr(0, content.find('\n'));
    // A file holding "old\n" as the only entry gives "old [out.anm]". A temporary file left behind
    // would add another bracketed name and make the comparison fail.
    for (const std::string& entry : directoryEntries(dir.path()))
        out += " [" + entry + "]";
    return out;
}

// Loaded by itself this yields one scaling, for body 1. Included with a BODY_ID_OFFSET of 4 the
// same text yields body 5, which is how the include case tells the two copies apart.
const std::string OneBodyScaling =
    "Zel Graphic Scaling File\nv1.00\n"
    "0 0 1\n7\n1 0 0\n0 1 0\n0 0 1\n2 2 2\n0\n"
    "0 1\n0 0 4\n";

std::string scalingText(const ZaScaling& s)
{
    std::string out = "count " + std::to_string(s.bodyCount) + " includes " + std::to_string(s.includes.count());
    // The array is indexed by body id and may have gaps, so its count is not the number of
    // scalings. The ids without one are skipped.
    for (int id = 0; id < s.bodyScalings.count(); ++id)
        if (s.hasBodyScaling(id))
            out += " body " + std::to_string(id);
    return out;
}

// What a set-up made, the animation then cleared.
std::string setUpResult(bool result, ZaAnimation& a)
{
    // The text has to be complete before clear, because it reads the model, the mapping and the
    // children that clear takes away.
    const std::string out = std::string(result ? "true" : "false") + " model " + (a.model ? "yes" : "no") +
                            " mapping " + (a.mapping ? "yes" : "no") + " children " +
                            std::to_string(a.children.count());
    a.clear();
    return out;
}

// The set-up of a description with its children, the pending message left just before.
std::string setUpOf(const ZaAnimData& d, Pending p)
{
    ZaAnimation a;
    prepared(p);
    // The set-up runs while the arguments are evaluated, and the animation is passed by reference,
    // so setUpResult sees what the set-up left in it.
    return setUpResult(a.setUp(d, true, 0, nullptr, nullptr), a);
}

// A document read from the folder's fixture of that name.
template <class Document>
std::unique_ptr<Document> readFixture(const char* name)
{
    // The result of readFile is not tested here. Callers read their fixtures before they call
    // prepared, whose check of the chain reports any message the reading left.
    std::unique_ptr<Document> document(new Document);
    document->readFile(fixture(name).c_str());
    return document;
}

std::string motionText(const ZaMotion& m)
{
    float rate = 0.0f;
    // The rate appears only when getFrameRate reports one, and is cut to a whole number. A motion
    // with frames but no rate therefore reads "frames 2", as in the case matched by DOF order.
    return "frames " + std::to_string(m.frameCount()) + (m.getFrameRate(rate) ? " rate " + std::to_string(int(rate)) : "");
}

std::string modelText(const ZaModel& m)
{
    return "bodies " + std::to_string(m.bodyCount()) + " materials " + std::to_string(m.materials.count());
}

std::string importText(const ZaModel& model, const ZaMapping& mapping, const ZaMotion& motion)
{
    return modelText(model) + " maps " + std::to_string(mapping.bodyMapCount()) + " " + motionText(motion);
}

std::string documentsText(const ZtDArray<ZaASFDocument>& docs, const ZtDArray<int>& ids)
{
    std::string out;
    for (int i = 0; i < docs.count(); ++i)
        out += "doc roots " + std::to_string(docs[i].roots.count()) + " bones " + std::to_string(docs[i].bones.count()) +
               "; ";
    // The ids follow all the documents, in array order: one document for body 5 gives "doc roots 1
    // bones 3; ids 5".
    out += "ids";
    for (int i = 0; i < ids.count(); ++i)
        out += " " + std::to_string(ids[i]);
    return out;
}

// The skeleton rig21.asf as a model (its bodies only) and its mapping.
struct RigModel
{
    // The members are constructed before this body runs, although they are declared below it. The
    // document is released at the end of the constructor, so only the model and the mapping go on
    // to the test.
    RigModel()
    {
        const auto asf = readFixture<ZaASFDocument>("rig21.asf");
        ZaBuildASFBodies(model, *asf);
        mapping.addASFBodyMaps(*asf, true);
    }
    ZaModel model;
    ZaMapping mapping;
};

const std::vector<Case>& cases()
{
    // Built at the first call, from inside the test, and then reused. The rows keep no state
    // between runs: their lambdas capture nothing and make their objects locally.
    static const std::vector<Case> table = {
        // Reading a description: an entry after which an error is newest ends the body.
        {"description: entries after the first",
         [](Pending p) { return readDescription("MODEL: a.mdl\nMOTION: b.sv\n", p, sources); },
         "model a.mdl motion b.sv", {}, "model a.mdl motion -", {}},
        {"description: user data first",
         [](Pending p) {
             // With the error pending the color is still stored, and the reader then finds an
             // error newest, reports the entry as unreadable and never reaches MODEL. The entry
             // itself survives, unlike the inline sub-animation below.
             return readDescription("COLOR: red\nMODEL: a.mdl\n", p, [](const ZaAnimData& d) {
                 const ZtTaggedBlock* color = d.findUserData("COLOR");
                 return "color " + (color ? text(color->value()) : std::string("-")) + " " + sources(d);
             });
         },
         "color red model a.mdl motion -", {}, "color red model - motion -",
         {"E: Unable to read user defined data."}},
        {"description: a timecode stream first",
         [](Pending p) {
             // The text has a single block, yet the expected counts are 2 and 1. The difference of
             // one between them is that block, which is missing from the description when the
             // error stops the reading.
             return readDescription("TIMECODE_STREAM {\n  NAME: tc\n}\nMODEL: a.mdl\n", p, [](const ZaAnimData& d) {
                 return "streams " + std::to_string(d.timecodeStreams.count()) + " " + sources(d);
             });
         },
         "streams 2 model a.mdl motion -", {}, "streams 1 model - motion -",
         {"E: Unable to read TIMECODE_STREAM section."}},
        {"description: an inline sub-animation first",
         [](Pending p) {
             // The nested block is read by the same rules as a description of its own. When it is
             // stopped the sub-animation is not kept at all, so the count is 0 and not 1 with half
             // its entries.
             return readDescription("ANIMATION {\n  MODEL: a.mdl\n  MOTION: b.sv\n}\nMODEL: c.mdl\n", p,
                                    [](const ZaAnimData& d) {
                                        std::string out = "subs " + std::to_string(d.subAnimations.count());
                                        for (const ZaAnimData* sub : d.subAnimations)
                                            out += " (" + sources(*sub) + ")";
                                        return out + " " + sources(d);
                                    });
         },
         "subs 1 (model a.mdl motion b.sv) model c.mdl motion -", {}, "subs 0 model - motion -",
         {"E: Unable to read inlined sub animation."}},
        {"description: the audio offset moves into FRAME_OFFSET after the entries",
         [](Pending p) {
             // The offset of 25 is stored in both runs. Only the later step that carries it over
             // to the frame offset is left out with an error pending, which leaves 25 and 0 side
             // by side.
             return readDescription("AUDIO {\n  OFFSET: 25\n}\n", p, [](const ZaAnimData& d) {
                 return "audio offset " + std::to_string(d.audioOffset) + " frame offset " +
                        std::to_string(d.frameOffset());
             });
         },
         "audio offset 25 frame offset 25", {}, "audio offset 25 frame offset 0", {}},
        {"description: sub-animations by path",
         [](Pending p) {
             // The directory goes when the lambda returns, while the messages stay on the chain.
             // They may name files that no longer exist by the time the test reads them.
             ScratchDir dir;
             writeFile(dir.at("sub.anm"), std::string(Header) + "MODEL: a.mdl\nMOTION: b.sv\n");
             ZaAnimData d;
             // Only the path is set, so whatever the sub-animation shows afterwards came from the
             // file through loadSubAnimations.
             d.addSubAnimation()->path = dir.at("sub.anm").c_str();
             prepared(p);
             d.loadSubAnimations();
             std::string out;
             for (const ZaAnimData* sub : d.subAnimations)
                 out += sources(*sub);
             return out;
         },
         "model a.mdl motion b.sv", {}, "model a.mdl motion -", {}},
        // Excusing a missing motion demotes the test's own error only.
        {"description: a missing motion excused",
         [](Pending p) {
             ScratchDir dir;
             ZaAnimData d;
             // Nothing creates this file, so the check has to meet a missing motion in all three
             // runs.
             d.motion = ZtPath(ZtStr(dir.at("none.sv").c_str()));
             prepared(p);
             return std::string(d.checkReferencedFiles(true) ? "true" : "false");
         },
         "true", {"W: Unable to open \"@/none.sv\".", "E: File does not exist."}, "true",
         {"W: Unable to open \"@/none.sv\".", "E: File does not exist."}},

        // Saving a description: nothing is made while an error is pending.
        {"description: save to a path",
         [](Pending p) {
             ScratchDir dir;
             writeFile(dir.at("out.anm"), "old\n");
             ZaAnimData d;
             // The flag is set by hand so that its loss can be seen: a save that succeeds clears
             // it, and " modified" disappears from the description. A refused save has to leave it
             // set, since the changes are still not on disk.
             d.setModified(true);
             prepared(p);
             d.save(dir.at("out.anm").c_str());
             return fileAndEntries(dir, "out.anm") + (d.isModified() ? " modified" : "");
         },
         "Zel Animation File [out.anm]", {}, "old [out.anm] modified", {"E: Unable to save \"@/out.anm\"."}},
        {"description: save to its own path",
         [](Pending p) {
             ScratchDir dir;
             writeFile(dir.at("own.anm"), "old\n");
             ZaAnimData d;
             // save without an argument takes its target from this path, so the old file there is
             // the one at risk.
             d.path = dir.at("own.anm").c_str();
             prepared(p);
             d.save();
             return fileAndEntries(dir, "own.anm");
         },
         "Zel Animation File [own.anm]", {}, "old [own.anm]", {"E: Unable to save \"@/own.anm\"."}},

        // Scaling files.
        {"scaling: load",
         [](Pending p) {
             ScratchDir dir;
             writeFile(dir.at("one.scl"), OneBodyScaling);
             ZaScaling s;
             prepared(p);
             // The scaling is read in full even with the error pending, so both descriptions are
             // equal. The error is noticed only afterwards and shows in the added message alone.
             s.load(dir.at("one.scl").c_str(), true);
             return scalingText(s);
         },
         "count 1 includes 0 body 1", {}, "count 1 includes 0 body 1", {"E: Unable to read \"@/one.scl\"."}},
        {"scaling: load with an include",
         [](Pending p) {
             ScratchDir dir;
             writeFile(dir.at("sub.scl"), OneBodyScaling);
             // The top file brings body 1 and the include brings body 1 + 4 = 5. After a full load
             // the count is 2 and no include is left in the list. When stopped, the include is
             // still listed and only body 1 is there.
             writeFile(dir.at("top.scl"), OneBodyScaling + "INCLUDE {\n  FILE_NAME: " + dir.at("sub.scl") +
                                               "\n  BODY_ID_OFFSET: 4\n}\n");
             ZaScaling s;
             prepared(p);
             s.load(dir.at("top.scl").c_str(), true);
             return scalingText(s);
         },
         "count 2 includes 0 body 1 body 5", {}, "count 1 includes 1 body 1",
         {"E: Unable to read \"@/top.scl\".", "E: Unable to include sub-scaling.",
          "E: Unable to read \"@/sub.scl\"."}},
        {"scaling: save",
         [](Pending p) {
             ScratchDir dir;
             writeFile(dir.at("out.scl"), "old\n");
             ZaScaling s;
             ZaBodyScaling b;
             b.bodyId = 1;
             b.scaling = ZtPoint(1, 1, 1);
             // This call reports to the global chain too, so it belongs before prepared, which
             // would show any message it left.
             s.addBodyScaling(b, ZtGlobalStatus());
             prepared(p);
             const bool saved = s.save(dir.at("out.scl").c_str());
             return std::string(saved ? "true " : "false ") + fileAndEntries(dir, "out.scl");
         },
         "true Zel Graphic Scaling File [out.scl]", {}, "false old [out.scl]", {"E: Unable to save \"@/out.scl\"."}},

        // The animation set-up.
        {"animation: set-up of own files",
         [](Pending p) {
             ZaAnimData d;
             // No file is made for this case: the bracketed name alone is enough for the set-up to
             // end with a model and a mapping.
             d.model = ZtPath(ZtStr("[camera]"));
             d.mapping = ZtPath(ZtStr("[camera]"));
             return setUpOf(d, p);
         },
         "true model yes mapping yes children 0", {}, "false model no mapping no children 0", {}},
        {"animation: a child that fails on the pending error",
         [](Pending p) {
             ZaAnimData d;
             // The parent has no files of its own, so only the child can fail. Its failure costs
             // the child and not the whole set-up: the result stays true while the number of
             // children drops from 1 to 0.
             d.addSubAnimation()->model = ZtPath(ZtStr("[camera]"));
             return setUpOf(d, p);
         },
         "true model no mapping no children 1", {}, "true model no mapping no children 0", {}},
        {"animation: set-up from a file",
         [](Pending p) {
             ScratchDir dir;
             // The description names a model and no mapping, hence "mapping no" even when the
             // set-up succeeds.
             writeFile(dir.at("a.anm"), std::string(Header) + "MODEL: [camera]\n");
             ZaAnimation a;
             prepared(p);
             const bool result = ZaAnimation::setUpFromFile(a, dir.at("a.anm").c_str(), true, 0, nullptr, nullptr);
             return setUpResult(result, a);
         },
         "true model yes mapping no children 0", {}, "false model no mapping no children 0", {}},

        // A motion-capture document onto a skeleton.
        {"AMC: motion from a document",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("body22.asf");
             const auto amc = readFixture<ZaAMCDocument>("walk_order.amc");
             ZaMotion motion;
             prepared(p);
             // The documents are already read at this point, so the pending error meets only the
             // conversion. It then yields no frames and adds no message of its own.
             motion.setFromAMC(asf.get(), *amc, true);
             return motionText(motion);
         },
         "frames 2 rate 30", {"W: Generated missing AMC values for: ltibia"}, "frames 0", {}},
        {"AMC: motion from a file",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("body22.asf");
             ZaMotion motion;
             ZaAMCHeader header;
             ZtDArray<ZtTimecodeStream> streams;
             prepared(p);
             // Here the file is read inside the call, so its reader meets the pending error first.
             // Nothing arrives in the motion, the streams or the header, and the messages added on
             // the way are matched only by the "E: ..." marker.
             motion.readAMCFile(fixture("walk_order.amc").c_str(), asf.get(), &header, &streams, 0.0f);
             return motionText(motion) + " streams " + std::to_string(streams.count()) + " header rate " +
                    std::to_string(int(header.samplesPerSecond));
         },
         "frames 2 rate 30 streams 1 header rate 30", {"W: Generated missing AMC values for: ltibia"},
         "frames 0 streams 0 header rate -1", {"E: ..."}},
        {"AMC: applied onto its skeleton",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("body22.asf");
             const auto amc = readFixture<ZaAMCDocument>("walk_order.amc");
             // Part of the preparation: a complaint about the scale would show in the check that
             // prepared makes, and not among the messages of the conversion.
             amc->validateASFScale(*asf);
             ZaMotion motion;
             prepared(p);
             ZaApplyAMC(motion, *asf, nullptr, *amc, true);
             return motionText(motion);
         },
         "frames 2 rate 30", {"W: Generated missing AMC values for: ltibia"}, "frames 0", {}},
        {"AMC: matched by DOF order",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("body22.asf");
             const auto amc = readFixture<ZaAMCDocument>("walk_order.amc");
             amc->validateASFScale(*asf);
             ZaMapping mapping;
             mapping.addASFBodyMaps(*asf, true);
             ZaMotion motion;
             prepared(p);
             ZaApplyAMCByDOFOrder(motion, *asf, nullptr, *amc, mapping);
             return motionText(motion);
         },
         "frames 2", {"W: Generated missing AMC values for: ltibia"}, "frames 0", {}},
        {"AMC: export of the samples",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("body22.asf");
             ZaMotion motion;
             ZaAMCHeader header;
             ZtDArray<ZtTimecodeStream> streams;
             motion.readAMCFile(fixture("walk_order.amc").c_str(), asf.get(), &header, &streams, 0.0f);
             ZtGlobalStatus().clear();   // the warning about the sample that leaves ltibia out
             ZaMapping mapping;
             mapping.addASFBodyMaps(*asf, true);
             ZaAMCDocument out;
             ZaAMCExportJob job(out, *asf, header, streams, mapping, motion, ZtGlobalStatus());
             // The header is written while the chain is still empty, so that the pending message
             // meets writeSamples alone and the sample count tells how far that call came.
             job.writeHeader();
             prepared(p);
             job.writeSamples();
             return "samples " + std::to_string(out.samples.count());
         },
         "samples 2", {}, "samples 0", {}},

        // A skeleton as a model.
        {"ASF: model from a skeleton",
         [](Pending p) {
             const auto asf = readFixture<ZaASFDocument>("rig21.asf");
             ZaModel model;
             prepared(p);
             // The error does not prevent the model as a whole: four bodies and one material are
             // there, but the fifth body, the stray one, and the second material are not. The call
             // reports this as a failure to build.
             ZaBuildModelFromASF(model, *asf, nullptr, nullptr, nullptr, 1.0f, true);
             return modelText(model) + " stray " + (model.findBody(ZaStrayElementBodyName) ? "yes" : "no");
         },
         "bodies 5 materials 2 stray yes", {"W: " + StrayTail}, "bodies 4 materials 1 stray no",
         {"E: Unable to build model."}},
        {"ASF: model from a skeleton file",
         [](Pending p) {
             ZaModel model;
             prepared(p);
             // Unlike the case above, the skeleton is read inside the call. The pending error
             // stops that step, so not even the first bodies are made.
             ZaBuildModelFromASFFile(model, fixture("rig21.asf").c_str(), true, 1.0f);
             return modelText(model);
         },
         "bodies 5 materials 2", {"W: " + StrayTail}, "bodies 0 materials 0", {"E: ..."}},

        // BVH.
        {"BVH: import",
         [](Pending p) {
             const auto bvh = readFixture<ZaBVHDocument>("legs.bvh");
             ZaModel model;
             ZaMapping mapping;
             ZaMotion motion;
             prepared(p);
             ZaImportBVH(model, mapping, motion, *bvh, true, 1.0f);
             return "maps " + std::to_string(mapping.bodyMapCount()) + " " + motionText(motion);
         },
         "maps 6 frames 3 rate 25", {}, "maps 0 frames 0", {}},
        {"BVH: export",
         [](Pending p) {
             const auto bvh = readFixture<ZaBVHDocument>("legs.bvh");
             ZaModel model;
             ZaMapping mapping;
             ZaMotion motion;
             ZaImportBVH(model, mapping, motion, *bvh, true, 1.0f);
             ZaBVHDocument out;
             // A value the export would not produce from these arguments. It gives way to the 0.5
             // passed below when the export runs, and is still 7.000000 when the error stops it
             // before the document is touched.
             out.frameTime = 7.0f;
             prepared(p);
             ZaBuildBVHDocument(out, model, mapping, motion, false, false, 0.5f, 1.0f, true, &ZtGlobalStatus());
             return "roots " + std::to_string(out.roots.count()) + " frames " + std::to_string(out.frames.count()) +
                    " time " + std::to_string(out.frameTime);
         },
         "roots 1 frames 3 time 0.500000", {}, "roots 0 frames 0 time 7.000000", {}},

        // HTR.
        {"HTR: import",
         [](Pending p) {
             const auto htr = readFixture<ZaHTRDocument>("zyx.htr");
             ZaModel model;
             ZaMapping mapping;
             ZaMotion motion;
             prepared(p);
             // When stopped, one body and one material remain but no map and no frame. The case
             // that builds only the bodies ends with one body as well, and with no material in
             // either run.
             ZaImportHTR(model, mapping, motion, *htr);
             return importText(model, mapping, motion);
         },
         "bodies 4 materials 1 maps 3 frames 3 rate 30", {}, "bodies 1 materials 1 maps 0 frames 0", {}},
        {"HTR: bodies",
         [](Pending p) {
             const auto htr = readFixture<ZaHTRDocument>("zyx.htr");
             ZaModel model;
             prepared(p);
             ZaBuildHTRBodies(model, *htr);
             return modelText(model);
         },
         "bodies 4 materials 0", {}, "bodies 1 materials 0", {}},
        {"HTR: mapping alone",
         [](Pending p) {
             const auto htr = readFixture<ZaHTRDocument>("zyx.htr");
             ZaMapping mapping;
             prepared(p);
             ZaBuildHTRMapping(mapping, *htr);
             return "maps " + std::to_string(mapping.bodyMapCount());
         },
         "maps 3", {}, "maps 0", {}},

        // A model as skeletons.
        {"model to ASF: one document",
         [](Pending p) {
             RigModel rig;
             ZtDArray<ZaASFDocument> docs;
             ZtDArray<int> ids;
             prepared(p);
             ZaBuildASFFromModel(rig.model, rig.mapping, ZtStr("rig"), ZtStr(), ZaASFVersion21, docs, &ids);
             return documentsText(docs, ids);
         },
         // With the error the walk ends back from neck, the first leaf: leg is not reached.
         "doc roots 1 bones 3; ids 5", {}, "doc roots 1 bones 2; ids 5", {}},
        {"model to ASF: a document per root",
         [](Pending p) {
             ZaModel model;
             model.addReferenceBody();
             // Bodies 1 and 2 each become a document of their own, which gives the ids "1 2". With
             // the error pending the second document exists but has no root, and its id stays 0.
             model.createBody(1, 0, "a", ZtIdentityCoordSystem);
             model.createBody(2, 0, "b", ZtIdentityCoordSystem);
             ZaMapping mapping;
             ZtDArray<ZaASFDocument> docs;
             ZtDArray<int> ids;
             prepared(p);
             ZaBuildASFFromModel(model, mapping, ZtStr("two"), ZtStr(), ZaASFVersion11, docs, &ids);
             return documentsText(docs, ids);
         },
         "doc roots 1 bones 0; doc roots 1 bones 0; ids 1 2", {}, "doc roots 1 bones 0; doc roots 0 bones 0; ids 1 0",
         {}},
    };
    return table;
}

// "@" in an expected message stands for the case's scratch directory, which differs from
// run to run: every path in a message is cut back to its file name.
std::vector<std::string> withoutDirectories(std::vector<std::string> messages)
{
    for (std::string& m : messages) {
        const size_t quote = m.find('"');
        // The last slash is searched from the end, so that all folders go and the file name stays.
        // This relies on a message holding a single quoted path.
        const size_t slash = m.rfind('/');
        // For "/tmp/d/out.scl" in quotes the last slash is 7 places after the quote, so the 6
        // characters "/tmp/d" are replaced and "@/out.scl" is left. A message without a quote, or
        // whose last slash stands before it, is kept as it is.
        if (quote != std::string::npos && slash != std::string::npos && slash > quote)
            m.replace(quote + 1, slash - quote - 1, "@");
    }
    return messages;
}

}  // namespace

// Runs each row three times and compares both the returned description and the messages. Checks
// that fail do not end the loop, so one run of the test shows every row that differs.
TEST(PendingStatusTest, EachCaseWithNothingAWarningAndAnErrorPending)
{
    for (const Case& c : cases()) {
        for (Pending p : AllPendings) {
            SCOPED_TRACE(std::string(c.name) + ", " + pendingName(p) + " pending");
            // prepared expects an empty chain, so nothing from the row before may be left on it.
            ZtGlobalStatus().clear();
            const std::string got = c.run(p);
            // Has to be read before the next line empties the chain. The tags are kept because the
            // same text as a warning and as an error are different outcomes here.
            const std::vector<std::string> messages = withoutDirectories(taggedMessageTexts());
            ZtGlobalStatus().clear();
            // Only an error selects the stopped expectations. A pending warning is held to the
            // same ones as an empty chain, which is how the test shows that it changes nothing.
            const bool stops = p == Pending::Error;
            EXPECT_EQ(got, stops ? c.stopped : c.done);
            // The pending message is the oldest on the chain and so comes last. A refused save
            // expects its "E: Unable to save" message followed by "E: Earlier error."
            const std::vector<std::string> want = withPending(stops ? c.addedStopped : c.added, p);
            // The marker rules out a plain comparison for equality, so the lists are printed by
            // hand when they do not match.
            EXPECT_TRUE(sameMessages(messages, want))
                << ::testing::PrintToString(messages) << " instead of " << ::testing::PrintToString(want);
        }
    }
}
