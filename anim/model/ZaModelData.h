// The model data document: the contents of a keyword-form model file as plain section
// records (units, bodies, slider groups, materials, vertex sets with their effects, the
// geometry of each body, included sub-models).
//
// Sections refer to each other by name only. Names compare as ZtStr: null equals only
// null. The document owns every record its arrays point to; an array entry may be null
// (copies keep it null, destruction skips it). Vertex and texture-coordinate indices count
// from 1, the slider index of a BLEND effect from 0. Copies are deep.
#ifndef ZAMODELDATA_H
#define ZAMODELDATA_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

#include "ZaMaterial.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtNumericArray.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZaBody;
class ZaGenericBody;
class ZaModel;
class ZaVertex;
class ZaMDVertexTable;
class ZaWFGroup;
class ZaWFSkin;

// Deletes every non-null entry of an array of owned records, then empties it.
template <class T>
void ZaMDDeleteAll(ZtDArray<T*>& records)
{
    for (int i = 0; i < records.count(); ++i)
        delete records[i];
    records.setSize(0);
}

// A value with a presence flag; absent (value 0) by default.
template <class T>
struct ZaMDOptional
{
    ZaMDOptional() : present(false), value() {}
    void set(const T& v) { present = true; value = v; }
    void reset() { present = false; value = T(); }

    bool present;
    T value;
};

// An RGB triple of an optional material colour.
struct ZaMDRGB
{
    ZaMDRGB() : red(0.0f), green(0.0f), blue(0.0f) {}
    ZaMDRGB(float r, float g, float b) : red(r), green(g), blue(b) {}

    float red;
    float green;
    float blue;
};

// A unit of the UNITS section as the file gives it; nothing converts between units.
struct ZaMDUnit
{
    ZaMDUnit() : name(), scale(1.0f) {}
    ZaMDUnit(const char* n, float s) : name(n), scale(s) {}

    ZtStr name;
    float scale;
};

// The order 3, 2, 1 (Z, Y, X); returns the array.
ZtArray<int>& ZaMDResetRotationOrder(ZtArray<int>& order);
// name becomes body followed by "_vertices"; returns name.
ZtStr& ZaMDVerticesNameForBody(ZtStr& name, const ZtStr& body);

// COORDINATE_SYSTEM of a body: translation in the file's length unit, the three angles
// (x, y, z of the point) in its angle unit, the axis order (1 X, 2 Y, 3 Z).
class ZaMDCoordinateSystem
{
public:
    ZaMDCoordinateSystem();   // zero translation and rotation, order 3, 2, 1

    // rotation := the first three entries.
    void setRotation(const ZtFloatArray& angles);

    ZtPoint translation;
    ZtPoint rotation;
    ZtArray<int> rotationOrder;
};

// One BODY section.
class ZaMDBody
{
public:
    ZaMDBody() {}

    // Rotation from the angles and the order (units not applied), translation in the
    // fourth row, fourth column (0, 0, 0, 1).
    void transformation(ZtCoordSystem& out) const;

    ZtStr name;
    ZaMDOptional<int32_t> id;
    ZaMDCoordinateSystem coordinateSystem;
    ZtStr parentName;                 // "GLOBAL" for a root body
};

// One SLIDER_GROUP section. Slider names must not be null.
class ZaMDSliderGroup
{
public:
    ZaMDSliderGroup() {}

    // sliders := names in the given order; sortedIndex lists their positions so that the
    // names they point to ascend by strcmp.
    void setSliders(const ZtArray<ZtStr>& names);
    // Position in sliders of the slider with that name, or -1. name must not be null.
    int findSlider(const ZtStr& name) const;

    ZtStr name;
    ZtDArray<ZtStr> sliders;
    ZtDArray<int> sortedIndex;
};

// The first non-null slider group of that name, or null.
ZaMDSliderGroup* ZaMDFindSliderGroup(const ZtArray<ZaMDSliderGroup*>& groups, const ZtStr& name);

// One TEXTURE block of a material.
class ZaMDTexture
{
public:
    // type; TypeCount is the end marker of the enumeration and never stored.
    enum { Decal2D = 0 /* 2D_DECAL */, Environment2D = 1 /* 2D_ENV */, CubeEnvironment = 2 /* CUBE_ENV */,
           TypeCount = 3 };

