// Motions: frames kept in ascending frame-id order, the number of values each frame holds,
// the rate properties and the kind of system-variable file the motion is read from and
// written as.
//
// Ids need not be unique: an inserted or merged frame whose id is present lands after the
// existing one. Every search assumes the order; appendFrame, appendMotion, shiftFrameIds and
// renumberFrames leave it to the caller. Searches return -1 (or null) for no such frame.
#ifndef ZAMOTION_H
#define ZAMOTION_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "ZaFrame.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZaAMCDocument;
class ZaAMCHeader;
class ZaASFDocument;
class ZaBVHDocument;
class ZtStatusChain;
class ZtTimecodeStream;

// An analysed frame: a frame id and one (key, value) record per system variable.
struct ZaAnalyzedFrame
{
    int32_t frameId = 0;
    ZtArray<const ZaVarRecord*> records;
};

// The frames whose master timecodes fall in a timecode range; invalid with ids 0, 0 when
// either end was not found.
struct ZaFrameIdRange
{
    int first;
    int last;
    bool invalid;
};

class ZaMotion
{
public:
    enum Kind { TextKind = 1, BinaryKind = 2 };

    ZaMotion();                               // text kind, no frames, 0 variables
    ZaMotion(int numSysVars, int numFrames);  // frames 1..numFrames of zeros
    explicit ZaMotion(const ZaAnalyzedFrame& frame);
    ZaMotion(const ZaMotion& other);
    // Deep copy of the frames; kind, variable count and properties are copied too.
    ZaMotion& operator=(const ZaMotion& other);
    ~ZaMotion();

    // Deletes every frame and sets the variable count to 0; kind and properties stay.
    void clearFrames();
    // Same variable count and pairwise equal frames; kind and properties are ignored.
    bool operator==(const ZaMotion& other) const;
    bool operator!=(const ZaMotion& other) const { return !(*this == other); }
    bool isValid() const;
    bool isEmpty() const { return frames.count() == 0; }
    int frameCount() const { return frames.count(); }

    // ---- searches (binary search over the sorted ids)
    const ZaFrame* findFrame(int id) const;
    ZaFrame* findFrame(int id);
    int lowerBoundIndex(int id) const;        // first position with an id >= id; count when none
    int stepFrameId(int id, int n) const;     // the id n frames on (n >= 0)
    int stepFrameIdBack(int id, int n) const; // the id n frames back (n >= 0)
    // The frame id nearest to id; ties go to the next frame for direction 0 and to the
    // previous for 1; any other direction aborts on a tie.
    int nearestFrameId(int id, int direction) const;
    int countFramesInRange(int first, int last) const;
    int lastIdOfRun(int id) const;            // id must be a frame's id
    int nextFreeFrameId(int id) const;
    void missingFrameIds(int first, int last, ZtArray<int>& out) const;

    // ---- frames; the returned pointers stay owned by the motion
    ZaFrame* setFrame(const ZaFrame& frame);      // null when no frame has its id
    ZaFrame* appendFrame(const ZaFrame& frame);
    ZaFrame* insertFrame(const ZaFrame& frame);
    void shiftFrameIds(int first, int last, int offset);
    void reverseFrames(int first, int last);
    // ids must hold an entry for every frame renumbered.
    void renumberFrames(int first, int last, const ZtArray<int>& ids, bool sequential);
    // ids ascending; returns the entries consumed, absent ids included.
    int deleteFrames(const ZtArray<int>& ids, bool shiftIds);
    int deleteFrame(int id, bool shiftIds);
    void deleteFrameRange(int a, int b, int step, bool shiftIds);   // step >= 1
    void cropFrames(int a, int b, bool shiftIds);
    void deleteEvenFrames(int a, int b, bool shiftIds);
    void deleteOddFrames(int a, int b, bool shiftIds);
    void moveFrame(int id, int newId);
    void copyFramesTo(int first, int last, ZaMotion& target) const;
    void copyRange(ZaMotion& target, int first, int last) const;
    void appendMotion(const ZaMotion& other, int startId);
    int appendMotion(const ZaMotion& other);      // returns the start id used
    void mergeMotion(ZaMotion& other);            // other is left without frames

    // ---- system variables and tags
    int setNumSysVars(int n);                     // every frame resized; returns the frame count
    void selectSysVars(const ZtArray<int>& ids);  // ids in 1..numSysVars
    // Frames 1, 2, ... from the document's rows, each with as many values as the first row
    // (missing ones 0), in the file's units; the rate 1 / frame time when the frame time is
    // above 0. Nothing for a document without rows (defined in anim/assembly).
    void setFromBVH(const ZaBVHDocument& bvh);
    void removeTag(const ZtStr& name);
    std::vector<ZtStr> tagNames(bool skipLibraryTags) const;

