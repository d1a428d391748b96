/*
 * Checks how a parsed ASF skeleton becomes bodies and bones in a ZaModel, and how its skins are
 * chosen and imported. The tests go in stages: bodies alone through ZaBuildASFBodies, the list of
 * skin files through ZaCollectASFSkinFiles, then the two combined through ZaBuildModelFromASF and
 * its file-reading counterpart. Problems travel through one global status instead of return
 * values, and an error standing newest there stops a build, so leftovers have to be cleared before
 * a step whose messages are compared. Small helpers flatten bodies and ids into vectors that
 * tables of expected values can match.
 */
#include "ZaASFModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaASFDocument.h"
#include "ZaBone.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZaSkinImport.h"
#include "ZtStatus.h"

namespace {

// Absolute tolerance for computed coordinates: float trigonometry for a quarter turn can leave a
// tiny remainder where the hand result has an exact 0.
const float Tol = 1e-5f;

// Rotation rows then translation, as the hand computations below give them.
void expectTransform(const ZaBody& body, const std::vector<float>& expected)
{
    ZtCoordSystem m;
    body.localTransform(m);
    // The 12 expected floats are read row by row, so row 3 is the translation and its y sits at
    // index 3 * 3 + 1 = 10. The index is not range-checked; pass vectors made by placed().
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], expected[static_cast<size_t>(3 * r + c)], Tol)
                << body.name().chars() << " row " << r << " column " << c;
}

void expectPoint(const ZtPoint& p, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(p.x, x, Tol) << what;
    EXPECT_NEAR(p.y, y, Tol) << what;
    EXPECT_NEAR(p.z, z, Tol) << what;
}

// Keeps the body's own child order, so comparing the result checks the order as well as the set.
std::vector<int> childIds(const ZaBody& body)
{
    std::vector<int> ids;
    for (int i = 0; i < body.childCount(); ++i)
        ids.push_back(body.child(i)->id());
    return ids;
}

// Ids index the body array directly, and ids the skeleton does not use leave null slots, which are
// skipped here. The result is ascending whatever order the bodies were made in.
std::vector<int> bodyIds(const ZaModel& model)
{
    std::vector<int> ids;
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.body(i))
            ids.push_back(i);
    return ids;
}

// Parses ASF text as if it lay in "/base", the directory that relative skin paths are resolved
// against: "a.obj" becomes "/base/a.obj". Nothing is checked here, so callers look at the messages
// themselves.
std::unique_ptr<ZaASFDocument> readASF(const std::string& text)
{
    std::unique_ptr<ZaASFDocument> doc(new ZaASFDocument);
    std::istringstream in(text);
    doc->read(in, ZtStr("/base"));
    return doc;
}

// Clears the status first so that an older message cannot fail the check below. The check is an
// EXPECT because gtest's ASSERT macros need a function returning void; the test goes on with the
// document either way.
std::unique_ptr<ZaASFDocument> readRig()
{
    ZtGlobalStatus().clear();
    std::unique_ptr<ZaASFDocument> doc(new ZaASFDocument);
    doc->readFile(fixture("rig21.asf").c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>());
    return doc;
}

// Hand computation for rig21.asf. The root's orientation (0, 0, 90) with XYZ reversed is a
// quarter turn about Z: R = rows (0 1 0), (-1 0 0), (0 0 1), placed at (1, 2, 3). Its first-
// level bones take P = inverse(root) and no translation, so spine and leg (axis 0) get R's
// transpose; neck (axis 0 0 90) gets R against spine's identity axis, moved to the end of
// spine (0, 4, 0). Bone ends are direction x length in the body's axes: spine (0, 4, 0), leg
// (0, -3, 0) and neck (0, 2, 0) turned back by R, (2, 0, 0).
const std::vector<float> R = {0, 1, 0, -1, 0, 0, 0, 0, 1};
// A rotation's inverse is its transpose, so RT under a parent turned by R cancels it: spine and
// leg end up with axes parallel to the world's.
const std::vector<float> RT = {0, -1, 0, 1, 0, 0, 0, 0, 1};

std::vector<float> placed(const std::vector<float>& rotation, float x, float y, float z)
{
    std::vector<float> out = rotation;
    out.insert(out.end(), {x, y, z});
    return out;
}

}  // namespace

