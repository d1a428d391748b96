/*
 * Checks the conversion of BVH documents into a model, a mapping and a motion, and back. Import
 * tests hand a document, read from a fixture or built in code, to ZaImportBVH and inspect the
 * bodies, body maps and frames it fills in; export tests build those three by hand and inspect the
 * document that ZaBuildBVHDocument produces. The round trips chain both directions through a
 * written file and compare the two ends. A last test bakes rest rotations into a mapping and
 * compares poses. Import and file reading report to the shared ZtGlobalStatus chain, so it must be
 * empty before a step whose messages are checked.
 */
#include "ZaBVHConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "anim/formats/FormatsTestSupport.h"
#include "anim/motion/MotionTestUtil.h"
#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// Channel names joined by single blanks, in channel order. That order is also the order of the
// joint's values in a row, so comparing this string checks both.
std::string channelsOf(const ZaBVHJoint& joint)
{
    std::string out;
    for (int i = 0; i < joint.channels.count(); ++i)
        out += std::string(i ? " " : "") + ZaBVHChannelName(joint.channels[i]);
    return out;
}

// The joints in pre-order.
void collect(const ZaBVHJoint& joint, std::vector<const ZaBVHJoint*>& out)
{
    // The parent goes in before its children, which makes index i of the list the joint of body id
    // i + 1. expectRoundTrip depends on that.
    out.push_back(&joint);
    for (int i = 0; i < joint.children.count(); ++i)
        collect(joint.children[i], out);
}

// The pointers lead into doc, so it must outlive the result and its joint arrays must not change
// meanwhile.
std::vector<const ZaBVHJoint*> jointsOf(const ZaBVHDocument& doc)
{
    std::vector<const ZaBVHJoint*> out;
    for (int i = 0; i < doc.roots.count(); ++i)
        collect(doc.roots[i], out);
    return out;
}

ZaBVHDocument readDocument(const std::string& path)
{
    // Messages left by an earlier step would otherwise fail the check below. That check is an
    // EXPECT because ASSERT macros need a function that returns void.
    ZtGlobalStatus().clear();
    ZaBVHDocument doc;
    doc.readFile(path.c_str());
    EXPECT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << path;
    return doc;
}

ZaBVHFrame row(std::initializer_list<float> values)
{
    ZaBVHFrame f;
    for (float v : values)
        f.values.append(v);
    return f;
}

// A root joint of the given offset and channels.
ZaBVHJoint joint(const char* name, const ZtPoint& offset, std::initializer_list<ZaBVHJoint::Channel> channels)
{
    // Has no children yet. The caller appends them, or appends the result to another joint's
    // children to nest it.
    ZaBVHJoint j;
    j.name = name;
    j.offset = offset;
    for (ZaBVHJoint::Channel c : channels)
        j.channels.append(c);
    return j;
}

// The three targets of one import, empty until ZaImportBVH fills them.
struct Imported
{
    ZaModel model;
    ZaMapping mapping;
    ZaMotion motion;
};

// World position of a body's origin in the frame with the given id. Both lookups are dereferenced
// unchecked, so the body and the frame must exist.
ZtPoint worldOrigin(const Imported& in, int bodyId, int frameId)
{
    ZtCoordSystem world;
    ZaWorldCoordSystem(world, *in.model.body(bodyId), in.mapping, *in.motion.findFrame(frameId));
    return world.translation();
}