    ZaMDTexture() : type(Decal2D), unit(-1) {}

    ZtStr name;                 // image file path
    ZtStr alphaOverrideImage;   // null when not given
    int32_t type;
    int32_t unit;               // -1: none
};

// One MATERIAL section.
class ZaMDMaterial
{
public:
    ZaMDMaterial() {}

    // A model material: the name, then an attribute per present value in the order
    // emission, ambient, diffuse, specular, shininess, alpha; transparent when alpha is
    // present and below 1; a file texture per TEXTURE (unit -1). Id 0.
    ZaMaterial toMaterial() const;
    // The name, the value of each attribute (a later one of a kind overwriting an earlier
    // one) and a TEXTURE per texture (unit -1); id and transparency are not carried
    // (ZaModelToModelData.cpp).
    void setFromMaterial(const ZaMaterial& material);
    // "default_material" with its six values present (defined in the model-import layer).
    void makeDefaultMaterial();

    ZtStr name;
    ZaMDOptional<ZaMDRGB> emission;
    ZaMDOptional<ZaMDRGB> ambient;
    ZaMDOptional<ZaMDRGB> diffuse;
    ZaMDOptional<ZaMDRGB> specular;
    ZaMDOptional<float> shininess;
    ZaMDOptional<float> alpha;
    ZtDArray<ZaMDTexture> textures;
};

// One FLEX effect: vertices weighted toward a body.
class ZaMDFlexVEffects
{
public:
    struct Weight
    {
        Weight() : weighting(0.0f), vertexIndex(0) {}
        Weight(float w, int v) : weighting(w), vertexIndex(v) {}
        float weighting;
        int32_t vertexIndex;
    };

    ZaMDFlexVEffects() {}

    // No vertex index occurs in two weights (true without weights).
    bool hasUniqueVertexIndices() const;

    ZtStr bodyName;
    ZtDArray<Weight> weights;
};

// One BLEND effect: a vector per vertex, driven by one slider of a group.
class ZaMDBlendVEffects
{
public:
    struct Vector
    {
        Vector() : x(0.0f), y(0.0f), z(0.0f), vertexIndex(0) {}
        Vector(float px, float py, float pz, int v) : x(px), y(py), z(pz), vertexIndex(v) {}
        float x;
        float y;
        float z;
        int32_t vertexIndex;
    };

    ZaMDBlendVEffects() : sliderIndex(-1) {}

    // The entries of a BLEND block from the rest of the stream (SLIDER_GROUP, SLIDER_NAME,
    // VECTORS), the slider looked up in sliderGroups; messages to status.
    void read(std::istream& in, const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status);

    ZtStr sliderGroupName;
    int32_t sliderIndex;         // position in the group's sliders; -1: none
    ZtDArray<Vector> vectors;
};

// The EFFECTS of a VERTICES section; owns both kinds.
class ZaMDVertexEffects
{
public:
    ZaMDVertexEffects() {}
    ZaMDVertexEffects(const ZaMDVertexEffects& other);
    ZaMDVertexEffects& operator=(const ZaMDVertexEffects& other);   // clear, then copy
    ~ZaMDVertexEffects();

    // The FLEX and BLEND blocks of an EFFECTS block from the rest of the stream, appended;
    // messages to status.
    void read(std::istream& in, const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status);

    ZaMDFlexVEffects* addFlexEffect(const ZaMDFlexVEffects& effect);
    ZaMDBlendVEffects* addBlendEffect(const ZaMDBlendVEffects& effect);
    // Copies of the other's BLEND effects, then of its FLEX effects (null entries stay null).
    void append(const ZaMDVertexEffects& other);
    void clear();
    bool isEmpty() const { return flexEffects.count() == 0 && blendEffects.count() == 0; }
    // Adds offset to the vertex index of every FLEX weight and BLEND vector
    // (ZaModelDataMerge.cpp).
    void offsetVertexIndices(int offset);

    ZtList<ZaMDFlexVEffects*> flexEffects;
    ZtDArray<ZaMDBlendVEffects*> blendEffects;
};

