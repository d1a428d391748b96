// The camera model, the camera mapping, camera motions and camera values in a frame.
#include "ZaCamera.h"

#include <cstdint>

#include "ZaBody.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZtList.h"
#include "ZtMatrix3.h"

namespace {

// Builds the camera as an ordinary model of up to five bodies, builds the mapping that ties their
// degrees of freedom to system variables 1 to 13, and reads and writes camera values in frames
// through such a mapping. The constant tables drive it all: position i in Bodies and in
// BodySysVars means the same body. The basic camera uses just the first three entries. Frame
// access goes from body id to body map to variable id to frame slot, and an absent step yields a
// fallback on reading and is ignored on writing.
struct CameraBody
{
    int id;
    const char* name;
    int parentId;
};

// Order matters: the pose comes first, since ZaCheckCameraBodies treats the rest as its children,
// and the three basic bodies precede the two that only the full camera has. Parent 0 is the
// reference body.
const CameraBody Bodies[] = {
    {1, "CameraPose", 0},
    {2, "CameraFilmBack", 1},
    {3, "CameraFocalLength", 1},
    {4, "CameraImageOffset", 1},
    {5, "CameraImageScale", 1},
};

// Corner positions in the coordinates of the CameraPose body, the one body that gets geometry.
const float Vertices[20][3] = {
    {-2.99378f, -2.00471f, -3.99089f},     {2.99378f, -2.00471f, -3.99089f},
    {-2.99378f, 2.00471f, -3.99089f},      {2.99378f, 2.00471f, -3.99089f},
    {-1.65275f, -1.27f, -2.25904f},        {1.65275f, -1.27f, -2.25904f},
    {-1.65275f, 1.27f, -2.25904f},         {1.65275f, 1.27f, -2.25904f},
    {-2.38021f, -2.21916f, -0.00481838f},  {2.38021f, -2.21916f, -0.00481838f},
    {-1.65275f, -1.27f, -0.00481838f},     {1.65275f, -1.27f, -0.00481838f},
    {-1.65275f, 1.27f, -0.00481838f},      {1.65275f, 1.27f, -0.00481838f},
    {-2.38021f, 3.92378f, -0.00481838f},   {2.38021f, 3.92378f, -0.00481838f},
    {-2.38021f, -2.21916f, 8.35096f},      {2.38021f, -2.21916f, 8.35096f},
    {-2.38021f, 3.92378f, 8.35096f},       {2.38021f, 3.92378f, 8.35096f},
};

// Indices are 1-based, from 1 to 20: the 13 in the first polygon means Vertices[12].
const int Polygons[17][4] = {
    {13, 14, 8, 7},   {5, 6, 12, 11},   {12, 6, 8, 14},   {5, 11, 13, 7},  {7, 8, 4, 3},
    {8, 6, 2, 4},     {6, 5, 1, 2},     {5, 7, 3, 1},     {19, 15, 9, 17}, {10, 16, 20, 18},
    {18, 17, 9, 10},  {18, 20, 19, 17}, {20, 16, 15, 19}, {9, 15, 13, 11}, {15, 16, 14, 13},
    {16, 10, 12, 14}, {10, 9, 11, 12},
};

// System variables of tx, ty, tz, rx, ry, rz (indexed by DOF code - 1) per camera body.
const int BodySysVars[5][6] = {
    {1, 2, 3, 4, 5, 6}, {7, 8, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0}, {10, 11, 0, 0, 0, 0}, {12, 13, 0, 0, 0, 0},
};

const char* const PoseAttributes[6] = {"focus", "f_stop", "shutter_angle", "shutter_time", "near_clip",
                                       "far_clip"};

// Default frame values of variables 1 to 13.
const float DefaultValues[13] = {0, 0, 0, 0, 0, 0, 23.495f, 15.0899f, 35, 0, 0, 1, 1};

// Must equal the highest id in BodySysVars and the length of DefaultValues. The basic camera's ids
// end at 9.
const int FullSysVarCount = 13;

int bodyCountOf(bool basic) { return basic ? 3 : 5; }

// The name has to match group.materialName in ZaBuildCameraModel.
ZaMaterial cameraMaterial()
{
    ZaMaterial m;
    m.id = 2;
    m.name = "camera";
    const float c = 0.082353f;
    m.addAttribute(ZaMatEmissionAttr(0.0f, 0.0f, 0.0f));
    m.addAttribute(ZaMatAmbientAttr(c, c, c));
    m.addAttribute(ZaMatDiffuseAttr(c, c, c));
    m.addAttribute(ZaMatSpecularAttr(c, c, c));
    m.addAttribute(ZaMatShininessAttr(8.43f));
    return m;
}

const ZaUnlockedBodyMap* mapOf(const ZaMapping& mapping, int bodyId) { return mapping.bodyMap(bodyId); }

// Variable ids start at 1 and frame slots at 0. Id 0, which the table gives to a degree of freedom
// without a variable, fails here, so store skips it and fetch returns its fallback.
bool holds(const ZaFrame& frame, int id) { return id >= 1 && id <= frame.count(); }

void store(ZaFrame& frame, int id, float value)
{
    if (holds(frame, id))
        frame[id - 1] = ZaVar(value);
}

float fetch(const ZaFrame& frame, int id, float otherwise)
{
    return holds(frame, id) ? static_cast<float>(frame[id - 1]) : otherwise;
}

ZaFixedVarMapping* defaultMapping = nullptr;

} // namespace

