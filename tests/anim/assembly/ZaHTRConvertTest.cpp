/*
 * Checks the conversion between HTR documents and a model, mapping and motion, in both directions.
 * Import runs in stages: units are checked first, then bodies are built from the hierarchy, then
 * body maps hand out system variable ids, then the frames are filled; an error in one stage keeps
 * the later ones from adding anything. Export takes a header and a hierarchy and reads the base
 * positions and rows back out of the three objects. Ids count from 1 while values in a frame are
 * indexed from 0, so id 4 is read at index 3. The tests share the global status chain, so many of
 * them clear it before they compare messages and again when they end.
 */
#include "ZaHTRConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "anim/motion/MotionTestUtil.h"
#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// Inches in one centimetre, 1 / 2.54. The expected lengths are written in the fixture's
// centimetres and multiplied by this, since the model holds inches.
const float Cm = 0.39370078f;
// Radians in one degree, pi / 180, because frames hold rotations in radians.
const float Deg = 0.017453292f;

// The scale factor defaults to 1, its rest value, so a row with six zeros counts as a rest row and
// makes no use of any channel.
ZaHTRFrame htrFrame(int fr, float tx, float ty, float tz, float rx, float ry, float rz, float sf = 1.0f)
{
    ZaHTRFrame f;
    f.frame = fr;
    f.tx = tx;
    f.ty = ty;
    f.tz = tz;
    f.rx = rx;
    f.ry = ry;
    f.rz = rz;
    f.sf = sf;
    return f;
}

ZaHTRSegMotion segment(const char* name, std::initializer_list<ZaHTRFrame> frames)
{
    ZaHTRSegMotion s;
    s.name = name;
    for (const ZaHTRFrame& f : frames)
        s.frames.append(f);
    return s;
}

// With the default zeros the body's axes and origin coincide with its parent's, so a row's values
// reach the motion without being turned by a base rotation.
ZaHTRBasePosition basePosition(const char* name, float tx = 0, float ty = 0, float tz = 0, float rx = 0,
                               float ry = 0, float rz = 0)
{
    ZaHTRBasePosition b;
    b.name = name;
    b.tx = tx;
    b.ty = ty;
    b.tz = tz;
    b.rx = rx;
    b.ry = ry;
    b.rz = rz;
    return b;
}

// A document of root segments with the given motions (and a base position each).
ZaHTRDocument rootsDocument(const std::vector<ZaHTRSegMotion>& motions, int numFrames, const char* rotationUnits)
{
    ZaHTRDocument doc;
    // The frame count is passed separately from the rows, so a test can make the header disagree
    // with them: negative, larger than a segment's rows, or far too large.
    doc.header.numFrames = numFrames;
    doc.header.numSegments = static_cast<int>(motions.size());
    // Inches are the model's own unit, so translations pass through unscaled and can be compared
    // directly with the numbers in the rows.
    doc.header.calibrationUnits = "in";
    doc.header.rotationUnits = rotationUnits;
    doc.header.eulerRotationOrder = "ZYX";
    for (const ZaHTRSegMotion& m : motions) {
        doc.hierarchy.appendPair(ZaTagPair(m.name, "GLOBAL"));
        doc.basePositions.append(basePosition(m.name.chars()));
        doc.segMotions.append(m);
    }
    return doc;
}

ZaHTRDocument readFixture()
{
    // Clearing first means the check below sees only what reading the fixture reports, not
    // messages left by an earlier test.
    ZtGlobalStatus().clear();
    ZaHTRDocument doc;
    doc.readFile(fixture("zyx.htr").c_str());
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
    return doc;
}

struct Imported
{
    ZaModel model;
    ZaMapping mapping;
    ZaMotion motion;
};