// One VERTICES section.
class ZaMDVertices
{
public:
    ZaMDVertices() {}
    ZaMDVertices(const ZaMDVertices& other);
    ZaMDVertices& operator=(const ZaMDVertices& other);

    // x y z triples from the stream into coordinates from its first position until one
    // cannot be read (the point reader's message then on the global chain); the count
    // becomes the number read.
    void readCoordinates(std::istream& in);

    void addEffects(const ZaMDVertexEffects& more) { effects.append(more); }
    void clear();                               // null name, no coordinates, no effects
    void clearEffects() { effects.clear(); }

    ZtStr name;                                 // by convention the body name + "_vertices"
    ZtDArray<ZtPoint> coordinates;
    ZaMDVertexEffects effects;
};

// A textured vertex: vertex and texture-coordinate indices, both from 1.
struct ZaMDTVertexIndex
{
    ZaMDTVertexIndex() : vertexIndex(0), textureCoordIndex(0) {}
    ZaMDTVertexIndex(int v, int t) : vertexIndex(v), textureCoordIndex(t) {}

    int32_t vertexIndex;
    int32_t textureCoordIndex;
};

// A bone of a material group: its two end points.
struct ZaMDBone
{
    ZaMDBone() {}
    ZaMDBone(const ZtPoint& a, const ZtPoint& b) : start(a), end(b) {}

    ZtPoint start;
    ZtPoint end;
};

// A sequence of lists kept flat: all entries back to back in values, and in offsets the
// start of each list followed by the end of the last. offsets always holds at least one
// entry, starts with 0, never decreases and ends with the count of values.
template <class T>
class ZaMDIndexLists
{
public:
    ZaMDIndexLists() { offsets.append(0); }
    ~ZaMDIndexLists() { offsets.setSize(0); values.setSize(0); }

    int listCount() const { return offsets.count() - 1; }
    // Entries of list i and their number.
    const T* list(int i) const { return values.items() + offsets[i]; }
    T* list(int i) { return values.items() + offsets[i]; }
    int listSize(int i) const { return static_cast<int>(offsets[i + 1] - offsets[i]); }

    // Appends a list of n entries.
    void appendList(const T* items, int n)
    {
        for (int k = 0; k < n; ++k)
            values.append(items[k]);
        offsets.append(static_cast<unsigned long>(values.count()));
    }
    void appendList(const ZtArray<T>& items) { appendList(items.items(), items.count()); }
    // No lists: values empty, offsets {0}.
    void clear()
    {
        values.setSize(0);
        offsets.setSize(1);
        offsets[0] = 0;
    }

    ZtDArray<T> values;
    ZtDArray<unsigned long> offsets;
};

// A view of one list inside ZaMDIndexLists; valid only during the call it is given to.
template <class T>
struct ZaMDIndexView
{
    ZaMDIndexView(const T* i, int64_t n) : items(i), count(n) {}

    const T* items;
    int64_t count;
};

// Receives each list of a geometry's material groups (ZaMDGeometry::visitElements).
class ZaMDElementVisitor
{
public:
    virtual ~ZaMDElementVisitor() {}
    virtual void polygon(const ZaMDIndexView<int>& list) = 0;
    virtual void texturedPolygon(const ZaMDIndexView<ZaMDTVertexIndex>& list) = 0;
    virtual void triangleStrip(const ZaMDIndexView<int>& list) = 0;
    virtual void texturedTriangleStrip(const ZaMDIndexView<ZaMDTVertexIndex>& list) = 0;
};

// True when 1 <= index <= vertexCount; otherwise records an error (one for an index of 0
// or below, another for one past the vertices) and returns false.
bool ZaMDCheckVertexIndex(int index, int vertexCount, const char* kind, ZtStatusChain& status);

// One MATERIAL_GROUP block of a geometry.
class ZaMDMaterialGroup
{
public:
    ZaMDMaterialGroup() : lineWidth(1) {}

    // The entries of a MATERIAL_GROUP block from the rest of the stream; materials: the
    // MATERIAL sections it may name, null when they are external. Global chain.
    void read(std::istream& in, const ZtArray<ZaMDMaterial*>* materials);
    // Pairs of points, a bone appended per pair, until the input ends before a pair;
    // "Unable to read BONE coordinates." on status when a pair cannot be read.
    void readBones(std::istream& in, ZtStatusChain& status);