// Runs the body stage alone and compares each body with the hand computation above: parent, local
// transform, children and the single bone.
TEST(ZaASFModelTest, ChainAndBranchWithSparseIds)
{
    std::unique_ptr<ZaASFDocument> asf = readRig();
    ZaModel model;
    ZaBuildASFBodies(model, *asf);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>());

    // File ids are kept, not renumbered, so the gaps remain. Body 0 is not in the skeleton; it is
    // the model's own and serves as the parent of hips.
    EXPECT_EQ(bodyIds(model), (std::vector<int>{0, 5, 10, 20, 40}));
    ASSERT_NE(model.findMaterial("bone_material"), nullptr);
    const int material = model.findMaterial("bone_material")->id;
    EXPECT_EQ(material, 1);

    // The transform is relative to the parent body, and end is the bone's end in the body's own
    // axes.
    struct Expected
    {
        int id;
        const char* name;
        int parent;
        std::vector<float> transform;
        ZtPoint end;
        std::vector<int> children;
    };
    // For neck, row 0 of R says its X axis is the parent's Y. Its bone, 2 long along the parent's
    // Y, therefore ends at (2, 0, 0) in its own axes. Hips, the root, has no length and gets a
    // bone of zero extent.
    const Expected table[] = {
        {5, "hips", 0, placed(R, 1, 2, 3), ZtPoint(0, 0, 0), {10, 40}},
        {10, "spine", 5, placed(RT, 0, 0, 0), ZtPoint(0, 4, 0), {20}},
        {20, "neck", 10, placed(R, 0, 4, 0), ZtPoint(2, 0, 0), {}},
        {40, "leg", 5, placed(RT, 0, 0, 0), ZtPoint(0, -3, 0), {}},
    };
    for (const Expected& e : table) {
        const ZaBody* body = model.body(e.id);
        ASSERT_NE(body, nullptr) << e.id;
        EXPECT_EQ(body->name(), e.name);
        EXPECT_EQ(body->parentId(), e.parent) << e.name;
        expectTransform(*body, e.transform);
        EXPECT_EQ(childIds(*body), e.children) << e.name;
        // Fatal, because the next line takes element 0.
        ASSERT_EQ(body->bones().count(), 1) << e.name;
        const ZaBone& bone = *body->bones()[0];
        EXPECT_EQ(bone.bodyId, e.id);
        EXPECT_EQ(bone.materialId, material);
        EXPECT_EQ(bone.start, ZtPoint(0, 0, 0));
        expectPoint(bone.end, e.end.x, e.end.y, e.end.z, e.name);
    }
    // One bone for each skeleton body; body 0 has none.
    EXPECT_EQ(model.bones.size(), 4u);
}

// The two smallest skeletons. Without a root, the model keeps just body 0, one material and no
// bones; a root without children still yields a body and a zero-length bone.
TEST(ZaASFModelTest, EmptySkeletonAndLoneRoot)
{
    ZaModel empty;
    ZaBuildASFBodies(empty, ZaASFDocument());
    EXPECT_EQ(bodyIds(empty), (std::vector<int>{0}));
    EXPECT_EQ(empty.materials.count(), 1);
    EXPECT_EQ(empty.bones.size(), 0u);

    std::unique_ptr<ZaASFDocument> asf =
        readASF(":version 2.1\n:root\n  id 3\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n:hierarchy\n  begin\n  end\n");
    ZaModel model;
    ZaBuildASFBodies(model, *asf);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>());
    EXPECT_EQ(bodyIds(model), (std::vector<int>{0, 3}));
    // The text gives the root no name, so it falls back to "root".
    EXPECT_EQ(model.body(3)->name(), "root");
    ASSERT_EQ(model.body(3)->bones().count(), 1);
    EXPECT_EQ(model.body(3)->bones()[0]->end, ZtPoint(0, 0, 0));
}