void expectNear(const ZtPoint& actual, const ZtPoint& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Combines the rest placement with the frame's values through the mapping and returns the body's
// origin in world space. The frame is looked up by its number, not its position in the list, and
// both body and frame must exist because the lookups are dereferenced.
ZtPoint worldOrigin(const Imported& in, const char* body, int frameId)
{
    ZtCoordSystem world;
    ZaWorldCoordSystem(world, *in.model.findBody(body), in.mapping, *in.motion.findFrame(frameId));
    return world.translation();
}

// The file's bodies, transforms, maps and frames: each translation row moves the segment's
// origin by that much in its parent's axes (in inches), whatever the base rotation.
TEST(ZaHTRConvertTest, ImportBuildsBodiesMapsAndFrames)
{
    const ZaHTRDocument doc = readFixture();
    Imported in;
    ZaImportHTR(in.model, in.mapping, in.motion, doc);
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());

    struct Expected
    {
        const char* name;
        int id;
        int parent;
        const char* layout;
    };
    // A layout gives the variable id of each channel, with 0 for a channel that has none. Ids run
    // on from body to body: Hips takes 1 to 6, Spine 7 and 8, Head has no map, and LeftLeg takes 9
    // to 11, hence 11 variables in all.
    const Expected bodies[] = {
        {"Hips", 1, 0, "tx=1 ty=2 tz=3 rz=4 ry=5 rx=6"},
        {"Spine", 2, 1, "tx=0 ty=0 tz=0 rz=7 ry=0 rx=8"},
        {"Head", 3, 2, "<none>"},
        {"LeftLeg", 4, 1, "tx=9 ty=10 tz=11 rz=0 ry=0 rx=0"},
    };
    EXPECT_EQ(in.model.bodyCount(), 4);
    for (const Expected& e : bodies) {
        const ZaBody* b = in.model.findBody(e.name);
        ASSERT_TRUE(b) << e.name;
        EXPECT_EQ(b->id(), e.id) << e.name;
        EXPECT_EQ(b->parentId(), e.parent) << e.name;
        EXPECT_EQ(layoutOf(in.mapping.bodyMap(e.id)), e.layout) << e.name;
    }
    EXPECT_EQ(in.mapping.numSysVars(), 11);
    ASSERT_TRUE(in.model.findMaterial(1));
    EXPECT_EQ(in.model.findMaterial(1)->name, "bone_material");

    // Hips: base rotation 90 degrees about Z, so its X axis points along the parent's Y.
    ZtCoordSystem hips;
    in.model.findBody("Hips")->localTransform(hips);
    expectNear(hips.translation(), ZtPoint(10 * Cm, 90 * Cm, 0), 1e-5f, "Hips base");
    // Row 0 of the coordinate system is the body's X axis expressed in the parent's axes.
    expectNear(ZtPoint(hips[0][0], hips[0][1], hips[0][2]), ZtPoint(0, 1, 0), 1e-6f, "Hips X axis");
    // Stick bones towards the children's mean origin, of material 1.
    const ZaBody& hipsBody = *in.model.findBody("Hips");
    // The count is asserted before the first bone is read, since the next two checks index into
    // the list.
    ASSERT_GE(hipsBody.bones().count(), 1);
    EXPECT_EQ(hipsBody.bones()[0]->materialId, 1);
    expectNear(hipsBody.bones()[0]->end, ZtPoint(-5 * Cm, 7.5f * Cm, 0), 1e-5f, "Hips bone end");

    ASSERT_EQ(in.motion.frameCount(), 3);
    EXPECT_EQ(in.motion.numSysVars, 11);
    float rate = 0;
    EXPECT_TRUE(in.motion.getFrameRate(rate));
    EXPECT_FLOAT_EQ(rate, 30.0f);
    // Against the base origin of (10, 90, 0) cm, frame 2 moves by 5 in X and -2 in Z, all along
    // the parent's axes. A translation applied in the turned axes of Hips would send the 5 along Y
    // instead.
    expectNear(worldOrigin(in, "Hips", 2), ZtPoint(15 * Cm, 90 * Cm, -2 * Cm), 1e-5f, "Hips frame 2");
    expectNear(worldOrigin(in, "Hips", 3), ZtPoint(16 * Cm, 91 * Cm, -3 * Cm), 1e-5f, "Hips frame 3");
    // Hips has translation ids 1 to 3 at indexes 0 to 2, so its Z, Y and X rotations follow at 3,
    // 4 and 5, and Spine's ids 7 and 8 are at 6 and 7.
    const ZaFrame& f3 = *in.motion.findFrame(3);
    EXPECT_NEAR(f3[3].value, 7 * Deg, 1e-6f);    // Hips Z rotation
    EXPECT_NEAR(f3[4].value, 12 * Deg, 1e-6f);   // Hips Y rotation
    EXPECT_NEAR(f3[5].value, -4 * Deg, 1e-6f);   // Hips X rotation
    EXPECT_NEAR(f3[6].value, -2 * Deg, 1e-6f);   // Spine Z
    EXPECT_NEAR(f3[7].value, 7 * Deg, 1e-6f);    // Spine X
    // LeftLeg's base turns it by -45 degrees about Z; its Ty row still moves it along Y.
    ZtCoordSystem legRest;
    in.model.findBody("LeftLeg")->localTransform(legRest);
    ZtCoordSystem leg;
    ZaLocalCoordSystem(leg, *in.motion.findFrame(2), *in.mapping.bodyMap(4));
    ZtCoordSystem placed;
    // The frame's local motion is applied first and the rest placement after it, which brings the
    // result into the axes of Hips, where the file's row is expressed.
    placed.setProduct(leg, legRest);
    expectNear(placed.translation(), ZtPoint(-10 * Cm, -2.5f * Cm, 0), 1e-5f, "LeftLeg frame 2");
    // The chain is global and these tests have no fixture to reset it, so each of them leaves it
    // empty for the next.
    ZtGlobalStatus().clear();
}