    // ---- properties; rates are stored as "%f" text
    ZtStr getProperty(const ZtStr& name) const;   // empty (not null) when absent
    void setProperty(const ZtStr& name, const ZtStr& value);
    void setProperties(const std::map<ZtStr, ZtStr>& map) { properties = map; }
    // True when the property parses and lies in 0.001..3.4028235e38; rate gets the number
    // whenever it parses.
    bool getFrameRate(float& rate) const;
    bool getTimecodeRate(float& rate) const;
    void setFrameRate(float rate);                // rate <= 0 removes it
    void setTimecodeRate(float rate);
    void removeFrameRate();
    void removeTimecodeRate();

    // ---- sizes
    int frameSizeEstimate() const;
    int sizeEstimate() const;

    // ---- analysed frames: a mismatching value count is reported on the global chain.
    void setAnalyzedFrame(const ZaAnalyzedFrame& frame);

    // ---- timecodes (ZaMotionTimecode.cpp)
    ZaFrameIdRange frameRangeForTimecodes(int tcFirst, int tcLast) const;
    void addTimecodeNames(std::set<ZtStr>& names) const;
    bool hasTimecode(const ZtStr& name) const;
    // Recomputes the fractions of one stream from its runs of equal timecodes.
    void restripeFractions(const ZtStr& name);
    void restripeAllFractions();
    // Gives every frame the master timecode of a clock fitted to the frames' timecodes; a
    // frameRate of 0 takes the FRAME_RATE property; a negative maxDeviation checks nothing.
    // Failures go to status and change nothing. True when restriped.
    bool restripeTimecode(int maxDeviation, ZtStatusChain& status, float timecodeRate,
                          float frameRate);

    // ---- motion-capture files (defined with the animation assembly, anim/assembly)
    // Adds a frame per sample of the AMC applied onto the skeleton: asf, else the AMC's
    // own, else its reference. withAttributes goes to ZaMapping::addASFBodyMaps. The
    // motion is not cleared first; reports go to the global chain.
    void setFromAMC(const ZaASFDocument* asf, ZaAMCDocument& amc, bool withAttributes);
    // Reads the AMC file (dropping that fraction of samples) and applies it as setFromAMC;
    // then, when no error came, copies its header to *header and adds its timecode
    // streams to *streams, each when given.
    void readAMCFile(const char* path, const ZaASFDocument* asf, ZaAMCHeader* header,
                     ZtArray<ZtTimecodeStream>* streams, float dropFraction);

    // ---- system-variable files (ZaSysVarFile.cpp). Readers report on the global chain;
    // a failed read after the header leaves no frames and 0 variables, a failed header
    // leaves the motion as it was. True on success. An error already newest on the global
    // chain counts: load then stops after opening, without a message, reading nothing.
    bool load(const char* path);
    bool read(std::istream& in);
    // Writes the motion's kind through a checked replacing save; refusals of what the file
    // cannot carry go to status, before anything is opened. With an error already newest
    // (on the global chain or status) nothing is written and the file stays as it was.
    bool save(const char* path, ZtStatusChain& status) const;
    // Header and body in the motion's kind; refusals and stream failures go to status.
    bool write(std::ostream& out, ZtStatusChain& status) const;
    bool loadPrediction(const char* path);
    bool readPrediction(std::istream& in);

    ZtCheckWord<0x987654ULL> checkWord;
    int32_t kind;
    ZtDArray<ZaFrame*> frames;     // owned, ascending ids
    int32_t numSysVars;
    std::map<ZtStr, ZtStr> properties;

private:
    void deleteAllFrames();
    ZaFrame* insertAt(int position, const ZaFrame& frame);
};

// (4 * numSysVars + 28) * numFrames.
int ZaMotionSizeEstimate(int numSysVars, int numFrames);

// Each frame's text block followed by an empty line; errors on the global chain.
std::ostream& operator<<(std::ostream& out, const ZaMotion& motion);

// ---- probes and scanners of system-variable files (messages on the global chain)
bool ZaProbeSysVarFile(const char* path, float* version, int* kind);
bool ZaProbePredictionFile(const char* path);
bool ZaReadSysVarFileCounts(const char* path, int* frames, int* sysVars);
bool ZaSysVarFileHasFrame(const char* path, int id);
// The ids in file order; after a failure the ids read before it.
bool ZaReadSysVarFileFrameIds(const char* path, ZtArray<int>& ids);

#endif