// Two skin records and one additional skin; the mask is indexed records first.
TEST(ZaASFModelTest, SkinEntriesOfRecordsAndAdditionalSkins)
{
    std::unique_ptr<ZaASFDocument> asf = readRig();
    ZtDArray<ZaASFSkin> additional;
    ZaASFSkin extra;
    extra.path = ZtPath(ZtStr("/skins/extra.obj"));
    extra.link = "leg";
    // Two inches per file unit. Model scale is in inches, so this becomes 2, while the hat's
    // centimetres become 1 / 2.54.
    extra.units = ZaASFUnits(2.0f, true, ZaASFUnits::Inches);
    extra.prefixFrom = "x_";
    // An empty replacement strips the prefix: the pair reads "x_" to nothing.
    extra.prefixTo = "";
    additional.append(extra);

    const std::string hat = fixture("hat.obj");
    const std::string body = fixture("rig_skin.obj");
    // path | link | prefix pair | suffix pair | scale
    auto describe = [](const ZaSkinFileParams& p) {
        // Flattens an entry to one line, so a failed comparison prints it whole. Null paths and
        // links are spelt "(null)" to keep them apart from empty strings. The stream's default six
        // significant digits turn 1 / 2.54 into 0.393701.
        std::ostringstream out;
        out << (p.path.isNull() ? "(null)" : p.path.chars()) << " | " << (p.link.isNull() ? "(null)" : p.link.chars())
            << " | " << p.replacePrefix.chars() << ">" << p.withPrefix.chars() << " | " << p.replaceSuffix.chars()
            << ">" << p.withSuffix.chars() << " | " << p.scale;
        return out.str();
    };
    const std::string hatEntry = hat + " | neck | > | _geo> | 0.393701";
    const std::string bodyEntry = body + " | (null) | rig_> | > | 1";
    const std::string extraEntry = "/skins/extra.obj | leg | x_> | > | 2";

    // The extra flag is needed because an empty mask and no mask mean opposite things: no mask
    // enables each entry, an empty one enables none.
    struct Case
    {
        std::vector<bool> mask;   // empty: no mask
        bool withMask;
        std::vector<std::string> expected;
    };
    // In {false, true, true}, position 0 is the hat, 1 the body skin and 2 the additional skin, so
    // the hat drops out and the other two keep their order.
    const Case cases[] = {
        {{}, false, {hatEntry, bodyEntry, extraEntry}},
        {{false, true, true}, true, {bodyEntry, extraEntry}},
        {{true}, true, {hatEntry}},   // positions past the mask are disabled
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        ZtDArray<bool> mask;
        for (bool b : c.mask)
            mask.append(b);
        ZtDArray<ZaSkinFileParams> out;
        // The skin path and the scale of 7 leave no trace in the expected entries: skin records
        // bring their own paths and units. The version 1.1 test below shows where both arguments
        // count.
        ZaCollectASFSkinFiles(out, *asf, "/ignored.obj", &additional, c.withMask ? &mask : nullptr, 7.0f);
        std::vector<std::string> got;
        for (int i = 0; i < out.count(); ++i)
            got.push_back(describe(out[i]));
        EXPECT_EQ(got, c.expected) << c.mask.size();
    }

    // No additional skins at all.
    ZtDArray<ZaSkinFileParams> out;
    ZaCollectASFSkinFiles(out, *asf, nullptr, nullptr, nullptr, 1.0f);
    EXPECT_EQ(out.count(), 2);
}

// Version 1.1 lists bare paths, with no link, name filter or units. The entries therefore have a
// null link and empty filters, and take their scale from the caller.
TEST(ZaASFModelTest, SkinEntriesOfVersion11Paths)
{
    std::unique_ptr<ZaASFDocument> asf = readASF(":version 1.1\n:skin a.obj b.obj\n");
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>());

    struct Case
    {
        const char* skinPath;
        std::vector<bool> mask;
        bool withMask;
        std::vector<std::string> paths;
    };
    // A given skin path replaces the document's whole list and then holds mask position 0, which
    // is why {false} leaves nothing in the last case. With {true}, b.obj lies past the mask and is
    // disabled.
    const Case cases[] = {
        {nullptr, {}, false, {"/base/a.obj", "/base/b.obj"}},
        {nullptr, {false, true}, true, {"/base/b.obj"}},
        {nullptr, {true}, true, {"/base/a.obj"}},
        {"/other/c.obj", {}, false, {"/other/c.obj"}},
        {"/other/c.obj", {false}, true, {}},
    };
    for (const Case& c : cases) {
        ZtDArray<bool> mask;
        for (bool b : c.mask)
            mask.append(b);
        ZtDArray<ZaSkinFileParams> out;
        ZaCollectASFSkinFiles(out, *asf, c.skinPath, nullptr, c.withMask ? &mask : nullptr, 2.54f);
        std::vector<std::string> paths;
        for (int i = 0; i < out.count(); ++i) {
            const ZaSkinFileParams& p = out[i];
            paths.push_back(p.path.chars());
            EXPECT_TRUE(p.link.isNull());
            EXPECT_EQ(p.replacePrefix, "");
            EXPECT_EQ(p.withPrefix, "");
            EXPECT_EQ(p.replaceSuffix, "");
            EXPECT_EQ(p.withSuffix, "");
            // Compared exactly, since the caller's scale is passed on without arithmetic.
            EXPECT_EQ(p.scale, 2.54f);
        }
        EXPECT_EQ(paths, c.paths) << (c.skinPath ? c.skinPath : "(no skin path)");
    }
}

