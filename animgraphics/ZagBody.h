// The drawable body: a node of a drawable model's body tree that answers the body
// interface and carries the body's geometry (vertices, elements, bones), its frames and
// its drawing state. The model owns every body; a body owns its vertices, elements,
// bones, render elements, shadow volume and vertex arrays, never its parent, its
// children or any material.
#ifndef ZAGBODY_H
#define ZAGBODY_H

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "ZaBody.h"
#include "ZagBodyElement.h"
#include "ZagBone.h"
#include "ZagMaterial.h"
#include "ZagTexelCoverage.h"
#include "ZagVertex.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtRedBlackTree.h"
#include "ZtStr.h"

class ZaBodyScaling;
class ZaMDMaterialGroup;
class ZaMDVertices;
class ZaTextureCoords;
class ZagAnimatedGeometry;
class ZagArrayVertexMap;
class ZagBodyUpdateContext;
struct ZagDrawContext;
class ZagModel;
class ZagShadowVolume;
class ZagSliderGroup;
class Zag_BodyRenderElement;

// Visits drawable vertices.
class ZagVertexVisitor
{
public:
    virtual ~ZagVertexVisitor() {}
    virtual void visit(ZagVertex& vertex) = 0;
};

// Rest data of a vertex that has vertex effects.
struct ZagBody_EffectVertex
{
    ZtPoint restPosition;
    ZtPoint restNormal;
    ZagVertex* vertex = nullptr;   // not owned
};

class ZagBody : public ZaGenericBody, public Zag_ModelComponent
{
public:
    // Id -1, parent id -1, null name, identity transforms, scale 1, no parent.
    ZagBody();
    ZagBody(const ZagBody&) = delete;
    ZagBody& operator=(const ZagBody&) = delete;
    // Deletes the geometry (new vertices not yet adopted too), render elements and shadow
    // volume; children and materials stay.
    ~ZagBody() override;

    // Body interface. parentId answers the linked parent's id, else the stored parentId.
    const ZtStr& name() const override { return name_; }
    int parentId() const override { return parent_ ? parent_->id() : parentId_; }
    int id() const override { return id_; }
    ZagBody* parent() const override { return parent_; }
    int childCount() const override { return children.count(); }
    ZagBody* child(int i) const override { return children[i]; }
    void localTransform(ZtCoordSystem& out) const override { out.set(localTransform_); }
    float scale() const override { return scaleFactor; }

    // Set by the model.
    void setId(int id) { id_ = id; }
    void setStoredParentId(int id) { parentId_ = id; }
    int storedParentId() const { return parentId_; }
    void setName(const ZtStr& name) { name_ = name; }
    void setParent(ZagBody* parent) { parent_ = parent; }
    // Sets the local and the draw transform.
    void setLocalTransform(const ZtCoordSystem& m);
    const ZtCoordSystem& localTransformRef() const { return localTransform_; }

    // Tree and lookup, over the tree below this body.
    // This body or the first match, children in order, each with its subtree; null when none.
    ZagBody* findBody(int id);
    bool hasChild(int id) const;
    // Unlinks every direct child with this id (parent null, rest frame as a root, stored
    // parent id -1); the child is not deleted.
    void removeChild(int id);
    // Walks up until the reference body (id 0) or a missing parent: true when an ancestor
    // on the way has other's id. The reference body is never an ancestor.
    bool isDescendantOf(const ZagBody& other) const;
    static bool isDescendantOf(const ZaGenericBody& ancestor, const ZaGenericBody& body);
    // The body and its ancestors, root first, up to the first body with id 0 (or the last
    // one with a parent).
    static void ancestorChain(const ZaGenericBody& body, ZtList<ZaGenericBody*>& out);
    // The deepest body both chains share; null when their roots differ.
    static ZaGenericBody* commonAncestor(const ZaGenericBody& a, const ZaGenericBody& b);
    // Folds the list; null for an empty list or at the first pair without one.
    static ZaGenericBody* commonAncestor(const ZtList<ZaGenericBody*>& bodies);
    // The operation on this body and every descendant; the OR of the results.
    int forEachBody(int (ZagBody::*op)());
    // The same over the children's subtrees only.
    int forEachChild(int (ZagBody::*op)());
    // Every vertex of this body, then of each child's subtree.
    void acceptVertexVisitor(ZagVertexVisitor& visitor);

    // --- Editing and restructuring (ZagModelRestructure.cpp)
    // When the mapping has a body map for this body's id, the local transform becomes the
    // body map's local system in the frame times it; the rest frame follows. Then every
    // child in order.
    void applyFrameToTransforms(const class ZaMapping& mapping, const class ZaFrame& frame);