    // null material, no bones, the five lists empty, line width 1.
    void clear();
    // bones + polygons + textured polygons + triangle strips + textured strips + lines.
    int elementCount() const;
    // Some polygon, strip (plain or textured) or line exists; bones do not count.
    bool hasElements() const;
    // Textured polygons and strips become plain ones appended after the existing plain
    // lists (texture-coordinate indices dropped); both textured kinds are emptied.
    void removeTextureCoordinates();
    // Checks every vertex index, kind by kind (POLYGON, TEXTURED_POLYGON, TRIANGLE_STRIP,
    // TEXTURED_TRIANGLE_STRIP, LINE), and stops at the first bad one; the message tells.
    void checkVertexIndices(int vertexCount, ZtStatusChain& status) const;

    ZtStr materialName;
    ZtDArray<ZaMDBone> bones;
    ZaMDIndexLists<int> polygons;
    ZaMDIndexLists<int> triangleStrips;
    ZaMDIndexLists<ZaMDTVertexIndex> texturedPolygons;
    ZaMDIndexLists<ZaMDTVertexIndex> texturedTriangleStrips;
    ZaMDIndexLists<int> lines;
    int32_t lineWidth;                // never below 1
};

// One GEOMETRY section; owns its material groups.
class ZaMDGeometry
{
public:
    ZaMDGeometry() {}
    ZaMDGeometry(const ZaMDGeometry& other);
    ZaMDGeometry& operator=(const ZaMDGeometry& other);
    ~ZaMDGeometry();

    // Appends a copy and returns it.
    ZaMDMaterialGroup* addMaterialGroup(const ZaMDMaterialGroup& group);
    // Deletes the material groups; both names null; no texture coordinates.
    void clear();
    int textureCoordinateCount() const { return textureCoordinates.count(); }

    // Some material group has elements.
    bool hasElements() const;
    // Every material group naming from names to.
    void renameMaterial(const char* from, const char* to);
    // Per material group: its polygons, textured polygons, triangle strips and textured
    // strips, in that order; lines and bones are not visited.
    void visitElements(ZaMDElementVisitor& visitor) const;
    // removeTextureCoordinates of every group, then no texture coordinates.
    void removeTextureCoordinates();
    // The first material group whose MATERIAL equals material, or null
    // (ZaModelDataMerge.cpp).
    ZaMDMaterialGroup* findMaterialGroup(const ZtStr& material) const;

    ZtStr bodyName;
    ZtStr verticesName;                   // null when not given
    ZtDArray<ZaTextureCoords> textureCoordinates;
    ZtList<ZaMDMaterialGroup*> materialGroups;

private:
    void deleteGroups();
    void copyGroups(const ZaMDGeometry& other);
};

// One INCLUDE section.
class ZaMDInclude
{
public:
    ZaMDInclude() : bodyIdOffset(0), bodyNameSuffix("") {}

    ZtStr fileName;
    int32_t bodyIdOffset;
    ZtStr bodyNameSuffix;                 // "" by default, not null
};

// Walk interfaces of the document (visitGeometries, visitMaterialGroups, visitVertices).
class ZaMDBodyGeometryVisitor
{
public:
    virtual ~ZaMDBodyGeometryVisitor() {}
    virtual void visit(const ZaMDBody& body, const ZaMDGeometry& geometry) = 0;
};

class ZaMDBodyMaterialGroupVisitor
{
public:
    virtual ~ZaMDBodyMaterialGroupVisitor() {}
    virtual void visit(const ZaMDBody& body, const ZaMDMaterialGroup& group) = 0;
};

class ZaMDBodyVerticesVisitor
{
public:
    virtual ~ZaMDBodyVerticesVisitor() {}
    virtual void visit(const ZaMDBody& body, const ZaMDVertices& vertices) = 0;
};

// The document.
class ZaModelData
{
public:
    ZaModelData();
    ZaModelData(const ZaModelData& other);
    ZaModelData& operator=(const ZaModelData& other);
    ~ZaModelData();

