/*
 * Builds ZagModel objects from section data, from model text, from a legacy record and by hand,
 * then checks what is left behind: body slots, the tree, rest frames, materials and messages.
 * Small helpers turn a table of name, id and parent into section data and flatten a built model
 * into id lists that compare in one step. Failed builds report through the global status, so tests
 * take its messages after a build and the fixture clears it around each test. Bodies are found by
 * slot, with the reference body in slot 0; material ids start at 1.
 */
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagSliderGroup.h"
#include "ZtStatus.h"

namespace {

// The status is shared by the whole process, so it is cleared on both sides of a test: messages
// left by one test would otherwise count in the next one's exact message comparison.
struct ZagModelBuild : public ::testing::Test
{
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// A BODY section: id 0 means none.
ZaMDBody bodySection(const char* name, int id, const char* parent, ZtPoint translation = ZtPoint())
{
    ZaMDBody b;
    b.name = name;
    // Zero leaves the id unset, so this helper cannot write an explicit id of 0. The range test
    // sets that on the section afterwards.
    if (id != 0)
        b.id.set(id);
    b.parentName = parent;
    b.coordinateSystem.translation = translation;
    return b;
}

// Green and blue are fixed at 0.5 and 0.25. The search for an equal material further down has to
// repeat these numbers to get a match.
ZaMDMaterial materialSection(const char* name, float red)
{
    ZaMDMaterial m;
    m.name = name;
    m.diffuse.set(ZaMDRGB(red, 0.5f, 0.25f));
    return m;
}

// One row of a body table. As in bodySection, an id of 0 means that the section carries none.
struct BodyEntry
{
    const char* name;
    int id;
    const char* parent;
};

// Sections keep the order of the list. That order matters: it decides the id given to a body
// without one and which parents can already be found.
ZaModelData dataWith(const std::vector<BodyEntry>& list)
{
    ZaModelData data;
    for (const BodyEntry& b : list)
        data.addBody(bodySection(b.name, b.id, b.parent));
    return data;
}

// Empty slots are skipped and the reference body is included, so the list for a built model starts
// with 0 and ascends in slot order.
std::vector<int> idsOf(const ZagModel& model)
{
    std::vector<int> ids;
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.bodies[i])
            ids.push_back(model.bodies[i]->id());
    return ids;
}

// Keeps the order of the children, so that callers can check the linking order and not just
// membership. The body must not be null.
std::vector<int> childIds(const ZagBody* b)
{
    std::vector<int> ids;
    for (int i = 0; i < b->childCount(); ++i)
        ids.push_back(b->child(i)->id());
    return ids;
}

// Returns -1 when there is no diffuse attribute, a value none of the test colours has. The cast
// relies on the lookup by Diffuse yielding an RGB attribute.
float diffuseRed(const ZagMaterial* m)
{
    const auto* a = static_cast<const Za_MatRGBAttr*>(m->findAttribute(Za_MatAttr::Diffuse));
    return a ? a->red : -1.0f;
}

// A textual model file: one triangle in each of two bodies, all with "skin".
const char* const TwoBodyText = "Zel Graphic Model File\n"
                                "v2.00\n"
                                "BODY {\n  NAME: upper\n  ID: 1\n  PARENT_NAME: GLOBAL\n"
                                "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n"
                                "BODY {\n  NAME: lower\n  PARENT_NAME: upper\n"
                                "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n}\n"
                                "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0 0\n}\n"
                                "VERTICES {\n  NAME: upper_vertices\n  COORDINATES {\n"
                                "    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
                                "GEOMETRY {\n  BODY: upper\n  VERTICES: upper_vertices\n"
                                "  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";

} // namespace