    // Frames. Rest: local x parent rest, for the whole subtree; world: pose x (local x
    // parent world) for this body alone; both then scaled in the body's own frame.
    void updateRestCoordSystem();
    void updateWorldCoordSystem(const ZtCoordSystem& pose);
    // Scales and local transforms from the body up to, not including, the reference body.
    static void accumulateCoordSystem(const ZaGenericBody& body, ZtCoordSystem& out);
    // The body's global system: its accumulated rest system (no motion applied).
    static void globalCoordSystem(ZtCoordSystem& out, const ZagBody* body);
    // A point of the body's frame in global coordinates, and back (orthogonal inverse).
    static void toGlobal(ZtPoint& out, const ZagBody* body, const ZtPoint& p);
    static void toLocal(ZtPoint& out, const ZagBody* body, const ZtPoint& p);
    // out = r x the inverse of the global system's 3x3 part.
    static void rotationToLocal(ZtMatrix3& out, const ZagBody* body, const ZtMatrix3& r);
    void localRotation(ZtMatrix3& out) const { localTransform_.getRotation(out); }
    // drawTransform := drawTransform x m, formed on the OpenGL matrix stack (a current
    // context is needed); the local transform follows.
    void appendTransform(const ZtCoordSystem& m);
    // Stored parent id, id (through setId), name and local transform into out.
    void fillBodyObj(ZaBodyObj& out) const;

    // Validity of the body and its subtree.
    bool isValid() const;
    bool childrenValid() const;
    // The elements and both draw lists pass the element test (tag, material, vertices).
    bool elementListsValid() const;

    // Building from model data. Per material group: bones, then polygons, textured
    // polygons, strips, textured strips and lines, then the vertex effects. A missing
    // material is reported on standard error; indices the data does not hold are skipped.
    void buildGeometry(const ZtList<ZaMDMaterialGroup*>& groups, const ZaMDVertices* vertices,
                       const ZtArray<ZaTextureCoords>& textureCoords, const ZtArray<ZagBody*>& bodies,
                       const ZtArray<ZagMaterial*>& materials, const ZtArray<ZagSliderGroup*>& sliderGroups);
    static ZagMaterial* findMaterial(const ZtArray<ZagMaterial*>& materials, const ZtStr& name);

    // Element factories from model elements; vertices shared through newVertices.
    ZagPolygon* newPolygon(const ZaPolygon& p, ZagMaterial* material, const ZtDArray<ZagSliderGroup*>& groups);
    ZagPolygon* newPolygonFromFlexible(const ZaFlexiblePolygon& p, ZagMaterial* material,
                                       const ZtDArray<ZagSliderGroup*>& groups);
    ZagTexturedPolygon* newTexturedPolygon(const ZaTexturedPolygon& p, ZagMaterial* material,
                                           const ZtDArray<ZagSliderGroup*>& groups);
    ZagTMesh* newTMesh(const ZaTMesh& m, ZagMaterial* material, const ZtDArray<ZagSliderGroup*>& groups);
    ZagTexturedTMesh* newTexturedTMesh(const ZaTexturedTMesh& m, ZagMaterial* material,
                                       const ZtDArray<ZagSliderGroup*>& groups);

    // Element management. addElement takes ownership and answers the index.
    int addElement(Zag_BodyElement* element);
    void trimElements();
    bool removeElement(Zag_BodyElement* element);
    void removeElements(const ZtArray<Zag_BodyElement*>& list);
    Zag_BodyElement* makeTextured(int index);
    // A copy of an element (usually of another body) built here through its model form;
    // answers the body's last element (null when it has none).
    Zag_BodyElement* copyElement(const Zag_BodyElement& element, int bodyId, int parentBodyId,
                                 const ZtDArray<ZagSliderGroup*>* groups);
    bool hasElementWithoutMaterial(int* kind) const;
    bool usesMaterial(const ZagMaterial* material) const;
    // New pairs appended; the caller owns them.
    void collectTextureCoords(ZtList<ZaTextureCoords*>& out) const;
    void clearGeometry();
    void clearGeometryExceptBones();

    // Vertices.
    void adoptVertices(ZtRedBlackTree& tree);
    void adoptNewVertices() { adoptVertices(newVertices); }
    void weldVertices();
    void removeUnusedVertices();
    void rebuildEffectVertices();
    void removeFlexEffectsOf(int bodyId);
    // Flex weight of body b moved to body d on every vertex; a and c are the parent ids
    // before and after.
    void transferFlexWeights(int a, int b, int c, int d);
    void transformNewVertices(const ZtCoordSystem& m);
    void collectNewVertices(ZtArray<ZagVertex*>& out);

