// The drawable model: the owner of the drawable bodies of one character model, indexed by
// body id (slot 0 the reference body "ReferenceSystemZero"; slots may be null), with its
// materials (id i in slot i-1), three axis materials, lights, lighting models, muscles and
// slider groups (id i in slot i-1). Built from model data in keyword form or, through a
// conversion, from a record-form model; read and written as a model file.
//
// Failures are errors on the global status chain; callers test it after a build or read.
#ifndef ZAGMODEL_H
#define ZAGMODEL_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>

#include "ZaScaling.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtNameIndex.h"
#include "ZtStr.h"

class ZaLightingModel;
class ZaMaterial;
class ZaMDSliderGroup;
class ZaModel;
class ZaModelData;
class ZaMuscle;
class ZagBody;
class ZagBodyUpdateContext;
struct ZagDrawContext;
class ZagLight;
class ZagMaterial;
class ZagSliderGroup;
class ZagVertex;
class ZagVertexVisitor;

class ZagModel
{
public:
    // Empty: no bodies, no materials, combineVertexNormals true. No default set-up.
    ZagModel();
    ZagModel(const ZagModel&) = delete;
    ZagModel& operator=(const ZagModel&) = delete;
    ~ZagModel();

    bool isValid() const { return checkWord.isValid(); }

    // Deletes every muscle, light, lighting model, body, slider group, axis material and
    // material; empty becomes true. combineVertexNormals stays.
    void clear();
    // The reference body in slot 0 of 101 slots and the red, green and blue axis materials.
    void setUpDefaults();

    // --- Building. Every build starts from clear(); after a failure the model is cleared
    // (a skin file leaves it as it was). An error newest after a material (texture errors
    // end as warnings), also one left there before, clears the model.
    void setFromModelData(const ZaModelData& data);
    // The record form converted to model data (vertices shared), then built.
    void setFromLegacyModel(const ZaModel& model);
    void buildFromModelData(const ZaModelData& data, ZagBodyUpdateContext& context);
    // The finishing steps: trimmed arrays, adopted vertices, normals (merged across bodies
    // when asked), rest data, main materials, texel transparency.
    void finishBuild(ZagBodyUpdateContext& context);
    void finishBuild();
    void addSliderGroups(const ZtDArray<ZaMDSliderGroup*>& groups);
    // The geometry of each GEOMETRY section added to the existing body it names.
    void addBodyGeometry(const ZaModelData& data);
    // addBodyGeometry, then finishBuild, refreshBodies and updateDrawLists.
    void addModelDataGeometry(const ZaModelData& data);
    // The record model's materials (ids offset past this model's largest) and elements
    // added to the existing bodies its body ids name; its bodies, bones, lines and muscles
    // are not taken.
    void addLegacyGeometry(const ZaModel& model);
    // Extents and draw lists (or vertex arrays) of every body but the reference body.
    void refreshBodies(ZagBodyUpdateContext& context);
    void refreshBodies();

    // --- Lookups and queries
    // Null for an id outside the slots.
    ZagBody* body(int id) const;
    // The first body in slot order of that name (a null name matches only null).
    ZagBody* findBody(const char* name) const;
    // The bodies' slots by name, as findBody takes them: for a run of look-ups, kept up to
    // date by whoever adds, removes or renames bodies meanwhile.
    ZtSlotNameIndex bodySlotsByName() const;
    // Null for an id outside 1..count.
    ZagMaterial* material(int id) const;
    void findMaterials(const char* name, ZtList<ZagMaterial*>& out) const;
    void collectMaterials(ZtList<ZagMaterial*>& out) const;
    int maxMaterialId() const;
    int materialCount() const;
    // The id of the first material equal to m (attributes, and textures when asked); 0
    // when none.
    int findEqualMaterialId(const ZaMaterial& m, bool compareTextures) const;
    bool isMaterialUsed(int id) const;
    bool bodyUsesMaterial(int id, int bodyId) const;
    bool isEmpty() const { return empty; }
    bool materialsValid() const;
    bool bodiesValid() const;
    bool elementsValid() const;
    // Every flex2 effect names a body of the model; the first that does not is reported
    // on standard error.
    bool flex2EffectsValid() const;
    // The smallest id from 1 whose slot is null, else the slot count.
    int firstFreeBodyId() const;
    void topLevelBodies(ZtArray<ZagBody*>& out) const;
    void collectBodyNames(std::set<ZtStr>& names) const;
    void printExtents(std::ostream& os) const;
    bool texturesModified() const;
    void updateTextureFileTimes();
    // The reference body's vertices, then its subtree's; nothing without bodies.
    void acceptVertexVisitor(ZagVertexVisitor& visitor);

