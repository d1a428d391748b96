// An animation loaded from a description of the system's own files (ZaAnimation): the model,
// the mapping, the motion, the body scalings, the placement and the child animations
// attached to bodies of the model; the holder of the source documents of an animation set-up
// (ZaAnimSourceData); transitions between frames of an animation's motion and the world
// transforms of bodies at rest or in a frame.
//
// The set-up lives in ZaAnimation.cpp, the transitions and body transforms in
// ZaAnimTransitions.cpp. Failures go to the global status chain.
#ifndef ZAANIMATION_H
#define ZAANIMATION_H

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStr.h"
#include "ZtTimecodeStream.h"

class ZaAMCHeader;
class ZaASFDocument;
class ZaAnimData;
class ZaBody;
class ZaFixedVarMapping;
class ZaFrame;
class ZaGenericBody;
struct ZaHTRHeader;
class ZaMapping;
class ZaModel;
class ZaModelData;
class ZaMotion;
class ZaScaling;
class ZaTagList;
class ZtInterpCurve;

class ZaAnimation;

// Called at the end of a set-up with the animation, its description and the user pointer.
typedef void (*ZaAnimationSetUpCallback)(ZaAnimation& animation, const ZaAnimData& description, void* user);
// Called before each blended frame of a transition with the id about to be written; false
// stops the transition.
typedef bool (*ZaTransitionCallback)(ZaAnimation& animation, ZaMotion& output, void* user, int frameId);
// The same for the fractional transition, which also passes the step number.
typedef bool (*ZaFractionalTransitionCallback)(ZaAnimation& animation, ZaMotion& output, void* user, int frameId,
                                               float step);

class ZaAnimation
{
public:
    // No documents, placement at the origin unrotated at scale 1, frame rate -1.
    ZaAnimation();
    // Shares the other's documents (only one of the two may clear them) and copies its
    // placement, settings and, recursively, its children.
    ZaAnimation(const ZaAnimation& other);
    ZaAnimation& operator=(const ZaAnimation&) = delete;
    // Deletes the child records; the documents are left to whoever took them over, or to
    // clear.
    ~ZaAnimation();

    bool isValid() const { return check_.isValid(); }

    // Fills this fresh (or cleared) animation from a description of the system's own files:
    // MODEL ("[camera]": the camera model), MAPPING ("[camera]": the camera mapping of
    // rotation order 5), MOTION and SCALING (applied to the model), in that order. A file
    // after which an error is newest (an earlier one too) deletes what was loaded and
    // returns false with the animation unchanged; ASF, HTR and BVH descriptions are refused
    // the same way. Then the placement and, with withChildren, the children (a failing
    // child is left out; the newest error, when the child added it, becomes a warning). The
    // callback, when given, runs last, after those of the children. passThrough goes to
    // the children's set-ups unchanged.
    bool setUp(const ZaAnimData& description, bool withChildren, int passThrough, ZaAnimationSetUpCallback callback,
               void* user);
    // A new animation set up from the description; null (nothing kept) on failure.
    static ZaAnimation* create(const ZaAnimData& description, bool withChildren, int passThrough,
                               ZaAnimationSetUpCallback callback, void* user);
    // The description read from path (with its sub-animation files when withChildren), then
    // setUp; false when an error is newest after reading.
    static bool setUpFromFile(ZaAnimation& animation, const char* path, bool withChildren, int passThrough,
                              ZaAnimationSetUpCallback callback, void* user);
    static ZaAnimation* createFromFile(const char* path, bool withChildren, int passThrough,
                                       ZaAnimationSetUpCallback callback, void* user);

    // Clears the children, deletes them, then deletes the scaling, the motion, the mapping
    // and the model.
    void clear();
    // Stores the pointer; the previous mapping is not deleted.
    void setMapping(ZaFixedVarMapping* m) { mapping = m; }
    // The motion's FRAME_RATE when valid (else unchanged); -1 without a motion.
    void updateFrameRate();

    // --- Frames (ZaAnimTransitions.cpp); -1 without a motion or frames.
    int firstFrameId() const;
    int lastFrameId() const;
    int nextFrameId(int id) const;
    // The body's world transform in the frame (at rest without a motion, a mapping or a
    // model; the identity for a frame the motion lacks or a body the model lacks).
    void bodyWorldTransform(ZtCoordSystem& out, int bodyId, int frameId) const;
    // Scale first, then the rotations about x, y and z, then the translation.
    void placementTransform(ZtCoordSystem& out) const;