TEST_F(ZagModelBuild, ConstructionAndDefaults)
{
    ZagModel model;
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(model.combineVertexNormals);
    EXPECT_EQ(model.bodies.count(), 0);
    EXPECT_EQ(model.axisMaterials.count(), 0);
    model.setUpDefaults();
    // Slot 0 holds the reference body and slots 1 to 100 start out empty. A build from data sizes
    // the array by the highest id instead.
    ASSERT_EQ(model.bodies.count(), 101);
    EXPECT_EQ(model.bodies[0]->name(), "ReferenceSystemZero");
    EXPECT_EQ(model.bodies[0]->id(), 0);
    EXPECT_EQ(model.bodies[0]->model, &model);
    EXPECT_EQ(model.bodies[1], nullptr);
    ASSERT_EQ(model.axisMaterials.count(), 3);
    // Indices 0 to 2 give red, green and blue. Index 3 gives black, although the model itself
    // keeps just three axis materials.
    const float expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        ZagMaterial* m = ZagAxisMaterial(i);
        const auto* a = static_cast<const Za_MatRGBAttr*>(m->findAttribute(Za_MatAttr::Diffuse));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->red, expected[i][0]) << i;
        EXPECT_EQ(a->green, expected[i][1]) << i;
        EXPECT_EQ(a->blue, expected[i][2]) << i;
        // The caller owns what ZagAxisMaterial returns, unlike the entries of model.axisMaterials.
        delete m;
    }
    EXPECT_EQ(diffuseRed(model.axisMaterials[0]), 1.0f);
}