    // --- Material maintenance
    // Stored in the first null slot (or a new one); answers the id.
    int addMaterial(const ZaMaterial& m);
    void deleteMaterial(int id);
    void deleteUnusedMaterials();

    // --- ASF scale and masses (ZagModelASFScale.cpp, ZagModelMasses.cpp, ZagModelBodyScale.cpp).
    // The root children take the factors of :asf-scale sections: reset to 1, then the named
    // sections with a factor above 0, then the first such unnamed one for the others;
    // "stray_element_body" keeps 1. True when some factor moved by more than 0.0001.
    bool applyASFScaleFactors(const ZtList<class ZaAMCASFScaleSection>& sections);
    // The scalings the sections give over the skeleton's bodies applied; none removes an
    // applied scaling. True when a scaling was applied or removed.
    bool applyASFScaleScalings(const ZtList<class ZaAMCASFScaleSection>& sections, const class ZaASFDocument& asf);
    // One section per root child (its name and factor) appended; when all factors are
    // equal the whole list, earlier sections too, becomes one unnamed section.
    void asfScaleSections(ZtList<class ZaAMCASFScaleSection>& list) const;
    // Box-volume masses of the bodies (1 without elements and bones) summed up the tree,
    // then added per system variable of the mapping into out.
    void sysVarMasses(ZtDArray<float>& out, const class ZaMapping& mapping) const;
    // The id of the first material of that name; -1 when none.
    int materialIdByName(const ZtStr& name) const;
    // Bone ends and the children's offsets scaled per axis; a body with children or
    // without bones then regenerates its bones with the bone material (when there is one).
    // Nothing for a null body.
    void scaleBones(ZagBody* body, float sx, float sy, float sz);
    void scaleDescendantBones(ZagBody* body, float sx, float sy, float sz);
    // Uniform scaling of the body's vertices (and unless verticesOnly its bones and its
    // children's offsets), for the whole branch or the body alone. Nothing when s is 1.
    void scaleBranch(ZagBody* body, bool verticesOnly, float s);
    void scaleBody(ZagBody* body, bool verticesOnly, float s);
    // Bones toward the children of every body below parentId, depth first by id. Nothing
    // for a null material.
    void generateBones(int parentId, ZagMaterial* material, bool boneWhenChildless);
    // The same from the root with material materialId; below 0 a new bone material is
    // added first (createdMaterial, when given, tells whether).
    void generateBoneTree(int materialId, bool boneWhenChildless, bool* createdMaterial);

    // --- Drawing, lights and material state (ZagModelDraw.cpp); a current OpenGL context
    // is needed. draw and drawDefault need a built model (its reference body).
    // The reference body's walk with the context, its matrix pushed.
    void draw(ZagDrawContext& context);
    // The same with null callbacks and all flags false.
    void drawDefault();
    // The lights that are on, in list order, as OpenGL lights 0 to 6; an eighth enabled
    // light adds a warning once and ends the walk.
    void enableLights();
    int enabledLightCount() const;
    void enableLightsAndPrepare();
    // The axis materials compiled anew, then the model materials without a display list.
    void prepareMaterials();
    // The display lists of the axis materials and of the model materials that have one.
    void deleteDisplayLists();
    // Alpha overrides reach only model materials without a display list (and, for the
    // queries and clearing, the bodies' override materials); true when any changed.
    bool setAlphaOverride(float alpha);
    bool hasAlphaOverride() const;
    bool clearAlphaOverrides();
    // Every body drops its override material, re-sorting when its transparency changes.
    void clearOverrideMaterials();

    // --- Draw lists. Each body sorts its draw lists; the subtrees holding transparent
    // elements or bones are marked. Nothing without bodies.
    void updateDrawLists();
    void updateDrawListsWith(ZagBodyUpdateContext& context);
    // The reference body's mark from the last update; a built model only.
    bool hasTransparentGeometry() const;
    bool hasElements() const;
    bool hasBones() const;