// The whole build from the file: the hat (centimetres, through the link and the suffix
// filter) lands on neck, the body skin's spine group on spine and its unmatched group in a
// stray body past the highest id.
TEST(ZaASFModelTest, ModelFromFileImportsSkinsWithStrayBody)
{
    ZtGlobalStatus().clear();
    ZaModel model;
    ZaBuildModelFromASFFile(model, fixture("rig21.asf").c_str(), false, 1.0f);
    // Just messages tagged as errors fail the test; others may stand.
    for (const std::string& m : taggedMessageTexts())
        EXPECT_NE(m.substr(0, 3), "E: ") << m;
    ZtGlobalStatus().clear();

    const ZaBody* stray = model.findBody(ZaStrayElementBodyName);
    ASSERT_NE(stray, nullptr);
    // One past the highest skeleton id, 40.
    EXPECT_EQ(stray->id(), 41);
    EXPECT_EQ(stray->parentId(), 0);
    EXPECT_EQ(stray->polygons().count(), 1);
    EXPECT_EQ(bodyIds(model), (std::vector<int>{0, 5, 10, 20, 40, 41}));

    ASSERT_EQ(model.body(10)->polygons().count(), 1);
    ASSERT_EQ(model.body(20)->polygons().count(), 1);
    EXPECT_EQ(model.body(5)->polygons().count(), 0);
    EXPECT_EQ(model.body(40)->polygons().count(), 0);
    // Neck's origin is (1, 6, 3) in the world, its X axis the world's Y: the hat's corners
    // (in centimetres) at the origin and one inch up become (0, 0, 0) and (1, 0, 0).
    const ZaPolygon& face = *model.body(20)->polygons()[0];
    // Worked through for corner 2: the file has (2.54, 17.78, 7.62) centimetres, which is (1, 7,
    // 3) inches. Less neck's origin (1, 6, 3) that leaves one unit along the world's Y, neck's X
    // axis, hence (1, 0, 0).
    ASSERT_EQ(face.vertices.count(), 3);
    expectPoint(face.vertices[0], 0, 0, 0, "hat corner 1");
    expectPoint(face.vertices[1], 1, 0, 0, "hat corner 2");
    // Importing polygons leaves the skeleton's bones in place.
    for (int id : {5, 10, 20, 40})
        EXPECT_EQ(model.body(id)->bones().count(), 1) << id;
}