    // Normals.
    void computeFaceNormals();
    void accumulateVertexNormals();
    void normalizeVertexNormals();
    void computeNormals();
    void computeVertexNormals();
    void updateNormals();

    // Extents in the body's own frame.
    void computeExtents();
    float extentSize();
    float extentRadius();
    void boundingExtents(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                         float margin, int sides);
    void printExtents(std::ostream& out);

    // Bones.
    void addBones(const ZaMDMaterialGroup& group, ZagMaterial* material);
    void addBone(const ZagBone& bone);
    void addBoneFromModel(const ZaMDBone& bone, ZagMaterial* material);
    void clearBones();
    void updateBones();
    void setBoneSides(int sides);

    // --- ASF scale and masses (ZagModelBodyScale.cpp)
    // Every vertex position transformed by m (row vectors, divided by w); rest data stored.
    void transformVertices(const ZtCoordSystem& m);
    // With children of this id: one bone from the origin to their mean offset and, for two
    // or more, one from the mean to each child not at it; childless (when asked) a single
    // zero bone unless there is exactly one. Nothing for a null material or body 0.
    void generateBones(ZagMaterial* material, bool boneWhenChildless);

    // Materials of the geometry.
    // Distinct materials of the bones, then the elements, in first appearance; null once.
    void collectMaterials(ZtArray<ZagMaterial*>& out) const;
    bool hasTransparentMaterial() const;
    void chooseMainMaterial();

    // Deformation, always from the rest data of the effect-vertex table (records first ..
    // first + count - 1): blend, then flex undoing the pose flex (when given), then flex2
    // toward bodies of the owning model (an id naming no body contributes nothing).
    // Nothing while freezeVertices is set; with an animated-geometry binding every vertex
    // takes its rest position plus its three slider values, whatever the range.
    void restoreVertices(int first, int count);
    void restoreAllVertices();
    void storeRestPositions();
    void resetVertices();
    void deformVertices(int first, int count, const ZtCoordSystem* flex);
    void deformAllVertices(const ZtCoordSystem* flex);
    void applyBlendEffects(int first, int count);
    void applyFlexEffects(const ZtCoordSystem& m, int first, int count);
    void applyFlex2Effects(int first, int count);

    // Draw lists, vertex arrays and render elements. The forms without a context use a
    // fresh one.
    void sortDrawLists(ZagBodyUpdateContext& context);
    void sortDrawLists();
    // Sorts first when given a context, then walks the children; answers and stores
    // hasTransparentSubtree.
    bool markTransparentSubtrees(ZagBodyUpdateContext* context);
    void groupElementsByMaterial(ZagBodyUpdateContext& context);
    void updateDrawLists(ZagBodyUpdateContext& context);
    void updateDrawLists();
    // Nothing while vertex arrays are off or the context defers the body.
    void rebuildVertexArrays(ZagBodyUpdateContext& context);
    void buildAnimatedGeometry();
    // Smooth then flat key of every vertex of the first count elements that have render
    // elements of their own.
    static void buildArrayVertexMap(int count, Zag_BodyElement* const* elements, ZagArrayVertexMap& out);
    void buildRenderElements(const ZtDArray<Zag_BodyElement*>& list, bool transparent, const ZagArrayVertexMap& map);
    // Whether the element draws in the transparent pass (materials only; see sortDrawLists).
    bool isElementTransparent(const Zag_BodyElement& element) const;

    // Texel transparency of the textured polygons and strips; a strip whose triangles
    // differ is replaced by textured polygons, whose blend effects keep their slider
    // groups when the model's groups are given.
    void computeTextureTransparency(ZagTexelSumCache& cache, const ZtDArray<ZagSliderGroup*>* groups = nullptr);
    static void clearTexelSumCache(ZagTexelSumCache& cache) { ZagClearTexelSumCache(cache); }

    bool isBoneTransparent(const ZagBone& bone) const;
    bool hasTransparentBone() const;