    // No BODY, SLIDER_GROUP, MATERIAL, VERTICES or GEOMETRY section (includes not counted).
    bool isEmpty() const;
    // All six arrays empty.
    bool hasNoSections() const;

    // Each appends a copy; names are neither checked nor merged. The stored copy is
    // returned and, when index is given, its position stored there.
    ZaMDBody* addBody(const ZaMDBody& body, int* index = nullptr);
    void addSliderGroup(const ZaMDSliderGroup& group);
    // Deletes every slider group, then appends copies of the given ones in order.
    void setSliderGroups(const ZtArray<ZaMDSliderGroup>& groups);
    ZaMDMaterial* addMaterial(const ZaMDMaterial& material, int* index = nullptr);
    ZaMDVertices* addVertices(const ZaMDVertices& vertices, int* index = nullptr);
    ZaMDGeometry* addGeometry(const ZaMDGeometry& geometry, int* index = nullptr);
    void addInclude(const ZaMDInclude& include);
    // A "default_material" MATERIAL section (defined in the model-import layer).
    void addDefaultMaterial();

    // Queries. Unknown names match nothing; none of them records a message.
    // The largest present body id, never below 0.
    int maxBodyId() const;
    ZaMDBody* findBody(int id) const;
    // Appends, in document order, the bodies whose parentName equals parent.
    void findChildBodies(ZtList<ZaMDBody*>& out, const ZtStr& parent) const;
    // Appends, in document order, the geometries with a non-null bodyName equal to body.
    void findGeometries(ZtList<ZaMDGeometry*>& out, const ZtStr& body) const;
    // The first VERTICES section with a non-null name equal to name, or null.
    ZaMDVertices* findVertices(const ZtStr& name) const;
    // The first MATERIAL section of that name, or null.
    ZaMDMaterial* findMaterial(const ZtStr& name) const;
    // Appends each material name that a material group uses, once, in order of first use;
    // names already in the list are not appended again.
    void usedMaterialNames(ZtList<ZtStr>& names) const;
    // Appends the name of every texture of every material. A texture whose type is the
    // enumeration's end marker is a programming error and aborts.
    void textureNames(ZtDArray<ZtStr>& names) const;
    // The name of the first material equal to the given one (attributes and, with
    // compareTextures, textures, as model materials), else null.
    ZtStr findEqualMaterialName(const ZaMDMaterial& material, bool compareTextures) const;

    // Walks: each non-null body in order with each of its geometries, each material group
    // of them, or each VERTICES section they name that exists.
    void visitGeometries(ZaMDBodyGeometryVisitor& visitor) const;
    void visitMaterialGroups(ZaMDBodyMaterialGroupVisitor& visitor) const;
    void visitVertices(ZaMDBodyVerticesVisitor& visitor) const;

    // Edits.
    // Materials and material-group references named from are named to.
    void renameMaterial(const char* from, const char* to);
    // Renames bodies and every reference to them through an old-to-new map: body names and
    // parents, geometry bodies, FLEX bodies; VERTICES names ending in "_vertices" are
    // renamed after their body, and a geometry's VERTICES reference follows its section.
    void renameBodies(const std::map<ZtStr, ZtStr>& names);
    // Deletes every material that no material group uses.
    void removeUnusedMaterials();
    void removeVertices(const ZtStr& name);
    void removeGeometries(const ZtStr& body);
    // Deletes every GEOMETRY, then every VERTICES section.
    void removeGeometry();
    void removeIncludes();

    // --- Keyword-form reading (ZaModelDataReader.cpp, ZaModelDataSections.cpp) ---
    // Messages go to the global chain; callers test it. Reading appends to the sections
    // already held. directory: the model file's directory (relative TEXTURE paths are
    // joined to it unless null); fileName: the model-data cache key (null: no cache).
    void readFile(const char* path, bool processIncludes);
    void readWithHeader(std::istream& in, const ZtStr& directory, bool processIncludes);
    void readWithHeader(std::istream& in, const ZtStr& directory, bool processIncludes,
                        const ZtStr& fileName);
    void read(std::istream& in, const ZtStr& directory, bool processIncludes);
    void read(std::istream& in, const ZtStr& directory, bool processIncludes,
              const ZtStr& fileName);
    // The section loop after the header, ending with the closing tests.
    void readSections(std::istream& in, const ZtStr& directory);
    // The entries of a UNITS section.
    void readUnits(std::istream& in);
    // The first BODY section of exactly that name (null matches null), or null.
    ZaMDBody* findBody(const ZtStr& name) const;
    // Every GEOMETRY against the BODY and VERTICES sections; stops at the first error.
    void checkGeometry(ZtStatusChain& status) const;
    // Every FLEX weight and BLEND vector index of every VERTICES section against that
    // section's coordinate count; stops at the first error.
    void checkVertexEffects(ZtStatusChain& status) const;
    // --- end of keyword-form reading ---

