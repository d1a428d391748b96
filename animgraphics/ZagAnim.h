// The drawable animation: a drawable model joined with a mapping, a motion and optional
// body scalings, with per-body drawing and selection state, an animation-wide drawing
// style, and a tree of child animations, each hung on the animation as a whole or on one
// body of its model with its own frame offset.
//
// An animation owns its per-body records, its palette materials and its two body-constant
// lists. It never owns its model, mapping, motion, scalings, children or attached
// drawables; whoever built them deletes them. Lists never delete their elements.
#ifndef ZAGANIM_H
#define ZAGANIM_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "ZaAMCHeader.h"
#include "ZaUnlockedBodyMap.h"
#include "ZagDrawable.h"
#include "ZagSliderGroup.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtWrapperPtr.h"

class ZaBodyConstant;
class ZaFixedVarMapping;
class ZaGenericBody;
class ZaMapping;
class ZaFrame;
class ZaMotion;
class ZaMotionGroup;
class ZaScaling;
class ZagAnim;
class ZagAnimSet;
class ZagBody;
class ZagMaterial;
class ZagModel;
class ZtInterpCurve;
struct ZagDrawContext;
struct ZagMotionSpliceRecord;
class ZagVertex;
class ZagAnimBodyMap;
class ZtDoubleLinkedList;
class ZtFColor;

// A drawing style: the animation's default, or a body record's overrides. In a body
// record ownDrawMode and ownFlags say whether its drawMode and its wireframe,
// deformVertices and castShadows replace the animation's; its flat colour and override
// material apply whenever they are set; its other fields are not used.
struct ZagDrawStyle_t
{
    bool ownDrawMode = false;
    int drawMode = 0;               // 0 normal, 1 flat-shaded elements, 2 bounding box
    bool ownFlags = false;
    bool wireframe = false;
    bool deformVertices = true;
    bool recomputeNormals = false;
    bool backFaceCulling = true;
    bool castShadows = true;        // only when not wireframe
    bool bonesPickOnly = false;
    float tintWeight = 0.5f;
    int flatColor = 0;              // packed, red in the low byte; counts unless noFlatColor
    bool noFlatColor = true;
    ZagMaterial* overrideMaterial = nullptr;   // not owned
};

// The animation's record of one existing body of its model.
struct ZagAnimBodyData_t
{
    int bodyId = -1;
    ZtList<ZagAnim*> attachedChildren;        // child animations hung on this body
    ZtList<ZagDrawable*> afterBodyDrawables;  // drawn after the body (those children too)
    ZtList<ZagDrawable*> bonePassDrawables;
    bool current = false;
    bool marked = false;
    bool showAxes = false;
    ZagDrawStyle_t style;
    bool selected = false;
    uint64_t selectionOrder = 0;    // the selection counter's value when selected
};

// A body of one animation.
struct ZagAnimBody_t
{
    ZagAnim* anim = nullptr;
    ZagBody* body = nullptr;
};

// What a body must satisfy to be collected (ZagAnim::collectBodies).
struct ZagBodyFilter
{
    bool noDescent = false;       // never search below a tested body
    bool driven = false;          // the mapping drives a translation or a rotation
    bool translatesXYZ = false;   // the mapping drives X, Y and Z translation
    bool rotatesXYZ = false;      // the mapping drives X, Y and Z rotation
    bool unmarkedOnly = false;    // the body is not marked
};

class ZagAnim : public ZagDrawable
{
public:
    typedef ZtWrapperPtr<ZaWritableBodyMapWrapper> BodyMapWrapper;

    // --- Construction, copying and destruction
    // Empty, named "Animation".
    ZagAnim();
    // Stores model, motion and scaling, binds the mapping (wrappers and sliders), then
    // builds the body records. No palette; the motion's frames are not indexed.
    ZagAnim(ZagModel* model, ZaFixedVarMapping* mapping, ZaMotion* motion, ZaScaling* scaling);
    // A detached animation sharing other's model, mapping, motion and scalings, with its
    // hidden flag, name, reference body, orientation mode, parent links, pickable,
    // twoSidedLighting, placement, frameFallback and alpha; the rest as new, then the
    // mapping bound. Body records and frame index stay empty.
    ZagAnim(const ZagAnim& other);
    ZagAnim& operator=(const ZagAnim&) = delete;
    // Unmarks every body of the subtree, then frees what the animation owns; nothing it
    // points to is touched otherwise.
    ~ZagAnim() override;

    bool isValid() const { return animTag.isValid(); }
    // Takes over other's hidden flag, name, model, mapping and motion, placement, style,
    // current frame number, labelAxes, axesOfMarked, depthOffset, passA, passB and
    // frameFallback; detached; the derived tables rebuilt for what it now holds.
    void copySettingsFrom(const ZagAnim& other);

    // --- Virtual operations (the drawable's first)
    void draw(bool moreFollow) override;
    bool isPickable() const override { return pickable; }

    virtual void setModel(ZagModel* model);
    virtual void setMapping(ZaFixedVarMapping* mapping);
    virtual void setScaling(ZaScaling* scaling) { scaling_ = scaling; }
    virtual void prepareMaterials(bool recursive);
    virtual void deleteDisplayLists(bool recursive);
    virtual void rebuildBodyData() { rebuildOwnBodyData(); }
    virtual void indexMotionFrames();
    virtual bool hasMotion() const { return motion_ != nullptr; }
    virtual ZaMotion* motion() const { return motion_; }
    virtual void hook1() {}
    virtual void hook2() {}
    virtual void hook3() {}
    virtual void hook4() {}
    virtual int firstFrame() const { return firstMotionFrame(); }
    virtual int frameCount() const { return motionFrameCount(); }
    // The frame at the current frame number (frameAt).
    virtual ZaFrame* frame(bool exactOnly) const;
    virtual void setAlpha(bool unused, bool recursive, float alpha);
    virtual void clearAlpha(bool unused, bool recursive);
    virtual bool hasMaterialAlphaOverride(bool recursive) const;
    virtual bool hasAlpha() const { return alpha_ != -1.0f; }
    virtual float alpha() const { return alpha_; }
    // Stores f, then every child follows, in child order.
    virtual void setCurrentFrame(int f);
    virtual void drawFrame(bool push, int frameNumber);
    virtual void drawBones(bool push);
    virtual bool hook5() { return false; }
    virtual void childAnimationRemoved(ZagAnim* child);
    // Body-walk callbacks; preDrawBody answers whether it wrote a pose.
    virtual bool preDrawBody(ZagBody* body, const ZagDrawContext& context, ZtCoordSystem& pose);
    virtual void postDrawBody(ZagBody* body, const ZagDrawContext& context, bool hasChildBodies);
    virtual void drawAt(const ZtCoordSystem& m, bool push, bool transparentPass, bool passA,
                        bool passB, bool markedPass);
    // Set / clear the record's mark; allBodiesMarked is not updated. No record: nothing.
    virtual void markBody(int bodyId);
    virtual void unmarkBody(int bodyId);

