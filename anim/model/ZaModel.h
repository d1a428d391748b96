// The in-memory character model: the body tree indexed by body id, materials, lights and
// lighting models, every geometry element, slider groups and units; and the detached copy
// of a body tree, ZaBodyHierarchy.
//
// The model owns everything it holds. Each element is listed in the model's vector of its
// kind and, without ownership, by the body its body id names. Invariants: a body sits at
// the index equal to its id; every body but the root has a parent pointer to the body at
// its parent id and is one of that body's children; the root (id 0, parent id -1) has none.
//
// The record-form model file (versions 1.00 to below 2.00) is read and written by the
// members declared under "Record-form model file" (ZaModelFile.cpp).
#ifndef ZAMODEL_H
#define ZAMODEL_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "ZaBody.h"
#include "ZaBone.h"
#include "ZaElementIndexer.h"
#include "ZaFlexiblePolygon.h"
#include "ZaLight.h"
#include "ZaMaterial.h"
#include "ZaModelData.h"
#include "ZaPolygon.h"
#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtNameIndex.h"
#include "ZtStr.h"

// The title line of the model file, both forms.
extern const char* const ZaModelFileTitle;   // "Zel Graphic Model File"

class ZaBodyHierarchy;
class Zt_GeoObj;
// Defined with the model utilities of the model-import layer.
class ZaConstVertexVisitor;
class ZaFixedVarMapping;
class ZaFrame;
class ZaMapping;
class ZaScaling;
class ZaVertexVisitor;
class ZaSkinFileParams;
class ZaWFGroup;
class ZaWFSkin;
class ZtCompIFStream;
class ZtPath;

class ZaModel
{
public:
    ZaModel();
    // Deep copies (ZaModelCopy.cpp): bodies rebuilt with scale 1 and children in id order,
    // every element, material, light, lighting model and slider group copied. Assignment
    // keeps the target's units; the copy constructor takes the source's.
    ZaModel(const ZaModel& other);
    ZaModel& operator=(const ZaModel& other);
    ~ZaModel();

    bool isValid() const { return check_.isValid(); }

    // Deletes every body, element, material, light, lighting model and slider group.
    // version, combineVertexNormals and the units stay.
    void clear();
    bool isEmpty() const { return bodies.count() == 0; }

    // --- Bodies
    // Stores a copy (no elements) at its id, linked to its parent when that is already
    // there; the array grows with null entries. Ids below 0 or above ZaMaxBodyId, and an id
    // already taken, are refused with an error and give null.
    ZaBody* addBody(const ZaBody& body);
    ZaBody* createBody(int id, int parentId, const char* name, const ZtCoordSystem& transform);
    // Body 0, "ReferenceSystemZero", parent -1, identity.
    ZaBody* addReferenceBody();
    ZaBody* findBody(const char* name) const;
    // The bodies' slots by name, as findBody takes them (the lowest slot of a name): for a
    // run of look-ups, kept up to date by whoever adds or removes bodies meanwhile.
    ZtSlotNameIndex bodySlotsByName() const;
    // The non-null bodies from index 1 on.
    int bodyCount() const;
    // The body at index, or null (any index).
    ZaBody* body(int index) const;
    // Both ids must name bodies.
    void swapBodyIds(int a, int b);
    void collectBodyNames(std::set<ZtStr>& names) const;
    // The body's name and those of all its descendants.
    static void collectBodyNames(const ZaGenericBody& body, std::set<ZtStr>& names);
    void leafBodies(ZtList<ZaBody*>& leaves) const;
    // For every body from index 1: parent pointer from its parent id (null when no body is
    // there; a parent id below 0 is an error), and entry in
    // that parent's children. finishLoading runs both and trims every body's lists.
    void linkParents();
    void linkChildren();
    void finishLoading();
    // The X records of every body below the root, depth first.
    void writeBodies(std::ostream& out) const;
    // The next character that is not white space, 0 at the end of the input.
    static char readRecordLetter(std::istream& in);