// A section without an id gets one more than the section before it in these cases: 5 is followed
// by 6, and 3 by 4 even though 1 and 2 are still free.
TEST_F(ZagModelBuild, BodyIdsAndSlots)
{
    struct Case
    {
        const char* what;
        std::vector<BodyEntry> bodies;
        std::vector<int> ids;
        // The highest id plus one, because slot 0 belongs to the reference body. Ids 3, 4 and 1
        // need 5 slots, of which slot 2 stays empty.
        int slots;
    };
    const Case cases[] = {
        {"no bodies", {}, {0}, 1},
        {"first without id", {{"a", 0, "GLOBAL"}}, {0, 1}, 2},
        {"5 then none", {{"a", 5, "GLOBAL"}, {"b", 0, "a"}}, {0, 5, 6}, 7},
        {"up to 5 then none",
         {{"a", 1, "GLOBAL"}, {"b", 2, "a"}, {"c", 3, "a"}, {"d", 4, "a"}, {"e", 5, "a"}, {"f", 0, "e"}},
         {0, 1, 2, 3, 4, 5, 6},
         7},
        {"running id past a gap", {{"a", 3, "GLOBAL"}, {"b", 0, "GLOBAL"}, {"c", 1, "b"}}, {0, 1, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        ZagModel model;
        model.setFromModelData(dataWith(c.bodies));
        EXPECT_TRUE(takeMessageTexts().empty()) << c.what;
        EXPECT_EQ(idsOf(model), c.ids) << c.what;
        EXPECT_EQ(model.bodies.count(), c.slots) << c.what;
        // The reference body is in the id list but is not counted as a body, hence the minus one.
        EXPECT_EQ(model.bodyCount, int(c.ids.size()) - 1) << c.what;
        // Holds for the case without bodies too: a successful build makes the model non-empty even
        // if it has just the reference body.
        EXPECT_FALSE(model.isEmpty()) << c.what;
        EXPECT_TRUE(model.bodiesValid()) << c.what;
    }
}

TEST_F(ZagModelBuild, TreeIsLinkedInIdOrder)
{
    ZagModel model;
    // Id 4 is read before id 2, yet the children of the reference body must come out as 2, 4. The
    // lower-case "global" checks that the top-level parent name is matched without regard to case.
    ZaModelData data = dataWith({{"late", 4, "GLOBAL"}, {"early", 2, "global"}, {"child", 3, "late"}});
    // Padding is put on the stored name while the child still asks for plain "late", so both the
    // link and findBody depend on the stripping.
    data.bodies[0]->name = "  late ";
    data.bodies[2]->parentName = "late";
    model.setFromModelData(data);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ASSERT_NE(model.findBody("late"), nullptr);   // the name is stripped
    ASSERT_NE(model.body(4), nullptr);
    ASSERT_NE(model.body(3), nullptr);
    EXPECT_EQ(childIds(model.bodies[0]), (std::vector<int>{2, 4}));
    EXPECT_EQ(childIds(model.body(4)), (std::vector<int>{3}));
    EXPECT_EQ(model.body(3)->parent(), model.body(4));
    EXPECT_EQ(model.body(3)->model, &model);
    EXPECT_EQ(model.body(3)->parentId(), 4);
    ZtArray<ZagBody*> top;
    model.topLevelBodies(top);
    ASSERT_EQ(top.count(), 2);
    EXPECT_EQ(top[0]->id(), 2);
    std::set<ZtStr> names;
    model.collectBodyNames(names);
    EXPECT_EQ(names.size(), 3u);
    // The reference body is left out of the collected names, which is why three names are expected
    // from four bodies.
    EXPECT_FALSE(names.count(ZtStr("ReferenceSystemZero")));
}

TEST_F(ZagModelBuild, RestFramesFollowTheParents)
{
    ZagModel model;
    ZaModelData data;
    data.addBody(bodySection("a", 1, "GLOBAL", ZtPoint(1, 0, 0)));
    data.addBody(bodySection("b", 2, "a", ZtPoint(0, 2, 0)));
    model.setFromModelData(data);
    // Rest frames are in model space: the parent's (1, 0, 0) plus the child's own (0, 2, 0) gives
    // (1, 2, 0).
    const ZtPoint t = model.body(2)->restCoordSystem.translation();
    EXPECT_FLOAT_EQ(t.x, 1);
    EXPECT_FLOAT_EQ(t.y, 2);
}

// Two outcomes are kept apart here. A build that fails on its bodies leaves the model cleared,
// while a skin file is turned away before the existing model is touched.
TEST_F(ZagModelBuild, FailedBuildsClearOrKeepTheModel)
{
    // This is a format string: the upper limit is already filled in, and the %d is left for
    // rangeText to replace with the id under test.
    const std::string range = "Unable to add body \"a\": its id %d is outside 1 to " + std::to_string(ZaMaxBodyId) + ".";
    auto rangeText = [&](int id) {
        char text[200];
        std::snprintf(text, sizeof text, range.c_str(), id);
        return std::string(text);
    };
    struct Case
    {
        const char* what;
        std::vector<BodyEntry> bodies;
        std::string message;
    };
    // Parents are looked up while a section is read, so a parent that comes later does not exist
    // yet. In the second case B gets the running id 3 and is found as the parent of C; C then
    // claims id 3 as well, which would make slot 3 its own parent.
    const Case cases[] = {
        {"later parent", {{"a", 1, "b"}, {"b", 2, "GLOBAL"}},
         "Body \"a\" specifies a parent body, \"b\", that does not exist."},
        {"own ancestor", {{"A", 2, "GLOBAL"}, {"B", 0, "A"}, {"C", 3, "B"}},
         "Unable to add body \"C\": it would be its own ancestor."},
    };
    for (const Case& c : cases) {
        ZagModel model;
        model.setFromModelData(dataWith(c.bodies));
        const std::vector<std::string> messages = takeMessageTexts();
        // Comparing the whole list also proves that a failure is reported once, with no follow-up
        // messages from later build steps.
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.what;
        // Not even the reference body remains, so code using a model after a failed build cannot
        // count on slot 0.
        EXPECT_EQ(model.bodies.count(), 0) << c.what;
        EXPECT_EQ(model.axisMaterials.count(), 0) << c.what;
        EXPECT_TRUE(model.isEmpty()) << c.what;
    }
    // Explicit ids outside the range are refused before they size the array.
    for (int id : {-3, ZaMaxBodyId + 1, INT_MAX, INT_MIN}) {
        // The valid body "b" comes first so that the build already has something to discard when
        // "a" is refused.
        ZaModelData data = dataWith({{"b", 1, "GLOBAL"}});
        data.addBody(bodySection("a", 1, "GLOBAL"));
        data.bodies[1]->id.set(id);
        ZagModel model;
        model.setFromModelData(data);
        EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{rangeText(id)}) << id;
        EXPECT_EQ(model.bodies.count(), 0) << id;
    }
    {
        ZaModelData data = dataWith({{"b", 1, "GLOBAL"}});
        data.addBody(bodySection("a", 1, "GLOBAL"));
        // An explicit 0 differs from an unset id: it is refused with the range message instead of
        // being replaced by a running id.
        data.bodies[1]->id.set(0);
        ZagModel model;
        model.setFromModelData(data);
        EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{rangeText(0)});
    }
    {
        // A running id past the limit.
        ZaModelData data = dataWith({{"b", ZaMaxBodyId, "GLOBAL"}, {"a", 0, "GLOBAL"}});
        // "a" would get ZaMaxBodyId + 1 as its running id, so the range check has to cover
        // assigned ids as well as those given in the data.
        ZagModel model;
        model.setFromModelData(data);
        EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{rangeText(ZaMaxBodyId + 1)});
        EXPECT_EQ(model.bodies.count(), 0);
    }
    {
        // A skin file leaves the model as it was.
        ZagModel model;
        model.setFromModelData(dataWith({{"a", 1, "GLOBAL"}}));
        // The skin would add a second body if it were loaded. Ids 0 and 1 afterwards show that
        // nothing of it was taken.
        ZaModelData skin = dataWith({{"x", 1, "GLOBAL"}, {"y", 2, "GLOBAL"}});
        skin.bodiesExternal = true;
        model.setFromModelData(skin);
        EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{"A skin file cannot be loaded as a model."});
        EXPECT_EQ(idsOf(model), (std::vector<int>{0, 1}));
        EXPECT_FALSE(model.isEmpty());
    }
}