// --- Model

void ZaMakeCameraModel(ZaModel& model) { ZaBuildCameraModel(model, false); }
void ZaMakeBasicCameraModel(ZaModel& model) { ZaBuildCameraModel(model, true); }

// The bodies and the material are made in the model itself, while the shape is added in model-data
// form. The model is therefore converted to data, given its geometry there, and rebuilt from it.
void ZaBuildCameraModel(ZaModel& model, bool basic)
{
    model.addReferenceBody();
    for (int i = 0; i < bodyCountOf(basic); ++i)
        model.createBody(Bodies[i].id, Bodies[i].parentId, Bodies[i].name, ZtIdentityCoordSystem);
    model.addMaterial(cameraMaterial());

    // Must happen before model.clear(), as the bodies and the material survive only in this copy.
    ZaModelData data;
    data.fromModel(model, true);
    ZaMDVertices vertices;
    vertices.name = "camera_vertices";
    vertices.coordinates.setSize(20);
    for (int i = 0; i < 20; ++i)
        vertices.coordinates[i] = ZtPoint(Vertices[i][0], Vertices[i][1], Vertices[i][2]);
    data.addVertices(vertices);
    // Refers to the vertices and the material by name, so these strings must equal the ones given
    // to the vertex block and the material.
    ZaMDGeometry geometry;
    geometry.bodyName = "CameraPose";
    geometry.verticesName = "camera_vertices";
    ZaMDMaterialGroup group;
    group.materialName = "camera";
    for (const int* polygon : Polygons)
        group.polygons.appendList(polygon, 4);
    geometry.addMaterialGroup(group);
    data.addGeometry(geometry);

    // The data already holds the bodies made above, so the model is emptied before they are
    // created again.
    model.clear();
    data.toModel(model);
}

// Bodies are found by name, and the parent links are checked in both modes. Strict mode also
// demands the exact body count and the table's ids; without it, extra bodies and other ids are
// accepted.
bool ZaCheckCameraBodies(const ZaModel* model, bool strict, bool basic)
{
    if (!model)
        return false;
    if (strict && model->bodyCount() != bodyCountOf(basic))
        return false;
    const ZaBody* pose = model->findBody("CameraPose");
    if (!pose || pose->parentId() != 0 || (strict && pose->id() != 1))
        return false;
    const int n = bodyCountOf(basic);
    for (int i = 1; i < n; ++i) {
        const ZaBody* b = model->findBody(Bodies[i].name);
        // Compares with the id of the pose actually found, which need not be 1 when not strict.
        if (!b || b->parentId() != pose->id() || (strict && b->id() != Bodies[i].id))
            return false;
    }
    return true;
}