    // --- Normals across bodies (ZagModelNormals.cpp)
    // Vertices of different bodies within 0.01 of each other in model space add each
    // other's normals (not normalised afterwards).
    void combineVertexNormalsAcrossBodies();
    // The merge, then every body but the reference body normalises and stores its rest data.
    void combineAndNormalise();
    // Every body but the reference body normalises its vertex normals and stores its rest data.
    void normaliseAndStoreRest();
    // out[id] = local x out[parent id] for the body (when its id is above 0) and its
    // subtree. out is sized to the slot count with out[0] the identity by the caller.
    void computeWorldTransforms(ZtDArray<ZtCoordSystem>& out, ZagBody* body) const;

    // --- Editing and restructuring (ZagModelEdit.cpp, ZagModelRestructure.cpp). Ids are
    // slots of bodies; parent ids, flex effects and muscle body ids follow every change.
    // A new body (null name, identity transform) in slot id under the model's body of
    // parent's id; the array grows to id + 1 slots when needed. The slot must be free.
    ZagBody* addChildBody(ZagBody* parent, int id);
    // A new body in slot id between the model's body of body's id and its parent.
    ZagBody* insertParentBody(ZagBody* body, int id);
    // The body in slot from moves to the free slot to; trailing null slots are dropped.
    void changeBodyId(int from, int to);
    // Deletes the body (not the reference body) and the muscles naming it; its children
    // move under its parent, keeping their local transforms; flex effects toward it go.
    void removeBody(int id);
    // Every body's flex weights of oldId moved to newId; the body with newId changes its
    // parent from oldParentId to newParentId, the others keep theirs.
    void renumberFlexReferences(int oldParentId, int oldId, int newParentId, int newId);
    void setBoneSides(int sides);
    void updateBones();
    // Elements, vertices and bones of every body deleted (removeElementsAndVertices: bones stay).
    void removeGeometry();
    void removeElementsAndVertices();
    // The reference body's transform times m; needs a current OpenGL context.
    void appendTransform(const ZtCoordSystem& m);
    // The hierarchy filled from record-form copies of the bodies (by id).
    void copyBodyHierarchy(class ZaBodyHierarchy& hierarchy);
    // Every polygon and triangle mesh moves to the body that dominates its vertices'
    // weights (a strictly greater weight wins), then every body welds its vertices and
    // updates its draw lists.
    void moveElementsToDominantBodies();
    // Vertices of fromId taken through m, its elements moved into intoId (named by intoId's
    // id when useTargetId, else by fromId's), flex weights of fromId moved to intoId.
    // Elements without a vertex list stay. Both bodies' draw lists are re-sorted. Nothing
    // for a missing body or equal ids.
    void mergeBody(int fromId, int intoId, const ZtCoordSystem& m, bool useTargetId);
    // The child moves under the new parent; with keepPlacement its model-space placement
    // is kept (a rigid new parent). Nothing for a missing body, the reference body as the
    // child, or a new parent in the child's own subtree.
    void reparentBody(int childId, int newParentId, bool keepPlacement);
    // The pose of the frame made the rest geometry (ZagModelBakePose.cpp): a temporary
    // animation of this model, a copy of the mapping and a motion of the one frame poses
    // every body, whose posed vertices and normals are then stored as rest data (the
    // reference body's too are left alone). The transforms stay.
    void bakePose(const class ZaMapping& mapping, const class ZaFrame& frame);
    // bakePose, then the frame applied to the local transforms from the reference body down.
    void bakePoseAndTransforms(const class ZaMapping& mapping, const class ZaFrame& frame);