TEST_F(ZagModelBuild, DisplacedBodyIsDeletedAndNotCounted)
{
    ZagModel model;
    // B gets the running id 2, then C asks for 2 explicitly and takes the slot. The count is
    // therefore 2 and not 3, and B can no longer be found by name.
    model.setFromModelData(dataWith({{"A", 1, "GLOBAL"}, {"B", 0, "GLOBAL"}, {"C", 2, "A"}}));
    EXPECT_TRUE(takeMessageTexts().empty());
    EXPECT_EQ(model.bodyCount, 2);
    EXPECT_EQ(model.body(2)->name(), "C");
    EXPECT_EQ(model.findBody("B"), nullptr);
    EXPECT_EQ(childIds(model.body(1)), (std::vector<int>{2}));
}

// The search covers the bodies that occupy slots at the time the child is read. It goes by slot
// number, not by the order of the sections, and a displaced body no longer takes part.
TEST_F(ZagModelBuild, ParentsAreTheFirstBodyOfTheirNameInSlotOrder)
{
    struct Case
    {
        const char* what;
        std::vector<BodyEntry> bodies;
        int child;    // the slot of the body whose parent is asked
        int parent;   // its parent's slot; -1: the build fails with the message
        std::string message;
    };
    const Case cases[] = {
        {"the lower slot of two of a name, though read second",
         {{"a", 3, "GLOBAL"}, {"a", 1, "GLOBAL"}, {"c", 4, "a"}}, 4, 1, ""},
        {"a displaced body is gone", {{"x", 2, "GLOBAL"}, {"y", 2, "GLOBAL"}, {"z", 3, "x"}}, 3, -1,
         "Body \"z\" specifies a parent body, \"x\", that does not exist."},
        {"the body that displaced it is there", {{"x", 2, "GLOBAL"}, {"y", 2, "GLOBAL"}, {"z", 3, "y"}}, 3, 2, ""},
        {"a name is compared whole and with its case", {{"a", 1, "GLOBAL"}, {"ab", 2, "GLOBAL"}, {"A", 3, "GLOBAL"},
                                                        {"c", 4, "ab"}}, 4, 2, ""},
    };
    for (const Case& c : cases) {
        ZagModel model;
        model.setFromModelData(dataWith(c.bodies));
        const std::vector<std::string> messages = takeMessageTexts();
        if (c.parent < 0) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.what;
            // A failed build has no child body to ask for its parent.
            continue;
        }
        EXPECT_TRUE(messages.empty()) << c.what;
        ASSERT_NE(model.body(c.child), nullptr) << c.what;
        EXPECT_EQ(model.body(c.child)->parentId(), c.parent) << c.what;
    }
}

TEST_F(ZagModelBuild, RestFramesFollowParentsInAnySlotOrder)
{
    // Each child in a lower slot than its parent: linked before it.
    ZagModel model;
    ZaModelData data;
    data.addBody(bodySection("a", 3, "GLOBAL", ZtPoint(1, 0, 0)));
    data.addBody(bodySection("b", 2, "a", ZtPoint(0, 2, 0)));
    data.addBody(bodySection("c", 1, "b", ZtPoint(0, 0, 3)));
    // A quarter turn about Z on the topmost body makes the order of multiplication visible. It
    // carries b's offset (0, 2, 0) to (-2, 0, 0); adding a's (1, 0, 0) gives x = -1 and y = 0, and
    // c's own offset leaves z = 3.
    data.bodies[0]->coordinateSystem.rotation = ZtPoint(0, 0, 1.5707964f);
    model.setFromModelData(data);
    ASSERT_TRUE(takeMessageTexts().empty());
    const ZtPoint c = model.body(1)->restCoordSystem.translation();
    EXPECT_NEAR(c.x, -1.0f, 1e-5);
    EXPECT_NEAR(c.y, 0.0f, 1e-5);
    EXPECT_NEAR(c.z, 3.0f, 1e-5);
    // The frame accumulated along the parents must agree with the stored one in all twelve
    // entries, so rotation is compared as well as position.
    ZtCoordSystem walked;
    ZagBody::accumulateCoordSystem(*model.body(1), walked);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(walked[i][j], model.body(1)->restCoordSystem[i][j]) << i << "," << j;
}