// Which channels a segment uses decides its body map; ids come from the counter.
TEST(ZaHTRConvertTest, BodyMapFollowsTheUsedChannels)
{
    struct Case
    {
        const char* what;
        ZaHTRSegMotion segment;
        const char* layout;
        int next;
    };
    // The counter starts at 5. One used translation axis claims ids for all three, as "Ty only"
    // shows with 5, 6 and 7, while rotations get ids one by one. Use is gathered over all rows: in
    // "everything" no single row uses all the rotations. A scale alone yields a map, but with no
    // ids in it.
    const Case cases[] = {
        {"rest frames only", segment("s", {htrFrame(1, 0, 0, 0, 0, 0, 0), htrFrame(2, 0, 0, 0, 0, 0, 0)}), "<none>",
         5},
        {"scale only", segment("s", {htrFrame(1, 0, 0, 0, 0, 0, 0, 1.2f)}), "tx=0 ty=0 tz=0 rz=0 ry=0 rx=0", 5},
        {"Ty only", segment("s", {htrFrame(1, 0, 0, 0, 0, 0, 0), htrFrame(2, 0, 3, 0, 0, 0, 0)}),
         "tx=5 ty=6 tz=7 rz=0 ry=0 rx=0", 8},
        {"Rx and Rz only", segment("s", {htrFrame(1, 0, 0, 0, 1, 0, 0), htrFrame(2, 0, 0, 0, 0, 0, -1)}),
         "tx=0 ty=0 tz=0 rz=5 ry=0 rx=6", 7},
        {"everything", segment("s", {htrFrame(1, 1, 0, 0, 0, 2, 0), htrFrame(2, 0, 0, 0, 3, 0, 4)}),
         "tx=5 ty=6 tz=7 rz=8 ry=9 rx=10", 11},
    };
    // Axes are numbered 1 to 3 for X to Z, so this is the ZYX order. Rotation ids are given out in
    // this order, which is why Rz gets 5 and Rx gets 6 when both are used.
    ZtArray<int> order;
    order.setSize(3);
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
    for (const Case& c : cases) {
        ZaMapping mapping;
        int next = 5;
        mapping.addHTRBodyMap(next, 7, order, c.segment);
        EXPECT_EQ(layoutOf(mapping.bodyMap(7)), c.layout) << c.what;
        EXPECT_EQ(next, c.next) << c.what;
        // The mapping's variable count is its highest id in use, one less than the next free id.
        // With next at 8 it is 7; with next still at 5 no id was given out, so it is 0 and not 4.
        EXPECT_EQ(mapping.numSysVars(), c.next - 1 > 4 ? c.next - 1 : 0) << c.what;
    }
}

TEST(ZaHTRConvertTest, AnAxisOutsideOneToThreeAborts)
{
    ZtArray<int> order;
    // The one axis in the order is 4. The segment uses all three rotations, so the axis cannot be
    // passed over as an unused channel.
    order.setSize(1, 4);
    const ZaHTRSegMotion s = segment("s", {htrFrame(1, 0, 0, 0, 1, 1, 1)});
    // The statement runs in a child process, which is expected to abort; the text is matched as a
    // regular expression, hence the escaped full stop.
    EXPECT_DEATH(
        {
            ZaMapping mapping;
            int next = 1;
            mapping.addHTRBodyMap(next, 1, order, s);
        },
        "Invalid dof in switch\\.");
}