// Bodies in pre-order with blanks and repeated names mended, end-site and stick bones, one
// variable per channel in walk order.
TEST(ZaBVHConvertTest, ImportBuildsBodiesMapsAndFrames)
{
    const ZaBVHDocument doc = readDocument(fixture("legs.bvh"));
    Imported in;
    ZaImportBVH(in.model, in.mapping, in.motion, doc, true, 1.0f);
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>());

    struct Expected
    {
        int id;
        const char* name;
        int parent;
        const char* layout;
    };
    // Variables are numbered on through the whole walk: 1 to 6 for Hips, 7 to 9 for Left_Leg, up
    // to 16 for Spine. A bare 0 is a locked axis. Rotations carry the factor pi/180, about
    // 0.0174533, from degrees to radians. Position channels subtract the joint's offset, 35 for
    // Hips and 5 for Spine, because the rest transform already adds it.
    const Expected bodies[] = {
        {1, "Hips", 0,
         "tx=1 ty=(-35+2*1) tz=3 rz=(0+4*0.0174533) rx=(0+5*0.0174533) ry=(0+6*0.0174533)"},
        {2, "Left_Leg", 1, "tx=0 ty=0 tz=0 rz=(0+7*0.0174533) rx=(0+8*0.0174533) ry=(0+9*0.0174533)"},
        {3, "Knee1", 2, "tx=0 ty=0 tz=0 rz=0 ry=0 rx=(0+10*0.0174533)"},
        {4, "Right_Leg", 1, "tx=0 ty=0 tz=0 rz=(0+11*0.0174533) rx=(0+12*0.0174533) ry=(0+13*0.0174533)"},
        {5, "Knee2", 4, "tx=0 ty=0 tz=0 rz=0 ry=0 rx=(0+14*0.0174533)"},
        {6, "Spine", 1, "tx=0 ry=(0+15*0.0174533) rx=0 ty=(-5+16*1) tz=0 rz=0"},
    };
    EXPECT_EQ(in.model.bodyCount(), 6);
    for (const Expected& e : bodies) {
        const ZaBody* b = in.model.body(e.id);
        ASSERT_TRUE(b) << e.id;
        EXPECT_EQ(std::string(b->name().chars()), e.name);
        EXPECT_EQ(b->parentId(), e.parent) << e.name;
        EXPECT_EQ(layoutOf(in.mapping.bodyMap(e.id)), e.layout) << e.name;
    }
    EXPECT_EQ(in.mapping.numSysVars(), 16);
    // The joint offset becomes the body's rest translation, and the rest rotation stays identity.
    ZtCoordSystem leg;
    in.model.body(2)->localTransform(leg);
    EXPECT_TRUE(leg.isClose(ZtCoordSystem(ZtIdentityMatrix3, ZtPoint(3, -4, 0))));

    // An end site is a bone to it; bodies with children get stick bones; a leaf without an
    // end site has none. All of the one bone material.
    const ZaMaterial* material = in.model.findMaterial("bone_material");
    ASSERT_TRUE(material);
    ASSERT_EQ(in.model.body(3)->bones().count(), 1);
    EXPECT_EQ(in.model.body(3)->bones()[0]->end, ZtPoint(0, -8, 1));
    EXPECT_EQ(in.model.body(3)->bones()[0]->materialId, material->id);
    // A body with several children may hold more than one bone, so just the first is pinned down.
    ASSERT_GE(in.model.body(1)->bones().count(), 1);
    EXPECT_EQ(in.model.body(1)->bones()[0]->end, ZtPoint(0, -1, 0));   // mean of the three children
    EXPECT_EQ(in.model.body(6)->bones().count(), 0);

    // Values stay in the file's units; the maps convert them.
    ASSERT_EQ(in.motion.frameCount(), 3);
    EXPECT_EQ(in.motion.numSysVars, 16);
    // Frames are indexed from 0 while their ids start at 1.
    EXPECT_EQ(in.motion.frames[2]->id, 3);
    // Index 3 is variable 4, the Zrotation of Hips: the 10 degrees of the file, not 0.1745
    // radians.
    EXPECT_FLOAT_EQ((*in.motion.frames[1])[3].value, 10.0f);
    float rate = 0;
    EXPECT_TRUE(in.motion.getFrameRate(rate));
    EXPECT_FLOAT_EQ(rate, 25.0f);
    // The root's Yposition is where its origin is: 36 above the reference body.
    const ZtPoint hips = worldOrigin(in, 1, 1);
    EXPECT_NEAR(hips.y, 36.0f, 1e-5f);
    const ZtPoint moved = worldOrigin(in, 1, 2);
    EXPECT_NEAR(moved.x, 1.5f, 1e-5f);
    EXPECT_NEAR(moved.y, 36.5f, 1e-5f);
    EXPECT_NEAR(moved.z, -2.0f, 1e-5f);
    ZtGlobalStatus().clear();
}

