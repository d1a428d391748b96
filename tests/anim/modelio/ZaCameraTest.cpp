// The camera model, mapping, motions and frame values.
#include "ZaCamera.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelBuild.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZtStatus.h"

namespace {

// Keeps the order of the map, which is what shows the rotation order in the tests below.
std::vector<int> dofCodes(const ZaUnlockedBodyMap& map)
{
    std::vector<int> out;
    for (int i = 0; i < map.count(); ++i)
        out.push_back(map[i]->dofCode());
    return out;
}

// Gives the driving variable of each transform in map order; the expectations below use 0 for a
// transform that no variable drives.
std::vector<int> simpleIds(const ZaUnlockedBodyMap& map)
{
    std::vector<int> out;
    for (int i = 0; i < map.count(); ++i)
        out.push_back(ZaUnlockedTransformList::simpleId(map[i]));
    return out;
}

std::vector<float> values(const ZaFrame& f)
{
    std::vector<float> out;
    for (int i = 0; i < f.count(); ++i)
        out.push_back(f[i]);
    return out;
}

} // namespace

// The count of 5 leaves out the root, while the ids run from 0 to 5, so the tables below have six
// entries indexed by body id. Film back, focal length, image offset and image scale all hang below
// the pose, body 1.
TEST(CameraModel, BodiesMaterialAndPolygons)
{
    ZtGlobalStatus().clear();
    ZaModel full;
    ZaMakeCameraModel(full);
    EXPECT_FALSE(ZtLastStatusIsError());
    EXPECT_EQ(5, full.bodyCount());
    const char* names[] = {"ReferenceSystemZero", "CameraPose", "CameraFilmBack", "CameraFocalLength",
                           "CameraImageOffset", "CameraImageScale"};
    const int parents[] = {-1, 0, 1, 1, 1, 1};
    for (int id = 0; id <= 5; ++id) {
        ASSERT_TRUE(full.body(id)) << id;
        EXPECT_STREQ(names[id], full.body(id)->name().chars());
        EXPECT_EQ(parents[id], full.body(id)->parentId());
    }
    const ZaMaterial* camera = full.findMaterial("camera");
    ASSERT_TRUE(camera);
    // The count has to hold before the attributes are taken by position. The casts below rely on
    // that order too, with the ambient colour at 1 and the shininess at 4.
    ASSERT_EQ(5, camera->attributes.count());   // no alpha
    EXPECT_EQ(Za_MatAttr::Emission, (*camera->attributes[0])->kind);
    const auto* shininess = static_cast<const Za_MatFAttr*>(*camera->attributes[4]);
    EXPECT_FLOAT_EQ(8.43f, shininess->value);
    const auto* ambient = static_cast<const Za_MatRGBAttr*>(*camera->attributes[1]);
    EXPECT_FLOAT_EQ(0.082353f, ambient->red);

    ASSERT_EQ(17u, full.polygons.size());
    for (const ZaPolygon* p : full.polygons) {
        EXPECT_EQ(1, p->bodyId);
        EXPECT_EQ(camera->id, p->materialId);
        EXPECT_EQ(4, p->vertexCount);
    }
    // The first polygon is (13, 14, 8, 7) of the table.
    EXPECT_EQ(ZtPoint(-1.65275f, 1.27f, -0.00481838f), static_cast<const ZtPoint&>(full.polygons[0]->vertices[0]));
    // Entry 7 closes the quad. It differs from entry 13 in z alone, so checking the first and last
    // corner catches a reversed or shifted vertex order. The cast to ZtPoint limits the comparison
    // to the position.
    EXPECT_EQ(ZtPoint(-1.65275f, 1.27f, -2.25904f), static_cast<const ZtPoint&>(full.polygons[0]->vertices[3]));
}

// Takes the camera from a model to keyword text and back, so the checks apply to what was read
// again and not to the data that was written.
TEST(CameraModel, KeywordFormHoldsTheCameraGeometry)
{
    ZtGlobalStatus().clear();
    ZaModel model;
    ZaMakeCameraModel(model);
    ZaModelData written;
    written.fromModel(model, true);
    std::ostringstream out;
    written.write(out);
    ASSERT_FALSE(ZtLastStatusIsError());

    std::istringstream in(out.str());
    ZaModelData read;
    read.readWithHeader(in, ZtStr(), false);
    ASSERT_FALSE(ZtLastStatusIsError()) << out.str();
    const ZaMDVertices* v = read.findVertices(ZtStr("CameraPose_vertices"));
    ASSERT_TRUE(v);
    // The 17 quads have 68 corners, but only 20 coordinates are stored, so the polygons share
    // vertices.
    EXPECT_EQ(20, v->coordinates.count());
    ZtList<ZaMDGeometry*> geometries;
    read.findGeometries(geometries, ZtStr("CameraPose"));
    ASSERT_EQ(1, geometries.count());
    const ZaMDMaterialGroup* group = (*geometries[0])->findMaterialGroup(ZtStr("camera"));
    ASSERT_TRUE(group);
    ASSERT_EQ(17, group->polygons.listCount());
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(4, group->polygons.listSize(i));
}

