// Frames and system-variable values.
//
// A system variable is one float channel of a motion, named by an id from 1: the value of
// system variable n is element n - 1 of a frame's values; id 0 never indexes a frame. A
// frame is one time sample: the values, the frame id, tags, the master timecode and any
// number of named timecodes, which live in the tags as "$$tc_<stream>" with the packed
// timecode's text (no drop-frame mark, no rate) as value.
#ifndef ZAFRAME_H
#define ZAFRAME_H

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "ZaTagList.h"
#include "ZtArray.h"
#include "ZtStr.h"

class ZaAMCSample;
class ZaAMCTimecodeSpec;
class ZaMapping;
class ZtStatusChain;

// A (key, value) record of the analysed-frame operations; the value is what counts.
struct ZaVarRecord
{
    int32_t key;
    float value;
};

// One system-variable value: a single float.
class ZaVar
{
public:
    ZaVar() : value(0.0f) {}
    ZaVar(float v) : value(v) {}
    explicit ZaVar(const ZaVarRecord& record) : value(record.value) {}

    operator float() const { return value; }
    ZaVar& operator+=(float d)
    {
        value += d;
        return *this;
    }

    // One value line: four blanks, the value (8 significant digits, field of 9), a blank,
    // the id (field of 3), a line feed; the fields follow the stream's adjustment, and its
    // precision and flags are restored. A failing stream is reported to status.
    void write(std::ostream& out, int id, ZtStatusChain& status) const;
    // Reads one value line and checks that it names the expected id. Problems go to the
    // global chain; a line naming another id is still stored (with its error reported).
    void read(std::istream& in, int id);

    float value;
};

class ZaFrame : public ZtDArray<ZaVar>
{
public:
    ZaFrame();                                  // no values, id 0, no tags, no master timecode
    ZaFrame(int id, int count);                 // count values of 0
    ZaFrame(int id, const ZtArray<ZaVar>& values);
    ZaFrame(int id, const ZtArray<float>& values);
    // Values, id, all tags, the master timecode when there is one (packed 0 otherwise) and
    // the fraction.
    ZaFrame(const ZaFrame& other);
    // Id, values and all tags; other's master timecode when it has one, else only this
    // frame's flag is set (its packed value stays); the fraction always.
    ZaFrame& operator=(const ZaFrame& other);
    ~ZaFrame() override;

    // Same id, equal tags, both without a master timecode or both with equal packed values
    // (fractions are not compared), same count and values equal as floats.
    bool operator==(const ZaFrame& other) const;
    bool operator!=(const ZaFrame& other) const { return !(*this == other); }

    // Values
    int numSysVars() const { return count(); }
    void setNumSysVars(int n);                  // keeps the first values, new ones 0
    void setValues(const ZtArray<ZaVar>& values);
    void fill(float value);
    // A frame stores a scale s as s - 1. The id must lie in 1..numSysVars().
    void scaleValue(int id, float& out) const { out = (*this)[id - 1].value + 1.0f; }
    void setScaleValue(int id, float scale) { (*this)[id - 1].value = scale - 1.0f; }
    // Element i becomes the old value of system variable ids[i]. Every id must lie in
    // 1..numSysVars(); another aborts.
    void selectValues(const ZtArray<int>& ids);
    // Value i becomes the float of record i. The frame must hold at least as many values
    // as there are records, and no record may be null; otherwise it aborts.
    void setValuesFromRecords(const ZtArray<const ZaVarRecord*>& records);
    void clear();                               // values and master timecode; id and tags stay
    bool isEmpty() const;                       // no master timecode and no values
    bool isValid() const { return true; }

    // Timecodes by stream name; "master" (exactly) is the master timecode, any other name
    // a named timecode kept in the tags. Lookups never report.
    bool hasTimecode(const ZtStr& name) const;
    // The packed timecode; 0 for a named timecode the frame lacks or that does not parse.
    int getTimecode(const ZtStr& name) const;
    // False, outputs untouched, without the timecode. A named timecode's fraction is -1
    // when its text has none.
    bool getTimecode(const ZtStr& name, int& packed, float& fraction) const;
    float getTimecodeFraction(const ZtStr& name) const;   // 0 without the timecode
    // A fraction of -1 writes a named timecode without a fraction part.
    void setTimecode(const ZtStr& name, int packed, float fraction);
    // The master timecode (or its absence) and fraction of from.
    void takeMasterTimecode(const ZaFrame& from);
    void removeTimecode(const ZtStr& name);
    // Inserts "master" and the stream name of every named-timecode tag.
    void addTimecodeNames(std::set<ZtStr>& names) const;
    // The set timecodes of a motion-capture sample (value i belongs to spec i; "master"
    // is this frame's own); a stream whose value had a fraction above 0 gets its flag
    // set. Defined with the animation assembly (anim/assembly).
    void setTimecodesFromAMCSample(ZtArray<bool>& streamHasFraction,
                                   const std::vector<ZaAMCTimecodeSpec>& specs, const ZaAMCSample& sample);
    // The sample's tags, except those whose names begin with "$$" (anim/assembly).
    void copyTagsFromAMCSample(const ZaAMCSample& sample);

    // Sets every tag of other not named in exclude (when given) into this frame, in order;
    // a name already present is renamed by appending 2, 3, ... until it is free.
    void mergeTags(const ZaFrame& other, const std::set<ZtStr>* exclude);

    // This frame becomes the blend of a and b at weight t (0: a, 1: b): every value
    // linearly, then each body map's values as a pose, its scale and attributes; tags and
    // master timecode from the nearer frame, or a's and b's merged into this frame's.
    void interpolate(const ZaFrame& a, const ZaFrame& b, const ZaMapping& mapping, bool mergeTags, float t);

    // System-variable file blocks (ZaFrameFile.cpp). Readers report on the global chain;
    // the text readers leave no values and no master timecode after a failure.
    void writeText(std::ostream& out, ZtStatusChain& status) const;
    // An error newest once the tag or header line is parsed, an older one too, fails it.
    void readText(std::istream& in, int count);
    // True when the frame was read: the messages of the line that ends the values are
    // taken off the chain again, so a mark cannot tell.
    bool readPredictionText(std::istream& in);
    // A record of exactly recordSize bytes, which must hold this frame.
    void writeBinary(std::ostream& out, int recordSize, bool withTimecode) const;
    void readBinary(std::istream& in, int count, bool withTimecode, int recordSize);

    int32_t id;                 // 0 after construction, -1 after destruction
    ZaTagList* tags;            // owned; null when the frame has no tags
    int32_t masterTimecode;     // packed; meaningful while noMasterTimecode is false
    bool noMasterTimecode;
    float masterFraction;       // position inside the master timecode's frame
};

// The tag name of a named timecode: "$$tc_" and the stream name.
ZtStr ZaTimecodeTagName(const ZtStr& stream);

// The master-timecode position a weight of the way from frame a to frame b.
void ZaInterpolateMasterTimecode(int& packed, float& fraction, const ZaFrame& a, const ZaFrame& b,
                                 float weight);

#endif