// RotationUnits in any case, both ways; other units stop before anything is built or
// touched. The export's own calibration table has no "FT".
TEST(ZaHTRConvertTest, UnitsInBothDirections)
{
    struct Case
    {
        const char* rotation;
        float radians;   // of one file unit; 0: refused
    };
    const Case cases[] = {{"degrees", Deg}, {"Degree", Deg}, {"RADIANS", 1}, {"radian", 1}, {"grads", 0}};
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        // The row's only value is an Rx of 2, so the body has a single variable with id 1, read at
        // index 0. With degrees it must hold about 0.0349, with radians 2.
        const ZaHTRDocument doc = rootsDocument({segment("a", {htrFrame(1, 0, 0, 0, 2, 0, 0)})}, 1, c.rotation);
        Imported in;
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        if (c.radians == 0) {
            EXPECT_EQ(messageTexts(ZtGlobalStatus()),
                      std::vector<std::string>{"Unsupported RotationUnits \"grads\"."});
            EXPECT_TRUE(in.model.isEmpty());
            EXPECT_EQ(in.motion.frameCount(), 0);
        } else {
            EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << c.rotation;
            EXPECT_NEAR(in.motion.frames[0]->operator[](0).value, 2 * c.radians, 1e-6f) << c.rotation;
        }

        ZaHTRDocument out;
        ZtStatusChain status;
        // The exporter gets the same header, so a refused unit is refused here as well. The model
        // is then empty and has no body "a", yet only the unit is reported: units are checked
        // before bodies are looked up.
        ZaBuildHTRDocument(out, doc.header, doc.hierarchy, in.model, in.mapping, in.motion, &status);
        if (c.radians == 0) {
            EXPECT_EQ(messageTexts(status), std::vector<std::string>{"Unsupported RotationUnits \"grads\"."});
            EXPECT_EQ(out.segMotions.count(), 0);
        } else {
            EXPECT_EQ(messageTexts(status), std::vector<std::string>()) << c.rotation;
            ASSERT_EQ(out.segMotions.count(), 1);
            // Radians go back to the file's unit, which must restore the 2 of the original row.
            EXPECT_NEAR(out.segMotions[0].frames[0].rx, 2.0f, 1e-5f) << c.rotation;
        }
    }

    // Translations of one inch in the file's length units.
    struct Length
    {
        const char* units;
        float perInch;   // 0: refused
    };
    // perInch is what a one-inch move must read in the file: 25.4 in millimetres, 1 / 12 in feet.
    // The table covers singular and plural forms and mixed case.
    const Length lengths[] = {{"in", 1}, {"INCHES", 1}, {"Inch", 1}, {"mm", 25.4f}, {"CM", 2.54f},
                              {"feet", 1 / 12.0f}, {"FOOT", 1 / 12.0f}, {"FT", 0}, {"yd", 0}};
    ZaModel model;
    model.addReferenceBody();
    // An identity placement keeps the body's axes equal to its parent's, so the only thing that
    // can change the exported Tx is the unit.
    model.createBody(1, 0, "a", ZtIdentityCoordSystem);
    ZaMapping mapping;
    ZaUnlockedBodyMap map(1);
    map.append(1, 1);
    map.append(2, 2);
    map.append(3, 3);
    mapping.addBodyMap(map);
    ZaMotion motion(3, 1);
    // Variable 1 drives Tx, so the body is moved by one inch in the single frame.
    motion.frames[0]->operator[](0).value = 1.0f;
    ZaTagList hierarchy;
    hierarchy.appendPair(ZaTagPair("a", "GLOBAL"));
    for (const Length& l : lengths) {
        ZaHTRHeader header;
        header.calibrationUnits = l.units;
        header.rotationUnits = "Degrees";
        header.eulerRotationOrder = "XYZ";
        ZaHTRDocument out;
        ZtStatusChain status;
        ZaBuildHTRDocument(out, header, hierarchy, model, mapping, motion, &status);
        if (l.perInch == 0) {
            EXPECT_EQ(messageTexts(status),
                      std::vector<std::string>{"Unsupported CalibrationUnits \"" + std::string(l.units) + "\"."});
            EXPECT_EQ(out.segMotions.count(), 0) << l.units;
            // A refused unit leaves the new document empty, its hierarchy included, and not partly
            // filled.
            EXPECT_EQ(out.hierarchy.count(), 0) << l.units;
        } else {
            EXPECT_EQ(messageTexts(status), std::vector<std::string>()) << l.units;
            ASSERT_EQ(out.segMotions.count(), 1) << l.units;
            EXPECT_FLOAT_EQ(out.segMotions[0].frames[0].tx, l.perInch) << l.units;
        }
    }
}