// Position channels: with the offset included, scaled or not.
TEST(ZaBVHConvertTest, PositionChannelsAndTheOffset)
{
    struct Case
    {
        bool includeOffset;
        float scale;
        float offsetY;
        const char* ty;      // the Y translation as layoutOf writes it
        float originY;       // of the root for the value 36
    };
    // The origin is the scaled offset plus the map's translation. Included, scale 1: 35 + (-35 +
    // 36) = 36. Not included: 35 + 36 = 71. Included, scale 2: 70 + (-70 + 72) = 72. Not included,
    // scale 2: 70 + 72 = 142. With neither an offset to subtract nor a scale to apply, the
    // variable drives the axis directly and the layout is a plain ty=1.
    const Case cases[] = {
        {true, 1, 35, "ty=(-35+1*1)", 36},
        {false, 1, 35, "ty=1", 71},
        {true, 2, 35, "ty=(-70+1*2)", 72},
        {true, 1, 0, "ty=1", 36},
        {false, 2, 35, "ty=(-0+1*2)", 142},
    };
    for (const Case& c : cases) {
        ZaBVHDocument doc;
        doc.roots.append(joint("root", ZtPoint(0, c.offsetY, 0), {ZaBVHJoint::Yposition}));
        doc.frames.append(row({36}));
        doc.frameTime = 0.5f;
        Imported in;
        ZaImportBVH(in.model, in.mapping, in.motion, doc, c.includeOffset, c.scale);
        const std::string layout = layoutOf(in.mapping.bodyMap(1));
        // A substring search, since the layout also lists the other axes of the body.
        EXPECT_NE(layout.find(c.ty), std::string::npos) << layout;
        EXPECT_NEAR(worldOrigin(in, 1, 1).y, c.originY, 1e-4f) << c.ty;
    }
}

TEST(ZaBVHConvertTest, AChannelCodeOutsideTheSixAborts)
{
    ZaBVHDocument doc;
    doc.roots.append(joint("root", ZtPoint(0, 0, 0), {static_cast<ZaBVHJoint::Channel>(6)}));
    // The block runs in a child process, so the abort ends that process and the test run goes on.
    // The pattern is matched against the child's error output, with the dot escaped to stand for
    // itself.
    EXPECT_DEATH(
        {
            ZaMapping mapping;
            mapping.addBVHBodyMaps(doc, true, 1.0f);
        },
        "invalid axis\\.");
}

// A body the model refuses stops the bodies there, with the model's own error, and the
// import goes no further.
TEST(ZaBVHConvertTest, ARefusedBodyStopsTheImport)
{
    ZtGlobalStatus().clear();
    const ZaBVHDocument doc = readDocument(fixture("legs.bvh"));
    Imported in;
    // Id 3 belongs to the third joint in pre-order, Knee1. Bodies 1 and 2 are therefore made
    // before the clash and body 4 is not reached.
    in.model.createBody(3, 0, "Taken", ZtIdentityCoordSystem);
    ZaImportBVH(in.model, in.mapping, in.motion, doc, true, 1.0f);
    EXPECT_EQ(messageTexts(ZtGlobalStatus()),
              std::vector<std::string>{"Unable to add body 3: the model already holds a body with that id."});
    // Nothing is rolled back: bodies made before the refusal stay in the model, while bones, maps
    // and frames, which come after all bodies, are absent.
    EXPECT_TRUE(in.model.body(2));
    EXPECT_FALSE(in.model.body(4));
    EXPECT_EQ(in.model.body(1)->bones().count(), 0);   // no stick bones either
    EXPECT_EQ(in.mapping.bodyMapCount(), 0);
    EXPECT_EQ(in.motion.frameCount(), 0);
    ZtGlobalStatus().clear();
}

// Frames from rows: ids from 1, as many values as the first row (missing ones 0), and a
// rate only for a frame time above 0.
TEST(ZaBVHConvertTest, MotionFromRows)
{
    struct Case
    {
        const char* what;
        float frameTime;
        std::vector<ZaBVHFrame> rows;
        float rate;   // 0: none
    };
    // The 1e-45 case is above 0 but so small that its reciprocal overflows a float, so it must
    // count as having no rate. The last case gives 1 / 0.04 = 25.
    const Case cases[] = {
        {"no rows", 0.04f, {}, 0},
        {"frame time 0", 0.0f, {row({1, 2})}, 0},
        {"negative frame time", -0.5f, {row({1, 2})}, 0},
        {"frame time too small for a rate", 1e-45f, {row({1, 2})}, 0},
        {"frame time 1/25", 0.04f, {row({1, 2})}, 25},
    };
    for (const Case& c : cases) {
        ZaBVHDocument doc;
        doc.frameTime = c.frameTime;
        for (const ZaBVHFrame& r : c.rows)
            doc.frames.append(r);
        ZaMotion motion;
        motion.setFromBVH(doc);
        EXPECT_EQ(motion.frameCount(), static_cast<int>(c.rows.size())) << c.what;
        float rate = 0;
        EXPECT_EQ(motion.getFrameRate(rate), c.rate > 0) << c.what;
        // The rate is kept as the FRAME_RATE property, which has to read as empty when there is
        // none.
        EXPECT_EQ(motion.getProperty("FRAME_RATE").length() > 0, c.rate > 0) << c.what;
        if (c.rate > 0) {
            EXPECT_FLOAT_EQ(rate, c.rate) << c.what;
        }
    }

    // The first row sets the width to 3, so the second is padded with a 0 and the 9 of the third
    // is dropped.
    ZaBVHDocument ragged;
    ragged.frames.append(row({1, 2, 3}));
    ragged.frames.append(row({4, 5}));
    ragged.frames.append(row({6, 7, 8, 9}));
    // Run on an empty motion and on one that already holds a frame, because setFromBVH adds to
    // what is there.
    for (bool empty : {true, false}) {
        ZaMotion motion;
        // Frame 10 survives, which makes four frames. The new ids 1 to 3 sort before it, so they
        // are found at indexes 0 to 2 in both runs.
        if (!empty)
            motion.insertFrame(ZaFrame(10, 3));
        motion.setFromBVH(ragged);
        const int first = empty ? 0 : 0;
        ASSERT_EQ(motion.frameCount(), empty ? 3 : 4);
        EXPECT_EQ(motion.numSysVars, 3);
        const float expected[3][3] = {{1, 2, 3}, {4, 5, 0}, {6, 7, 8}};
        for (int f = 0; f < 3; ++f) {
            const ZaFrame& frame = *motion.frames[first + f];
            EXPECT_EQ(frame.id, f + 1);
            ASSERT_EQ(frame.count(), 3);
            for (int v = 0; v < 3; ++v)
                EXPECT_EQ(frame[v].value, expected[f][v]) << "frame " << f + 1;
        }
    }
}