    // --- Model, mapping, motion and scalings; body records; palette; sliders
    ZagModel* model() const { return model_; }
    ZaFixedVarMapping* mapping() const { return mapping_; }
    ZaScaling* scaling() const { return scaling_; }
    // The motion frame for a frame number, with the frameFallback rules unless
    // exactOnly; null when there is none.
    ZaFrame* frameAt(bool exactOnly, int number) const;
    // Stores the offset; a child then takes its frame from the parent.
    void setFrameOffset(int offset);
    // Records for the model's bodies, keeping the record of every body that still exists.
    void refreshBodyData();
    // The model's body editing, then refreshBodyData.
    void removeModelBody(int bodyId);
    ZagBody* addModelChildBody(ZagBody* parentBody, int bodyId);
    // Drawables hung at oldId and the record of oldId follow the body to newId.
    void changeModelBodyId(int oldId, int newId);
    // Eight new diffuse-only materials; existing entries are overwritten, not deleted.
    void createPaletteMaterials();
    // One slider-group map per slider group of the mapping; none after an error
    // ("Unable to set up sliders.").
    void setUpSliders();
    bool hasValidMotion() const;
    // The wrapper at that id, or an empty one when the id is outside the array.
    BodyMapWrapper bodyMapWrapper(int bodyId) const;
    bool materialsValid(bool recursive) const;

    // --- Body records
    // The record of the body, or null when the body has none.
    ZagAnimBodyData_t* bodyData(int bodyId);
    const ZagAnimBodyData_t* bodyData(int bodyId) const;
    // allBodiesMarked := every record is marked (true without records).
    void updateAllBodiesMarked();

    // --- Frames and the current frame, in the animation's own motion
    // The id of the motion's last frame; -1 without frames.
    int motionFrameCount() const;
    // The id of the motion's first frame; -1 without frames.
    int firstMotionFrame() const { return nextMotionFrame(0); }
    // The id of the first motion frame after number f, or -1.
    int nextMotionFrame(int f) const;
    // The id of the last motion frame before number f, or -1.
    int previousMotionFrame(int f) const;
    bool hasMotionFrame(int f) const { return motionFrame(f) != nullptr; }
    // The frame whose id is exactly f, or null.
    ZaFrame* motionFrame(int f) const;
    bool hasMotionFrames() const;
    // The position the frame index records for number n, 1 <= n <= frameIndexCount; -1
    // before the first indexed frame.
    int indexedFramePosition(int n) const;
    int currentFrame() const { return *currentFrameNumber; }
    // With p the parent's current frame: p - offset when both are above 0, else -1.
    void followParentFrame();
    // Stores the motion (not owned) and indexes its frames.
    void setMotion(ZaMotion* motion);
    // The motion's valid FRAME_RATE; -1 without a motion; kept when the motion has none.
    void updateFrameRate();

    // Frame numbers between an animation and its descendant d: the offsets from d up to,
    // not including, a are added (to the ancestor) or subtracted (from it).
    static int frameToAncestor(const ZagAnim* a, const ZagAnim* d, int f);
    static int frameFromAncestor(const ZagAnim* a, const ZagAnim* d, int f);
    static int frameBetween(const ZagAnim* a, const ZagAnim* from, int f, const ZagAnim* to);
    static float frameToAncestor(const ZagAnim* a, const ZagAnim* d, float f);
    static float frameFromAncestor(const ZagAnim* a, const ZagAnim* d, float f);
    static float frameBetween(const ZagAnim* a, const ZagAnim* from, float f, const ZagAnim* to);
    // f carried from root down to target (depth first, children in order); -1 when target
    // is not in root's tree.
    static int frameInDescendant(const ZagAnim* root, const ZagAnim* target, int f);

    // Neither the animation nor a descendant holds a model, mapping, motion or scalings.
    bool isEmpty() const;
    // The animation, or else a descendant, holds a model, a mapping and a motion.
    bool isComplete() const;
    // Every animation from d up to, not including, ancestor has a model and, with a
    // mapping and a motion, a frame at its current number.
    static bool canShowFrames(const ZagAnim* ancestor, const ZagAnim* d);

    // Motion groups: one child group per child, in child order. A level whose group has
    // fewer child groups than the animation has children is left as it is; so is a motion
    // the group has no motion or frame for.
    void restoreMotions(const ZaMotionGroup& group);
    void restoreFrame(const ZaMotionGroup& group, int f, int at);
    bool frameMatchesGroup(const ZaMotionGroup& group, int f, int at) const;

    // --- Attachments: drawables and child animations hung on the animation or a body.
    // Each add appends to its list and attaches the drawable here, at the body or as a
    // whole; nothing checks whether it hangs elsewhere already. A body id must name a
    // body record.
    void addDrawable(ZagDrawable* d);
    void addTransparentDrawable(ZagDrawable* d);
    void addBoneDrawable(ZagDrawable* d);
    void addBodyDrawable(int bodyId, ZagDrawable* d);
    void addBodyBoneDrawable(int bodyId, ZagDrawable* d);
    // Inserts child before position (negative: at the end; at most the child count), hung
    // as a whole (bodyId -1) or on the body; the child's subtree takes labelAxes, and the
    // child the current frame less its offset (not clamped).
    void addChild(ZagAnim* child, int position = -1, int bodyId = -1);
    void addChildToBody(int bodyId, ZagAnim* child, int position = -1) { addChild(child, position, bodyId); }
    // On a child: out of its parent's lists, then added to newParent.
    void reparent(ZagAnim* newParent, int bodyId, int position);