// Not strict, so a full camera passes as well: its bodies include the three basic ones.
// ZaIsBasicCameraModel refuses it, because the count must be 3.
bool ZaHasBasicCameraBodies(const ZaModel* model) { return ZaCheckCameraBodies(model, false, true); }
bool ZaHasCameraBodies(const ZaModel* model) { return ZaCheckCameraBodies(model, false, false); }
bool ZaIsBasicCameraModel(const ZaModel* model) { return ZaCheckCameraBodies(model, true, true); }
bool ZaIsCameraModel(const ZaModel* model) { return ZaCheckCameraBodies(model, true, false); }
int ZaCameraTrivialCheck() { return 1; }
int ZaCameraTrivialCheck2() { return 1; }

// --- Mapping

void ZaUnlockedBodyMap::addAttribute(const ZaBodyMapAttribute& attribute)
{
    attributes.append(attribute);
}

void ZaMakeCameraMapping(ZaMapping& mapping, int rotationOrder)
{
    ZaBuildCameraMapping(mapping, false, rotationOrder);
}

void ZaMakeBasicCameraMapping(ZaMapping& mapping) { ZaBuildCameraMapping(mapping, true, 5); }

// Only the pose body follows rotationOrder; the other bodies list their rotations as 6, 5, 4. An
// order outside 0 to 5 is taken as 5.
void ZaBuildCameraMapping(ZaMapping& mapping, bool basic, int rotationOrder)
{
    const ZtArray<int> order = ZtEulerOrder(rotationOrder >= 0 && rotationOrder <= 5 ? rotationOrder : 5);
    for (int i = 0; i < bodyCountOf(basic); ++i) {
        ZtList<int> codes;
        codes.append(1).append(2).append(3);
        if (i == 0)
            for (int k = 0; k < 3; ++k)
                codes.append(order[k] + 3);
        else
            codes.append(6).append(5).append(4);
        // The ids stay in the sequence tx to rz whatever the order of the codes. For
        // CameraFilmBack they are 7, 8 and four zeros.
        ZtList<int> ids;
        for (int k = 0; k < 6; ++k)
            ids.append(BodySysVars[i][k]);
        ZaUnlockedBodyMap map(Bodies[i].id, codes, ids);
        // Only the pose map carries attributes. The lookup keeps a name already in the map from
        // being added twice.
        if (i == 0)
            for (const char* name : PoseAttributes)
                if (!map.findAttribute(ZtStr(name)))
                    map.addAttribute(ZaBodyMapAttribute(ZtStr(name), -1, ZaBodyMapAttribute::Double));
        mapping.addBodyMap(map);
    }
}

bool ZaIsCameraMapping(const ZaMapping* mapping) { return mapping && ZaMatchesCameraMapping(*mapping); }

// Reads the rotation order from the mapping's own pose map, builds a full camera mapping with that
// order and compares the two, so a camera is recognized under different rotation orders.
bool ZaMatchesCameraMapping(const ZaMapping& mapping)
{
    if (mapping.bodyMapIndex.count() <= 1 || !mapping.bodyMapIndex[1])
        return false;
    const ZaUnlockedBodyMap& pose = *mapping.bodyMapIndex[1];
    ZtDArray<int> axes;
    for (int i = 0; i < pose.count() && i < 6; ++i) {
        const ZaUnlockedTransform* t = pose[i];
        // Axes are 0 to 2 in the transform and 1 to 3 in an Euler order, hence the + 1.
        if (t && t->isRotation() && t->axis() >= 0 && t->axis() <= 2)
            axes.append(t->axis() + 1);
    }
    ZaMapping camera;
    ZaMakeCameraMapping(camera, ZtEulerOrderIndex(axes));
    return mapping == camera;
}

// Built on the first call and kept from then on, so the returned reference stays valid. It is the
// basic camera with an enabled but empty fixed set.
const ZaFixedVarMapping& ZaDefaultCameraMapping()
{
    if (!defaultMapping) {
        ZaMapping basic;
        ZaMakeBasicCameraMapping(basic);
        defaultMapping = new ZaFixedVarMapping(basic);
        defaultMapping->fixedSet.enabled = true;
        defaultMapping->fixedSet.ids.clear();
    }
    return *defaultMapping;
}

int ZaDefaultCameraSysVarCount() { return ZaDefaultCameraMapping().numSysVars(); }

int ZaCameraSysVarCount()
{
    // The rotation order given here does not matter, as it only rearranges codes and leaves the
    // variable ids alone.
    ZaMapping full;
    ZaMakeCameraMapping(full, 5);
    return full.numSysVars();
}

