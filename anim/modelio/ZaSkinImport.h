// Skins attached to a character model: the skin-file record, the OBJ skin document with its
// material library, the material look-ups of an import, the builder that turns OBJ elements
// into one body's geometry in model data, and the group-to-body import. The entry points on
// ZaModel and ZaModelData (importSkin, importSkinFiles, ...) are defined in ZaSkinImport.cpp.
//
// No import leaves an error of its own in the global chain: errors it gives rise to become
// warnings, followed by a warning of the import. An error already newest when a skin file's
// import starts stops it after the read, which that error fails, and stays newest.
#ifndef ZASKINIMPORT_H
#define ZASKINIMPORT_H

#include <map>
#include <utility>

#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaWFMaterialLibrary.h"
#include "ZaWFObject.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtFile.h"
#include "ZtStr.h"

struct ZaASFSkin;
class ZtStatusChain;

// One skin file to import onto a model. A new record holds six null strings and scale 1.
class ZaSkinFileParams
{
public:
    ZaSkinFileParams() : scale(1.0f) {}

    // The file (environment references expanded) starts with a valid keyword-model header.
    // Adds no message.
    bool isModelDataFile() const;
    // Path, link, the filter pairs whose replace string is set, and the length unit's
    // factor to inches; the rest stays.
    void setFromASFSkin(const ZaASFSkin& skin);

    ZtStr path;            // may hold $VARIABLE references
    ZtStr link;            // null: every body below the root
    ZtStr replacePrefix;   // empty or null: withPrefix goes before every name
    ZtStr withPrefix;
    ZtStr replaceSuffix;   // empty or null: withSuffix goes after every name
    ZtStr withSuffix;
    float scale;           // skin units to inches
};

// An OBJ document with the material library its faces name.
class ZaWFSkin : public ZaWFObject
{
public:
    ZaWFSkin() {}

    // Reads the OBJ file, then its library; true when an error is newest in status then.
    // A library that cannot be read leaves only warnings and an empty library.
    bool read(const char* path, ZtStatusChain& status, bool skipNormals);
    // The library step of read for the OBJ file at path, or with its directory. With an
    // error already newest in status the library read fails, its errors are not demoted and
    // the library is left empty.
    void readMaterialLibraryFor(const char* path, ZtStatusChain& status);
    void readMaterialLibrary(const ZtStr& directory, ZtStatusChain& status);

    ZaWFMaterialLibrary library;
};

// --- Materials

// The model and model data an import fills; materials made here go into both.
class ZaSkinImportTarget
{
public:
    ZaSkinImportTarget(ZaModel& m, ZaModelData& d) : model(m), modelData(d) {}

    // "default_material", made grey with the next free id when the model lacks it; the flag
    // is set only when made here (left alone otherwise).
    int defaultMaterialId(bool* created);
    // The model material for an OBJ material name: the model's own of that name, else the
    // library's converted, else the default (a name the non-empty library lacks is recorded
    // for the missing-material report). The flag is cleared first.
    int materialId(const ZaWFMaterialLibrary& library, const ZtStr& name, bool* created);

    ZaModel& model;
    ZaModelData& modelData;
};

// Fills a new model material: Kd, Ks, Ka, d, Ns as present, then one texture (a decal with
// an optional alpha override, or an environment map from refl).
void ZaMaterialFromWFMaterial(ZaMaterial& material, const ZaWFMaterial& source, int id, const ZtStr& directory);
// Environment references expanded, then a relative path made absolute against the
// directory (unchanged when the directory is null or the result would climb above "/").
ZtStr ZaResolveTexturePath(const ZtStr& path, const ZtStr& directory);
// One warning naming the recorded missing materials, then the record is emptied. Nothing
// (and the record kept) while suppressed, for an empty library or one without a path.
void ZaReportMissingSkinMaterials(const ZaWFMaterialLibrary& library);
void ZaSetMissingMaterialReportSuppressed(int on);
// The names recorded and not yet reported, in order.
const std::vector<ZtStr>& ZaMissingSkinMaterials();

// --- Body geometry

// Collects one body's new geometry; finish writes the coordinates and texture coordinates
// into the model data.
class ZaBodyGeometryBuilder
{
public:
    ZaBodyGeometryBuilder(ZaModelData& modelData, const ZtStr& bodyName);
    ZaBodyGeometryBuilder(const ZaBodyGeometryBuilder&) = delete;
    ZaBodyGeometryBuilder& operator=(const ZaBodyGeometryBuilder&) = delete;