    // --- Materials
    ZaMaterial* addMaterial(const ZaMaterial& material);
    ZaMaterial* findMaterial(int id) const;
    ZaMaterial* findMaterial(const char* name) const;
    int findEqualMaterialId(const ZaMaterial& material, bool withTextures) const;
    int maxMaterialId() const;
    int nextFreeMaterialId() const;
    void collectTextureFiles(ZtList<ZtStr>& files) const;
    void sortMaterialsByUse(ZtList<ZaMaterial*>& used, ZtList<ZaMaterial*>& unreferenced) const;
    void usedMaterials(ZtList<ZaMaterial*>& used) const;
    void unreferencedMaterials(ZtList<ZaMaterial*>& unreferenced) const;
    // Restricted to the elements of one body (muscles belong to none).
    void usedMaterials(ZtList<ZaMaterial*>& used, int bodyIndex) const;
    // Deletes the materials no element uses. With renumber the rest are numbered 1, 2, ...
    // in list order, every reference following its material.
    void removeUnreferencedMaterials(bool renumber);

    // --- Lights
    ZaLightingModel* addLightingModel(const ZaLightingModel& model);
    ZaLight* addLight(const ZaLight& light);
    void clearLights();

    // --- Elements. The body index names the receiving body; the element's own body id is
    // not changed. An index that names no body is refused with an error (null returned).
    ZaBone* addBone(const ZaBone& bone);   // to the body of the bone's body id
    ZaPolygon* addPolygon(int bodyIndex, const ZaPolygon& polygon);
    ZaTexturedPolygon* addTexturedPolygon(int bodyIndex, const ZaTexturedPolygon& polygon);
    ZaTMesh* addTMesh(int bodyIndex, const ZaTMesh& mesh);
    ZaTexturedTMesh* addTexturedTMesh(int bodyIndex, const ZaTexturedTMesh& mesh);
    ZaLine* addLine(int bodyIndex, const ZaLine& line);
    // Takes the body's element at index out of the body and out of the model's vector (the
    // last entry moving into its place, the indexer told) and deletes it. An element missing
    // from the model's vector only leaves the body.
    void removePolygon(int bodyIndex, int index, ZaElementIndexer<ZaPolygon>& indexer);
    void removePolygon(int bodyIndex, int index);
    void removeTexturedPolygon(int bodyIndex, int index, ZaElementIndexer<ZaTexturedPolygon>& indexer);
    void removeTexturedPolygon(int bodyIndex, int index);
    // Polygons, flexible and textured polygons and both mesh kinds; bones, lines, muscles stay.
    void clearGeometry();
    void clearBones();
    int vertexCount() const;

    // --- Slider groups
    void setSliderGroups(const ZtArray<ZaMDSliderGroup*>& groups);
    void setSliderGroups(const ZtList<ZaMDSliderGroup*>& groups);
    void addSliderGroups(const ZtList<ZaMDSliderGroup*>& groups);
    ZaMDSliderGroup* findSliderGroup(const ZtStr& name) const;
    void removeSliderGroup(const ZtStr& name);

    // --- Record-form model file (ZaModelFile.cpp)
    // The header only; true when valid, the version stored through the pointer.
    static bool readVersion(std::istream& in, float* version);
    static bool readVersion(const char* path, float* version);
    // Clears the model, reads the header into version and the rest in the form the version
    // selects; the model is cleared again after an error. Failures are in the global chain.
    void read(std::istream& in, const ZtStr& directory, const ZtStr& fileName);
    void read(std::istream& in, const ZtStr& directory);
    // The records after the header into this model (cleared first), whose version the
    // caller has set. After an error the caller clears the model.
    void readLegacy(std::istream& in);
    // By path (ZaModelIO.cpp): readFile opens a possibly compressed file; writeFile converts
    // to model data and writes the keyword form. Failures are errors on the global chain;
    // an error already newest there makes both give up without reading or writing.
    void readFile(const char* path);
    void writeFile(const char* path) const;
    // The header (version 1.30) and every record. Slider groups, lines and blend effects
    // have no record form and are left out (one warning for the blend effects).
    void writeLegacy(std::ostream& out) const;
    void writeLegacyFile(const char* path) const;

    // --- Copy of the body tree (ZaModelCopy.cpp): one ZaBodyObj per body, scale 1.
    void getBodyHierarchy(ZaBodyHierarchy& hierarchy) const;