    // --- Transitions (ZaAnimTransitions.cpp) into output: the motion up to from, blended
    // frames towards to, then the frames from to on renumbered so that the ids run on.
    // Every frame from..to must exist; otherwise nothing is written and false comes after
    // an error. A callback's false stops the transition (frames written so far stay).
    // output must not be this animation's motion.
    // count: 2 or more blends count - 2 frames and ends on frame to; 1 writes one frame
    // halfway and drops from..to; 0 (or less) drops from..to.
    bool addTransition(int from, int to, int count, ZaMotion* output, const ZtInterpCurve* curve,
                       ZaTransitionCallback callback, void* user);
    // A fractional frame count k: blended frames at weights d / (k - 1) for d = 1, 2, ...
    // up to k - 1.
    bool addFractionalTransition(int from, int to, ZaMotion* output, const ZtInterpCurve* curve,
                                 ZaFractionalTransitionCallback callback, float count, void* user);
    // The blend follows an ease curve that leaves from at startSpeed and reaches to at
    // endSpeed (source frames per output frame); without count, ZaTransitionFrameCount.
    bool addEasedTransition(int from, int to, int count, ZaMotion* output, ZaTransitionCallback callback,
                            float startSpeed, float endSpeed, void* user);
    bool addEasedTransition(int from, int to, ZaMotion* output, ZaTransitionCallback callback, float startSpeed,
                            float endSpeed, void* user);

private:
    ZtCheckWord<0xA89634ULL> check_;

public:
    ZaBody* parentBody;          // not owned; the body of the parent's model it hangs from
    ZaModel* model;              // owned
    ZaFixedVarMapping* mapping;  // owned
    ZaMotion* motion;            // owned
    ZaScaling* scaling;          // owned
    ZtPoint translation;         // inches
    ZtPoint rotation;            // radians about x, y and z
    ZtPoint scale;
    float frameRate;             // -1 without a motion
    ZtStr name;
    // Settings copied along with the record; nothing here reads them.
    bool settingFlag1;
    int settingInt1;
    bool settingFlag2;
    int settingInt2;
    int settingInt3;
    ZtList<ZaAnimation*> children;   // owned
};

// The documents an animation set-up read from its sources, owned here until clear.
class ZaAnimSourceData
{
public:
    // Every pointer null, no timecode streams, flags false, frame time 0.
    ZaAnimSourceData();
    ZaAnimSourceData(const ZaAnimSourceData&) = delete;
    ZaAnimSourceData& operator=(const ZaAnimSourceData&) = delete;
    // The documents are deleted by clear, not here.
    ~ZaAnimSourceData() = default;

    // Deletes every document held and resets every field.
    void clear();
    // A new record with deep copies of every document, the streams, the flag and the frame
    // time; owned by the caller.
    ZaAnimSourceData* clone() const;
    // Takes over every field of other (unless it is this record), which is left empty;
    // this record should hold nothing before.
    void takeFrom(ZaAnimSourceData& other);
    // Shares other's ASF, AMC header, HTR header, HTR tags and model data and copies its
    // streams, flag and frame time; mapping and scaling stay. Only one of the two records
    // may be cleared then.
    void shareFrom(const ZaAnimSourceData& other);

    bool builtFromObjSkin;                      // the model came from the OBJ skin alone
    ZaASFDocument* asfDocument;
    ZaAMCHeader* amcHeader;
    ZtDArray<ZtTimecodeStream> timecodeStreams;
    ZaHTRHeader* htrHeader;
    ZaTagList* htrTags;                         // the HTR hierarchy: (segment, parent) pairs
    float bvhFrameTime;
    ZaModelData* modelDataAsRead;
    ZaMapping* mappingAsRead;
    ZaScaling* scalingAsRead;
};

// Frames of a transition over to - from source frames at the mean of the two speeds,
// rounded; 2 (a cut) when the speeds add up to 0 or less or the count leaves the int range.
int ZaTransitionFrameCount(int from, int to, float startSpeed, float endSpeed);

// World transforms of a body: in a frame through its mapping, or at rest.
void ZaFrameBodyWorldTransform(ZtCoordSystem& out, const ZaFrame& frame, const ZaMapping& mapping,
                               const ZaGenericBody& body);
void ZaRestBodyWorldTransform(ZtCoordSystem& out, const ZaGenericBody& body);
// The identity with the body's body map applied in the frame (the identity without one).
void ZaBodyMapLocalTransform(ZtCoordSystem& out, const ZaFrame& frame, const ZaMapping& mapping,
                             const ZaGenericBody& body);
// Points and rotations between a body's frame and the world, in a frame or at rest.
void ZaBodyPointToWorld(ZtPoint& out, const ZaFrame& frame, const ZaMapping& mapping, const ZaGenericBody& body,
                        const ZtPoint& point);
void ZaBodyPointToWorld(ZtPoint& out, const ZaGenericBody& body, const ZtPoint& point);
void ZaWorldPointToBody(ZtPoint& out, const ZaFrame& frame, const ZaMapping& mapping, const ZaGenericBody& body,
                        const ZtPoint& point);
void ZaWorldPointToBody(ZtPoint& out, const ZaGenericBody& body, const ZtPoint& point);
void ZaWorldRotationToBody(ZtMatrix3& out, const ZaFrame& frame, const ZaMapping& mapping,
                           const ZaGenericBody& body, const ZtMatrix3& world);
void ZaWorldRotationToBody(ZtMatrix3& out, const ZaGenericBody& body, const ZtMatrix3& world);

#endif