namespace {

// A visitor with next to no work of its own: it is there so that acceptVertexVisitor has a reason
// to go down the whole chain.
struct CountVertices : ZagVertexVisitor
{
    void visit(ZagVertex&) override { ++count; }
    int count = 0;
};

// Builds and walks a chain of bodies as deep as a file may make it with a small stack (a
// walk that recursed per level would overflow it); exits 0 when all went well.
void walkDeepChainWithASmallStack()
{
    // 1 MiB for both the soft and the hard limit. Spread over 30000 levels that is about 35 bytes
    // each, too little for a call frame per level.
    const rlimit small = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_STACK, &small) != 0)
        std::_Exit(2);
    const int depth = 30000;
    ZaModelData data;
    data.addBody(bodySection("b1", 1, "GLOBAL", ZtPoint(0, 1, 0)));
    // Every section names the one before it as its parent, so parents are read first, as the
    // lookup requires.
    for (int i = 2; i <= depth; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string parent = "b" + std::to_string(i - 1);
        data.addBody(bodySection(name.c_str(), i, parent.c_str(), ZtPoint(0, 1, 0)));
    }
    ZagModel model;
    model.setFromModelData(data);
    ZagBody* deepest = model.body(depth);
    if (!deepest || model.body(0)->findBody(depth) != deepest)
        std::_Exit(3);
    model.body(0)->updateRestCoordSystem();
    CountVertices vertices;
    model.body(0)->acceptVertexVisitor(vertices);
    ZagAccumulatedCoordSystems systems;
    // Each level adds 1 along Y, so the deepest body belongs at y = 30000. The check fails when
    // the result is off by more than one level.
    if (std::fabs(systems.of(*deepest).translation().y - static_cast<float>(depth)) > 1.0f)
        std::_Exit(4);
    // Leaves without running destructors, so taking the deep chain apart is not part of what is
    // tested here.
    std::_Exit(0);
}

}  // namespace