bool ZaIsDefaultCameraMapping(const ZaFixedVarMapping* mapping)
{
    if (!mapping)
        return false;
    const ZaFixedVarMapping& d = ZaDefaultCameraMapping();
    // The cast picks the comparison of plain mappings; the two parts of the fixed set are then
    // compared one by one.
    return static_cast<const ZaMapping&>(*mapping) == d && mapping->fixedSet.ids == d.fixedSet.ids &&
           mapping->fixedSet.enabled == d.fixedSet.enabled;
}

// A plain mapping has no fixed set, so it is wrapped in one equal to the default's. That part then
// always matches, and the mapping alone decides.
bool ZaEqualsDefaultCameraMapping(const ZaMapping* mapping)
{
    if (!mapping)
        return false;
    ZaFixedVarMapping wrapped(*mapping);
    wrapped.fixedSet.enabled = true;
    wrapped.fixedSet.ids.clear();
    return ZaIsDefaultCameraMapping(&wrapped);
}

void ZaSetCameraMapping(ZaFixedVarMapping& mapping, int rotationOrder)
{
    ZaMapping full;
    ZaMakeCameraMapping(full, rotationOrder);
    // Assigns only the ZaMapping part of the object. The fixed set is reset separately below,
    // since its ids belonged to the previous mapping.
    static_cast<ZaMapping&>(mapping) = full;
    mapping.fixedSet.enabled = true;
    mapping.fixedSet.ids.clear();
}

const ZaUnlockedBodyMap* ZaCameraPoseMap(const ZaMapping& mapping) { return mapOf(mapping, 1); }

namespace {

// The wrapper points into the mapping, which must outlive it.
ZaWritableBodyMapWrapper wrapperOf(const ZaFixedVarMapping& mapping, int bodyId)
{
    ZaWritableBodyMapWrapper w;
    w.bodyMap = mapping.bodyMap(bodyId);
    w.fixedSet = &mapping.fixedSet;
    return w;
}

} // namespace

ZaWritableBodyMapWrapper ZaCameraPoseTransforms(const ZaFixedVarMapping& m) { return wrapperOf(m, 1); }
ZaWritableBodyMapWrapper ZaCameraFilmBackTransforms(const ZaFixedVarMapping& m) { return wrapperOf(m, 2); }
ZaWritableBodyMapWrapper ZaCameraFocalLengthTransforms(const ZaFixedVarMapping& m) { return wrapperOf(m, 3); }
// The basic mapping has no entries for bodies 4 and 5, so this function and the next need a full
// camera mapping.
ZaWritableBodyMapWrapper ZaCameraImageOffsetTransforms(const ZaFixedVarMapping& m) { return wrapperOf(m, 4); }
ZaWritableBodyMapWrapper ZaCameraImageScaleTransforms(const ZaFixedVarMapping& m) { return wrapperOf(m, 5); }

// --- Motion

bool ZaIsCameraMotion(const ZaMotion* motion)
{
    // Judges by the number of variables alone, measured against the basic camera; the frames are
    // not looked at.
    return motion && motion->numSysVars == ZaDefaultCameraSysVarCount();
}

bool ZaIsFullCameraMotion(const ZaMotion* motion) { return motion && motion->numSysVars == FullSysVarCount; }

// Variables 12 and 13 are the image scale, whose neutral value is 1 and not 0. Other values are
// left as they are.
void ZaInitCameraMotion(ZaMotion& motion)
{
    motion.setNumSysVars(FullSysVarCount);
    for (int i = 0; i < motion.frames.count(); ++i)
        if (ZaFrame* f = motion.frames[i]) {
            store(*f, 12, 1.0f);
            store(*f, 13, 1.0f);
        }
}