    void finish();

    void ensureGeometry();
    // The geometry (added when missing) and its group for the material (added likewise).
    ZaMDMaterialGroup* materialGroup(const ZtStr& materialName);
    // The 1-based coordinate index of an OBJ vertex, appending the point the first time.
    int coordinateIndex(int objIndex, const ZtPoint& point);
    // The 1-based index of a point without OBJ vertex (a sample), always appended.
    int appendCoordinate(const ZtPoint& point);
    int textureCoordinateIndex(float s, float t);

    ZaMDGeometry* geometry;
    ZtStr bodyName;
    ZaModelData* modelData;
    std::map<ZtStr, ZaMDMaterialGroup*> materialGroups;
    ZtDArray<ZtPoint> coordinates;
    ZtDArray<ZaTextureCoords> textureCoordinates;
    std::map<int, int> vertexIndex;
    std::map<std::pair<float, float>, int> textureIndex;
};

// What element operations get besides the element.
struct ZaSkinElementContext
{
    ZaSkinElementContext(ZaBodyGeometryBuilder& b, bool frame, float s)
        : builder(b), intoBodyFrame(frame), scale(s)
    {
    }

    ZaBodyGeometryBuilder& builder;
    bool intoBodyFrame;
    float scale;
    ZtCoordSystem transform;   // identity, or the inverse of the body's world transform
};

// Faces (lines skipped), surfaces and curves of the group (every element when null) into
// the body; returns the faces handed on. The flags, when given, mark what was taken.
int ZaImportElementsIntoBody(ZaModel& model, ZaBodyGeometryBuilder& builder, const ZaWFObject& document,
                             const ZaWFMaterialLibrary& library, int bodyId, const ZaWFGroup* group,
                             bool intoBodyFrame, float scale, ZtArray<bool>* usedFaces,
                             ZtArray<bool>* usedSurfaces, ZtArray<bool>* usedCurves,
                             bool removeRepeatedVertices, bool reportRemovals);
// A face becomes a polygon or textured polygon; one referencing a missing vertex is
// skipped with a warning.
void ZaAddFaceToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                             const ZaWFMaterialLibrary& library, const ZaWFElement& face,
                             bool removeRepeatedVertices, bool reportRemovals);
// Sampled at resolution 20 into 800 triangles, or 20 line segments; an element whose
// degree, knots or vertex references do not fit is skipped with a warning.
void ZaAddSurfaceToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                                const ZaWFMaterialLibrary& library, const ZaWFSurface& surface);
void ZaAddCurveToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                              const ZaWFMaterialLibrary& library, const ZaWFCurve& curve);
// The body's placement from the root: its local transform times its ancestors'.
void ZaBodyWorldTransform(ZtCoordSystem& out, const ZaGenericBody& body);
ZtStr ZaBodyNameById(const ZaModel& model, int id);

// --- The imports (model and model data filled together)

void ZaImportSkinGroups(ZaModel& model, ZaModelData& modelData, const ZaWFSkin& skin, const ZtStr& link,
                        const ZtStr& replacePrefix, const ZtStr& withPrefix, const ZtStr& replaceSuffix,
                        const ZtStr& withSuffix, float scale, bool intoBodyFrames, bool removeRepeatedVertices,
                        bool reportRemovals, bool forceStrayBody);
void ZaImportWavefrontObject(ZaModel& model, ZaModelData& modelData, int bodyId, const ZaWFSkin& skin,
                             bool removeRepeatedVertices, bool reportRemovals, float scale);
int ZaImportWavefrontGroup(ZaModel& model, ZaModelData& modelData, const ZaWFSkin& skin, int bodyId,
                           const ZaWFGroup* group, bool intoBodyFrame, float scale, bool removeRepeatedVertices,
                           bool reportRemovals);

// The group name through the prefix and suffix filter.
ZtStr ZaFilterSkinGroupName(const ZtStr& name, const ZtStr& replacePrefix, const ZtStr& withPrefix,
                            const ZtStr& replaceSuffix, const ZtStr& withSuffix);

extern const char* const ZaStrayElementBodyName;   // "stray_element_body"

#endif