    // --- Per-body element editing (ZaModelEdit.cpp)
    // take: moves the model's elements with that body id, in order, to the end of out (the
    // caller owns them; the body's list is not changed). remove: empties the body's list
    // and deletes its elements (nothing for an index that names no body). add: copies
    // with the body id set to the index, appended to the model and the body. set: copies
    // keeping their body ids, appended to the model and made the body's whole list;
    // returns its length. add and set record an error for an index that names no body.
    // Null entries of the given lists are skipped.
    void takePolygons(std::vector<ZaPolygon*>& out, int bodyId);
    void removePolygons(int bodyIndex);
    void addPolygons(int bodyIndex, const std::vector<ZaPolygon*>& list);
    int setPolygons(int bodyIndex, const std::vector<ZaPolygon*>& list);
    void takeTexturedPolygons(std::vector<ZaTexturedPolygon*>& out, int bodyId);
    void removeTexturedPolygons(int bodyIndex);
    void addTexturedPolygons(int bodyIndex, const std::vector<ZaTexturedPolygon*>& list);
    int setTexturedPolygons(int bodyIndex, const std::vector<ZaTexturedPolygon*>& list);
    void takeFlexiblePolygons(std::vector<ZaFlexiblePolygon*>& out, int bodyId);
    void removeFlexiblePolygons(int bodyIndex);
    int setFlexiblePolygons(int bodyIndex, const std::vector<ZaFlexiblePolygon*>& list);
    void takeTMeshes(std::vector<ZaTMesh*>& out, int bodyId);
    void removeTMeshes(int bodyIndex);
    void addTMeshes(int bodyIndex, const std::vector<ZaTMesh*>& list);
    void takeTexturedTMeshes(std::vector<ZaTexturedTMesh*>& out, int bodyId);
    void removeTexturedTMeshes(int bodyIndex);
    void addTexturedTMeshes(int bodyIndex, const std::vector<ZaTexturedTMesh*>& list);
    void takeBones(std::vector<ZaBone*>& out, int bodyId);
    void removeBones(int bodyIndex);
    // One mesh per strip of the object's triangle-mesh data (points transformed by the
    // object's transform), without effects.
    void addTMeshesFromGeoObj(int bodyIndex, int materialId, Zt_GeoObj& geometry);
    // createBody, then the meshes of the geometry (none when it is null); null when the
    // body could not be added.
    ZaBody* createBodyWithMeshes(int id, int parentId, const char* name, const ZtCoordSystem& transform,
                                 int materialId, const Zt_GeoObj* geometry);
    // Renumbers the body and every reference to it. An id below 0, above ZaMaxBodyId or
    // held by another body is refused with an error and nothing changes.
    void changeBodyId(ZaBody* body, int newId);
    void changeBodyId(int bodyIndex, int newId);
    // Deletes the body and its bones; its children move to its parent. Its other elements
    // stay in the model lists (remove them first).
    void removeBody(ZaBody* body);

    // --- Geometry passes (ZaModelEdit.cpp)
    // Polygons of each kind become fans of triangles; an error newest on the global chain
    // stops a body's pass before its next kind is replaced, which keeps that kind as it was.
    void triangulate();
    void triangulateBody(ZaBody* body);
    // True when a polygon of either kind fell below three vertices and was deleted.
    bool removeDuplicateVertices();
    bool removeDuplicatePolygonVertices();
    bool removeDuplicateTexturedPolygonVertices();
    // Polygons, textured polygons, meshes, textured meshes and lines, in that order.
    void collectVertices(ZtDArray<ZaVertex*>& vertices) const;

    // --- Moving a body subtree to another model (ZaModelEdit.cpp)
    // The body at bodyIndex and its descendants go under dest's body 0 with their ids and
    // elements; materials are matched by name or copied (a copy keeps its id unless dest
    // uses it). An id that dest already holds is refused with an error before anything
    // changes. keepPlacement: the body's transform becomes its placement from the root.
    void moveBodyTo(ZaModel& dest, int bodyIndex, bool keepPlacement);
    // Moves the elements whose body id is in the set to the end of dest's lists (muscles
    // stay).
    void moveElementsTo(ZaModel& dest, const std::set<int>& bodyIds);
    // Material ids of the elements of the body and its descendants through the map (ids
    // that are no key stay).
    void remapMaterialIds(ZaBody* body, const std::map<int, int>& ids);

