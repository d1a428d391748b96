// Body scalings: how the bodies of one character are stretched along three orthogonal axes
// with a new offset from their parents, and the "Zel Graphic Scaling File" (version 1.00)
// that holds them, whose INCLUDE blocks merge other scaling files in under a body-id offset.
//
// The file reader and writer live in ZaScalingFile.cpp; applying a scaling to a model and
// building one from AMC :asf-scale groups in ZaScalingApply.cpp. Failures go to the global
// status chain unless a chain is given.
#ifndef ZASCALING_H
#define ZASCALING_H

#include <iosfwd>

#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZaAMCASFScaleSection;
class ZaASFDocument;
class ZaGenericBody;
class ZtStatusChain;

// The scaling of one body: the map R⁻¹·S·R for row vectors, R the rotation (rows are the
// scaling axes, unit length and orthogonal), S = diag(scaling).
class ZaBodyScaling
{
public:
    // Ids 0, no child bodies, identity rotation, scaling and correction (0, 0, 0).
    ZaBodyScaling();

    void setRotation(const ZtMatrix3& r) { rotation = r; }
    // Called after the rotation was replaced; does nothing.
    void checkRotation() {}
    // Rotation and scaling from a general matrix: an orthonormal m is the rotation with
    // scaling 1; otherwise the right singular vectors and the singular values of m (both
    // left as they were when the decomposition fails). Ids, children and correction stay.
    void setFromMatrix(const ZtMatrix3& m);
    // R⁻¹·S·R as a transform without translation.
    void scaleTransform(ZtCoordSystem& out) const;

    // Ids, child lists in order, and rotation, scaling and correction exactly.
    bool operator==(const ZaBodyScaling& other) const;
    bool operator!=(const ZaBodyScaling& other) const { return !(*this == other); }

    int bodyId;               // ids start at 1
    int weightedBodyId;       // kept, written and compared only
    ZtDArray<int> childBodies;   // kept and compared only; the file always writes none
    ZtMatrix3 rotation;
    ZtPoint scaling;          // factor along each row of the rotation
    ZtPoint correction;       // the body's origin relative to its parent's (inches)
};

// A debugging print of the record, ending in "<---" without a line break.
std::ostream& operator<<(std::ostream& out, const ZaBodyScaling& scaling);

struct ZaScalingInclude
{
    ZaScalingInclude() : bodyIdOffset(0) {}
    ZaScalingInclude(const ZtStr& name, int offset) : fileName(name), bodyIdOffset(offset) {}

    ZtStr fileName;     // "$NAME" references expanded when read
    int bodyIdOffset;   // negative: after the highest body id of the including set
};

// The body scalings of one character, indexed by body id (1 to ZaMaxBodyId), and the
// INCLUDE entries not yet processed. The set owns its records and entries.
class ZaScaling
{
public:
    ZaScaling();
    ZaScaling(const ZaScaling& other);
    // Clears, then takes the body count, the slot count, copies of every record and of the
    // include entries.
    ZaScaling& operator=(const ZaScaling& other);
    ~ZaScaling();

    // Same body count and slot count, equal records slot by slot, equal include entries.
    bool operator==(const ZaScaling& other) const;
    bool operator!=(const ZaScaling& other) const { return !(*this == other); }

    bool hasBodyScaling(int id) const;
    // The record of an id that hasBodyScaling accepts.
    const ZaBodyScaling& bodyScaling(int id) const { return *bodyScalings[id]; }
    ZaBodyScaling& bodyScaling(int id) { return *bodyScalings[id]; }
    // The highest id holding a record; 0 when none does.
    int highestBodyId() const;
    int slotCount() const { return bodyScalings.count(); }

    // Stores a copy at its body id, growing the slots; an id already taken or outside
    // 1..ZaMaxBodyId is an error in status and changes nothing. The body count stays.
    bool addBodyScaling(const ZaBodyScaling& scaling, ZtStatusChain& status);
    // Replaces the record of that id (errors to the global chain).
    void setBodyScaling(const ZaBodyScaling& scaling);
    void deleteBodyScaling(int id);
    // Moves the record of from (which must hold one) to to, replacing a record there; its
    // body id becomes to. A target outside 1..ZaMaxBodyId is an error and moves nothing.
    void moveBodyScaling(int from, int to);
    // Deletes every record and include entry and drops the slots; the body count stays.
    void clear();

    void addInclude(const ZtStr& fileName, int offset);
    void clearIncludes();

    // This set becomes a merged with b's records shifted by offset (negative: a's highest
    // id). A clash or an id outside 1..ZaMaxBodyId stops with an error, the records added
    // so far kept and the body count not updated.
    void combine(const ZaScaling& a, const ZaScaling& b, int offset);

    // --- The file (ZaScalingFile.cpp)
    // The two header lines; only version 1.00 passes. version may be null.
    static bool readHeader(std::istream& in, float* version);
    static bool checkHeader(const char* path, float* version);
    // Replaces this set by the file read from the stream; withIncludes processes the
    // INCLUDE entries at the end.
    void read(std::istream& in, bool withIncludes);
    // The file at path, a regular file only, never decompressed; "Unable to read" follows
    // when an error is newest afterwards, an earlier one too.
    void load(const char* path, bool withIncludes);
    // Loads and merges every include entry, all or nothing: on failure the set stays as it
    // was, its include entries too. A file inside its own load is refused.
    void processIncludes();
    void write(std::ostream& out) const;
    // Replaces the file at path only with a complete, checked new one (never compressed).
    // A set holding a number or a file name that the file cannot carry is refused before
    // anything is written, and so is any save that finds an error newest when it starts.
    // True when saved; otherwise "Unable to save" is the newest error.
    bool save(const char* path) const;
    // True when every number is finite and every include file name reads back as written;
    // otherwise false after an error naming the first that does not.
    bool checkWritable() const;

    // --- Building (ZaScalingApply.cpp)
    // Adds one record per root and bone of the skeleton (the set is expected to be empty),
    // the groups' scale matrices accumulated from parent to child; the body count stays.
    // An empty list makes this set empty. Errors go to the global chain.
    void buildFromASFScale(const ZtList<ZaAMCASFScaleSection>& sections, const ZaASFDocument& asf);
    // The step for one body whose origin lies at offset in its parent, with the incoming
    // scale matrix, and its descendants.
    void addASFScaleScalings(const ZaGenericBody& body, const ZtPoint& offset,
                             const ZtList<ZaAMCASFScaleSection>& sections, const ZtMatrix3& incoming);

    ZtDArray<ZaBodyScaling*> bodyScalings;   // slot i: the record of body i or null (owned)
    int bodyCount;                           // records counted by the last read or combine
    ZtList<ZaScalingInclude*> includes;      // owned
};

// World transforms of a body and its descendants into an array indexed by body id (which
// holds every id): world[id] = local × world[parent] for bodies above 0.
void ZaFillWorldTransforms(ZtArray<ZtCoordSystem>& world, const ZaGenericBody& body);

#endif