TEST(ZaHTRConvertTest, HierarchyErrorsStopTheBodies)
{
    ZtGlobalStatus().clear();
    ZaHTRDocument doc;
    // The lower-case spelling still marks a root, which the check for parent id 0 confirms.
    doc.hierarchy.appendPair(ZaTagPair("Root", "global"));
    doc.hierarchy.appendPair(ZaTagPair("Arm", "Nope"));
    doc.hierarchy.appendPair(ZaTagPair("Hand", "Root"));
    ZaModel model;
    ZaBuildHTRBodies(model, doc);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>{"Parent \"Nope\" does not exist for \"Arm\"."});
    ASSERT_TRUE(model.findBody("Root"));
    EXPECT_EQ(model.findBody("Root")->parentId(), 0);
    // Hand's parent does exist, so its absence shows that the walk ended at Arm instead of
    // skipping that one pair.
    EXPECT_FALSE(model.findBody("Hand"));

    // A body the model refuses stops the walk with the model's own error.
    ZtGlobalStatus().clear();
    ZaHTRDocument three;
    for (const char* name : {"A", "B", "C"})
        three.hierarchy.appendPair(ZaTagPair(name, "GLOBAL"));
    ZaModel taken;
    // New bodies are numbered from 1 in hierarchy order. A gets 1, B would get 2, which is
    // occupied, and C is never reached.
    taken.createBody(2, 0, "Taken", ZtIdentityCoordSystem);
    ZaBuildHTRBodies(taken, three);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()),
              std::vector<std::string>{"Unable to add body 2: the model already holds a body with that id."});
    EXPECT_TRUE(taken.findBody("A"));
    EXPECT_FALSE(taken.findBody("C"));

    // The import stops there too: no mapping, no motion.
    ZtGlobalStatus().clear();
    Imported in;
    // With valid rotation units the import gets past the unit check, and two frames are asked for,
    // so the empty motion below is the result of the hierarchy error.
    doc.header.rotationUnits = "degrees";
    doc.header.numFrames = 2;
    ZaImportHTR(in.model, in.mapping, in.motion, doc);
    EXPECT_EQ(in.motion.frameCount(), 0);
    EXPECT_EQ(in.mapping.bodyMapCount(), 0);
    ZtGlobalStatus().clear();
}

// NumFrames below 0 gives no frames; a segment shorter than NumFrames (built so, read
// with its first frames only, or padded by the reader) gives nothing to the frames it
// lacks, neither values nor ids.
TEST(ZaHTRConvertTest, ShortSegmentsAndNegativeFrameCounts)
{
    ZtGlobalStatus().clear();
    {
        const ZaHTRDocument doc = rootsDocument({segment("a", {htrFrame(1, 1, 0, 0, 0, 0, 0)})}, -3, "degrees");
        Imported in;
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
        EXPECT_EQ(in.motion.frameCount(), 0);
        // The frame count does not affect the mapping: the row's Tx still gives the body its three
        // translation ids.
        EXPECT_EQ(in.mapping.numSysVars(), 3);
    }
    {
        // "long" after "short", so a lacking frame read would also set the id last.
        const ZaHTRDocument doc = rootsDocument(
            {segment("long", {htrFrame(2, 1, 0, 0, 0, 0, 0), htrFrame(4, 2, 0, 0, 0, 0, 0),
                              htrFrame(6, 3, 0, 0, 0, 0, 0)}),
             segment("short", {htrFrame(2, 0, 0, 0, 9, 0, 0)})},
            3, "radians");
        Imported in;
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        ASSERT_EQ(in.motion.frameCount(), 3);
        // Frame ids come from the numbers in the rows, not from positions, so they run 2, 4, 6.
        const int ids[] = {2, 4, 6};
        const float tx[] = {1, 2, 3};
        // "long" holds ids 1 to 3, so the Rx of "short" has id 4 and is read at index 3. Its
        // single row fills the first frame and the later two stay at 0.
        const float rx[] = {9, 0, 0};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(in.motion.frames[k]->id, ids[k]);
            EXPECT_FLOAT_EQ((*in.motion.frames[k])[0].value, tx[k]);
            EXPECT_FLOAT_EQ((*in.motion.frames[k])[3].value, rx[k]);
        }
    }
    {
        ZaHTRDocument doc;
        doc.readFileFirstFrames(fixture("zyx.htr").c_str());
        Imported in;
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
        ASSERT_EQ(in.motion.frameCount(), 3);
        // No segment has a row for the second and third frames, so these keep the numbers they had
        // when the motion was created.
        EXPECT_EQ(in.motion.frames[1]->id, 2);
        EXPECT_EQ(in.motion.frames[2]->id, 3);
        // Only Spine's first row moves anything: its Rx is the one variable.
        EXPECT_EQ(in.motion.numSysVars, 1);
        EXPECT_NEAR((*in.motion.frames[0])[0].value, 5 * Deg, 1e-6f);
        EXPECT_EQ((*in.motion.frames[2])[0].value, 0.0f);
    }
    {
        // The reader pads a short section with rest slots (frame number 0); the last
        // segment's would set the id last.
        const std::string text = readFile(fixture("zyx.htr"));
        const size_t cut = text.find("3\t0\t-1\t0\t0\t0\t0\t1\n");
        ASSERT_NE(cut, std::string::npos);
        // The text is cut in front of the third row and continued from the end marker, so the last
        // section is one row short while the header still announces three frames.
        std::istringstream in(text.substr(0, cut) + text.substr(text.find("[EndOfFile]")));
        ZaHTRDocument doc;
        doc.readAll(in);
        ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
        Imported imported;
        ZaImportHTR(imported.model, imported.mapping, imported.motion, doc);
        ASSERT_EQ(imported.motion.frameCount(), 3);
        // The third frame must keep id 3; taking the number from the padded slot would make it 0.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(imported.motion.frames[k]->id, k + 1);
        // Index 9 is id 10, the Ty of LeftLeg. Its base turn of 45 degrees splits a 2.5 cm move
        // along the parent's Y between the body's X and Y axes, and the share along each is 2.5
        // times the square root of one half.
        EXPECT_NEAR((*imported.motion.frames[1])[9].value, 2.5f * Cm * std::sqrt(0.5f), 1e-6f);
        EXPECT_EQ((*imported.motion.frames[2])[9].value, 0.0f);
    }
    ZtGlobalStatus().clear();
}