    // --- Model utilities (defined in the model-import layer, anim/modelio)
    // Visits the vertices of the body's polygons, textured polygons, meshes and textured
    // meshes, in that order, writing the visited copies back.
    void acceptVertexVisitor(const ZaBody& body, ZaVertexVisitor& visitor);
    void acceptConstVertexVisitor(const ZaBody& body, ZaConstVertexVisitor& visitor);
    // Centre of the body's vertex box and the largest distance from it; (0, 0, 0) and 1
    // for a body without vertices.
    void bodyBoundingSphere(const ZaBody& body, ZtPoint& centre, float& radius);
    // World vertex positions moved into their bodies' frames (the root's stay).
    void localizeVertices();
    void localizeVerticesBelow(int parentId, const ZtCoordSystem& world);
    // Every vertex into world coordinates for the frame; mapping and frame may be null
    // (then the rest pose, flex effects ignored).
    void poseVertices(const ZaMapping* mapping, const ZaFrame* frame);
    void poseVerticesBelow(int parentId, const ZtCoordSystem& parentWorld, const ZaMapping* mapping,
                           const ZaFrame* frame, const ZtArray<ZtCoordSystem>& rest,
                           const ZtArray<ZtCoordSystem>& posed);
    // Stick bones from every body towards its children.
    void addSkeletonBones(int materialId, bool leafBones, bool zeroLengthLeaves);
    void addSkeletonBonesBelow(int parentId, int materialId, bool leafBones, bool zeroLengthLeaves);
    // Copies of the standard materials with the given id.
    void addDefaultMaterial(int id);
    void addBoneMaterial(int id);
    // Merges other's materials, bodies below its root (ids offset, names suffixed; a null
    // suffix is none) and slider groups. Clashes are errors in the global chain.
    void merge(const ZaModel& other, int bodyIdOffset, const char* bodyNameSuffix);
    void mergeBody(const ZaBody& body, int bodyIdOffset, const char* bodyNameSuffix,
                   const ZtArray<int>& materialIdMap);
    // Vertex flexing (ZaVertexFlex.cpp). Both store the tolerance (inches, above 0) as the
    // flexing tolerance first. flexVertices: vertices of different bodies of the tree below
    // root that lie within the tolerance of one place follow all the bodies there with equal
    // weights; an empty id list admits every pair of bodies, else a pair with a listed body.
    // flexFromNeighbours: ZaBody::flexFromNeighbours on every body with a parent (or on the
    // listed ones). Failures are errors in the global chain.
    void flexVertices(const ZaBody* root, const ZtList<int>& bodyIds, float tolerance);
    void flexFromNeighbours(const ZtList<int>& bodyIds, float tolerance);
    // Moves every polygon and textured polygon to the body dominating its vertices' flex
    // weights, in that body's frame (ZaDominantBody.cpp).
    void movePolygonsToDominantBodies();
    // True when other's body tree, under otherMapping, has this tree's shape under mapping;
    // then names (when given) is replaced by the pairs of body names found. A model
    // without bodies matches nothing (ZaHierarchyMatch.cpp).
    bool matchHierarchy(const ZaFixedVarMapping& mapping, const ZaModel& other,
                        const ZaFixedVarMapping& otherMapping, std::map<ZtStr, ZtStr>* names,
                        bool ignoreDrivenTranslations) const;
    // Skins (ZaSkinImport.cpp). Every OBJ import runs on this model's data and rebuilds the
    // model from it, so bodies and materials obtained before are replaced. Failures end as
    // warnings.
    void importSkin(const ZtStr& path, const ZtStr& link, const ZtStr& replacePrefix, const ZtStr& withPrefix,
                    const ZtStr& replaceSuffix, const ZtStr& withSuffix, float scale, ZtPath* libraryOut,
                    bool removeRepeatedVertices, bool reportRemovals);
    void importSkinFiles(const ZtArray<ZaSkinFileParams>& skins, ZtArray<ZtPath>* libraryPaths, bool cleanUp,
                         bool reportRemovals, bool forceStrayBody);
    void importSkinFile(const ZaSkinFileParams& skin, ZtPath* libraryOut, bool removeRepeatedVertices,
                        bool reportRemovals, bool forceStrayBody);
    void importSkinGroups(const ZaWFSkin& skin, const ZtStr& link, const ZtStr& replacePrefix,
                          const ZtStr& withPrefix, const ZtStr& replaceSuffix, const ZtStr& withSuffix, float scale,
                          bool intoBodyFrames, bool removeRepeatedVertices, bool reportRemovals,
                          bool forceStrayBody);
    void importWavefrontObject(int bodyId, const ZaWFSkin& skin, bool removeRepeatedVertices, bool reportRemovals,
                               float scale);
    int importWavefrontGroup(const ZaWFSkin& skin, int bodyId, const ZaWFGroup* group, bool intoBodyFrame,
                             float scale, bool removeRepeatedVertices, bool reportRemovals);