    // --- Child animations and drawable lists. A removal takes the first match out and
    // detaches it; what is not in the list is ignored.
    void removeDrawable(ZagDrawable* d);
    void removeTransparentDrawable(ZagDrawable* d);
    void removeBoneDrawable(ZagDrawable* d);
    void removeBodyDrawable(int bodyId, ZagDrawable* d);
    void removeBodyBoneDrawable(int bodyId, ZagDrawable* d);
    // Out of the body's attached children; not detached.
    void removeAttachedChildEntry(int bodyId, ZagAnim* child);
    // Every occurrence out of children; the child's parent and parent body cleared.
    void removeChildEntry(ZagAnim* child);
    // The list removals, the child entry, then childAnimationRemoved.
    void removeChild(ZagAnim* child);
    void removeBodyChild(int bodyId, ZagAnim* child);
    bool hasDrawable(const ZagDrawable* d) const;
    bool hasTransparentDrawable(const ZagDrawable* d) const;
    bool hasBodyDrawable(int bodyId, const ZagDrawable* d) const;
    // a is the parent, grandparent, ... (never the animation itself).
    bool isAncestor(const ZagAnim* a) const;
    // The position among the parent's children; -1 when not there or without a parent.
    int childPosition() const;
    bool hasBodyAttachedChild() const;
    // Recursive: every descendant once.
    int childCount(bool recursive) const;
    // A descendant owns b, or the model holds b at b's id.
    bool ownsBody(const ZaGenericBody* b) const;
    int attachedChildCount() const;
    bool hasAttachedChildren() const;
    bool hasBodyDrawables() const;
    // The names of the after-model drawables.
    void printDrawables(std::ostream& out) const;
    // Calls the operation on every child in order; the child count is taken once.
    template <typename... P, typename... A>
    void forEachChild(void (ZagAnim::*op)(P...), A... args)
    {
        const size_t n = children.size();
        for (size_t i = 0; i < n && i < children.size(); ++i)
            (children[i]->*op)(args...);
    }

    // --- Drawing switches given down the whole tree
    void setLabelAxes(bool on);

    // --- Drawing style (ZagAnimStyle.cpp). Each takes a recursive flag: the children
    // change the same way after the animation.
    // Every member of s; the flat colour only when s has one.
    void setStyle(const ZagDrawStyle_t& s, bool recursive);
    // The record's style; withChildBodies: the same for the body's subtree.
    void setBodyStyle(int bodyId, const ZagDrawStyle_t& s, bool withChildBodies);
    // The record's style; null without a record.
    const ZagDrawStyle_t* bodyStyle(int bodyId) const;
    // Records lose their own draw mode, flags and flat colour (override materials stay).
    void resetBodyStyles(bool recursive);
    void setDrawMode(int mode, bool recursive);
    void setWireframe(bool on, bool recursive);
    // false puts every body of the model back into its rest pose at once.
    void setDeformVertices(bool on, bool recursive);
    void setRecomputeNormals(bool on, bool recursive);
    void setBackFaceCulling(bool on, bool recursive);
    void setBonesPickOnly(bool on, bool recursive);
    void setShowGeometry(bool on, bool recursive);
    void setShowBones(bool on, bool recursive);
    void setAxesOfMarked(bool on);           // the whole subtree
    void setAxisSizePercent(float percent);  // the whole subtree
    void setFlatShading(int mode, bool recursive);
    void setTwoSidedLighting(bool on, bool recursive);
    // Neither in pass B nor marked; then the record's own flags or the animation's:
    // castShadows and not wireframe.
    bool bodyCastsShadow(int bodyId) const;

    // --- Override material, tint and alpha (ZagAnimStyle.cpp)
    // The style's override material; with a model the bodies drop an earlier one and the
    // palette takes m's diffuse colour (white without one) at tintWeight, or loses its tint.
    void setOverrideMaterial(ZagMaterial* m, bool recursive);
    void tintPalette(const ZtFColor& colour, float weight);
    void clearPaletteTint();
    bool hasPreparedPalette() const;
    // Every reference to m in the styles and the bodies' overrides dropped.
    void forgetMaterial(const ZagMaterial* m, bool recursive);
    // Alpha a on every material the animation draws with; true when any changed.
    bool applyAlpha(float a, bool recursive);
    // Each animation of the subtree applies its own alpha, or clears it when -1.
    void reapplyAlpha(bool recursive);

    // --- Drawing (ZagAnimDraw.cpp); a current OpenGL context is needed.
    void drawWithMatrix(const ZtCoordSystem& m, bool push);
    void drawPlain(const ZtCoordSystem& m, bool push);
    void drawPlain(bool push);
    void drawTransparent(const ZtCoordSystem& m, bool push);
    void drawFramePlain(bool push, int frameNumber);
    bool needsBonePass(bool recursive) const;
    void drawAttachedChildren();
    // The animation, then its children in its space.
    void drawTreeAt(const ZtCoordSystem& m, bool push);
    void drawTree(bool push);
    void drawTreePassA(const ZtCoordSystem& m, bool push);
    void drawTreePassA(bool push);
    void drawTreePassB(const ZtCoordSystem& m, bool push);
    void drawTreePassB(bool push);
    void drawMarkedBodies(const ZtCoordSystem& m, bool push);
    void drawMarkedTree(bool push);
    bool hasTransparentContent() const;
    void drawTransparentTree(bool push);
    void drawTransparentPassDrawables();
    bool treeHasElements() const;
    bool treeHasBones() const;
    bool treeHasEnabledLights() const;
    void enableTreeLights();
    // The style's override material compiled when it has no display list.
    void prepareOverrideMaterial();
    // The texture frame index (0-based) a frame value selects in a sequence of frames
    // frames: the value clamped to 1..frames (NaN: 1), truncated, less one.
    static int textureFrameIndex(float value, int frames);

    // Highlighting of selected bodies, shared by all animations: mode 0 bounding boxes in
    // the box colours (packed, red low), mode 1 the highlight materials (not owned).
    static int highlightMode;
    static ZagMaterial* selectedHighlightMaterial;
    static ZagMaterial* currentHighlightMaterial;
    static unsigned selectedBoxColor;
    static unsigned currentBoxColor;