    // --- Scalings (ZagBodyScaling.cpp). R is a scaling's rotation (rows the scaling axes),
    // S the diagonal of its factors; points are row vectors.
    // out: s's ids, child ids and rotation, the factors inverted (exactly 0 gives 1) and the
    // body's current translation as the correction.
    void inverseScaling(const ZaBodyScaling& s, ZaBodyScaling& out) const;
    // savedOffset takes the local translation; both transforms take s's correction; the
    // rest frames follow.
    void setOffset(const ZaBodyScaling& s);
    // Both transforms take savedOffset back.
    void restoreOffset();
    // The effect vertices from their rest positions: scaled by a along ra, and each flex
    // effect blending in where the parent's scaling (b along rb) puts the point, seen
    // from the origin o. Flex2 effects are not scaled (a message on standard error).
    void scaleEffectVertices(const ZtPoint& a, const ZtMatrix3& ra, const ZtPoint& o, const ZtPoint& b,
                             const ZtMatrix3& rb);
    void scaleEffectVerticesBetween(const ZaBodyScaling& s1, const ZaBodyScaling& s2);
    // The same with both scalings' factors inverted and savedOffset as the origin.
    void unscaleEffectVertices(const ZaBodyScaling& s1, const ZaBodyScaling& s2);
    // Vertices by R^T S R; the offset of each child s names by R S R^T, the child's vertices
    // kept in place relative to this body's scaled frame. Ids naming no body are skipped.
    void scaleVerticesAndChildren(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies);
    // The exact reverse (factors inverted without a guard for 0).
    void unscaleVerticesAndChildren(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies);
    // From the rest data: the vertices and children scaled, the offset set, the rest data
    // stored and the draw lists updated.
    void applyScaling(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies);
    void applyScalingWithParent(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies,
                                const ZaBodyScaling& parentScaling);
    void removeScaling(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies);
    void removeScalingWithParent(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies,
                                 const ZaBodyScaling& parentScaling);

    // --- Drawing (ZagBodyDraw.cpp); a current OpenGL context is needed.
    // This body and its subtree: transform, pick name, pre-draw callback and deformation,
    // scale, draw, post-draw callback, children (all but the last under a pushed matrix),
    // then the per-draw flags reset. With pushMatrix the matrix is pushed and popped.
    void drawTree(ZagDrawContext& context, bool pushMatrix);
    // This body alone in the current matrix: bones, elements, axes and bounding box as
    // the context's pass and the body's flags choose.
    void draw(ZagDrawContext& context);
    // Under drawTransform with a context of null callbacks and false flags.
    void drawLocal();
    // Every bone when all, else those whose transparency is transparentWanted; wire form
    // when wireframe. asBox and flat do not change the bone drawing.
    void drawBones(bool all, bool transparentWanted, const ZtDArray<ZagMaterial*>* palette, bool asBox,
                   bool wireframe, bool flat, ZagMaterial* override);
    // Three arrows from the origin sized by the extents (the reference body at size 100).
    void drawAxes(bool labels);
    // Arrows of length 10 x size / 100 in the materials (each may be null: none applied).
    static void drawDefaultAxes(bool labels, ZagMaterial* x, ZagMaterial* y, ZagMaterial* z, float size);
    void drawBoundingBox();
    void drawWireBox(float margin);
    void drawSolidBox();
    // Corner k takes the maximum on X, Y, Z for bits 0, 1, 2 of k; normals point away
    // from the centre (unit). Without elements and bones the box is -2..2.
    void boxCorners(float margin, ZtPoint corners[8], ZtPoint normals[8]);
    // Back to front for the current modelview matrix (farthest first).
    void depthSortElements(ZtDArray<Zag_BodyElement*>& list);
    void drawElementList(const ZtDArray<Zag_BodyElement*>& list, bool applyMaterials, bool flat);
    void drawArraysFlat(bool opaqueOnly);
    void drawArrays(bool applyMaterials);
    void applyMaterialForPass(ZagMaterial& material);

    // Material state of the drawing; each may re-sort the draw lists.
    // material is not null; clearOverrideMaterial removes it.
    void setOverrideMaterial(ZagMaterial* material, bool alsoBones, bool skipCheck);
    void clearOverrideMaterial(bool skipCheck);
    void useMaterials();
    void setFlatColor(unsigned packed);

    // Shadow volume: built anew from the polygons and strips (ZagShadowVolume.cpp).
    void buildShadowVolume();
    void deleteShadowVolume();

    ZtCheckWord<0xEE8A9FULL> checkWord;

private:
    int id_;
    int parentId_;
    ZtStr name_;

public:
    // Per-draw flags.
    bool marked;
    bool pickable;
    bool showBoundingBox;
    int axesMode;
    bool drawAsBox;
    bool wireframe;
    bool flatShading;
    bool showGeometry;
    bool showBones;
    bool freezeVertices;
    bool bonesPickOnly;
    unsigned boxColor;
    float axisSize;   // percent