// A model of one body whose map rotates about Z, then X (as radians), and moves along Y.
struct ExportFixture
{
    ExportFixture()
    {
        // Body 0, the parent that the body below names.
        model.addReferenceBody();
        ZtCoordSystem rest;
        rest.setTranslation(ZtPoint(0, 10, 0));
        model.createBody(1, 0, "root", rest);
        // Each append takes an axis number and a variable number. Axes 1 to 3 are translations
        // along X, Y, Z and 4 to 6 rotations about them; variable 0 locks the axis. The order of
        // the appends becomes the order of the exported channels.
        ZaUnlockedBodyMap map(1);
        map.append(6, 1);   // rz
        map.append(4, 2);   // rx
        map.append(2, 3);   // ty
        map.append(5, 0);   // ry, locked: no channel
        mapping.addBodyMap(map);
    }

    // One frame per id with three values: rz is 0.5 radians, rx is the id itself in radians, ty is
    // 1.
    ZaMotion motion(std::initializer_list<int> ids)
    {
        ZaMotion m;
        for (int id : ids) {
            ZaFrame f(id, 3);
            f[0].value = 0.5f;
            f[1].value = static_cast<float>(id);
            f[2].value = 1.0f;
            m.insertFrame(f);
        }
        return m;
    }

    ZaModel model;
    ZaMapping mapping;
};