TEST(ZagModelDeepChain, WalksNeverDeepenTheCallStack)
{
    // The walk runs in a child process. The lowered stack limit and the immediate exit therefore
    // do not affect the remaining tests, and a stack overflow shows up as a failed exit code
    // check.
    EXPECT_EXIT(walkDeepChainWithASmallStack(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ZagModelBuild, SecondBuildReplacesTheFirst)
{
    ZagModel model;
    // The first build fills bodies, materials and slider groups, and the second has none of these
    // but one body, so anything carried over would show.
    ZaModelData first = dataWith({{"a", 1, "GLOBAL"}, {"b", 2, "a"}});
    first.addMaterial(materialSection("one", 0.1f));
    first.addMaterial(materialSection("two", 0.2f));
    ZaMDSliderGroup group;
    group.name = "face";
    group.setSliders(ZtDArray<ZtStr>());
    first.addSliderGroup(group);
    model.setFromModelData(first);
    ASSERT_EQ(model.materialCount(), 2);
    ASSERT_EQ(model.sliderGroups.count(), 1);
    // Slider groups are numbered from 1, in contrast to their array index.
    EXPECT_EQ(model.sliderGroups[0]->id, 1);
    EXPECT_EQ(model.sliderGroups[0]->name, "face");
    ZaModelData second = dataWith({{"c", 3, "GLOBAL"}});
    // The flag is true by default, so false afterwards can only have come from the second data
    // set.
    second.combineVertexNormals = false;
    model.setFromModelData(second);
    EXPECT_EQ(idsOf(model), (std::vector<int>{0, 3}));
    EXPECT_EQ(model.findBody("a"), nullptr);
    EXPECT_EQ(model.materialCount(), 0);
    EXPECT_EQ(model.sliderGroups.count(), 0);
    EXPECT_FALSE(model.combineVertexNormals);
}

TEST_F(ZagModelBuild, GeometryAndDrawQueries)
{
    std::istringstream in(TwoBodyText);
    ZagModel model;
    model.read(in, ".");
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ZagBody* upper = model.findBody("upper");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->vertices.count(), 3);
    EXPECT_EQ(upper->elementCount, 1);
    EXPECT_EQ(upper->mainMaterial, model.material(1));
    // Bodies point to the model's own array of axis materials and hold no copy, so the array has
    // to outlive their use of it.
    EXPECT_EQ(upper->axisMaterials, &model.axisMaterials);
    EXPECT_TRUE(model.hasElements());
    EXPECT_FALSE(model.hasBones());
    EXPECT_FALSE(model.hasTransparentGeometry());
    EXPECT_TRUE(model.isMaterialUsed(1));
    EXPECT_TRUE(model.bodyUsesMaterial(1, upper->id()));
    EXPECT_FALSE(model.bodyUsesMaterial(1, model.findBody("lower")->id()));
    // Material id 2 does not exist in this model. Asking about it gives false.
    EXPECT_FALSE(model.bodyUsesMaterial(2, upper->id()));
    EXPECT_TRUE(model.elementsValid());
    EXPECT_TRUE(model.materialsValid());
    EXPECT_TRUE(model.flex2EffectsValid());
    // The corners (0, 0, 0), (1, 0, 0), (0, 1, 0) run counter-clockwise seen from +Z, so the
    // normal points along +Z.
    const float* n = upper->vertices[0]->normal;
    EXPECT_FLOAT_EQ(n[2], 1.0f);   // normalised face normal

    // Transparent material: the subtree is marked after the update.
    auto* alpha = model.material(1)->addAlpha();
    alpha->value = 0.5f;
    model.material(1)->transparent = true;
    model.updateDrawLists();
    EXPECT_TRUE(model.hasTransparentGeometry());

    std::ostringstream extents;
    model.printExtents(extents);
    // The ranges are minimum and maximum for x, y and z in turn; the triangle is flat, so z runs
    // from 0 to 0.
    EXPECT_NE(extents.str().find("upper (1): 0 1, 0 1, 0 0"), std::string::npos) << extents.str();

    // A flex2 effect toward a slot without a body.
    upper->vertices[0]->addEffect(new ZagVertexFlex2Effect(0.5f, 7));
    // The capture must begin before the call, since this check writes its finding to stderr and
    // not to the global status.
    StderrCapture err;
    EXPECT_FALSE(model.flex2EffectsValid());
    EXPECT_EQ(err.text(), "Flex2 effect on \"upper\" references a non-existent body id (7).\n");
}

TEST_F(ZagModelBuild, LookupsAndMaterialMaintenance)
{
    ZagModel model;
    ZaModelData data = dataWith({{"a", 1, "GLOBAL"}, {"b", 3, "GLOBAL"}});
    data.addMaterial(materialSection("red", 1.0f));
    data.addMaterial(materialSection("half", 0.5f));
    data.addMaterial(materialSection("red", 0.25f));
    model.setFromModelData(data);
    EXPECT_EQ(model.body(-1), nullptr);
    EXPECT_EQ(model.body(model.bodies.count()), nullptr);
    EXPECT_EQ(model.body(3)->name(), "b");
    EXPECT_EQ(model.findBody(nullptr), nullptr);
    EXPECT_EQ(model.findBody("b"), model.body(3));
    // Ids 1 and 3 are taken, so the gap at 2 is offered before anything past the end.
    EXPECT_EQ(model.firstFreeBodyId(), 2);
    EXPECT_EQ(model.material(0), nullptr);
    EXPECT_EQ(model.material(4), nullptr);
    EXPECT_EQ(model.material(1), model.materials[0]);
    EXPECT_EQ(model.material(2)->id(), 2);
    ZtList<ZagMaterial*> found;
    model.findMaterials("red", found);
    // Both materials called "red" are found although their colours differ: the search goes by name
    // alone.
    EXPECT_EQ(found.count(), 2);
    EXPECT_EQ(model.maxMaterialId(), 3);

    ZaMaterial half;
    // These are the numbers materialSection gave "half", so the search finds id 2. One attribute
    // more, as added below, ends the equality, and 0 stands for no match.
    half.addAttribute(ZaMatDiffuseAttr(0.5f, 0.5f, 0.25f));
    EXPECT_EQ(model.findEqualMaterialId(half, false), 2);
    half.addAttribute(ZaMatShininessAttr(3.0f));
    EXPECT_EQ(model.findEqualMaterialId(half, false), 0);

    // Ids after addMaterial: the first hole, else one past the end.
    model.deleteMaterial(2);
    EXPECT_EQ(model.materialCount(), 2);
    ZaMaterial plain;
    EXPECT_EQ(model.addMaterial(plain), 2);
    EXPECT_EQ(model.addMaterial(plain), 4);
    EXPECT_EQ(model.material(4)->id(), 4);

    // Nothing uses any of them.
    EXPECT_FALSE(model.isMaterialUsed(1));
    model.deleteUnusedMaterials();
    EXPECT_EQ(model.materialCount(), 0);
    // The highest id drops to 0 with the last material, so emptied slots do not count.
    EXPECT_EQ(model.maxMaterialId(), 0);

    ZtList<ZagMaterial*> all;
    model.collectMaterials(all);
    EXPECT_EQ(all.count(), 0);
}

TEST_F(ZagModelBuild, LegacyGeometryKeepsTheModelsMaterials)
{
    ZagModel model;
    ZaModelData data = dataWith({{"a", 1, "GLOBAL"}});
    data.addMaterial(materialSection("one", 0.1f));
    data.addMaterial(materialSection("two", 0.2f));
    data.addMaterial(materialSection("three", 0.3f));
    model.setFromModelData(data);
    ASSERT_EQ(model.materialCount(), 3);

    // The record's ids 1 and 2 collide with materials the model already has. They must be moved
    // past the three existing ones, to 4 and 5, and the polygon's reference to 2 has to become 5
    // with them.
    ZaModel record;
    record.combineVertexNormals = false;
    ZaMaterial m;
    m.id = 1;
    m.name = "r1";
    record.addMaterial(m);
    m.id = 2;
    m.name = "r2";
    record.addMaterial(m);
    m.id = 0;   // names no slot: left out
    m.name = "r0";
    record.addMaterial(m);
    ZaPolygon p;
    p.setBodyId(1);
    p.materialId = 2;
    ZtDArray<ZaVertex> v;
    v.setSize(3);
    v[1].x = 1;
    v[2].y = 1;
    p.setVertices(v);
    // The record gets its own copy of the polygon, so p can be changed and reused for the next
    // entry.
    record.polygons.push_back(new ZaPolygon(p));
    // The polygon for body 9 is dropped without stopping the rest, so body "a" ends up with
    // exactly one element.
    p.setBodyId(9);   // no such body
    record.polygons.push_back(new ZaPolygon(p));

    model.addLegacyGeometry(record);
    EXPECT_EQ(model.materialCount(), 5);
    EXPECT_EQ(model.material(1)->name, "one");
    EXPECT_EQ(model.material(4)->name, "r1");
    EXPECT_EQ(model.material(5)->name, "r2");
    EXPECT_FALSE(model.combineVertexNormals);
    ZagBody* a = model.findBody("a");
    ASSERT_EQ(a->elementCount, 1);
    EXPECT_EQ(a->elements[0]->material, model.material(5));
    EXPECT_EQ(a->vertices.count(), 3);
    EXPECT_TRUE(model.isMaterialUsed(5));
}

TEST_F(ZagModelBuild, ModelDataGeometryOnBuiltBodies)
{
    ZagModel model;
    ZaModelData data = dataWith({{"a", 1, "GLOBAL"}});
    data.addMaterial(materialSection("skin", 1.0f));
    model.setFromModelData(data);
    ZaModelData skin;
    // setFromModelData refuses data with this flag, whereas addModelDataGeometry takes it and puts
    // the geometry on bodies built earlier. The material "skin" is likewise found in the model, as
    // this data set defines none.
    skin.bodiesExternal = true;
    ZaMDVertices points;
    points.name = "a_vertices";
    points.coordinates.append(ZtPoint(0, 0, 0));
    points.coordinates.append(ZtPoint(1, 0, 0));
    points.coordinates.append(ZtPoint(0, 1, 0));
    skin.addVertices(points);
    ZaMDGeometry geometry;
    geometry.bodyName = "a";
    geometry.verticesName = "a_vertices";
    ZaMDMaterialGroup group;
    group.materialName = "skin";
    // Polygon indices count from 1 into the named vertices section, so 1, 2, 3 covers its three
    // coordinates.
    const int triangle[3] = {1, 2, 3};
    group.polygons.appendList(triangle, 3);
    group.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 1)));
    geometry.addMaterialGroup(group);
    skin.addGeometry(geometry);
    model.addModelDataGeometry(skin);
    ZagBody* a = model.findBody("a");
    EXPECT_EQ(a->elementCount, 1);
    EXPECT_EQ(a->vertices.count(), 3);
    EXPECT_TRUE(model.hasBones());
}