// NumFrames decides the motion's size: bounded as the reader bounds frame slots.
TEST(ZaHTRConvertTest, TooManyFramesAreRefused)
{
    struct Case
    {
        int numFrames;
        bool withMotion;
        const char* error;
    };
    // The first case is refused for 30000000 x 1 values. In the second the product is 0, yet it is
    // refused too, because frames without variables still count towards the limit.
    const Case cases[] = {
        {30000000, true, "Unable to import HTR motion: 30000000 frames of 1 system variables are more than "
                         "20000000 values."},
        {25000000, false, "Unable to import HTR motion: 25000000 frames of 0 system variables are more than "
                          "20000000 values."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaHTRDocument doc = rootsDocument({segment("a", {htrFrame(1, 0, 0, 0, 1, 0, 0)})}, c.numFrames, "degrees");
        // Without segment motions no body map is built and the variable count is 0, while the
        // header keeps its frame count.
        if (!c.withMotion)
            doc.segMotions.resize(0);
        Imported in;
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>{c.error});
        EXPECT_EQ(in.motion.frameCount(), 0);
    }
    ZtGlobalStatus().clear();
}

TEST(ZaHTRConvertTest, FrameRateFromDataFrameRate)
{
    for (float rate : {0.0f, -5.0f, 120.0f}) {
        ZaHTRDocument doc = rootsDocument({segment("a", {htrFrame(1, 1, 0, 0, 0, 0, 0)})}, 1, "degrees");
        doc.header.dataFrameRate = rate;
        Imported in;
        // A rate is set beforehand to show that it does not outlive the import: with 0 or -5 in
        // the file the motion ends up with no rate at all, not with 24.
        in.motion.setFrameRate(24.0f);
        ZaImportHTR(in.model, in.mapping, in.motion, doc);
        float got = 0;
        EXPECT_EQ(in.motion.getFrameRate(got), rate > 0) << rate;
        if (rate > 0) {
            EXPECT_FLOAT_EQ(got, rate);
        }
    }
}

// The import replaces what the motion held, its frames, variable count and properties,
// and keeps its kind.
TEST(ZaHTRConvertTest, ImportReplacesTheMotionKeepingItsKind)
{
    ZtGlobalStatus().clear();
    ZaHTRDocument doc = rootsDocument({segment("a", {htrFrame(3, 1, 0, 0, 0, 0, 0), htrFrame(4, 2, 0, 0, 0, 0, 0)})},
                                      2, "degrees");
    Imported in;
    // Size, kind and frame rate all differ from what the import will produce, so anything carried
    // over from the old motion would be noticed.
    in.motion = ZaMotion(7, 5);
    in.motion.kind = ZaMotion::BinaryKind;
    in.motion.setFrameRate(24.0f);
    ZaImportHTR(in.model, in.mapping, in.motion, doc);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
    EXPECT_EQ(in.motion.kind, ZaMotion::BinaryKind);
    EXPECT_EQ(in.motion.numSysVars, 3);
    float rate = 0;
    // The document's header sets no data frame rate, so the earlier 24 must be gone and nothing
    // may take its place.
    EXPECT_FALSE(in.motion.getFrameRate(rate));
    ASSERT_EQ(in.motion.frameCount(), 2);
    EXPECT_EQ(in.motion.frames[0]->id, 3);
    EXPECT_EQ(in.motion.frames[1]->id, 4);
    EXPECT_EQ(in.motion.frames[1]->numSysVars(), 3);
    EXPECT_FLOAT_EQ((*in.motion.frames[1])[0].value, 2.0f);
    ZtGlobalStatus().clear();
}