    // --- Body marking and selection (ZagAnimSelect.cpp). Operations on a body without a
    // record do nothing; queries answer false (null, 0).
    void markBodyAndUpdate(int bodyId);
    void unmarkBodyAndUpdate(int bodyId);
    void markAllBodies(bool recursive);
    void unmarkAllBodies(bool recursive);
    void markAllBodiesExcept(int bodyId);
    void markSelectedBodies();
    void markUnselectedBodies();
    // By the bodies' ids, in list order; allBodiesMarked is not updated.
    void markBodies(const ZtList<ZaGenericBody*>& bodies);
    void unmarkBodies(const ZtList<ZaGenericBody*>& bodies);
    bool isMarked(int bodyId) const;
    bool hasMarkedBody(bool recursive) const;
    int markedCount() const;
    int markedCount(bool recursive) const;
    // A new int per marked record, in order; the list's owner frees them.
    void collectMarkedBodyIds(ZtDoubleLinkedList& ids) const;
    void selectBody(int bodyId);
    // Deselected, then the body gets its normal look back and the draw lists are re-sorted.
    void deselectBody(int bodyId);
    bool isSelected(int bodyId) const;
    bool hasSelectedBody() const;
    int selectedCount() const;
    // The selected body of the largest order (null, 0 when none is selected).
    void latestSelectedBody(ZagBody*& body, int& order) const;
    void setCurrentBody(int bodyId);
    void clearCurrentBody();
    bool isCurrent(int bodyId) const;
    // The model's body of the first record both selected and current; null when none.
    ZagBody* currentSelectedBody() const;
    bool hasCurrentSelectedBody() const { return currentSelectedBody() != nullptr; }
    void setShowAxes(int bodyId, bool on);
    bool showsAxes(const ZaGenericBody* body) const;
    int showAxesCount() const;
    // Every record but the root body's, over the whole subtree.
    void setShowAxesOfAllBodies(bool on);
    // Whether b satisfies f; descend tells whether to search below it. The root never
    // matches.
    bool bodyMatches(const ZagBody* b, const ZagBodyFilter& f, bool& descend) const;
    // The matching bodies below b (b itself not tested) into out under this animation.
    void collectBodies(ZagAnimBodyMap& out, const ZagBody* b, const ZagBodyFilter& f);
    void collectBodiesOfTree(ZagAnimBodyMap& out, const ZagBodyFilter& f, bool recursive);
    // The process-wide counter the next selection takes (from 1).
    static uint64_t selectionCounter;

    // --- Nearest vertex and surface point (ZagNearest.cpp)
    // The nearest point of the body's polygons and strip triangles, in the vertices'
    // current positions; (0, 0, 0) without faces, when normalDistance gets 0 and triangle
    // is left untouched. Either out-parameter may be null.
    static ZtPoint nearestBodySurfacePoint(const ZagBody* body, const ZtPoint& q, float* normalDistance,
                                           ZagVertex* triangle[3]);
    // The nearest vertex after posing the body for the frame; null without vertices.
    ZagVertex* nearestVertex(const ZtPoint& q, ZagBody* body, const ZaFrame* frame);
    // Posed for the frame when one is given; barycentric in the triangle of the nearest
    // point. Without faces: triangle nulls, barycentric and the result (0, 0, 0).
    ZtPoint nearestSurfacePoint(ZagVertex* triangle[3], ZtPoint& barycentric, float* normalDistance,
                                const ZtPoint& q, ZagBody* body, const ZaFrame* frame);
    // The corners weighted by barycentric; (0, 0, 0) when a corner is null.
    void surfacePoint(ZtPoint& out, ZagBody* body, const ZaFrame* frame, ZagVertex* const triangle[3],
                      const ZtPoint& barycentric);
    void effectVertexPosition(ZtPoint& out, const ZaFrame* frame, ZagBody* body, int index);

    // --- Frame searches over the tree, through a default range finder
    bool isFrame(int f) const;
    bool hasFrames() const;
    int firstFrameOfTree() const;
    int lastFrameOfTree() const;
    int previousFrame(int f) const;
    int stepFrames(int f, int n) const;
    // At a tie direction 0 takes the later frame, 1 the earlier; other values abort.
    int nearestFrame(int f, int direction = 0) const;
    int nearestOwnFrame(int f, int direction = 0) const;
    // The tree's frames in from..to; from -1 counts from the start, to -1 gives 0.
    int countFrames(int from, int to) const;
    bool hasFrameBetween(int from, int to) const;