    float minX, maxX, minY, maxY, minZ, maxZ;
    bool extentsValid;

private:
    // The rest frame of this body alone, from its parent's.
    void updateOwnRestCoordSystem();

    ZagBody* parent_;   // not owned
    ZtCoordSystem localTransform_;

public:
    float scaleFactor;
    ZtDArray<ZagBody*> children;   // not owned
    ZagShadowVolume* shadowVolume;  // owned
    ZtPoint savedOffset;
    ZtCoordSystem drawTransform;
    ZagModel* model;                // not owned
    ZtCoordSystem restCoordSystem;
    ZtCoordSystem worldCoordSystem;
    const ZtDArray<ZagMaterial*>* axisMaterials;   // the model's; not owned
    ZagMaterial* mainMaterial;       // not owned
    ZagMaterial* overrideMaterial;   // not owned
    unsigned flatColor;              // red in the low byte, alpha in the top byte
    bool flatColorSet;               // false: the body draws with materials
    ZtRedBlackTree newVertices;      // ordered by position
    ZtDArray<ZagVertex*> vertices;   // owned
    ZtDArray<ZagBody_EffectVertex> effectVertices;
    ZagAnimatedGeometry* animatedGeometry;   // owned
    ZtDArray<Zag_BodyElement*> elements;     // owned; elementCount in use
    int elementCount;
    ZtDArray<Zag_BodyElement*> transparentElements;
    ZtDArray<Zag_BodyElement*> opaqueElements;
    ZtDArray<Zag_BodyRenderElement*> renderElements;   // owned
    int renderElementCount;
    bool hasTransparentSubtree;
    ZtDArray<ZagBone> bones;
    bool normalsComputed;
    ZtDArray<float> positionArray;
    ZtDArray<float> normalArray;
    ZtDArray<float> texCoordArray;
    bool hasDeformingEffects;

private:
    // The vertex for 1-based model index i through the group's index map; null when the
    // index lies outside the coordinates.
    ZagVertex* lookUpVertex(int index, ZtArray<int>& map, const ZaMDVertices& data, int& used);
    void appendRenderElement(Zag_BodyRenderElement* element);
    void attachEffects(const ZaMDVertices& data, const ZtArray<int>& map, const ZtArray<ZagBody*>& bodies,
                       const ZtArray<ZagSliderGroup*>& sliderGroups);
    bool elementListValid(const ZtDArray<Zag_BodyElement*>& list, int count) const;
    // The element cases of a body draw (ZagBodyDraw.cpp).
    void drawBoxCase(bool transparentPass);
    void drawTransparentCase(const ZagDrawContext& context);
    void drawOpaqueCase();
};

// The body and its subtree in pre-order, children in order, through an explicit stack so
// that a deep chain of bodies never deepens the call stack; visit answers false to stop.
template <class Visit>
void ZagWalkSubtree(ZagBody* top, Visit visit)
{
    std::vector<ZagBody*> pending(1, top);
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        if (!visit(b))
            return;
        for (int i = b->children.count() - 1; i >= 0; --i)
            pending.push_back(b->children[i]);
    }
}

// Vertex arrays and render elements are in use (the drawing reads it too).
extern bool ZagVertexArraysInUse;
// Override materials are applied as materials (else as their diffuse colour); true.
extern bool ZagApplyOverrideMaterials;
// The margin of the bounding box; 0.5.
extern float ZagBoundingBoxMargin;

// The accumulated coordinate systems (ZagBody::accumulateCoordSystem) of many bodies of one
// tree, without walking the whole chain above each of them: a body within ExactLevels of the
// reference body gets exactly accumulateCoordSystem's product; a deeper one gets its own
// scale and local transform times the kept system of its parent, the same product grouped
// otherwise. The bodies, their links and transforms must stay as they are while it is used.
class ZagAccumulatedCoordSystems
{
public:
    enum { ExactLevels = 64 };

    const ZtCoordSystem& of(const ZaGenericBody& body);

private:
    struct Made
    {
        ZtCoordSystem system;
        int levels;   // the bodies from this one up to the reference body
    };
    // Made from the parent's (made before, or null at the top of the chain).
    void make(const ZaGenericBody& body, const Made* parent);

    std::unordered_map<const ZaGenericBody*, Made> made_;
};

// Removes every vertex equal in position to the one before it (with its pair in coords,
// when given), then the last when it equals the first. Answers whether anything went.
bool ZagRemoveConsecutiveDuplicates(ZtDArray<ZagVertex*>& vertices, ZtDArray<ZaTextureCoords>* coords);

#endif