// The mapping alone is the import's.
TEST(ZaHTRConvertTest, MappingAloneMatchesTheImport)
{
    const ZaHTRDocument doc = readFixture();
    Imported in;
    ZaImportHTR(in.model, in.mapping, in.motion, doc);
    ZaMapping alone;
    ZaBuildHTRMapping(alone, doc);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());
    // Both mappings come from the same document, one with bodies and frames built around it and
    // one without, so the ids cannot depend on the rest of the import.
    EXPECT_TRUE(alone == in.mapping);
    EXPECT_EQ(alone.numSysVars(), in.mapping.numSysVars());
}

// A model body without a map exports rest rows with their frame numbers; a missing body
// is an error and the document stays as it was; the rotations of a map with fewer than
// three of them come out as the map's own rotation.
TEST(ZaHTRConvertTest, ExportEdgeCases)
{
    ZaModel model;
    model.addReferenceBody();
    ZtCoordSystem turned;
    turned.rotateZ(0.5f);
    turned.setTranslation(ZtPoint(1, 2, 3));
    model.createBody(1, 0, "still", ZtIdentityCoordSystem);
    model.createBody(2, 0, "turning", turned);
    ZaMapping mapping;
    // The map's rotations are X and then Z, whereas the header asks for zyx. The exporter
    // therefore cannot copy the two values into Rx and Rz and has to work out new angles.
    ZaUnlockedBodyMap map(2);
    map.append(4, 1);   // rx
    map.append(6, 2);   // rz: no Y rotation in the map at all
    mapping.addBodyMap(map);
    ZaMotion motion(2, 2);
    // Frame numbers that are neither consecutive nor equal to the positions show whether the
    // exporter takes them from the frames.
    motion.frames[0]->id = 3;
    motion.frames[1]->id = 8;
    (*motion.frames[1])[0].value = 0.3f;
    (*motion.frames[1])[1].value = -0.7f;
    motion.setFrameRate(50.0f);

    ZaHTRHeader header;
    header.calibrationUnits = "in";
    header.rotationUnits = "radians";
    header.eulerRotationOrder = "zyx";
    // Deliberately different from the two segments exported: the header's own count is kept as
    // given, as checked below.
    header.numSegments = 7;
    header.numFrames = 2;
    ZaTagList hierarchy;
    hierarchy.appendPair(ZaTagPair("still", "GLOBAL"));
    hierarchy.appendPair(ZaTagPair("turning", "still"));

    ZaHTRDocument doc;
    ZtStatusChain status;
    ZaBuildHTRDocument(doc, header, hierarchy, model, mapping, motion, &status);
    ASSERT_EQ(messageTexts(status), std::vector<std::string>());
    EXPECT_EQ(doc.header.numSegments, 7);
    // The rate is taken from the motion, since the header passed in did not set one.
    EXPECT_FLOAT_EQ(doc.header.dataFrameRate, 50.0f);
    EXPECT_EQ(doc.hierarchy.count(), 2);
    ASSERT_EQ(doc.segMotions.count(), 2);
    const ZaHTRSegMotion& still = doc.segMotions[0];
    ASSERT_EQ(still.frames.count(), 2);
    for (int f = 0; f < 2; ++f) {
        const ZaHTRFrame& r = still.frames[f];
        EXPECT_EQ(r.frame, f == 0 ? 3 : 8);
        EXPECT_EQ(std::vector<float>({r.tx, r.ty, r.tz, r.rx, r.ry, r.rz, r.sf}),
                  std::vector<float>({0, 0, 0, 0, 0, 0, 1}));
    }
    const ZaHTRBasePosition& base = *doc.basePositions[1];
    // The base position comes from the body's rest placement, and the bone length is written as 0.
    EXPECT_EQ(std::vector<float>({base.tx, base.ty, base.tz, base.boneLength}), std::vector<float>({1, 2, 3, 0}));
    EXPECT_NEAR(base.rz, 0.5f, 1e-6f);

    // Rebuilding the exported angles in the header's order gives the map's rotation.
    const ZaHTRFrame& r = doc.segMotions[1].frames[1];
    ZtMatrix3 exported;
    exported.setFromEuler(ZtPoint(r.rx, r.ry, r.rz), 3, 2, 1);
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, *motion.frames[1], *mapping.bodyMap(2));
    ZtMatrix3 expected;
    local.getRotation(expected);
    EXPECT_TRUE(exported.isClose(expected));

    // A segment naming no body: the error, and the document unchanged.
    std::ostringstream before;
    // The document's written form serves as a snapshot, so a change to any value that the writer
    // puts out would be seen.
    doc.write(before);
    // The bad pair stands last, after two segments that can be exported, so a document filled step
    // by step would already have changed when the error came.
    hierarchy.appendPair(ZaTagPair("ghost", "still"));
    ZaBuildHTRDocument(doc, header, hierarchy, model, mapping, motion, &status);
    EXPECT_EQ(messageTexts(status),
              std::vector<std::string>{"Unable to export HTR segment \"ghost\": the model has no body of that name."});
    std::ostringstream after;
    doc.write(after);
    EXPECT_EQ(after.str(), before.str());

    // An unknown letter and too few axes are both refused. The hierarchy still names "ghost", but
    // only the order is reported, so the order is checked before the segments.
    for (const char* order : {"XYQ", "XY", ""}) {
        // The chain still holds the message of the previous export, which would otherwise be part
        // of the comparison.
        status.clear();
        header.eulerRotationOrder = order;
        ZaBuildHTRDocument(doc, header, hierarchy, model, mapping, motion, &status);
        EXPECT_EQ(messageTexts(status),
                  std::vector<std::string>{"Unsupported EulerRotationOrder \"" + std::string(order) + "\"."});
    }
}

