// BVH motion files in memory: a hierarchy of joints with offsets and channels, and the
// frames of channel values, kept as the file gives them (offsets in the file's length
// unit, rotations in degrees as written). Reading and writing by stream or by path;
// compressed files by their name's ending.
#ifndef ZABVHDOCUMENT_H
#define ZABVHDOCUMENT_H

#include <cstdint>
#include <iosfwd>
#include <optional>

#include "ZtArray.h"
#include "ZtPoint.h"
#include "ZtStr.h"
#include "ZtStreamScanner.h"
#include "ZtStreamView.h"

class ZaBVHJoint
{
public:
    enum Channel : int32_t { Xposition = 0, Yposition, Zposition, Xrotation, Yrotation, Zrotation };

    // Joints are refused below this many levels of nesting.
    enum { MaxDepth = 256 };

    ZaBVHJoint() {}
    ZaBVHJoint(const ZaBVHJoint& other) = default;   // deep: children copied recursively
    ZaBVHJoint& operator=(const ZaBVHJoint& other) = default;
    ~ZaBVHJoint() {}

    // Channels of the joint and all its descendants.
    int channelCount() const;
    bool hasChannel(Channel channel) const;   // the joint's own list only
    // The name line and the braced block at tab depth depth, children and end site included.
    void write(std::ostream& out, int depth) const;

    ZtStr name;                     // the rest of the ROOT or JOINT line, trimmed
    ZtPoint offset;
    ZtDArray<Channel> channels;     // in CHANNELS order
    std::optional<ZtPoint> endSite; // never together with children
    ZtDArray<ZaBVHJoint> children;
};

// "Xposition" .. "Zrotation"; null for another value.
const char* ZaBVHChannelName(int channel);

// One frame: a value per channel of the whole hierarchy in CHANNELS order.
struct ZaBVHFrame
{
    ZtDArray<float> values;
};

// The frames of a document, counted and indexed as an array of ZaBVHFrame. Frames without
// values after the last one stored are held as a count alone, so that a motion without
// channels costs nothing a frame; they are stored once a frame is reached for writing.
class ZaBVHFrames
{
public:
    ZaBVHFrames() : count_(0) {}
    ZaBVHFrames(const ZtArray<ZaBVHFrame>& frames) : stored_(frames), count_(frames.count()) {}
    ZaBVHFrames& operator=(const ZtArray<ZaBVHFrame>& frames)
    {
        stored_ = frames;
        count_ = stored_.count();
        return *this;
    }

    int count() const { return count_; }
    const ZaBVHFrame& operator[](int i) const { return i < stored_.count() ? stored_[i] : emptyFrame(); }
    ZaBVHFrame& operator[](int i)
    {
        store();
        return stored_[i];
    }
    // Keeps the first min(n, count) frames; new ones have no values.
    void resize(int n);
    void append(const ZaBVHFrame& frame);
    // n frames without values, nothing stored.
    void setEmpty(int n);
    // Takes the frames over (frames gets the stored ones of this).
    void take(ZtDArray<ZaBVHFrame>& frames);
    void swap(ZaBVHFrames& other);

private:
    static const ZaBVHFrame& emptyFrame();
    void store();

    ZtDArray<ZaBVHFrame> stored_;
    int count_;   // stored_ and the frames without values after them
};

class ZaBVHDocument
{
public:
    ZaBVHDocument() : frameTime(0.0f) {}

    // Reading changes the document only after the whole input was read without error and
    // with no error newest on the chain at the end. Errors go to the global status chain.
    void read(std::istream& in);
    void readFile(const char* path);
    void write(std::ostream& out) const;
    void writeMotion(std::ostream& out) const;
    // Saves through a checked replacing save, judged by the newest message of the chain; an
    // error already newest stops it before anything is created.
    void writeFile(const char* path) const;

    int channelCount() const;   // of all roots and their descendants

    ZtDArray<ZaBVHJoint> roots;
    float frameTime;            // seconds per frame; 0 until a MOTION section is read
    ZaBVHFrames frames;
};

// The parser's state over one input stream. Words, lines and numbers are read by the
// stream scanner: in the stream's buffer where it can, and from the stream itself where a
// token runs past the buffer's bytes, either way as the stream's own extraction reads them.
class ZaBVHReader
{
public:
    // Frames: counts above this are refused; CHANNELS counts outside 0..MaxChannels too.
    enum { MaxFrames = 10000000, MaxChannels = 64 };

    explicit ZaBVHReader(std::istream& in) : in_(in), view_(in), scan_(view_), atEnd_(false), endIsError_(true) {}

    // Reads the whole document into doc; doc changes only on success.
    bool readDocument(ZaBVHDocument& doc);
    // After ROOT or JOINT; joint changes only on success. depth 1 is a root.
    bool readJoint(ZaBVHJoint& joint, bool isRoot, int depth = 1);
    bool readChannels(ZtDArray<ZaBVHJoint::Channel>& channels);
    // After MOTION: the frames of channelCount values each.
    bool readMotion(int channelCount, float& frameTime, ZaBVHFrames& frames);
    bool readOffset(ZtPoint& offset);
    bool readEndSite(ZtPoint& offset);
    bool expectKeyword(const char* keyword);
    // A white-space delimited word; a word that ends the input still counts. On failure,
    // with an error newest on the chain, the format with its argument is reported too.
    bool readWord(ZtStr& word, const char* format = nullptr, const char* argument = nullptr);
    // Up to a line feed, carriage return or '{' (braceSeen tells), trimmed.
    bool readLine(ZtStr& line, bool* braceSeen);
    bool readFloat(float* value);
    // The line break of a frame without values, after blanks; false at anything else.
    bool readEmptyFrameLine();
    bool readInt(int* value);
    bool readHierarchyKeyword();

    bool atEnd() const { return atEnd_; }

private:
    void reportEnd();
    // The end of the input, or a failed read, where a token was to start.
    bool tokenMissing();
    // Skips white space and reads one number; failed is the message of a missing or bad one.
    template <typename T> bool readNumber(T& number, const char* failed);

    std::istream& in_;
    ZtStreamView view_;
    ZtStreamScanner scan_;
    bool atEnd_;
    bool endIsError_;
};

// Whether the file opens and its first word is HIERARCHY; no messages.
bool ZaIsBVHFile(const char* path);

#endif