// The "is" functions demand exactly the camera's bodies, while the "has" functions accept others
// beside them. Body 6 therefore turns both "is" answers to false and leaves both "has" answers
// true. A full camera also has the basic bodies, but it is not a basic camera.
TEST(CameraModel, Recognisers)
{
    ZaModel full, basic, extra, wrongParent;
    ZaMakeCameraModel(full);
    ZaMakeBasicCameraModel(basic);
    ZaMakeCameraModel(extra);
    addBody(extra, 6, 0, "Extra");
    // The three names are right but the focal length hangs from the root instead of the pose,
    // which shows that parents are compared as well as names.
    startModel(wrongParent);
    addBody(wrongParent, 1, 0, "CameraPose");
    addBody(wrongParent, 2, 1, "CameraFilmBack");
    addBody(wrongParent, 3, 0, "CameraFocalLength");

    struct Case
    {
        const char* name;
        const ZaModel* model;
        bool isFull, isBasic, hasFull, hasBasic;
    } cases[] = {
        {"full", &full, true, false, true, true},
        {"basic", &basic, false, true, false, true},
        {"one more body", &extra, false, false, true, true},
        {"focal length below the root", &wrongParent, false, false, false, false},
        {"none", nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.isFull, ZaIsCameraModel(c.model)) << c.name;
        EXPECT_EQ(c.isBasic, ZaIsBasicCameraModel(c.model)) << c.name;
        EXPECT_EQ(c.hasFull, ZaHasCameraBodies(c.model)) << c.name;
        EXPECT_EQ(c.hasBasic, ZaHasBasicCameraBodies(c.model)) << c.name;
    }
    EXPECT_EQ(1, ZaCameraTrivialCheck());
    EXPECT_EQ(1, ZaCameraTrivialCheck2());
}

// The 13 variables are 6 for the pose, 2 for the film back, 1 for the focal length, 2 for the
// image offset and 2 for the image scale. The basic mapping stops after the focal length, at 6 + 2
// + 1 = 9.
TEST(CameraMapping, BodyMapsAndVariableCounts)
{
    ZaMapping full, basic;
    ZaMakeCameraMapping(full, 5);
    ZaMakeBasicCameraMapping(basic);
    EXPECT_EQ(13, full.numSysVars());
    EXPECT_EQ(9, basic.numSysVars());
    EXPECT_EQ(13, ZaCameraSysVarCount());
    EXPECT_EQ(9, ZaDefaultCameraSysVarCount());

    const ZaUnlockedBodyMap* pose = ZaCameraPoseMap(full);
    ASSERT_TRUE(pose);
    // Rotation order 5 lists the rotation codes as 6, 5, 4. The ids follow the same sequence, so
    // code 6 is still driven by variable 6.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 5, 4}), dofCodes(*pose));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 5, 4}), simpleIds(*pose));
    ASSERT_EQ(6, pose->attributes.count());
    const char* names[] = {"focus", "f_stop", "shutter_angle", "shutter_time", "near_clip", "far_clip"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(names[i], pose->attributes[i].name.chars());
        // An id of -1 means that no variable drives the attribute, which is why the six attributes
        // add nothing to the count of 13.
        EXPECT_EQ(-1, pose->attributes[i].sysVarId);
        EXPECT_EQ(ZaBodyMapAttribute::Double, pose->attributes[i].type);
    }
    // The variable of DOF code k is k whatever the rotation order.
    ZaMapping xyz;
    ZaMakeCameraMapping(xyz, 0);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), dofCodes(*ZaCameraPoseMap(xyz)));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), simpleIds(*ZaCameraPoseMap(xyz)));

    // The ids stand in the order of the map's transforms. For body 2, codes 1 and 2 are driven by
    // variables 7 and 8, and the four zeros are transforms without a variable.
    struct Body
    {
        int id;
        std::vector<int> ids;
    } bodies[] = {{2, {7, 8, 0, 0, 0, 0}}, {3, {9, 0, 0, 0, 0, 0}}, {4, {10, 11, 0, 0, 0, 0}}, {5, {12, 13, 0, 0, 0, 0}}};
    for (const Body& b : bodies) {
        const ZaUnlockedBodyMap* map = full.bodyMap(b.id);
        ASSERT_TRUE(map) << b.id;
        EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 5, 4}), dofCodes(*map)) << b.id;
        EXPECT_EQ(b.ids, simpleIds(*map)) << b.id;
    }
    EXPECT_FALSE(basic.bodyMap(4));
}