    // --- Placement, posing and body coordinate systems. A body's motion is its mapping
    // entry applied for a frame; no frame, or none of that number, is the identity motion.
    // Cross-animation products are full 4x4 products; levels run from the descendant up
    // to, not including, this animation.
    void copyCoordSystem(ZtCoordSystem& out) const;
    void setPlacement(const ZtCoordSystem& m);
    // Scaled (rows), then rotated, then moved.
    void setPlacement(const ZtPoint& position, const ZtMatrix3& rotation, const float scale[3]);
    // Radians: about Z, then Y, then X, each turn in front of the ones before.
    void setPlacementEuler(const ZtPoint& position, const ZtPoint& angles, const float scale[3]);
    // Translation, Euler angles by axis (order Z, Y, X) and row lengths.
    void decomposePlacement(ZtPoint& position, ZtPoint& angles, ZtPoint& scale) const;
    void postMultiplyPlacement(const ZtCoordSystem& m);
    // False without mapping, motion, frame or a wrapper for the body.
    bool bodyFrameCoordSystem(ZtCoordSystem& out, const ZagBody* body, const ZaFrame* frame) const;
    // World systems of the body and its subtree for the frame (identity motion without).
    void updateWorldCoordSystems(ZagBody* body, const ZaFrame* frame);
    // Mapped slider values from the frame; 0 without a frame. A pair whose variable the
    // frame does not hold leaves its slider alone.
    void applySliders(const ZaFrame* frame);
    void applyCurrentSliders();
    void updateBodyVertices(ZagBody* body, const ZaFrame* frame, int first, int count);
    void updateAllBodyVertices(ZagBody* body, const ZaFrame* frame);
    void updateBodies(const ZaFrame* frame);
    static void bodyMapTransform(ZtCoordSystem& out, const ZaFrame* frame, const ZaMapping* mapping,
                                 const ZagBody* body);
    // The entry's transform multiplied onto the current OpenGL matrix.
    static void multiplyBodyMapTransform(const ZaFrame* frame, const ZaUnlockedBodyMap* entry);
    // Scale, motion (the starting body's only withOwnMotion) and local transform of each
    // body up to, not including, the root (id 0).
    static void bodyGlobalCoordSystem(ZtCoordSystem& out, const ZaFrame* frame, const ZaMapping* mapping,
                                      const ZagBody* body, bool withOwnMotion);
    // coords[id] for the body (and its parents), each once; both arrays by body id.
    void bodyWorldCoordSystemCached(const ZaGenericBody* body, const ZaFrame* frame,
                                    ZtArray<ZtCoordSystem>& coords, ZtArray<bool>& done) const;
    static void bodyToGlobal(ZtPoint& out, const ZaFrame* frame, const ZaMapping* mapping, const ZagBody* body,
                             const ZtPoint& p);
    static void bodyToLocal(ZtPoint& out, const ZaFrame* frame, const ZaMapping* mapping, const ZagBody* body,
                            const ZtPoint& p);
    static void bodyRotationToLocal(ZtMatrix3& out, const ZaFrame* frame, const ZaMapping* mapping,
                                    const ZagBody* body, const ZtMatrix3& r);
    // With a motion at the current frame (ok false when there is none), else through the
    // rest system.
    void bodyToGlobalAtCurrentFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, bool& ok) const;
    void bodyToLocalAtCurrentFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, bool& ok) const;
    void bodyRotationToLocalAtCurrentFrame(ZtMatrix3& out, const ZagBody* body, const ZtMatrix3& r,
                                           bool& ok) const;
    void bodyToLocalAtFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, int frameNumber) const;
    // The identity with a motion but no current frame.
    void bodyCoordSystemAtCurrentFrame(ZtCoordSystem& out, const ZagBody* body) const;
    void bodyCoordSystemAtCurrentFrame(ZtCoordSystem& out, int bodyId) const;
    void bodyCoordSystemAt(ZtCoordSystem& out, const ZagBody* body, int frameNumber, bool withOwnMotion) const;
    // At that frame of motion (or of the animation's); the identity when there is none.
    void bodyCoordSystemInFrame(ZtCoordSystem& out, int bodyId, int frameNumber, const ZaMotion* motion) const;
    void attachmentTransform(ZtCoordSystem& out, int frame, const ZaMotion* motion) const;
    void attachmentTransformAtCurrentFrame(ZtCoordSystem& out) const;
    void worldPlacement(ZtCoordSystem& out, int frame, const ZaMotion* motion) const;
    void worldPlacementAtCurrentFrame(ZtCoordSystem& out) const;
    void attachmentCoordSystem(ZtCoordSystem& out) const;
    void currentWorldPlacement(ZtCoordSystem& out) const;
    // Descendant d's space to this animation's; frame is in d's numbering.
    void descendantTransform(ZtCoordSystem& out, const ZagAnim* d, int frame, const ZaMotion* motion) const;
    void descendantTransformAtCurrentFrames(ZtCoordSystem& out, const ZagAnim* d) const;
    void currentDescendantTransform(ZtCoordSystem& out, const ZagAnim* d) const;
    void transformBetween(ZtCoordSystem& out, const ZagAnim* from, const ZagAnim* to) const;
    // Points of d carried here, and points of this space carried into d.
    void descendantPoint(ZtPoint& out, const ZagAnim* d, const ZtPoint& p, int frame, const ZaMotion* motion) const;
    void pointInDescendant(ZtPoint& out, const ZagAnim* d, const ZtPoint& p, int frame,
                           const ZaMotion* motion) const;
    void descendantPointAtCurrentFrames(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const;
    void pointInDescendantAtCurrentFrames(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const;
    void currentDescendantPoint(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const;
    void currentPointInDescendant(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const;
    void descendantBodyCoordSystem(ZtCoordSystem& out, int frame, const ZagAnim* d, const ZagBody* body) const;
    void descendantBodyCoordSystem(ZtCoordSystem& out, int frame, const ZagAnim* d, int bodyId) const;
    // Centres are the middle of the body's extents, origins its (0, 0, 0).
    void bodyCentreAt(ZtPoint& out, ZagBody* body, int frameNumber) const;
    void bodyCentreAtCurrentFrame(ZtPoint& out, ZagBody* body, bool& ok) const;
    void bodyOriginAtCurrentFrame(ZtPoint& out, ZagBody* body, bool& ok) const;
    void bodyCentre(ZtPoint& out, ZagBody* body) const;
    void bodyOrigin(ZtPoint& out, ZagBody* body) const;
    // The mean, in this space, of the centres (or origins) of the pairs (anims[i],
    // bodies[i]) that can be shown; ok false, out untouched, when none can.
    void averagePosition(bool centres, ZtPoint& out, const ZtList<ZagAnim*>& anims,
                         const ZtList<ZagBody*>& bodies, bool& ok) const;
    void averageCentre(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                       bool& ok) const;
    // The mapping drives a translation or a rotation of the body.
    bool isBodyDriven(const ZagBody* body) const;

    // --- Set-up from a description and tear-down (ZagAnimSetUp.cpp)
    // Reads the description's files into this fresh animation and fills the empty source
    // data with what a motion export needs; false after an error (which stays in the
    // global chain), also one already newest when a step tests the chain. An unreadable
    // motion or scaling file leaves a warning (its own error demoted). What was not handed
    // to the animation is deleted.
    bool setUp(const class ZaAnimData& description, class ZaAnimSourceData& source);
    bool buildFromDescription(const ZaAnimData& description, ZaAnimSourceData& source);
    // updateFrameRate, then with a motion the description's FRAME_RATE_OVERRIDE (-1 for
    // a value of 0 or less).
    void applyFrameRateOverride(const ZaAnimData& description);
    // The skeleton's body constants, and the header's from version 2.1 (header may be
    // null); nothing for a skeleton of version 1.10.
    void addSourceBodyConstants(const class ZaASFDocument& asf, const ZaAMCHeader* header);
    // Takes the data's model (built into a new drawable model), mapping, motion and
    // scaling, its placement, and its children as new child animations.
    bool setUpFromAnimation(class ZaAnimation& data);
    bool setUpFromAnimData(const ZaAnimData& description, int passThrough);
    static ZagAnim* create(const ZaAnimData& description, int passThrough);
    bool load(const char* path, int passThrough);
    static ZagAnim* createFromFile(const char* path, int passThrough);
    // Deletes the children (last first, recursively), then the scaling, motion, mapping
    // and model a set-up gave the animation.
    void tearDown();
    // --- Tree relations, bodies to act on, top bodies, body lists and subtree marking
    // (ZagAnimTree.cpp). Without a model the top-body collections are empty.
    // (none, none), then each animation from the top down with the body the next one hangs
    // on (null when hung as a whole), then (this, none).
    void ancestorChain(ZtList<ZagAnimBody_t>& out) const;
    // The deepest shared animation, with the body both hang below when it is one body.
    static ZagAnimBody_t commonAncestor(const ZagAnim* a, const ZagAnim* b);
    // The list holds at least one animation.
    static ZagAnimBody_t commonAncestor(const ZtList<ZagAnim*>& anims);
    static ZagAnimBody_t commonAncestor(const ZagAnimSet& anims);
    // Every descendant, depth first in child order.
    void appendDescendants(ZtList<ZagAnim*>& out) const;
    // Selected bodies, and unmarked bodies that show something, unless named in
    // excludedNames; nothing from a hidden animation or below it.
    void collectBodyPairs(ZtList<ZagAnimBody_t>& out, bool recursive, const std::vector<ZtStr>& excludedNames);
    void collectBodyPairs(ZtDArray<ZagAnimBody_t>& out, bool recursive, const std::vector<ZtStr>& excludedNames);
    void attachedChildrenOf(ZtList<ZagAnim*>& out, int bodyId) const;
    void collectAttachedChildren(ZtArray<ZagAnim*>& anims, ZtDArray<int>& bodyIds) const;
    void selectedBodies(ZtArray<ZagBody*>& out) const;
    // Appends the driven bodies nearest below body; true when one was found anywhere below.
    bool collectDrivenBelow(ZagBody* body, ZtList<ZagBody*>& out, bool skipMarked) const;
    void collectTopBelow(ZagBody* body, ZtList<ZagBody*>& out, bool skipMarked) const;
    void topBodies(ZtList<ZagBody*>& out, bool skipMarked) const;
    void firstTopBody(ZagBody*& out) const;
    void findFirstTopBody(ZagAnim*& anim, ZagBody*& body);
    bool hasTopBodies() const;
    // The first top body that is the body or one of its ancestors; null when none.
    ZagBody* topBodyOf(const ZagBody* body) const;
    void drivenTopBodies(ZtList<ZagBody*>& out) const;
    bool hasDrivenTopBodies() const;
    ZagBody* drivenTopBodyOf(const ZagBody* body) const;
    bool isTranslationDriven(const ZagBody* body) const;
    bool isFullyDriven(const ZagBody* body) const;
    bool hasTranslationDrivenTopBody() const;
    bool hasFullyDrivenTopBody() const;
    // Parallel lists over the tree, depth first: the top bodies of every animation with a
    // model and a mapping; collectTreeTopBodies adds the root's children of an animation
    // with a model but no mapping.
    void collectMappedTopBodies(ZtList<ZagBody*>& bodies, ZtList<ZagAnim*>& anims);
    void collectTreeTopBodies(ZtList<ZagBody*>& bodies, ZtList<ZagAnim*>& anims, bool skipMarked);
    int countMappedTopBodies();
    int countTreeTopBodies();
    bool treeHasTranslationDrivenTopBody();
    bool treeHasFullyDrivenTopBody();
    // The body, then each child's subtree (preorder).
    static void appendSubtree(ZtList<ZagBody*>& out, ZagBody* body);
    void descendantsOf(ZtList<ZagBody*>& out, ZagBody* body) const;
    // The body and its parents, stopping before the body with id 0.
    void bodyAndAncestors(ZtList<ZagBody*>& out, ZagBody* body) const;
    // Empty when the body lies under no driven top body.
    void drivenTopBodySubtree(ZtList<ZagBody*>& out, ZagBody* body) const;
    // The descendants of the body's top body (the body itself without one), then it.
    void topBodySubtree(ZtList<ZagBody*>& out, int bodyId) const;
    // Each recomputes allBodiesMarked afterwards. An id without a body does nothing.
    void markSubtree(int bodyId);
    void unmarkSubtree(int bodyId);
    void markBodyAndAncestors(int bodyId);
    void markTopBodySubtree(int bodyId);
    void unmarkTopBodySubtree(int bodyId);
    void markSelectedDescendants();
    void markSelectedDrivenSubtrees();

    // --- Body positions across the tree (ZagAnimPositions.cpp). Frame numbers are this
    // animation's; each descendant is measured at the number less the offsets between.
    // At motionFrame(frameNumber) with model, mapping, motion and a number other than -1;
    // else the rest position.
    void bodyPositionAt(ZtPoint& out, ZagBody* body, int frameNumber) const;
    // The mean, in this space, over the pairs (anims[i], bodies[i]) that have the frame;
    // ok false (out untouched) when none has.
    void averageBodyPosition(bool useCentres, ZtPoint& out, const ZtList<ZagAnim*>& anims,
                             const ZtList<ZagBody*>& bodies, int frameNumber, bool& ok) const;
    void averageBodyCentre(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                           int frameNumber, bool& ok) const;
    void averageBodyOrigin(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                           int frameNumber, bool& ok) const;
    void averagePositionOfBodies(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                                 bool& ok) const;
    void averageTopBodyPosition(ZtPoint& out, int frameNumber, bool& ok);
    // The centre of sub's tree top bodies (names in excludedNames left out) at the current
    // frames, in this space; false when there is none.
    bool averageTreeTopBodyPosition(ZtPoint& out, ZagAnim* sub, bool skipMarked,
                                    const std::set<ZtStr>* excludedNames);
    // The mean translation of the driven top bodies' mapping transforms at the motion
    // frame; (0, 0, 0) without driven top bodies.
    ZtPoint meanDrivenTopBodyOffset(int frameNumber) const;
    // Per pair its body's world system in this space (done true) at frameNumber, given in
    // reference's numbering; identity and false for a pair that cannot be measured.
    void bodyWorldSystemsAt(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done,
                            const ZtDArray<ZagAnimBody_t>& pairs, const ZagAnim* reference, int frameNumber) const;
    void currentBodyWorldSystems(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done,
                                 const ZtDArray<ZagAnimBody_t>& pairs) const;
    // Eight corners per measured pair (a body without elements and bones: the box +-1).
    void bodyBoxCornersAt(ZtDArray<ZtPoint>& corners, const ZtDArray<ZagAnimBody_t>& pairs,
                          const ZagAnim* reference, int frameNumber) const;
    void currentBodyBoxCorners(ZtDArray<ZtPoint>& corners, const ZtDArray<ZagAnimBody_t>& pairs) const;
    // The corners of the box around all of them; false without any.
    bool boundingBoxAt(ZtDArray<ZtPoint>& box, const ZtDArray<ZagAnimBody_t>& pairs, const ZagAnim* reference,
                       int frameNumber) const;

    // --- Motion editing of the animation's motion (ZagAnimMotionEdit.cpp). A body is
    // solved through its mapping entry with the options false, true, 0.1, 0.1. An
    // operation that needs a frame the motion lacks stops there (false where it answers).
    // Called before each generated frame with the frame id; false stops the operation.
    typedef bool (*TransitionCallback)(ZagAnim* anim, ZaMotion& motion, void* data, int frame);
    // Called after each body a smoothing pass has done, with the pass number and the body id.
    typedef bool (*SmoothCallback)(ZagAnim* anim, ZaMotion& target, void* data, int pass, float bodyId);
    // False without an entry for the body or without the frame.
    bool setBodyCoordSystemAt(ZagBody* body, const ZtCoordSystem& m, int frame, bool fromPrevious);
    // Each motion frame from..to: the body's mapping transform T becomes T x m (pre: m x T).
    // Returns the frame after the last one edited.
    int postMultiplyBodyOverFrames(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious);
    int preMultiplyBodyOverFrames(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious);
    // m given in the body's rest space: post-multiplies g x m x inverse(g), g the body's
    // accumulated system with its rows divided by the body's scale.
    int applyGlobalTransformToBody(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious);
    // The body's values in every frame of motion strictly between a and b blended from a
    // and b (the weight through curve when given).
    static void interpolateBodyBetween(ZaMotion& motion, int a, int b, const ZaWritableBodyMapWrapper& entry,
                                       const ZtInterpCurve* curve);
    static void interpolateBodyTree(const ZagBody* body, ZaMotion& motion, const ZaFixedVarMapping& mapping,
                                    int a, int b, bool withChildBodies, const ZtInterpCurve* curve);
    static void splineBodyTree(const ZagBody* body, ZaMotion& motion, const ZaFixedVarMapping& mapping,
                               const ZtArray<int>& keyFrames, bool withChildBodies);
    // The change between reference and this motion at a and at b spread over the frames
    // between.
    void spreadBodyChange(const ZaMotion& reference, int a, int b, const ZaWritableBodyMapWrapper& entry, int mode,
                          const ZtInterpCurve* curve);
    void spreadChangeOfAllBodies(const ZaMotion& reference, int a, int b, int mode, const ZtInterpCurve* curve);
    // frames ascending.
    void changeBodiesMotion(const ZaMotion& target, const ZtArray<int>& frames, const ZtArray<ZaGenericBody*>& bodies,
                            int mode);
    // Target frames b+1 .. c-1 from this motion at positions re-timed through curve; a
    // null body re-times every body.
    bool retimeRange(ZaMotion& target, const ZagBody* body, bool withChildBodies, int b, int c,
                     const ZtInterpCurve* curve, TransitionCallback callback, void* data);
    // out: this motion with every number from the first key up to to filled by blending
    // the keys around it; the frames from to on copied.
    bool fillFrames(int from, int to, ZaMotion& out, const ZtInterpCurve* curve, TransitionCallback callback,
                    void* data);
    bool fillFrames(int from, int to, ZaMotion& out, TransitionCallback callback, void* data);
    // A five-frame filter of the body's local system from source into target frames
    // a + 2 .. b - 2.
    bool smoothBody(ZaMotion& target, const ZaMotion& source, int a, int b, const ZaWritableBodyMapWrapper& entry);
    bool smoothBodyTree(ZaMotion& target, const ZagBody* body, bool withChildBodies, int a, int b, int pass,
                        SmoothCallback callback, void* data);
    bool smoothMotion(ZaMotion& target, const ZagBody* body, bool withChildBodies, int a, int b, int passes,
                      SmoothCallback callback, void* data);
    bool smoothMotion(ZaMotion& target, int a, int b, int passes, SmoothCallback callback, void* data);
    // A's frames up to id a, then frames blended from A (after a, up to last) into B (after
    // b), then B's rest renumbered to run on with B's gaps. A must hold frames up to last.
    static bool spliceMotion(const ZaMotion& A, int a, int last, const ZaMotion& B, int b, const ZaMapping& mapping,
                             ZaMotion& out, TransitionCallback callback, ZagAnim* anim, void* data,
                             const ZtInterpCurve* curve);
    static int transitionFrameCount(int from, int to, float startSpeed, float endSpeed);
    static ZtPoint rotationValues(const ZaFrame* frame, const ZaUnlockedBodyMap& entry);

    // --- Motion editing across the tree (ZagAnimTreeEdit.cpp). Frame numbers are this
    // animation's; each child takes them less its offset. An edit of a body that lies
    // under no driven top body changes nothing.
    // The rest-space edit with m over from..to of every driven top body, in order.
    void moveDrivenTopBodies(const ZtCoordSystem& m, int from, int to, bool fromPrevious);
    void moveFullyDrivenTopBodies(const ZtCoordSystem& m, int from, int to, bool fromPrevious);
    // This motion's driven top bodies, then each child's with m x inverse(its placement).
    void moveTreeTopBodies(const ZtCoordSystem& m, int from, int to);
    // m acting about the driven top bodies' mean offset at pivotFrame.
    void moveDrivenTopBodiesAbout(const ZtCoordSystem& m, int from, int to, int pivotFrame);
    // Moves motion's driven top bodies over from..to by the shift that takes the position
    // at frameA (the body's, else the driven top bodies' mean, in the own motion) to the
    // one at frameB; axes (may be null) picks the components kept.
    void shiftMotion(ZaMotion* motion, int from, int to, int frameA, int frameB, const bool* axes, ZagBody* body);
    void rotateTopBodyAbout(ZagBody* body, const ZtCoordSystem& m, int from, int to, int pivotFrame);
    void rotateTopBodyAboutPoint(ZagBody* body, const ZtCoordSystem& m, const ZtPoint& pivot, int from, int to);
    // In each frame the body's top body moves so that localPoint on the body lands on target.
    void placeBodyPoint(ZagBody* body, const ZtPoint& localPoint, const ZtPoint& target, int from, int to);
    void setBodyGlobalTransform(ZagBody* body, const ZtCoordSystem& target, int frame, int from, int to);
    // Moves other's top body so that other at frameB takes body's pose at frameA.
    void alignBodies(ZagBody* body, int frameA, ZagBody* other, int frameB, int from, int to);
    // Splices a..b of each motion of the tree into k.. of the same motion; records (may be
    // null) get one entry per spliced motion. False when a splice stops.
    bool spliceTree(int a, int b, int k, TransitionCallback fn, void* data, const ZtInterpCurve* curve,
                    ZtList<ZagMotionSpliceRecord>* records);
    // Over three trees of this tree's shape (false, nothing changed, otherwise): a..a+n-1
    // of this motion spliced into k.. of other's, the result into target's.
    bool spliceTrees(ZagAnim* target, int a, int n, ZagAnim* other, int k, TransitionCallback fn, void* data,
                     const ZtInterpCurve* curve, ZtList<ZagMotionSpliceRecord>* records);
    // spliceTree after the motions from k on were shifted so that the position at k lands
    // on the one at a; the result saved into result, the motions put back.
    bool alignedSplice(ZaMotionGroup& result, int a, int b, int k, const bool* axes, TransitionCallback fn,
                       void* data, const ZtInterpCurve* curve, ZagAnim* anim, ZagBody* body,
                       ZtList<ZagMotionSpliceRecord>* records);
    // Transitions of the motion through a temporary animation-data object.
    bool addTransition(int a, int b, int k, ZaMotion* target, const ZtInterpCurve* curve, TransitionCallback fn,
                       void* data);
    bool addFractionalTransition(int a, int b, ZaMotion* target, const ZtInterpCurve* curve, TransitionCallback fn,
                                 float frameCount, void* data);
    bool addEasedTransition(int a, int b, int k, ZaMotion* target, TransitionCallback fn, float startSpeed,
                            float endSpeed, void* data);
    // The tree's motions (or frames) into a group tree, child group i for child i.
    void saveMotions(ZaMotionGroup& group) const;
    void saveFrame(ZaMotionGroup& group, int frameNumber) const;
    // The shift of shiftMotion applied to the tree's motions held in group (the
    // animations' own motions are put back); nothing when a position cannot be measured.
    void shiftMotionsInGroup(ZaMotionGroup& group, int from, int to, int frameA, int frameB, const bool* axes,
                             ZagAnim* anim, ZagBody* body);

    // --- Data, in declaration order
    ZtCheckWord<0x987654ULL> animTag;
    ZagAnim* parent = nullptr;                 // not owned; null for a top animation
    ZagBody* parentBody = nullptr;             // of the parent's model; null when hung as a whole
    ZagModel* model_ = nullptr;                // not owned
    ZaFixedVarMapping* mapping_ = nullptr;     // not owned
    ZaMotion* motion_ = nullptr;               // not owned
    ZaScaling* scaling_ = nullptr;             // not owned
    int ownFrameNumber = 0;
    ZtList<ZagDrawable*> afterModelDrawables;
    ZtList<ZagDrawable*> transparentPassDrawables;
    ZtList<ZagDrawable*> bonePassDrawables;
    ZtDArray<ZagAnimBodyData_t> bodyData_;   // one per existing body, in body-id order
    ZtDArray<int> bodyIndex;                 // body id -> position in bodyData_, or -1
    ZtDArray<ZagSliderGroupMap> sliderGroupMaps;
    bool drawAttachments = true;
    float axisSizePercent = 100.0f;
    ZagDrawStyle_t style = newAnimationStyle();
    ZtDArray<BodyMapWrapper> bodyMapWrappers;   // by body id; empty where no body map
    bool labelAxes = true;
    bool axesOfMarked = false;
    bool showGeometry = true;
    bool showBones = false;
    bool depthOffset = false;
    bool passB = false;
    bool passA = false;
    bool pickable = true;
    bool appliedCulling = false;
    bool allBodiesMarked = false;
    int flatShading = 0;                 // 0 smooth, 1 flat
    bool twoSidedLighting = false;
    ZtCoordSystem placement;
    // frame(false) when no frame carries the number: 0 none, 2 the nearest earlier frame,
    // other values the first frame before it, else the nearest earlier frame.
    int frameFallback = 0;
    float alpha_ = -1.0f;                    // -1: none
    ZtDArray<ZagMaterial*> paletteMaterials;   // owned
    bool usePalette = false;
    bool palettePending = false;
    int* currentFrameNumber = &ownFrameNumber;         // points at ownFrameNumber
    int firstFrameNumber = 1;
    // The frame index: frame number n (1..frameIndexCount) maps to the position of the latest
    // motion frame not after n, kept as its steps, one per frame id, so that it grows with
    // the frames and not with their ids. Numbers before the first step map to -1.
    struct FrameIndexStep
    {
        int number;     // the step holds from this frame number up to the next step's
        int position;   // in the motion's frame array
    };
    std::vector<FrameIndexStep> frameIndex;
    int frameIndexCount = 0;         // the last frame's id when indexed; 0 without frames
    float frameRate = -1.0f;                 // -1: none
    ZaAMCFrameRange amcFrameRange;
    ZtList<ZaBodyConstant*> asfBodyConstants;   // owned
    ZtList<ZaBodyConstant*> amcBodyConstants;   // owned
    std::vector<ZagAnim*> children;             // not owned
    int frameOffset = 0;

private:
    // The style of a new animation: the record defaults with back-face culling off.
    static ZagDrawStyle_t newAnimationStyle();
    void rebuildOwnBodyData();
    // Unmarks every record of this animation and its descendants, each recomputing
    // allBodiesMarked.
    void unmarkTree();
    // The sum of the frame offsets from d up to, not including, a.
    static int offsetsUpTo(const ZagAnim* a, const ZagAnim* d);
    // The body's global system at the current frame (own motion), or its rest system
    // without a motion; false with a motion but no current frame.
    bool currentBodySystem(ZtCoordSystem& out, const ZagBody* body) const;
};

#endif
