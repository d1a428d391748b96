// Each function of mapping and motion that tests the newest message of the global chain,
// called with nothing, an unrelated warning and an unrelated error left newest before it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaChangeBodyMotion.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaRetargetMotion.h"
#include "ZtSStream.h"

namespace {

using Messages = std::vector<std::string>;

// The frame ids of a motion, "frames 1 2".
std::string framesOf(const ZaMotion& motion)
{
    // A motion without frames gives the bare word "frames". The rows below rely on that to tell an
    // emptied motion from one that kept its frame, "frames 9".
    std::string out = "frames";
    for (int i = 0; i < motion.frameCount(); ++i)
        out += " " + std::to_string(motion.frames[i]->id);
    return out;
}

// "kept" when the file still holds old, else what it holds now.
std::string fileAfter(const std::string& path, const std::string& old)
{
    // The new text itself is returned when the file changed, so a failed comparison shows what was
    // written and not merely that something was.
    const std::string now = readFile(path);
    return now == old ? "kept" : now;
}

// Names are joined by a space in the order the directory lists them. An empty directory gives "",
// which the rows saving a new file expect when they are stopped.
std::string entriesOf(const ScratchDir& dir)
{
    std::string out;
    for (const std::string& name : dir.entries())
        out += (out.empty() ? "" : " ") + name;
    return out;
}

// A mapping of one six-DOF body map for body 1, as the file holds it.
std::string oneBodyMappingText()
{
    // The text comes from ZaMapping::write, so the load, read and include rows take their input
    // from it and the save row can compare its file with it byte for byte.
    ZaMapping m;
    m.addBodyMap(sixDofMap(1, 1));
    std::ostringstream out;
    m.write(out);
    return out.str();
}

// A motion of two variables and frames 1 and 3.
ZaMotion twoFrameMotion()
{
    // Both frames hold two values to match numSysVars. The values are exact in binary, and the ids
    // leave out 2, so an id is not simply a frame's position plus one.
    ZaMotion m;
    m.numSysVars = 2;
    m.insertFrame(frameOf(1, {0.5f, 2}));
    m.insertFrame(frameOf(3, {-1, 0.25f}));
    return m;
}

// The text a save is expected to leave in its file. The save row calls this while the pending
// message is still in place, so write is handed a local chain instead of the global one.
std::string writtenMotion(const ZaMotion& m)
{
    std::ostringstream out;
    ZtStatusChain quiet;
    m.write(out, quiet);
    return out.str();
}

// A motion already holding frame 9, to show whether a load replaced it.
ZaMotion holdingNine()
{
    // Frame 9 is among none of the ids that the loading rows expect. Afterwards "frames 9" means
    // the motion was left alone, "frames" that it was emptied, and other ids that it was loaded.
    ZaMotion m;
    m.numSysVars = 1;
    m.insertFrame(frameOf(9, {7}));
    return m;
}

// Root, hips (1), spine (2) under the hips; six DOF each, variables 1-6 and 7-12.
struct Rig
{
    // Bodies are created parent first: the reference body takes id 0, the hips name 0 as parent
    // and the spine names 1. The second argument of sixDofMap is the first of six consecutive
    // variables, so a third body added by a row goes on at 13 and needs a motion of 18 variables.
    Rig()
    {
        model.addReferenceBody();
        model.createBody(1, 0, "hips", coordOf(trans4(0, 10, 0)));
        model.createBody(2, 1, "spine", coordOf(rot4(0, 0.3) * trans4(0, 5, 0)));
        mapping.addBodyMap(sixDofMap(1, 1));
        mapping.addBodyMap(sixDofMap(2, 7));
    }
    // Rows take references and pointers into these two members, so a Rig has to outlive the call
    // it is used for.
    ZaModel model;
    ZaFixedVarMapping mapping;
};

// One frame of id 1 in which no value is zero: index v holds 0.1 * (v + 1), so variable 1 at index
// 0 is 0.1 and variable 6 at index 5 is 0.6. Rows can therefore tell a value that was carried over
// from the zero of a fresh frame.
ZaMotion rigMotion(int numSysVars)
{
    ZaMotion m;
    m.numSysVars = numSysVars;
    ZaFrame f(1, numSysVars);
    for (int v = 0; v < numSysVars; ++v)
        f[v].value = 0.1f * float(v + 1);
    m.insertFrame(f);
    return m;
}

// One call with its two expected outcomes. The clean pair serves both the run with nothing pending
// and the run with a warning pending, as a warning must not stop a call; the stopped pair serves
// the run with an error pending.
struct Row
{
    // Only a label for failure output; run does the calling.
    const char* call;
    // Makes its input in the directory, calls, and tells what was read, merged or written.
    std::function<std::string(const ScratchDir&)> run;
    // Compared with the whole string that run returns, so the spelling and spacing here must match
    // what the lambda builds.
    std::string clean;        // with no error pending
    Messages cleanMessages;   // newest first, without the pending message; "<dir>" for the directory
    std::string stopped;      // with an error pending
    Messages stoppedMessages;
};

// Builds the table without making any of the tested calls. The lambdas run later, once per kind of
// pending message, so each one has to create its input afresh and carry nothing over between runs.
std::vector<Row> rows()
{
    // Made once, before the test leaves anything pending. The lambdas capture it by value because
    // they are called after this function has returned.
    const std::string sub = oneBodyMappingText();
    std::vector<Row> table;

    // ---- tag lists
    table.push_back({"ZaParseTags stopping short",
                     [](const ScratchDir&) {
                         // The parser moves text past what it consumed. The pair is taken, then
                         // "rest" has no leading colon and stays in text. A pending error changes
                         // neither the pair nor the remainder, it only adds a message.
                         ZtStr text(":take \"3\" rest");
                         ZaTagList* tags = nullptr;
                         ZaParseTags(text, tags, ZtGlobalStatus());
                         const std::string out = pairsOf(tags) + " left " + textOf(text);
                         delete tags;
                         return out;
                     },
                     "take=3 left rest", {},
                     "take=3 left rest", {"E: Unable to read tag value pair."}});
    table.push_back({"ZaParseTagPairs read to the end",
                     [](const ScratchDir&) {
                         // Here the pairs run to the end of the text, with no colon before the
                         // tag. Both outcomes are the same, so this row fixes that a pending error
                         // has no effect on the call.
                         ZtStr text("take 3");
                         ZaTagList* tags = nullptr;
                         ZaParseTagPairs(text, tags, ZtGlobalStatus());
                         const std::string out = pairsOf(tags);
                         delete tags;
                         return out;
                     },
                     "take=3", {}, "take=3", {}});

    // ---- mapping file
    table.push_back({"ZaMapping::load",
                     [sub](const ScratchDir& dir) {
                         // Body 9 is put in beforehand to show whether load replaces the contents.
                         // A stopped load returns false with body 9 still there and body 1 absent,
                         // so the mapping is changed only on success.
                         writeFile(dir.at("in.map"), sub);
                         ZaMapping m;
                         m.addBodyMap(sixDofMap(9, 1));
                         const bool ok = m.load(ZtStr(dir.at("in.map").c_str()), true);
                         return std::string(ok ? "true" : "false") + " bodies " + bodyIdsOf(m);
                     },
                     "true bodies 1", {}, "false bodies 9", {}});
    table.push_back({"ZaMapping::read with sections",
                     [](const ScratchDir&) {
                         // Unlike load, read works on the mapping directly: body 9 is gone even
                         // when the reading is stopped, and the bodies read so far remain beside
                         // the false result.
                         std::ifstream in(fixture("face.map"));
                         ZaMapping m;
                         m.addBodyMap(sixDofMap(9, 1));
                         const bool ok = m.read(in, false);
                         return std::string(ok ? "true" : "false") + " bodies " + bodyIdsOf(m) + " groups " +
                                std::to_string(m.sliderGroups.size());
                     },
                     "true bodies 1 12 groups 1", {},
                     // The body maps are read before the first section's test stops the reading.
                     "false bodies 1 12 groups 0", {"E: Unable to read material texture index maps."}});
    table.push_back({"ZaMapping::read without sections",
                     [sub](const ScratchDir&) {
                         // The text holds one body map and nothing after it, so no section's test
                         // comes into play. Body 1 is in the mapping in both outcomes; the pending
                         // error shows only in the return value and the message.
                         ZtISStream in(sub.c_str());
                         ZaMapping m;
                         const bool ok = m.read(in, false);
                         return std::string(ok ? "true" : "false") + " bodies " + bodyIdsOf(m);
                     },
                     "true bodies 1", {}, "false bodies 1", {"E: Unable to read file."}});
    table.push_back({"ZaMapping::processIncludes",
                     [sub](const ScratchDir& dir) {
                         // The 5 given to addInclude shifts body ids, so body 1 of the included
                         // file arrives as 1 + 5 = 6. When stopped, nothing is merged and the
                         // include stays listed; the two spaces in "bodies  includes" surround an
                         // empty id list.
                         writeFile(dir.at("sub.map"), sub);
                         ZaMapping m;
                         m.addInclude(ZtStr(dir.at("sub.map").c_str()), 5, -1);
                         const bool ok = m.processIncludes();
                         return std::string(ok ? "true" : "false") + " bodies " + bodyIdsOf(m) + " includes " +
                                std::to_string(m.includes.count());
                     },
                     "true bodies 6 includes 0", {},
                     "false bodies  includes 1", {"E: Unable to include sub-mapping."}});
    table.push_back({"ZaMapping::save over a file",
                     [sub](const ScratchDir& dir) {
                         // The old contents must survive a stopped save. Listing the directory as
                         // well shows that no second file is left beside the target in either
                         // outcome.
                         writeFile(dir.at("out.map"), "old");
                         ZaMapping m;
                         m.addBodyMap(sixDofMap(1, 1));
                         m.save(dir.at("out.map").c_str());
                         const std::string now = fileAfter(dir.at("out.map"), "old");
                         return (now == sub ? std::string("written") : now) + " | " + entriesOf(dir);
                     },
                     "written | out.map", {},
                     "kept | out.map", {"E: Unable to write '<dir>/out.map'."}});
    table.push_back({"ZaMapping::save of a new file",
                     [](const ScratchDir& dir) {
                         // With no earlier file to keep, a stopped save has to leave the directory
                         // empty, not a partial or empty file.
                         ZaMapping m;
                         m.addBodyMap(sixDofMap(1, 1));
                         m.save(dir.at("new.map").c_str());
                         return entriesOf(dir);
                     },
                     "new.map", {}, "", {"E: Unable to write '<dir>/new.map'."}});

    // ---- system-variable files
    table.push_back({"ZaMotion::load",
                     [](const ScratchDir&) {
                         // A stopped load returns false, adds no message and keeps frame 9. The
                         // next row reads the same fixture through read, which has dropped that
                         // frame by the time it stops.
                         ZaMotion m = holdingNine();
                         const bool ok = m.load(fixture("motion.zsv").c_str());
                         return std::string(ok ? "true " : "false ") + framesOf(m);
                     },
                     "true frames 1 2", {}, "false frames 9", {}});
    table.push_back({"ZaMotion::read of the text form",
                     [](const ScratchDir&) {
                         std::ifstream in(fixture("motion.zsv"));
                         ZaMotion m = holdingNine();
                         const bool ok = m.read(in);
                         return std::string(ok ? "true " : "false ") + framesOf(m);
                     },
                     "true frames 1 2", {}, "false frames", {}});
    table.push_back({"ZaMotion::read of the binary form",
                     [](const ScratchDir&) {
                         // Opened in binary mode so that no platform translates line ends within
                         // the data. The stopped result equals that of the text form, but here a
                         // message is added.
                         std::ifstream in(fixture("two_frames.zsvb"), std::ios::binary);
                         ZaMotion m = holdingNine();
                         const bool ok = m.read(in);
                         return std::string(ok ? "true " : "false ") + framesOf(m);
                     },
                     "true frames 1 2", {}, "false frames", {"E: Unable to read stats."}});
    table.push_back({"ZaMotion::loadPrediction",
                     [](const ScratchDir&) {
                         // Starting from one variable and frame 9, a stopped call leaves no
                         // variables and no frames. It thus resets the motion on failure, where
                         // load above leaves it as it was.
                         ZaMotion m = holdingNine();
                         const bool ok = m.loadPrediction(fixture("prediction.zsvp").c_str());
                         return std::string(ok ? "true " : "false ") + framesOf(m) + " variables " +
                                std::to_string(m.numSysVars);
                     },
                     "true frames 4 variables 3", {},
                     "false frames variables 0", {"E: Unable to read frame."}});
    table.push_back({"ZaFrame::readText",
                     [](const ScratchDir&) {
                         // The 2 passed to readText is the number of values to read. The id is
                         // taken from the heading before the stop, so a stopped frame has id 3 but
                         // no values.
                         ZtISStream in(" Results for frame 3   \n    Value      #   Description\n"
                                       "    0.5       1  \n    2         2  \n");
                         ZaFrame f;
                         f.readText(in, 2);
                         std::ostringstream out;
                         out << "id " << f.id << " values";
                         for (float v : valuesOf(f))
                             out << " " << v;
                         return out.str();
                     },
                     "id 3 values 0.5 2", {},
                     "id 3 values", {"E: Unable to read tag value pair."}});
    table.push_back({"ZaMotion::save over a file",
                     [](const ScratchDir& dir) {
                         // As in the mapping's save, the file starts as "old" so that a stopped
                         // save can be seen to keep it. This save also reports through its return
                         // value and is given the chain to use.
                         writeFile(dir.at("out.zsv"), "old");
                         const ZaMotion m = twoFrameMotion();
                         const bool ok = m.save(dir.at("out.zsv").c_str(), ZtGlobalStatus());
                         const std::string now = fileAfter(dir.at("out.zsv"), "old");
                         return std::string(ok ? "true " : "false ") +
                                (now == writtenMotion(m) ? std::string("written") : now) + " | " + entriesOf(dir);
                     },
                     "true written | out.zsv", {},
                     "false kept | out.zsv", {"E: Unable to save file \"<dir>/out.zsv\"."}});
    table.push_back({"ZaMotion::save of a new binary file",
                     [](const ScratchDir& dir) {
                         // The kind is set on the motion, not taken from the file name. Only the
                         // return value and the directory's entries are checked here, not the
                         // bytes written.
                         ZaMotion m = twoFrameMotion();
                         m.kind = ZaMotion::BinaryKind;
                         const bool ok = m.save(dir.at("new.zsvb").c_str(), ZtGlobalStatus());
                         return std::string(ok ? "true | " : "false | ") + entriesOf(dir);
                     },
                     "true | new.zsvb", {}, "false | ", {"E: Unable to save file \"<dir>/new.zsvb\"."}});
    table.push_back({"ZaSysVarFileHasFrame",
                     [](const ScratchDir&) {
                         // Frame 2 is in the fixture, so the false of the stopped run means that
                         // the file could not be searched, not that the frame is absent. A caller
                         // can't tell the two apart from the result alone.
                         return std::string(ZaSysVarFileHasFrame(fixture("motion.zsv").c_str(), 2) ? "true" : "false");
                     },
                     "true", {}, "false", {}});
    table.push_back({"ZaReadSysVarFileFrameIds",
                     [](const ScratchDir&) {
                         // The array starts with one entry, so the bare "false ids" shows that a
                         // stopped call empties it instead of leaving the earlier contents.
                         ZtArray<int> ids;
                         ids.setSize(1, 9);
                         const bool ok = ZaReadSysVarFileFrameIds(fixture("motion.zsv").c_str(), ids);
                         std::string out = ok ? "true ids" : "false ids";
                         for (int i = 0; i < ids.count(); ++i)
                             out += " " + std::to_string(ids[i]);
                         return out;
                     },
                     "true ids 1 2", {}, "false ids", {}});
    table.push_back({"ZaReadSysVarFileCounts of the binary form",
                     [](const ScratchDir&) {
                         // Neither count can be -1 after a successful read, so "-1 -1" shows that
                         // a stopped call leaves both outputs untouched.
                         int frames = -1;
                         int sysVars = -1;
                         const bool ok = ZaReadSysVarFileCounts(fixture("two_frames.zsvb").c_str(), &frames, &sysVars);
                         return std::string(ok ? "true " : "false ") + std::to_string(frames) + " " +
                                std::to_string(sysVars);
                     },
                     "true 2 2", {}, "false -1 -1", {"E: Unable to read stats."}});

    // ---- motion editing
    table.push_back({"ZaChangeBodyMotion",
                     [](const ScratchDir&) {
                         // The hips use variables 1-6 in the source mapping and 11-16 in the
                         // destination mapping. Source index 0, holding 0.1, must therefore arrive
                         // at destination index 10, and index 5, holding 0.6, at index 15.
                         Rig rig;
                         ZaFixedVarMapping destinationMapping;
                         destinationMapping.addBodyMap(sixDofMap(1, 11));
                         ZaMotion source = rigMotion(6);
                         ZaMotion destination;
                         destination.numSysVars = 16;
                         destination.insertFrame(ZaFrame(1, 16));
                         // Six entries, 0 to 5, one for each degree of freedom of the hips, so the
                         // whole body is carried over.
                         ZtDArray<int> filter = arrayOf<int>({0, 1, 2, 3, 4, 5});
                         const ZaBody& hips = *rig.model.body(1);
                         ZaChangeBodyMotion(hips, destinationMapping, destination, hips, rig.mapping, source, 1, 1, 1,
                                            false, nullptr, 1, &filter);
                         std::ostringstream out;
                         out << "values";
                         // Indexes are one less than variable numbers, so 10 to 15 are variables
                         // 11-16. The destination frame was inserted with zeros, and "values 0 0 0
                         // 0 0 0" shows that a stopped call wrote none of them.
                         for (int v = 10; v < 16; ++v)
                             out << " " << (*destination.frames[0])[v].value;
                         return out.str();
                     },
                     "values 0.1 0.2 0.3 0.4 0.5 0.6", {},
                     "values 0 0 0 0 0 0", {"E: Unable to change the motion of body 'hips'."}});
    table.push_back({"ZaRetargetMotion",
                     [](const ScratchDir&) {
                         // The same model and mapping serve as source and target, so nothing about
                         // the bodies can stop the call. When stopped, the output has no frame and
                         // no message is added, so the missing frame is the only sign.
                         Rig rig;
                         ZaMotion out;
                         ZaRetargetMotion(out, rig.model, rig.mapping, rigMotion(12), rig.model, rig.mapping, 1.0f,
                                          false, false, ZaSolveOptions(), false);
                         return framesOf(out);
                     },
                     "frames 1", {}, "frames", {}});
    table.push_back({"ZaRetargetBody over a body of two children",
                     [](const ScratchDir&) {
                         // The arm makes the hips a body of two children, after the spine. With
                         // only one child per body the stopped result would not show where the
                         // walk over the children ends.
                         Rig rig;
                         rig.model.createBody(3, 1, "arm", coordOf(trans4(2, 0, 0)));
                         rig.mapping.addBodyMap(sixDofMap(3, 13));
                         const ZaMotion source = rigMotion(18);
                         // The tables below are indexed by body id, not by position among the
                         // mapped bodies, so their size has to cover the reference body's 0 as
                         // well as 1 to 3.
                         const int ids = rig.model.bodies.count();
                         ZaReadOnlyBodyMapArray sourceMaps;
                         sourceMaps.resize(ids);
                         // Starts at 1 because the reference body has no body map in the rig; its
                         // entry stays as resize left it.
                         for (int id = 1; id <= 3; ++id) {
                             ZaReadOnlyBodyMapWrapper w;
                             w.bodyMap = rig.mapping.bodyMap(id);
                             sourceMaps[id] = ZtWrapperPtr<ZaReadOnlyBodyMapWrapper>(w);
                         }
                         // ZaRetargetBody is called directly, so what it takes is prepared here
                         // first: the source frame's coordinate systems, the rest systems and the
                         // record. These steps also run with the message pending.
                         const ZaBody& root = *rig.model.body(0);
                         ZaBodyCoordSystemTable world(ids);
                         world.addFrameSystems(root, sourceMaps, *source.frames[0]);
                         ZaBodyCoordSystemTable rest(ids);
                         rest.addRestSystems(root);
                         const ZaRetargetRecord record(rig.model, rig.model, rig.mapping);
                         // A fresh frame of zeros, which lets the check below use any nonzero
                         // value as the sign that a body was posed.
                         ZaFrame frame(1, 18);
                         ZaRetargetBody(frame, rig.model, world, rest, record, root, 1.0f, ZtIdentityCoordSystem,
                                        false, ZaSolveOptions());
                         // Whether each body's six variables were given values.
                         std::string out;
                         // In the order of the bodies' variables: index b covers 6 * b to 6 * b +
                         // 5, so the arm, b = 2, is checked at indexes 12 to 17.
                         const char* names[] = {"hips", "spine", "arm"};
                         for (int b = 0; b < 3; ++b) {
                             bool set = false;
                             for (int v = 6 * b; v < 6 * b + 6; ++v)
                                 set = set || frame[v].value != 0;
                             out += std::string(b ? " " : "") + names[b] + (set ? " posed" : " not posed");
                         }
                         return out;
                     },
                     "hips posed spine posed arm posed", {},
                     // The first child of each body is posed before the first test.
                     "hips posed spine posed arm not posed", {}});
    table.push_back({"ZaRetargetMotion with a missing body as a warning",
                     [](const ScratchDir&) {
                         // The tail, body 3 under the spine with variables 13-18, exists only in
                         // the source. The last argument is true here and false in the plain
                         // retarget row.
                         Rig source;
                         source.model.createBody(3, 2, "tail", coordOf(trans4(0, 1, 0)));
                         source.mapping.addBodyMap(sixDofMap(3, 13));
                         Rig target;
                         ZaMotion out;
                         ZaRetargetMotion(out, source.model, source.mapping, rigMotion(18), target.model,
                                          target.mapping, 1.0f, false, false, ZaSolveOptions(), true);
                         return framesOf(out);
                     },
                     // The warning now lies on the pending error, which still stops the frames.
                     "frames 1", {"W: Body tail exists in the source but does not exist in the target."},
                     "frames", {"W: Body tail exists in the source but does not exist in the target."}});
    table.push_back({"ZaConvertMotion",
                     [](const ScratchDir&) {
                         // Both mappings are the same object and convert without complaint in the
                         // clean run. The message about incompatible mappings in the stopped run
                         // therefore comes from the pending error, not from a difference between
                         // them.
                         Rig rig;
                         ZaMotion out;
                         ZaConvertMotion(out, rigMotion(12), rig.mapping, rig.mapping);
                         return framesOf(out);
                     },
                     "frames 1", {},
                     "frames", {"E: Unable to convert motion.", "E: Body mappings are incompatible."}});
    return table;
}

// The texts with the directory's path shown as "<dir>".
Messages withoutDirectory(Messages texts, const ScratchDir& dir)
{
    // The scratch path differs between runs, so it is replaced before the messages are compared
    // with the fixed texts in the table.
    for (std::string& text : texts) {
        // Searches from the start again after each replacement until no path is left. An empty
        // path would be found at 0 forever, which is why the test asserts a nonempty one before
        // any row runs.
        for (std::string::size_type at; (at = text.find(dir.path())) != std::string::npos;)
            text.replace(at, dir.path().size(), "<dir>");
    }
    return texts;
}

// Runs the whole table against each kind of pending message, comparing both what the call did and
// what the chain holds afterwards. The mismatch text names the row and the pending kind, since all
// runs share these two checks.
TEST(PendingStatusTest, EachCallWithNothingAWarningOrAnErrorPending)
{
    for (const Row& row : rows()) {
        for (Pending pending : AllPendings) {
            // A new directory for each run, so files from an earlier run can't turn up in
            // entriesOf or be taken for kept ones.
            ScratchDir dir;
            ASSERT_FALSE(dir.path().empty());
            // Left directly before the row runs, so that it is still the newest message when the
            // row starts; anything the row's own setup added would lie on top of it.
            leavePending(pending);
            const std::string what = row.run(dir);
            // Has to be taken before the chain is cleared, and while dir still exists to supply
            // the path that is replaced.
            const Messages messages = withoutDirectory(taggedMessageTexts(), dir);
            // Cleared before the checks, so one run's messages can't reach the next even when an
            // expectation fails.
            ZtGlobalStatus().clear();
            // Only an error selects the stopped outcome; a pending warning is held to the same
            // results as no message at all.
            const bool stopped = pending == Pending::Error;
            EXPECT_EQ(stopped ? row.stopped : row.clean, what) << row.call << ", " << pendingName(pending);
            // The row's lists leave out the pending message, so withPending adds it to the
            // expected side. This also checks that the call did not remove it from the chain.
            EXPECT_EQ(withPending(stopped ? row.stoppedMessages : row.cleanMessages, pending), messages)
                << row.call << ", " << pendingName(pending);
        }
    }
}

}  // namespace