// Rows for every frame id from 1 to the last: present ids only, or with fillGaps every
// id (a gap repeats the frame before); ids below 1 never; a motion without frames none.
TEST(ZaBVHConvertTest, ExportRowsWithAndWithoutGaps)
{
    ExportFixture fx;
    struct Case
    {
        std::vector<int> ids;
        bool fillGaps;
        std::vector<float> rxPerRow;   // degrees of the X rotation, one per row
    };
    // 180 / pi, the factor from the motion's radians to the degrees of a BVH row.
    const float d = 57.2957763671875f;
    // Ids 1, 2, 5 with gaps filled give five rows, where rows 3 and 4 repeat frame 2. Ids 3, 4
    // give four rows, the first two borrowed from frame 3. With -1, 0, 2 row 1 takes frame -1, the
    // first of the motion, and not frame 0. When the last id is below 1 there are no rows.
    const Case cases[] = {
        {{1, 2, 5}, false, {1 * d, 2 * d, 5 * d}},
        {{1, 2, 5}, true, {1 * d, 2 * d, 2 * d, 2 * d, 5 * d}},
        {{3, 4}, true, {3 * d, 3 * d, 3 * d, 4 * d}},
        {{-1, 0, 2}, false, {2 * d}},
        {{-1, 0, 2}, true, {-1 * d, 2 * d}},   // before any frame: the first
        {{-2, 0}, true, {}},
        {{}, true, {}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        ZaMotion motion;
        for (int id : c.ids) {
            ZaFrame f(id, 3);
            // The id goes into the rx variable, so a row's second value tells which frame it was
            // taken from.
            f[1].value = static_cast<float>(id);
            motion.insertFrame(f);
        }
        ZaBVHDocument doc;
        ZtStatusChain status;
        // After the motion come fillRotations, fillGaps, the frame time, the scale and addOffsets.
        // Errors go to the local chain passed last, so the global one plays no part here.
        ZaBuildBVHDocument(doc, fx.model, fx.mapping, motion, false, c.fillGaps, 0.1f, 1.0f, true, &status);
        EXPECT_EQ(messageTexts(status), std::vector<std::string>());
        ASSERT_EQ(doc.frames.count(), static_cast<int>(c.rxPerRow.size())) << c.ids.size() << c.fillGaps;
        for (int r = 0; r < doc.frames.count(); ++r) {
            ASSERT_EQ(doc.frames[r].values.count(), 3);
            EXPECT_FLOAT_EQ(doc.frames[r].values[1], c.rxPerRow[r]) << "row " << r;
        }
        // The frame time is set even when no row results.
        EXPECT_FLOAT_EQ(doc.frameTime, 0.1f);
    }
}

TEST(ZaBVHConvertTest, ExportChannelsOffsetsAndEndSites)
{
    ExportFixture fx;
    ZaMotion motion = fx.motion({1});
    struct Case
    {
        bool fillRotations;
        bool addOffsets;
        float scale;
        const char* channels;
        std::vector<float> values;
    };
    const float d = 57.2957763671875f;
    // The single frame has id 1, so rx is 1 radian, or d degrees. The Y value is 10 + 1 = 11 with
    // the rest offset added, 1 without it, and (10 + 1) * 2 = 22 at scale 2. The locked ry appears
    // just with fillRotations, after the existing channels and with value 0.
    const Case cases[] = {
        {false, true, 1, "Zrotation Xrotation Yposition", {0.5f * d, d, 11}},
        {true, true, 1, "Zrotation Xrotation Yposition Yrotation", {0.5f * d, d, 11, 0}},
        {false, false, 1, "Zrotation Xrotation Yposition", {0.5f * d, d, 1}},
        {false, true, 2, "Zrotation Xrotation Yposition", {0.5f * d, d, 22}},
    };
    for (const Case& c : cases) {
        ZaBVHDocument doc;
        ZaBuildBVHDocument(doc, fx.model, fx.mapping, motion, c.fillRotations, false, 0.1f, c.scale, c.addOffsets,
                           nullptr);
        ASSERT_EQ(doc.roots.count(), 1);
        EXPECT_EQ(std::string(doc.roots[0].name.chars()), "root");
        EXPECT_EQ(channelsOf(doc.roots[0]), c.channels);
        // The joint's offset is scaled too, and it is written whether or not addOffsets puts it
        // into the position values as well.
        EXPECT_EQ(doc.roots[0].offset, ZtPoint(0, 10 * c.scale, 0));
        ASSERT_EQ(doc.frames.count(), 1);
        ASSERT_EQ(doc.frames[0].values.count(), static_cast<int>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(doc.frames[0].values[static_cast<int>(i)], c.values[i]) << c.channels << " " << i;
    }

    // A body map without rotations gets all three with fillRotations, in X, Y, Z order.
    {
        ZaModel model;
        model.addReferenceBody();
        model.createBody(1, 0, "a", ZtIdentityCoordSystem);
        ZaMapping mapping;
        ZaUnlockedBodyMap map(1);
        map.append(1, 1);
        mapping.addBodyMap(map);
        ZaBVHDocument doc;
        // An empty motion is enough here, as channels come from the mapping and not from frames.
        ZaBuildBVHDocument(doc, model, mapping, ZaMotion(), true, false, 0.1f, 1, true, nullptr);
        EXPECT_EQ(channelsOf(doc.roots[0]), "Xposition Xrotation Yrotation Zrotation");
    }

    // End sites: a leaf with exactly one bone not ending at the origin, scaled.
    struct Site
    {
        std::vector<ZtPoint> boneEnds;
        bool withChild;
        bool endSite;
    };
    // In order: the plain case, a bone ending at the origin, two bones, no bone, and a body whose
    // child rules out an end site although its bone would qualify.
    const Site sites[] = {
        {{ZtPoint(1, 2, 3)}, false, true},
        {{ZtPoint(0, 0, 0)}, false, false},
        {{ZtPoint(1, 2, 3), ZtPoint(0, 1, 0)}, false, false},
        {{}, false, false},
        {{ZtPoint(1, 2, 3)}, true, false},
    };
    for (const Site& s : sites) {
        ZaModel model;
        model.addReferenceBody();
        model.createBody(1, 0, "leaf", ZtIdentityCoordSystem);
        if (s.withChild)
            model.createBody(2, 1, "child", ZtIdentityCoordSystem);
        for (const ZtPoint& end : s.boneEnds) {
            ZaBone bone;
            bone.bodyId = 1;
            bone.end = end;
            model.addBone(bone);
        }
        ZaBVHDocument doc;
        // Neither a body map nor a frame is needed for a joint to appear. Scale 2 turns the bone
        // end (1, 2, 3) into the end site (2, 4, 6).
        ZaBuildBVHDocument(doc, model, ZaMapping(), ZaMotion(), false, false, 0.1f, 2, true, nullptr);
        ASSERT_EQ(doc.roots.count(), 1);
        EXPECT_EQ(bool(doc.roots[0].endSite), s.endSite) << s.boneEnds.size() << s.withChild;
        if (s.endSite) {
            EXPECT_EQ(*doc.roots[0].endSite, ZtPoint(2, 4, 6));
        }
        EXPECT_EQ(doc.roots[0].children.count(), s.withChild ? 1 : 0);
    }
}

// A hierarchy deeper than a BVH file may nest, or more rows than one may hold: the error,
// and the document as it was.
TEST(ZaBVHConvertTest, ExportRefusesWhatAFileCannotHold)
{
    ZaBVHDocument kept;
    kept.roots.append(joint("kept", ZtPoint(0, 0, 0), {ZaBVHJoint::Xrotation}));
    kept.frames.append(row({1}));
    kept.frameTime = 0.25f;
    // Comparing the written text covers hierarchy, frame time and rows at once, so a partial
    // change to the document would show.
    auto written = [](const ZaBVHDocument& doc) {
        std::ostringstream out;
        doc.write(out);
        return out.str();
    };
    const std::string before = written(kept);

    ZaModel deep;
    deep.addReferenceBody();
    // A single chain in which each body hangs from the one before. Body b1 is at level 1, so b256
    // just fits and b257 is the first one refused.
    for (int id = 1; id <= 300; ++id)
        deep.createBody(id, id - 1, ("b" + std::to_string(id)).c_str(), ZtIdentityCoordSystem);
    ZtStatusChain status;
    ZaBuildBVHDocument(kept, deep, ZaMapping(), ZaMotion(), false, false, 0.1f, 1, true, &status);
    EXPECT_EQ(messageTexts(status),
              std::vector<std::string>{"Unable to export body \"b257\" to BVH: it is nested more than 256 levels deep."});
    EXPECT_EQ(written(kept), before);

    ExportFixture fx;
    // The motion holds two frames, but filling the gap between their ids would take 20000000 rows.
    // The limit applies to the rows to be written.
    ZaMotion motion = fx.motion({1, 20000000});
    status.clear();
    ZaBuildBVHDocument(kept, fx.model, fx.mapping, motion, false, true, 0.1f, 1, true, &status);
    EXPECT_EQ(messageTexts(status), std::vector<std::string>{
                                        "Unable to export BVH motion: 20000000 frames are more than a BVH file can "
                                        "hold (10000000)."});
    EXPECT_EQ(written(kept), before);
    status.clear();
    // The same motion without gap filling needs two rows, so it passes, and this time the result
    // replaces the kept document.
    ZaBuildBVHDocument(kept, fx.model, fx.mapping, motion, false, false, 0.1f, 1, true, &status);
    EXPECT_EQ(messageTexts(status), std::vector<std::string>());
    EXPECT_EQ(kept.frames.count(), 2);
}

// Import, export, save, read and import again: joint names (after the blank and
// numbering rules), channel layout, offsets, end sites, values and the mapping survive.
void expectRoundTrip(const ZaBVHDocument& doc, const std::string& what)
{
    // Callers must enter with an empty global chain, or the first assertion fails on their
    // messages. The document also needs one value per channel in each row, since row lengths are
    // compared at the end.
    Imported first;
    ZaImportBVH(first.model, first.mapping, first.motion, doc, true, 1.0f);
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << what;
    ZaBVHDocument exported;
    // Import took the offset out of the position values and addOffsets puts it back, so both must
    // be on for the values to return unchanged. Rotations are not filled in, which would add
    // channels the source lacks.
    ZaBuildBVHDocument(exported, first.model, first.mapping, first.motion, false, false, doc.frameTime, 1.0f, true,
                       &ZtGlobalStatus());
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << what;

    ScratchDir dir;
    exported.writeFile(dir.at("back.bvh").c_str());
    const ZaBVHDocument back = readDocument(dir.at("back.bvh"));
    Imported second;
    ZaImportBVH(second.model, second.mapping, second.motion, back, true, 1.0f);
    ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << what;

    const std::vector<const ZaBVHJoint*> a = jointsOf(doc);
    const std::vector<const ZaBVHJoint*> b = jointsOf(back);
    ASSERT_EQ(b.size(), a.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        const int id = static_cast<int>(i) + 1;
        // Names are compared with those of the first import, as the source may hold blanks or
        // duplicates. The second import must leave the mended names alone.
        const std::string name = first.model.body(id)->name().chars();
        EXPECT_EQ(std::string(b[i]->name.chars()), name) << what;
        EXPECT_EQ(std::string(second.model.body(id)->name().chars()), name) << what;
        EXPECT_EQ(channelsOf(*b[i]), channelsOf(*a[i])) << what << " " << name;
        EXPECT_TRUE(b[i]->offset.isClose(a[i]->offset)) << what << " " << name;
        // A bone ending at the origin exports no end site, so a zero end site in the source is
        // expected to vanish.
        const bool site = a[i]->endSite && !(*a[i]->endSite == ZtPoint(0, 0, 0));
        EXPECT_EQ(bool(b[i]->endSite), site) << what << " " << name;
        if (site && b[i]->endSite) {
            EXPECT_TRUE(b[i]->endSite->isClose(*a[i]->endSite)) << what << " " << name;
        }
    }
    EXPECT_TRUE(second.mapping == first.mapping) << what;
    EXPECT_NEAR(back.frameTime, doc.frameTime, 5e-7f) << what;   // written with six decimals
    ASSERT_EQ(back.frames.count(), doc.frames.count()) << what;
    for (int f = 0; f < doc.frames.count(); ++f) {
        ASSERT_EQ(back.frames[f].values.count(), doc.frames[f].values.count()) << what;
        for (int v = 0; v < doc.frames[f].values.count(); ++v) {
            const float x = doc.frames[f].values[v];
            // Angles pass from degrees to radians and back in float and then through decimal text,
            // so the tolerance grows with the value: about 3.8e-4 for 180.
            ASSERT_NEAR(back.frames[f].values[v], x, 2e-5f + 2e-6f * std::fabs(x))
                << what << " frame " << f + 1 << " value " << v;
        }
    }
}

TEST(ZaBVHConvertTest, RoundTripOfSmallFixtures)
{
    expectRoundTrip(readDocument(fixture("legs.bvh")), "legs.bvh");

    // Duplicate names that differ only by their blanks, a root without channels and a
    // second root.
    ZaBVHDocument doc;
    // The root takes no value from a row. In the first row 10 is the child's Xrotation, 0.5 its
    // Zposition and -20 the Yrotation of the second root.
    ZaBVHJoint a = joint("a b", ZtPoint(1, 2, 3), {});
    a.children.append(joint("a_b", ZtPoint(0, 1, 0), {ZaBVHJoint::Xrotation, ZaBVHJoint::Zposition}));
    doc.roots.append(a);
    doc.roots.append(joint("c", ZtPoint(0, 0, 0), {ZaBVHJoint::Yrotation}));
    doc.frames.append(row({10, 0.5f, -20}));
    doc.frames.append(row({11, -0.5f, 20}));
    doc.frameTime = 1 / 30.0f;
    Imported in;
    // Imported here just to look at the names: the blank in "a b" becomes an underscore, which
    // makes it equal to its child, and then both are numbered.
    ZaImportBVH(in.model, in.mapping, in.motion, doc, true, 1.0f);
    EXPECT_EQ(std::string(in.model.body(1)->name().chars()), "a_b1");
    EXPECT_EQ(std::string(in.model.body(2)->name().chars()), "a_b2");
    expectRoundTrip(doc, "built");
    ZtGlobalStatus().clear();
}

// The BVH files of the test-model package. One of them declares fewer frames than it
// holds, which the reader refuses at the first line too many.
TEST(ZaBVHConvertTest, RoundTripOfPackagedModels)
{
    const std::vector<std::string> files = testModelFilesEndingIn({".bvh"});
    ASSERT_FALSE(files.empty()) << "no .bvh files of assimp-testmodels found (RIGSMITH_TEST_MODELS_DIR)";
    int tripped = 0;
    for (const std::string& file : files) {
        // Yields the number of frames the file declares and the number of frame lines it holds.
        int frames, frameLines;
        countBVHFrames(file, frames, frameLines);
        ASSERT_GE(frames, 0) << file;
        ZtGlobalStatus().clear();
        ZaBVHDocument doc;
        // Read directly and not through readDocument, which would report the expected error of a
        // miscounted file as a failure.
        doc.readFile(file.c_str());
        if (frameLines > frames) {
            // A position of 0 means the last message starts with this text. The clear at the top
            // of the loop drops it before the next file.
            EXPECT_EQ(messageTexts(ZtGlobalStatus()).back().find("Unexpected keyword \""), 0u) << file;
            continue;
        }
        ASSERT_EQ(messageTexts(ZtGlobalStatus()), std::vector<std::string>()) << file;
        expectRoundTrip(doc, file);
        ++tripped;
    }
    // Fails if every file took the refusal branch, when no round trip would have been tested.
    EXPECT_GE(tripped, 1);
    ZtGlobalStatus().clear();
}

// Without rest rotations the new mapping and motion pose every body as before.
TEST(ZaBVHConvertTest, BakedRestRotationsKeepThePose)
{
    ZaModel model;
    model.addReferenceBody();
    ZtCoordSystem turned;
    turned.rotateZ(0.7f);
    turned.rotateX(-0.3f);
    turned.setTranslation(ZtPoint(1, 2, 3));
    // Body 3 gets this rest transform but no map, so its rotation has to reappear in the baked
    // mapping as variables of its own.
    ZtCoordSystem tilted;
    tilted.rotateY(0.4f);
    tilted.setTranslation(ZtPoint(0, 5, 0));
    model.createBody(1, 0, "turned", turned);
    model.createBody(2, 1, "plain", ZtCoordSystem(ZtIdentityMatrix3, ZtPoint(0, 4, 0)));
    model.createBody(3, 2, "tilted", tilted);   // a rest rotation and no map
    model.createBody(4, 2, "still", ZtIdentityCoordSystem);   // neither: left out

    ZaMapping mapping;
    // Variables 1 to 4 drive tx, ty, rx and rz, and addMissingDOFs completes the six axes.
    // Variable 5 is left for body 2.
    ZaUnlockedBodyMap m1(1);
    m1.append(1, 1);
    m1.append(2, 2);
    m1.append(4, 3);
    m1.append(6, 4);
    m1.addMissingDOFs();
    mapping.addBodyMap(m1);
    ZaUnlockedBodyMap m2(2);
    m2.append(5, 5);
    m2.append(3, 0);
    mapping.addBodyMap(m2);
    ZaMotion motion(5, 3);
    // The alternating sign and the 0.05 step give the variables of a frame different values, so a
    // swapped variable would change the pose. Frame 0 holds 0.1, -0.05, 0.2, 0.05 and 0.3.
    for (int f = 0; f < 3; ++f)
        for (int v = 0; v < 5; ++v)
            (*motion.frames[f])[v].value = 0.1f * (f + 1) * (v % 2 ? -1 : 1) + 0.05f * v;

    ZaMapping baked;
    ZaMotion bakedMotion;
    ZaBakeRestRotations(baked, bakedMotion, model, mapping, motion);
    // Body 1 moves along axes turned by its rest rotation, so once that is gone tx and ty alone no
    // longer suffice and all six axes get variables. Body 2 has no rest rotation and keeps its
    // layout with the variable renumbered to 7. Body 3 gains three rotations to carry its tilt.
    // That makes 6 + 1 + 3 = 10 variables.
    EXPECT_EQ(layoutOf(baked.bodyMap(1)), "tx=1 ty=2 tz=3 rz=4 ry=5 rx=6");
    EXPECT_EQ(layoutOf(baked.bodyMap(2)), "ry=7 tz=0");
    EXPECT_EQ(layoutOf(baked.bodyMap(3)), "tx=0 ty=0 tz=0 rz=8 ry=9 rx=10");
    EXPECT_FALSE(baked.bodyMap(4));
    EXPECT_EQ(bakedMotion.numSysVars, 10);
    ASSERT_EQ(bakedMotion.frameCount(), 3);

    // A copy, because the original with its rest rotations is still needed for the poses to
    // compare against. Rest translations stay as they are.
    ZaModel flat(model);
    for (int id = 1; id <= 4; ++id)
        flat.body(id)->m_transform.setRotation(ZtIdentityMatrix3);
    for (int f = 0; f < 3; ++f)
        for (int id = 1; id <= 4; ++id) {
            // World coordinates include the parents' transforms, so an error in one body also
            // shows in its descendants, body 4 among them although it has no map.
            ZtCoordSystem before, after;
            ZaWorldCoordSystem(before, *model.body(id), mapping, *motion.frames[f]);
            ZaWorldCoordSystem(after, *flat.body(id), baked, *bakedMotion.frames[f]);
            EXPECT_TRUE(after.isClose(before)) << "frame " << f << " body " << id;
        }
}

}  // namespace