// Import, export with the file's own header and hierarchy, save and read again: the ZYX
// file's base positions and rows come back within float tolerance.
TEST(ZaHTRConvertTest, ImportExportRoundTrip)
{
    const ZaHTRDocument doc = readFixture();
    Imported in;
    ZaImportHTR(in.model, in.mapping, in.motion, doc);
    ZaHTRDocument out;
    // The global chain is passed as the export's status, so one check covers the import and the
    // export together.
    ZaBuildHTRDocument(out, doc.header, doc.hierarchy, in.model, in.mapping, in.motion, &ZtGlobalStatus());
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());

    ScratchDir dir;
    out.writeFile(dir.at("back.htr").c_str(), "round trip");
    ZaHTRDocument back;
    back.readFile(dir.at("back.htr").c_str());
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());

    // The document is compared in memory and again after being written and read, so a failure in
    // the second pass alone points to the file format and not to the conversion.
    for (const ZaHTRDocument* d : {&out, &back}) {
        EXPECT_TRUE(d->hierarchy == doc.hierarchy);
        // The counts are asserted first because the loops below index both documents by the
        // original's count.
        ASSERT_EQ(d->basePositions.count(), doc.basePositions.count());
        for (int i = 0; i < doc.basePositions.count(); ++i) {
            const ZaHTRBasePosition& a = *doc.basePositions[i];
            const ZaHTRBasePosition& b = *d->basePositions[i];
            EXPECT_EQ(std::string(b.name.chars()), a.name.chars());
            // The bone length is not among the values compared.
            const float va[] = {a.tx, a.ty, a.tz, a.rx, a.ry, a.rz};
            const float vb[] = {b.tx, b.ty, b.tz, b.rx, b.ry, b.rz};
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(vb[k], va[k], 1e-3f) << a.name.chars() << " value " << k;
        }
        ASSERT_EQ(d->segMotions.count(), doc.segMotions.count());
        for (int s = 0; s < doc.segMotions.count(); ++s) {
            const ZaHTRSegMotion& a = doc.segMotions[s];
            const ZaHTRSegMotion& b = d->segMotions[s];
            EXPECT_EQ(std::string(b.name.chars()), a.name.chars());
            ASSERT_EQ(b.frames.count(), a.frames.count());
            for (int f = 0; f < a.frames.count(); ++f) {
                const ZaHTRFrame& x = a.frames[f];
                const ZaHTRFrame& y = b.frames[f];
                EXPECT_EQ(y.frame, x.frame);
                // Rows are held to 1e-4, tighter than the 1e-3 of the base positions, and the
                // scale factor is included as the seventh value.
                const float vx[] = {x.tx, x.ty, x.tz, x.rx, x.ry, x.rz, x.sf};
                const float vy[] = {y.tx, y.ty, y.tz, y.rx, y.ry, y.rz, y.sf};
                for (int k = 0; k < 7; ++k)
                    EXPECT_NEAR(vy[k], vx[k], 1e-4f) << a.name.chars() << " frame " << x.frame << " value " << k;
            }
        }
    }
    // The rate survives the whole path: from the fixture's header into the motion, from there into
    // the exported header, and through the file.
    EXPECT_FLOAT_EQ(back.header.dataFrameRate, 30.0f);
    ZtGlobalStatus().clear();
}

}  // namespace