void ZaMakeCameraMotion(ZaMotion& motion, int first, int last)
{
    // Computed in 64 bits because last - first can overflow an int. Frames 1 to 100 give 100; a
    // last before first, such as 5 to 4, gives 0 and a motion without frames.
    const int64_t span = static_cast<int64_t>(last) - first + 1;
    const int n = span > 0 && span <= INT32_MAX ? static_cast<int>(span) : 0;
    motion = ZaMotion(FullSysVarCount, n);
    // Starts at 7 because the defaults of the six pose variables are all 0. Variable v sits at
    // DefaultValues[v - 1], so 9 gets the focal length 35.
    for (int i = 0; i < motion.frames.count(); ++i)
        for (int v = 7; v <= FullSysVarCount; ++v)
            store(*motion.frames[i], v, DefaultValues[v - 1]);
    // For first 5 and last 9, n is 5 and frame ids 1 to 5 move up by 4 to become 5 to 9.
    if (first > 1 && n > 0)
        motion.shiftFrameIds(1, n, first - 1);
}

// --- Frame values

void ZaSetCameraPose(ZaFrame& frame, const ZaMapping& mapping, const ZtPoint& translation,
                     const ZtPoint& rotation)
{
    // Without a map for body 1 the frame stays unchanged.
    const ZaUnlockedBodyMap* map = mapOf(mapping, 1);
    if (!map)
        return;
    store(frame, map->txSysVarId(), translation.x);
    store(frame, map->tySysVarId(), translation.y);
    store(frame, map->tzSysVarId(), translation.z);
    store(frame, map->rxSysVarId(), rotation.x);
    store(frame, map->rySysVarId(), rotation.y);
    store(frame, map->rzSysVarId(), rotation.z);
}

namespace {

// The fallback applies to x and y separately, so a frame too short for one of them still delivers
// the other.
void getPair(const ZaFrame& frame, const ZaMapping& mapping, int bodyId, float& x, float& y, float otherwise)
{
    const ZaUnlockedBodyMap* map = mapOf(mapping, bodyId);
    x = map ? fetch(frame, map->txSysVarId(), otherwise) : otherwise;
    y = map ? fetch(frame, map->tySysVarId(), otherwise) : otherwise;
}

void setPair(ZaFrame& frame, const ZaMapping& mapping, int bodyId, float x, float y)
{
    if (const ZaUnlockedBodyMap* map = mapOf(mapping, bodyId)) {
        store(frame, map->txSysVarId(), x);
        store(frame, map->tySysVarId(), y);
    }
}

} // namespace

// In a camera mapping the width is variable 7 and the height variable 8, that is frame[6] and
// frame[7]. A missing value reads as 0, not as the default film size.
void ZaGetCameraFilmBack(const ZaFrame& frame, const ZaMapping& mapping, float& width, float& height)
{
    getPair(frame, mapping, 2, width, height, 0.0f);
}

void ZaSetCameraFilmBack(ZaFrame& frame, const ZaMapping& mapping, float width, float height)
{
    setPair(frame, mapping, 2, width, height);
}

// Kept in the x translation of body 3, variable 9 in a camera mapping. The result is 0 when it is
// missing, so callers that divide by it must test first.
float ZaGetCameraFocalLength(const ZaFrame& frame, const ZaMapping& mapping)
{
    const ZaUnlockedBodyMap* map = mapOf(mapping, 3);
    return map ? fetch(frame, map->txSysVarId(), 0.0f) : 0.0f;
}

void ZaSetCameraFocalLength(ZaFrame& frame, const ZaMapping& mapping, float focalLength)
{
    if (const ZaUnlockedBodyMap* map = mapOf(mapping, 3))
        store(frame, map->txSysVarId(), focalLength);
}

// Falls back to 0, so a frame of the basic camera reads as having no offset.
void ZaGetCameraImageOffset(const ZaFrame& frame, const ZaMapping& mapping, float& x, float& y)
{
    getPair(frame, mapping, 4, x, y, 0.0f);
}

// With the basic mapping this changes nothing, as body 4 has no map there.
void ZaSetCameraImageOffset(ZaFrame& frame, const ZaMapping& mapping, float x, float y)
{
    setPair(frame, mapping, 4, x, y);
}

// The fallback is 1 here, so a basic camera reads as unscaled; 0 would collapse the image.
void ZaGetCameraImageScale(const ZaFrame& frame, const ZaMapping& mapping, float& x, float& y)
{
    getPair(frame, mapping, 5, x, y, 1.0f);
}

void ZaSetCameraImageScale(ZaFrame& frame, const ZaMapping& mapping, float x, float y)
{
    setPair(frame, mapping, 5, x, y);
}