    // --- Body scalings (defined in the animation-assembly layer, anim/assembly)
    // Stretches the model for good: each scaled body's offset from its parent becomes the
    // scaling's correction, its bones and vertices are scaled along the scaling's axes, and
    // flexing vertices follow the bodies they flex with. Body 0 is never changed.
    void applyScaling(const ZaScaling& scaling);

private:
    // The keyword form read into this model (ZaModelIO.cpp): the model-data document reads
    // the stream with its includes and is converted; after an error the model is cleared.
    void readModelDataForm(std::istream& in, const ZtStr& directory, const ZtStr& fileName);

    ZtCheckWord<9985563> check_;

public:
    float version;
    bool combineVertexNormals;
    ZtDArray<ZaBody*> bodies;
    ZtList<ZaLightingModel*> lightingModels;
    ZtList<ZaLight*> lights;
    ZtList<ZaMaterial*> materials;
    std::vector<ZaPolygon*> polygons;
    std::vector<ZaBone*> bones;
    std::vector<ZaTexturedPolygon*> texturedPolygons;
    std::vector<ZaFlexiblePolygon*> flexiblePolygons;
    std::vector<ZaTMesh*> tMeshes;
    std::vector<ZaTexturedTMesh*> texturedTMeshes;
    std::vector<ZaLine*> lines;
    std::vector<ZaMuscle*> muscles;
    ZtList<ZaMDSliderGroup*> sliderGroups;
    ZaMDUnit lengthUnit;
    ZaMDUnit angleUnit;
};

// The two header lines of a model file: title, then "v" and the version (1.00 to 2.00).
// True when they pass; otherwise an error is in the global chain. version may be null.
bool ZaReadModelFileHeader(std::istream& in, float* version);
// The same for a path (compressed files are drained so their command can finish).
bool ZaReadModelFileHeader(const char* path, float* version);
// Opens the model file at path for reading, possibly compressed, and sets directory to
// the folder of the path ("." when it names none). False, without a message of its own,
// when the newest message is then an error (the stream's, or one pending before the call);
// after openMessage (a format with one %s, given the path) when the stream is not good.
bool ZaOpenModelFile(ZtCompIFStream& in, const char* path, const char* openMessage, ZtStr& directory);

// A detached copy of a model's body tree.
class ZaBodyHierarchy
{
public:
    ZaBodyHierarchy() : bodyCount(0) {}
    explicit ZaBodyHierarchy(const ZtDArray<ZaBody*>& source);
    ZaBodyHierarchy(const ZaBodyHierarchy&) = delete;
    ZaBodyHierarchy& operator=(const ZaBodyHierarchy&) = delete;
    ~ZaBodyHierarchy();

    void clear();
    void recount();
    void printOn(std::ostream& out) const;
    // A whole model file read into a temporary model, whose bodies fill the hierarchy
    // when no error is newest (ZaModelIO.cpp). The stream form takes the model data
    // directory as the file's directory.
    void read(std::istream& in);
    void readFile(const char* path);

    ZtDArray<ZaBodyObj*> bodies;   // indexed by id, owned, null where there is no body
    int bodyCount;
};

// Fills the hierarchy with ZaBodyObj copies of the bodies and links them. A parent id below
// 0 or naming no body is an error and leaves the hierarchy empty.
void ZaCopyBodyHierarchy(ZaBodyHierarchy& hierarchy, const ZtDArray<ZaBody*>& source);

// m = m x L(body) x L(parent) x ... up to, not including, the root.
void ZaAccumulateBodyTransform(ZtCoordSystem& m, const ZaGenericBody* body);
// Moves the body and its subtree from one body array to the other, at the same ids.
void ZaMoveBodySubtree(ZtDArray<ZaBody*>& from, ZtDArray<ZaBody*>& to, ZaBody* body);

#endif