// A body the model refuses ends the build at once, its own error standing and "Unable to
// build model." after it; nothing below the refused body is made and the skins are not
// imported.
TEST(ZaASFModelTest, RefusedBodyStopsTheBuild)
{
    // The unique_ptr owns the root until append has returned, so a throwing append cannot leak it;
    // release then leaves it to the document. The returned pointer stays usable for linking bones.
    auto rootNamed = [](ZaASFDocument& doc, int id, const char* name) {
        std::unique_ptr<ZaASFRoot> root(new ZaASFRoot);
        root->id = id;
        root->name = ZtStr(name);
        doc.roots.append(root.get());
        return root.release();
    };
    // Adds a bone one unit long along X. A null parent hangs it directly below the root.
    auto bone = [](ZaASFDocument& doc, int id, const char* name, ZaASFRoot* root, ZaASFBone* parent) {
        std::unique_ptr<ZaASFBone> b(new ZaASFBone);
        b->id = id;
        b->name = ZtStr(name);
        b->root = root;
        b->parent = parent;
        b->direction = ZtPoint(1, 0, 0);
        b->length = 1;
        doc.bones.append(b.get());
        return b.release();
    };
    // Messages are listed newest first, so the summary precedes the refusal that caused it. The
    // ids show how far the build came.
    struct Case
    {
        const char* what;
        std::function<void(ZaASFDocument&)> build;
        std::vector<std::string> messages;
        std::vector<int> bodies;
    };
    const Case cases[] = {
        {"two roots of one name share their bones",
         [&](ZaASFDocument& doc) {
             // Bones are matched to roots by name, so bone 3 comes up under both roots called
             // "hips". The second attempt finds id 3 taken, and the later root 4 is never made.
             ZaASFRoot* first = rootNamed(doc, 1, "hips");
             rootNamed(doc, 2, "hips");
             bone(doc, 3, "spine", first, nullptr);
             rootNamed(doc, 4, "other");
         },
         {"E: Unable to build model.", "E: Unable to add body 3: the model already holds a body with that id."},
         {0, 1, 2, 3}},
        {"an id above the largest body id",
         [&](ZaASFDocument& doc) {
             ZaASFRoot* root = rootNamed(doc, 1, "hips");
             // Bone 7 hangs below the refused bone and bone 8 beside it; neither is made, so the
             // build stops outright and does not just skip one branch.
             ZaASFBone* big = bone(doc, ZaMaxBodyId + 1, "big", root, nullptr);
             bone(doc, 7, "below", root, big);
             bone(doc, 8, "after", root, nullptr);
         },
         {"E: Unable to build model.", "E: Unable to add body 1000001: body ids run from 0 to 1000000."},
         {0, 1}},
        {"a bone of id 0",
         [&](ZaASFDocument& doc) {
             ZaASFRoot* root = rootNamed(doc, 1, "hips");
             // Id 0 belongs to the body that a new model already holds.
             bone(doc, 0, "zero", root, nullptr);
         },
         {"E: Unable to build model.", "E: Unable to add body 0: the model already holds a body with that id."},
         {0, 1}},
    };
    for (const Case& c : cases) {
        ZaASFDocument doc;
        doc.header.version = ZaASFVersion21;
        c.build(doc);
        // This skin has a group that matches no body, and importing it would create the stray
        // body. Finding no stray body below therefore shows that the import was never reached.
        std::unique_ptr<ZaASFSkin> skin(new ZaASFSkin);
        skin->name = "body";
        skin->path = ZtPath(ZtStr(fixture("rig_skin.obj").c_str()));
        doc.skins.append(skin.release());

        ZtGlobalStatus().clear();
        ZaModel model;
        ZaBuildModelFromASF(model, doc, nullptr, nullptr, nullptr, 1.0f, true);
        EXPECT_EQ(taggedMessageTexts(), c.messages) << c.what;
        EXPECT_EQ(bodyIds(model), c.bodies) << c.what;
        EXPECT_EQ(model.findBody(ZaStrayElementBodyName), nullptr) << c.what;
        ZtGlobalStatus().clear();
    }
}

// An error left newest before the call stops the build after the bodies, as one of its
// own would: "Unable to build model." and no skins.
TEST(ZaASFModelTest, OlderErrorStopsTheBuildAfterTheBodies)
{
    std::unique_ptr<ZaASFDocument> asf = readRig();
    ZtGlobalStatus().clear();
    // Planted after readRig, which clears the status and would wipe it.
    ZtError("An older error.");
    ZaModel model;
    ZaBuildModelFromASF(model, *asf, nullptr, nullptr, nullptr, 1.0f, true);
    EXPECT_EQ(takeMessageTexts(), (std::vector<std::string>{"Unable to build model.", "An older error."}));
    // The four skeleton bodies were all made before the error was noticed; the count leaves out
    // body 0.
    EXPECT_EQ(model.bodyCount(), 4);
    EXPECT_EQ(model.findBody(ZaStrayElementBodyName), nullptr);
}

// A file that cannot be opened or parsed must fail before the build starts: a reading error is
// reported, "Unable to build model." is not, and the model stays empty.
TEST(ZaASFModelTest, UnreadableFileBuildsNothing)
{
    ScratchDir dir;
    ASSERT_TRUE(writeFile(dir.at("bad.asf"), ":version 2.1\n:root\n  id x\n"));
    // The first name is never written to the scratch directory; the second holds an id that is not
    // a number.
    for (const char* name : {"missing.asf", "bad.asf"}) {
        ZtGlobalStatus().clear();
        ZaModel model;
        ZaBuildModelFromASFFile(model, dir.at(name).c_str(), true, 1.0f);
        const std::vector<std::string> m = takeMessageTexts();
        // Fatal, as m.front() needs at least one message.
        ASSERT_FALSE(m.empty()) << name;
        EXPECT_EQ(m.front().find("Unable to"), 0u) << m.front();
        EXPECT_EQ(std::count(m.begin(), m.end(), "Unable to build model."), 0) << name;
        EXPECT_TRUE(model.isEmpty()) << name;
    }
}