TEST_F(ZagModelBuild, TexelSplitKeepsBlendSliderGroups)
{
    // The texture and the material are declared before the model and so are destroyed after it.
    // The strip refers to the material by pointer.
    auto tex = zagtest::texture(4, 1, {{2, 0}});
    ZagMaterial m;
    m.addTexture(tex.get(), true);
    m.textureTransparent = true;
    m.transparent = true;
    ZagModel model;
    model.setUpDefaults();
    auto* group = new ZagSliderGroup;
    ZaMDSliderGroup section;
    section.name = "face";
    ZtDArray<ZtStr> sliders;
    sliders.append(ZtStr("smile"));
    section.setSliders(sliders);
    group->set(section);
    group->id = 1;
    model.sliderGroups.append(group);
    auto* b = new ZagBody;
    b->setId(1);
    b->setName(ZtStr("head"));
    // The body is built by hand, so the links a build from data would make are set here: the
    // parent, the model, the parent's list of children and the slot that matches the id.
    b->setParent(model.bodies[0]);
    b->model = &model;
    model.bodies[0]->children.append(b);
    model.bodies[1] = b;
    std::vector<ZagVertex*> v = {zagtest::addVertex(*b, 0, 0, 0), zagtest::addVertex(*b, 0, 1, 0),
                                 zagtest::addVertex(*b, 1, 0, 0), zagtest::addVertex(*b, 1, 1, 0)};
    for (ZagVertex* x : v) {
        // Each vertex gets an effect object of its own, while all of them point to the same slider
        // group.
        auto* blend = new ZagVertexBlendEffect;
        blend->delta = ZtPoint(0, 0, 1);
        blend->sliderIndex = 0;
        blend->sliderGroup = group;
        x->addEffect(blend);
    }
    zagtest::addStrip(*b, v, &m, {}, {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}});
    // Splitting happens in this step, so the vertices, effects and strip must be in place before
    // it.
    model.finishBuild();
    ASSERT_EQ(b->elementCount, 2);   // the strip became two triangles
    EXPECT_EQ(b->elements[0]->elementType, Zag_BodyElement::TexturedPolygon);
    // The two triangles share an edge, and the split must go on sharing its vertices: four remain,
    // not six.
    ASSERT_EQ(b->vertices.count(), 4);
    for (int i = 0; i < b->vertices.count(); ++i) {
        const ZagVertex* x = b->vertices[i];
        ASSERT_EQ(x->effects.count(), 1) << i;
        // The type is asserted before the cast on the next line, which would be invalid for
        // another kind of effect.
        ASSERT_EQ(x->effects[0]->type, 4) << i;
        // The pointer itself is compared: an effect tied to a copy of the group would no longer
        // follow the model's group.
        EXPECT_EQ(static_cast<const ZagVertexBlendEffect*>(x->effects[0])->sliderGroup, group) << i;
    }
}

TEST_F(ZagModelBuild, UnreadableTextureIsAWarningOnly)
{
    ZaModelData data = dataWith({{"a", 1, "GLOBAL"}});
    ZaMDMaterial m = materialSection("painted", 1.0f);
    ZaMDTexture t;
    // The path leads nowhere, so the texture cannot be loaded. The build still has to finish with
    // its body and its material in place.
    t.name = "/nonexistent/rigsmith/painted.tif";
    m.textures.append(t);
    data.addMaterial(m);
    ZagModel model;
    model.setFromModelData(data);
    EXPECT_FALSE(ZtGlobalStatus().lastIsError());
    EXPECT_EQ(model.bodyCount, 1);
    EXPECT_EQ(model.materialCount(), 1);
    EXPECT_FALSE(model.isEmpty());
}