    // --- Keyword-form writing and sub-model includes (ZaModelDataWriter.cpp,
    // ZaModelDataMerge.cpp) ---
    // The whole file (header and sections). Errors and the warning for a dropped BLEND
    // effect go to the global chain; an error already newest there stops it at its first
    // test (inside the first BODY, after its COORDINATE_SYSTEM, when there are bodies).
    void write(std::ostream& out) const;
    // Replaces the file only by a complete, checked new one (errors on the global chain);
    // on success a copy goes to the model-data cache. A pending error refuses the save
    // ("Unable to open '%s'.") before anything is created.
    void writeFile(const char* path) const;
    // Loads every INCLUDE's file (with its own includes), then removes the INCLUDE
    // sections and merges the sub-models in order. A file that includes itself, directly
    // or through others, fails like a file that cannot be read. An error newest after a
    // read (also one pending before it) stops it with nothing merged, the INCLUDEs kept.
    void includeSubModels(ZtStatusChain& status);
    // Merges a copy of sub: materials (reused when the first equal one here bears the same
    // name, else added under a free name), bodies renamed with the suffix and ids offset,
    // then its BODY, GEOMETRY, VERTICES and SLIDER_GROUP sections. A body id or name
    // already present is an error and stops it; so does an error newest on the global
    // chain before the name test, whoever left it. Added materials stay either way.
    void mergeModelData(const ZaModelData& sub, int bodyIdOffset, const char* nameSuffix);
    // Appends other's points, effects, texture coordinates and element lists to this
    // document's sections of the same names, offsetting indices. Reports nothing.
    void mergeGeometry(const ZaModelData& other);
    // --- end of writing and includes ---

    // --- Conversions to and from a model (ZaModelDataToModel.cpp, ZaModelToModelData.cpp) ---
    // Failures are errors in the global chain (callers test it); removed degenerate
    // elements are warnings. toModel expects an empty model: toModelWithoutGeometry, then
    // the geometry with bones and without renames (also after a body error).
    void toModel(ZaModel& model) const;
    // Combine flag, slider groups, materials (with the bone material), bodies.
    void toModelWithoutGeometry(ZaModel& model) const;
    // Adds the MATERIAL sections as new materials (free ids, names made unique with
    // "%s_%d"); returns the renames (section name to the name used) of the changed ones.
    std::map<ZtStr, ZtStr> addMaterialsToModel(ZaModel& model, bool withBoneMaterial,
                                               bool skipExisting) const;
    // The reference body, then every BODY section in order. An id below 1, above
    // ZaMaxBodyId or already taken, or a parent that does not exist, stops it.
    void addBodiesToModel(ZaModel& model) const;
    // Per GEOMETRY: effects, bones (withBones), polygons, strips and lines of its body.
    // Vertex, texture-coordinate, FLEX and BLEND indices are checked against their tables
    // first; materialRenames may be null.
    void addGeometryToModel(ZaModel& model, bool withBones,
                            const std::map<ZtStr, ZtStr>* materialRenames) const;

