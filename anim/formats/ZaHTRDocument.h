// HTR (hierarchical translation and rotation) files in memory: the header values, the
// segment hierarchy, base positions and per segment one row of seven channels a frame.
// Read from a stream or a path (all frames or the first of each segment), written to a
// stream or to a path with a comment block. Errors go to the global status chain.
#ifndef ZAHTRDOCUMENT_H
#define ZAHTRDOCUMENT_H

#include <cstdint>
#include <iosfwd>

#include "ZaTagList.h"
#include "ZtArray.h"
#include "ZtList.h"
#include "ZtStr.h"

struct ZaHTRHeader
{
    ZaHTRHeader()
        : fileVersion(0.0f), numSegments(0), numFrames(0), dataFrameRate(0.0f), globalAxisOfGravity(0),
          boneLengthAxis(0), scaleFactor(1.0f)
    {
    }

    // scaleFactor 1, the five texts null, the two counts 0; the rest stays.
    void reset();
    // Calibration units to inches, compared without case ("MM", "CM", "FT", "FOOT", "FEET",
    // "IN", "INCH", "INCHES"); 1 for any other text.
    float calibrationToInches() const;
    // The [Header] section; a null text or an axis character 0 leaves its line out.
    void write(std::ostream& out) const;

    ZtStr fileType;
    ZtStr dataType;
    float fileVersion;
    int numSegments;
    int numFrames;
    float dataFrameRate;
    ZtStr eulerRotationOrder;
    ZtStr calibrationUnits;   // "cm", "mm" or "in" when read
    ZtStr rotationUnits;
    char globalAxisOfGravity;
    char boneLengthAxis;
    float scaleFactor;
};

struct ZaHTRBasePosition
{
    ZaHTRBasePosition() : tx(0), ty(0), tz(0), rx(0), ry(0), rz(0), boneLength(0) {}

    ZtStr name;
    float tx, ty, tz, rx, ry, rz, boneLength;
};

// One frame; a slot added by resizing is a rest frame (number 0, all zero, sf 1).
struct ZaHTRFrame
{
    ZaHTRFrame() : frame(0), tx(0), ty(0), tz(0), rx(0), ry(0), rz(0), sf(1.0f) {}

    int32_t frame;
    float tx, ty, tz, rx, ry, rz, sf;
};

struct ZaHTRSegMotion
{
    // Entries 0..6 (Tx .. Rz, SF) become 1 when some frame leaves the rest value there (a
    // NaN does), else 0. used must hold at least seven entries.
    void usedChannels(ZtArray<int>& used) const;
    // One motion section; rest slots (frame number below 1) are left out, as reading
    // recreates them.
    void write(std::ostream& out) const;

    ZtStr name;   // null for an entry without a section
    ZtDArray<ZaHTRFrame> frames;
};

class ZaHTRDocument
{
public:
    // Bounds on the counts of a header: more segments, or more frame slots in all, are
    // refused as bad values of their keyword.
    enum { MaxSegments = 100000, MaxFrameSlots = 20000000 };

    // What NumFrames may make beyond the lines a file holds: the rest frames the motion
    // sections are padded with, and the frames an import makes past the longest section's
    // lines (a motion frame and six values a section), in bytes; and the most they may take
    // for an input of so many bytes.
    enum { ImportFrameBytes = 80, ImportSectionBytes = 24, InputSlackBytes = 8 << 20 };
    static long long restFramesCost(long long restFrames, long long importFrames, int sections)
    {
        return restFrames * static_cast<long long>(sizeof(ZaHTRFrame)) +
               importFrames * (ImportFrameBytes + ImportSectionBytes * static_cast<long long>(sections));
    }
    static long long inputBound(long long inputBytes) { return 3 * inputBytes + InputSlackBytes; }

    ZaHTRDocument() {}
    ZaHTRDocument(const ZaHTRDocument& other);
    ZaHTRDocument& operator=(const ZaHTRDocument& other);

    void clear();
    // The hierarchy pair of the segment (exact name), or null.
    const ZaTagPair* findHierarchyEntry(const ZtStr& name) const;
    ZaHTRSegMotion* findSegMotion(const ZtStr& name);
    const ZaHTRSegMotion* findSegMotion(const ZtStr& name) const;

    // Clears the document and reads it; at most maxFrames frames are kept per segment
    // (all when maxFrames is below 1). A failed read leaves what was read before the error.
    // A header that fails, or meets an error left newest before, is not found; only its own
    // messages are taken off the chain again. A NumFrames whose restFramesCost, counted at
    // each motion section and at the end, passes inputBound of the input's bytes (the
    // file's size by path, else the bytes read so far) is refused with "Unable to read value
    // for "NumFrames".", the read ending there.
    void read(std::istream& in, int maxFrames);
    void readAll(std::istream& in) { read(in, 0); }
    void readFirstFrames(std::istream& in) { read(in, 1); }
    void readFile(const char* path);
    void readFileFirstFrames(const char* path);
    // Whether the file holds a [Header] section that reads; no messages.
    static bool isHTRFile(const char* path);

    void write(std::ostream& out) const;
    // Saves the comment block and the document through a checked replacing save; an error
    // newest on the chain after the writability check stops it, creating nothing, with
    // "Unable to write file '%s'.".
    void writeFile(const char* path, const char* comment) const;

    ZaHTRHeader header;
    ZaTagList hierarchy;                     // (segment, parent) pairs in file order
    ZtList<ZaHTRBasePosition> basePositions;
    ZtDArray<ZaHTRSegMotion> segMotions;     // numSegments entries after reading

private:
    void readFromFile(const char* path, int maxFrames);
    void readSized(std::istream& in, int maxFrames, long long inputSize);
};

#endif