// Recognition must not depend on the rotation order passed when the mapping was made, so all
// values from 0 to 5 are tried.
TEST(CameraMapping, RecognisedForEveryRotationOrder)
{
    for (int order = 0; order <= 5; ++order) {
        ZaMapping m;
        ZaMakeCameraMapping(m, order);
        EXPECT_TRUE(ZaIsCameraMapping(&m)) << order;
    }
    ZaMapping basic;
    ZaMakeBasicCameraMapping(basic);
    EXPECT_FALSE(ZaIsCameraMapping(&basic));
    ZaMapping noPose;
    // This map is the start of a film back, code 1 on variable 7, but body 1 has no map.
    // Recognition has to cope with the absent pose map and answer false.
    addBodyMap(noPose, 2, {{1, 7}});
    EXPECT_FALSE(ZaIsCameraMapping(&noPose));
    EXPECT_FALSE(ZaIsCameraMapping(nullptr));
    // Another variable for the image scale makes it another mapping.
    ZaMapping other;
    ZaMakeCameraMapping(other, 3);
    other.removeBodyMap(5);
    // The new map has the single pair of code 1 and variable 12, where the standard one also uses
    // variable 13.
    addBodyMap(other, 5, {{1, 12}});
    EXPECT_FALSE(ZaIsCameraMapping(&other));
}

// A wrapped mapping counts as the default only while its fixed set is enabled and empty. One added
// id or a disabled set is enough to refuse it, although the body maps are unchanged.
// ZaEqualsDefaultCameraMapping takes the plain mapping and has no such set to look at.
TEST(CameraMapping, DefaultMappingAndItsSet)
{
    ZaMapping basic;
    ZaMakeBasicCameraMapping(basic);
    ZaFixedVarMapping wrapped(basic);
    EXPECT_TRUE(ZaIsDefaultCameraMapping(&wrapped));
    EXPECT_TRUE(ZaEqualsDefaultCameraMapping(&basic));

    ZaFixedVarMapping withId(basic);
    withId.fixedSet.ids.insert(3);
    EXPECT_FALSE(ZaIsDefaultCameraMapping(&withId));
    ZaFixedVarMapping cleared(basic);
    cleared.fixedSet.enabled = false;
    EXPECT_FALSE(ZaIsDefaultCameraMapping(&cleared));
    EXPECT_FALSE(ZaIsDefaultCameraMapping(nullptr));

    ZaMapping full;
    ZaMakeCameraMapping(full, 5);
    EXPECT_FALSE(ZaEqualsDefaultCameraMapping(&full));
    // Both calls must return the same object, so callers share one instance.
    EXPECT_EQ(&ZaDefaultCameraMapping(), &ZaDefaultCameraMapping());

    // Starts from a disabled set holding an id, to prove that ZaSetCameraMapping resets the set as
    // well as the body maps.
    ZaFixedVarMapping set;
    set.fixedSet.enabled = false;
    set.fixedSet.ids.insert(1);
    ZaSetCameraMapping(set, 2);
    EXPECT_TRUE(set.fixedSet.enabled);
    EXPECT_TRUE(set.fixedSet.ids.empty());
    EXPECT_TRUE(ZaIsCameraMapping(&set));
    // The addresses are compared, not the contents: the transforms refer to the mapping's own body
    // map and fixed set, so they must not be used after the mapping is gone.
    EXPECT_EQ(set.bodyMap(4), ZaCameraImageOffsetTransforms(set).bodyMap);
    EXPECT_EQ(&set.fixedSet, ZaCameraPoseTransforms(set).fixedSet);
    ZaFixedVarMapping basicWrapped(basic);
    EXPECT_TRUE(ZaCameraImageScaleTransforms(basicWrapped).isNull());
}