    // --- Model files (ZagModelFile.cpp). Versions 1.00 to below 2.00 are read as the
    // record form, 2.00 as the keyword form; writing gives the keyword form, v2.00.
    // directory: the file's directory for INCLUDE paths; fileName: the model-data cache
    // key or null. A read that fails leaves the model unbuilt; read(path) clears it. An
    // error already newest when read(path) has opened the file ends it, nothing read.
    void read(std::istream& in, const ZtStr& directory, const ZtStr& fileName);
    void read(std::istream& in, const ZtStr& directory);
    void read(const char* path);
    void write(std::ostream& out) const;
    // Through the checked replacing save: an existing file is replaced only by a complete
    // new one. An error already newest refuses the save ("Unable to save file") before
    // anything is created.
    void write(const char* path) const;
    // Units inches and radians; materials and slider groups unless bodiesOnly; the bodies
    // depth first (not the reference body) with their geometry unless bodiesOnly. Names
    // are written with blanks as underscores.
    void toModelData(ZaModelData& data, bool bodiesOnly) const;
    // Materials, lights, lighting models, bodies with their elements and bones.
    void fillLegacyModel(ZaModel& model) const;

    // --- Camera model (ZagCamera.cpp)
    // The camera model built into this model; its "camera" material without attributes,
    // flat colour ZagDefaultCameraColor() and unlit.
    void makeCameraModel();
    // makeCameraModel, then, without an error, the camera mapping of that rotation order
    // added to mapping.
    void makeCameraModelAndMapping(class ZaMapping& mapping, int rotationOrder);
    // The camera's bodies with the camera's ids and parents: three besides the reference
    // body, or (full) more than two with the image bodies too.
    bool isCameraModel() const;
    bool isFullCameraModel() const;
    // The flat colour of the first "camera" material (made unlit); nothing without one.
    void setCameraColor(int color);
    // That material's flat colour; the default colour without one.
    int cameraColor() const;
    bool cameraTrivialCheck() const { return true; }

    // --- Geometry export (ZagModelExport.cpp): a body's VERTICES and GEOMETRY sections.
    // vertices: the body's vertex array (each vertex once); the body returns to rest.
    void exportBodyGeometry(ZaModelData& data, ZagBody* body, const ZtStr& exportName,
                            const ZtDArray<ZagVertex*>& vertices) const;
    void exportBodiesGeometry(ZaModelData& data, const ZtDArray<ZagBody*>& list) const;
    // The name with every blank replaced by an underscore (null stays null).
    static ZtStr exportName(const ZtStr& name);

    // --- Scalings (ZagModelScaling.cpp)
    // The scaling in force undone, its undo recorded, then the scaling applied to bodies,
    // bones and vertices; vertex arrays rebuilt once per body. The caller keeps scaling.
    void applyScalings(const ZaScaling& scaling);
    // The unscaled geometry back when a scaling is in force; nothing otherwise.
    void removeScalings();
    // The geometric step from the rest data: new origins, every vertex and bone scaled by
    // its body's scaling, flexing vertices blended toward where the other body's scaling
    // puts them (an effect toward no body adds nothing); the rest data stored.
    void applyScalingTransforms(const ZaScaling& scaling);
    void applyScalingTransformsAndRefresh(const ZaScaling& scaling, ZagBodyUpdateContext& context);
    // For each body from the last id down to 1 that applied scales: its inverse record
    // added to undo (a second record of one body is an error on the global chain).
    void buildUndoScaling(const ZaScaling& applied, ZaScaling& undo) const;
    // Undoes the scaling in force; null when none is.
    std::unique_ptr<ZaScaling> undoScaling;

    ZtCheckWord<0x661774AULL> checkWord;
    ZtDArray<ZagMaterial*> axisMaterials;     // owned; red, green, blue after set-up
    ZtDArray<ZagMaterial*> materials;         // owned; id i in slot i-1
    ZtList<ZagLight*> lights;                 // owned
    ZtList<ZaLightingModel*> lightingModels;  // owned; kept for the record form
    ZtDArray<ZagBody*> bodies;                // owned; id = slot
    ZtList<ZaMuscle*> muscles;                // owned
    ZtDArray<ZagSliderGroup*> sliderGroups;   // owned; id i in slot i-1
    int bodyCount;                            // bodies besides the reference body
    bool combineVertexNormals;
    bool empty;

private:
    // The explicit ids in range, then no parent chain that returns to its start; the
    // message and clear() otherwise.
    bool checkExplicitBodyIds(const ZaModelData& data);
    bool checkAncestry();
    void linkBodies();
    void trimBodies();
    void trimMaterials();
};

// A new material (owned by the caller) with one diffuse colour: red for 0, green for 1,
// blue for 2, black otherwise.
ZagMaterial* ZagAxisMaterial(int colorIndex);

#endif
