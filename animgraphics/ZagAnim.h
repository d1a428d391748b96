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
class ZaFrame;
class ZaMotion;
class ZaMotionGroup;
class ZaScaling;
class ZagAnim;
class ZagBody;
class ZagMaterial;
class ZagModel;
struct ZagDrawContext;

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
    ZtDArray<int> frameIndex;        // number n -> position of the latest frame not after n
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
};

#endif