TEST(CameraMotion, MakeInitAndRecognise)
{
    ZaMotion made;
    ZaMakeCameraMotion(made, 10, 12);
    ASSERT_EQ(3, made.frameCount());
    // In variable order: six zeros for the pose, the film back in 7 and 8, the focal length 35 in
    // 9, a zero image offset in 10 and 11, and an image scale of 1 in 12 and 13.
    const std::vector<float> defaults{0, 0, 0, 0, 0, 0, 23.495f, 15.0899f, 35, 0, 0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(10 + i, made.frames[i]->id);
        EXPECT_EQ(defaults, values(*made.frames[i]));
    }
    EXPECT_TRUE(ZaIsFullCameraMotion(&made));
    // The two recognisers exclude each other: this one accepts the form with 9 variables, the
    // other the form with 13.
    EXPECT_FALSE(ZaIsCameraMotion(&made));

    ZaMotion fromZero;
    // Both ends are included, so 0 to 2 gives three frames. Their ids start at 1 instead of 0, and
    // the number of frames is kept.
    ZaMakeCameraMotion(fromZero, 0, 2);
    ASSERT_EQ(3, fromZero.frameCount());
    EXPECT_EQ(1, fromZero.frames[0]->id);
    EXPECT_EQ(3, fromZero.frames[2]->id);

    // Last below first: a camera motion without frames.
    ZaMotion reversed(4, 2);
    // The motion begins with 4 variables and 2 frames; both must be replaced even though the range
    // is empty.
    ZaMakeCameraMotion(reversed, 5, 3);
    EXPECT_EQ(0, reversed.frameCount());
    EXPECT_EQ(13, reversed.numSysVars);

    ZaMotion basic(9, 2);
    // Gives every cell its own value, from 1 to 9 in the first frame and 11 to 19 in the second,
    // so a value moved between variables or frames is noticed when the motion grows.
    for (int i = 0; i < 2; ++i)
        for (int v = 0; v < 9; ++v)
            (*basic.frames[i])[v] = ZaVar(float(v + 1 + 10 * i));
    EXPECT_TRUE(ZaIsCameraMotion(&basic));
    EXPECT_FALSE(ZaIsFullCameraMotion(&basic));
    // Widens the motion in place from 9 to 13 variables. The first nine values of each frame stay,
    // and the added ones get the neutral image offset 0 and scale 1.
    ZaInitCameraMotion(basic);
    ASSERT_EQ(13, basic.numSysVars);
    for (int i = 0; i < 2; ++i) {
        const std::vector<float> v = values(*basic.frames[i]);
        ASSERT_EQ(13u, v.size());
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(float(k + 1 + 10 * i), v[k]);
        EXPECT_EQ(0.0f, v[9]);
        EXPECT_EQ(0.0f, v[10]);
        EXPECT_EQ(1.0f, v[11]);
        EXPECT_EQ(1.0f, v[12]);
    }
    EXPECT_FALSE(ZaIsCameraMotion(nullptr));
    EXPECT_FALSE(ZaIsFullCameraMotion(nullptr));
}

TEST(CameraFrame, ValuesGoThroughTheDrivingVariables)
{
    ZaMapping full;
    ZaMakeCameraMapping(full, 5);
    ZaFrame frame(1, 13);
    // The rotation 4, 5, 6 must land in variables 4, 5 and 6, although the map for order 5 lists
    // its rotations the other way round.
    ZaSetCameraPose(frame, full, ZtPoint(1, 2, 3), ZtPoint(4, 5, 6));
    ZaSetCameraFilmBack(frame, full, 7, 8);
    ZaSetCameraFocalLength(frame, full, 9);
    ZaSetCameraImageOffset(frame, full, 10, 11);
    ZaSetCameraImageScale(frame, full, 12, 13);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), values(frame));
    float a = 0, b = 0;
    ZaGetCameraFilmBack(frame, full, a, b);
    EXPECT_EQ(7.0f, a);
    EXPECT_EQ(8.0f, b);
    EXPECT_EQ(9.0f, ZaGetCameraFocalLength(frame, full));
    ZaGetCameraImageOffset(frame, full, a, b);
    EXPECT_EQ(10.0f, a);
    EXPECT_EQ(11.0f, b);
    ZaGetCameraImageScale(frame, full, a, b);
    EXPECT_EQ(12.0f, a);
    EXPECT_EQ(13.0f, b);

    // The basic mapping has neither image offset nor image scale.
    ZaMapping basic;
    ZaMakeBasicCameraMapping(basic);
    ZaFrame small(1, 9);
    // Without a body map to read from, the getters still write both results: 1 for the scale and 0
    // for the offset. The values left in a and b by the calls above would reveal a getter that did
    // nothing.
    ZaGetCameraImageScale(small, basic, a, b);
    EXPECT_EQ(1.0f, a);
    EXPECT_EQ(1.0f, b);
    ZaGetCameraImageOffset(small, basic, a, b);
    EXPECT_EQ(0.0f, a);
    EXPECT_EQ(0.0f, b);
    ZaSetCameraImageScale(small, basic, 5, 5);   // nothing to write
    EXPECT_EQ(std::vector<float>(9, 0.0f), values(small));
    // A frame too short for the variables is not written past its end.
    ZaFrame shortFrame(1, 2);
    // The focal length is variable 9 and the frame holds two values, so the write is dropped and
    // reading it back gives 0.
    ZaSetCameraFocalLength(shortFrame, full, 35);
    EXPECT_EQ(0.0f, ZaGetCameraFocalLength(shortFrame, full));
}