    // The whole model, appended to this (expected empty) document; SLIDER_GROUP sections
    // are replaced. With shareVertices one point per distinct position and body.
    void fromModel(const ZaModel& model, bool shareVertices);
    // One body: its BODY section, the MATERIAL sections it lacks, VERTICES and GEOMETRY.
    void addBodyFromModel(const ZaModel& model, int bodyIndex, bool shareVertices);
    // BODY sections of every body reachable from a body with parent id 0, parents first.
    void addBodiesFromModel(const ZaModel& model);
    void addBodyTree(const ZaGenericBody& body);
    void addBodySection(const ZaGenericBody& body);
    void addMaterialsFromModel(const ZaModel& model);
    void addMaterialSection(const ZaMaterial& material);
    // A blend effect whose slider group this document lacks is dropped with a warning.
    void addVerticesFromBody(const ZaModel& model, const ZaBody& body, const ZaMDVertexTable& table);
    // table may be null for a body with bones only.
    void addGeometryFromBody(const ZaModel& model, const ZaBody& body, const ZaMDVertexTable* table);
    // --- end of conversions ---

    // Skin imports on the document itself (the model-import layer, ZaSkinImport.cpp);
    // bodies and materials are looked up in a model made from it without geometry.
    void importSkinGroups(const ZaWFSkin& skin, const ZtStr& link, const ZtStr& replacePrefix,
                          const ZtStr& withPrefix, const ZtStr& replaceSuffix, const ZtStr& withSuffix, float scale,
                          bool intoBodyFrames, bool removeRepeatedVertices, bool reportRemovals,
                          bool forceStrayBody);
    void importWavefrontObject(int bodyId, const ZaWFSkin& skin, bool removeRepeatedVertices, bool reportRemovals,
                               float scale);
    int importWavefrontGroup(const ZaWFSkin& skin, int bodyId, const ZaWFGroup* group, bool intoBodyFrame,
                             float scale, bool removeRepeatedVertices, bool reportRemovals);

    bool bodiesExternal;
    bool materialsExternal;
    ZaMDUnit lengthUnit;                  // "INCHES", 1.0
    ZaMDUnit angleUnit;                   // "RADIANS", 1.0
    bool combineVertexNormals;            // true
    ZtDArray<ZaMDBody*> bodies;
    ZtDArray<ZaMDSliderGroup*> sliderGroups;
    ZtDArray<ZaMDMaterial*> materials;
    ZtDArray<ZaMDVertices*> vertices;
    ZtDArray<ZaMDGeometry*> geometries;
    ZtDArray<ZaMDInclude*> includes;

private:
    // Deletes every section and nulls both unit names; scales and flags stay.
    void release();
    void copySections(const ZaModelData& other);
};

// --- Conversion helpers (ZaModelToModelData.cpp, ZaModelDataToModel.cpp) ---

// COORDINATE_SYSTEM of a transform: its translation row, order Z, Y, X, angles in radians.
ZaMDCoordinateSystem ZaMDCoordinateSystemFromTransform(const ZtCoordSystem& transform);

// Removes consecutive repeats and a last vertex repeating the first (and the matching
// coordinates when given); warns when any went.
void ZaRemoveDuplicateVertices(ZtArray<ZaVertex>& vertices, ZtArray<ZaTextureCoords>* coords);

// The vertex table of one body: copies of its element vertices (polygons, textured
// polygons, triangle meshes in strip-walk order, textured meshes, lines). While the
// module's share switch is on (fromModel, addBodyFromModel), a position already present
// gives the first entry at it. Meshes of fewer than three vertices enter theirs in order.
class ZaMDVertexTable
{
public:
    explicit ZaMDVertexTable(const ZaBody& body);
    ~ZaMDVertexTable();
    ZaMDVertexTable(const ZaMDVertexTable&) = delete;
    ZaMDVertexTable& operator=(const ZaMDVertexTable&) = delete;

    // The entry index for the vertex (a new entry unless shared).
    int addVertex(const ZaVertex& vertex);
    // The first entry at exactly the vertex's position, or -1.
    int indexOf(const ZaVertex& vertex) const;

    int count() const;
    const ZaVertex& entry(int i) const;
    int bodyId() const { return bodyId_; }

private:
    std::map<std::tuple<float, float, float>, int> map_;
    std::vector<ZaVertex> entries_;
    int bodyId_;
};

// Saves a model file through the checked replacing save (ZtReplaceFile): write fills the
// possibly compressed stream. A pending error, a path that does not open, an error
// recorded by write or a failed close is an error naming the path. True when the file was
// saved; an existing file is never left half written.
bool ZaWriteModelFile(const char* path, const std::function<void(std::ostream&)>& write);

#endif
