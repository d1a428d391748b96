// The animation description: which source files make up one animation (a model, mapping,
// motion and scaling of the system's own formats, an ASF skeleton with an AMC motion, an
// HTR file or a BVH file), its skins, units, audio track, named timecode streams, free user
// data and the sub-animations attached to bodies of their parent. It holds paths and
// settings only and opens none of the files it names.
//
// The "Zel Animation File" reader and writer live in ZaAnimDataReader.cpp and
// ZaAnimDataWriter.cpp, the user data in ZaAnimDataUserData.cpp. Failures go to the global
// status chain.
#ifndef ZAANIMDATA_H
#define ZAANIMDATA_H

#include <iosfwd>

#include "ZaASFDocument.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtFile.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"
#include "ZtTimecodeStream.h"

// Length units of skins and BVH files.
enum ZaAnimUnits { SkeletonUnits = 0, Centimeters = 1, Inches = 2 };

class ZaAnimData
{
public:
    // Observers; not owned. animDataDestroyed is the last call a client gets.
    class Client
    {
    public:
        virtual ~Client() {}
        virtual void animDataDestroyed(ZaAnimData* data) = 0;
        virtual void animDataBecameModified(ZaAnimData* data) = 0;
        virtual void animDataBecameUnmodified(ZaAnimData* data) = 0;
        virtual void animDataChanged(ZaAnimData* data) = 0;
    };

    enum Kind { KindUnset = -1, KindOwnFiles = 0, KindASF = 1, KindHTR = 2, KindBVH = 3 };

    ZaAnimData();
    // The source's modified flag, then operator=; the clients are not copied.
    ZaAnimData(const ZaAnimData& other);
    // Copies everything but the sub-animations, clients and modified flag, then
    // setModified(other's flag), then deep copies of the sub-animations.
    ZaAnimData& operator=(const ZaAnimData& other);
    // animDataDestroyed to every client, then clear.
    virtual ~ZaAnimData();

    bool isValid() const { return checkWord_.isValid(); }

    // Every member the file sets back to its constructor value; the sub-animations are
    // deleted. Clients and the modified and audio-changed flags stay.
    void clear();
    // A new empty description appended to the sub-animations (owned).
    ZaAnimData* addSubAnimation();

    // Modified state: the modified flag or the audio-changed flag.
    void setModified(bool modified);
    bool isModified() const { return modified_ || audioChanged_; }
    bool audioChanged() const { return audioChanged_; }

    void addClient(Client* client);
    void removeClient(Client* client);   // the first matching entry
    bool hasClient(Client* client) const;

    // Kind queries.
    bool hasOwnElements() const;   // model, mapping, motion, scaling, EMG map or EMG data
    bool hasASFElements() const;
    bool hasHTRElements() const;
    bool hasBVHElements() const;
    // True, after "Invalid mixing of ASF, Orvan, HTR, or BVH elements.", when an entry of
    // that kind may not be added.
    bool checkMixing(int kind) const;
    bool isEmpty() const;

    // The motion path of the kind: motion (0), AMC (1), BVH (3), else HTR.
    ZtStr motionPath() const;
    void setMotionPath(const char* path);

    // The factor by which skin coordinates are multiplied for this description.
    float skinScaleFactor(float skeletonScale) const;

    // Timecode streams; there is always a "master" stream.
    ZtTimecodeStream* findTimecodeStream(const ZtStr& name);
    const ZtTimecodeStream* findTimecodeStream(const ZtStr& name) const;
    void resetTimecodeStreams();
    bool hasDefaultTimecodeStreams() const;
    void setTimecodeStreams(const ZtArray<ZtTimecodeStream>& streams);
    // The auxiliary value and flag of the "master" stream; false when there is none.
    // Does not mark the description modified.
    bool setMasterStreamFields(bool flag, float value);

    bool isEqual(const ZaAnimData& other, bool withSubAnimations, bool withPath, bool withUserData,
                 bool exactPaths, bool withModified) const;
    // True when every file of the kind (and of the sub-animations) can be read; a missing
    // motion or AMC is a warning with motionMayBeMissing.
    bool checkReferencedFiles(bool motionMayBeMissing) const;
    int animationCount() const;
    void updateModificationTimes();

    // User data (ZaAnimDataUserData.cpp). A tag is a dotted path into the tree.
    ZtTaggedBlock* findUserData(const ZtStr& tag);   // null for an absent or empty node
    const ZtTaggedBlock* findUserData(const ZtStr& tag) const;
    void setUserData(const ZtStr& tag, const ZtStr& value);
    void setUserDataFormatted(const ZtStr& tag, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void removeUserData(const ZtStr& tag);   // not marked modified
    void readUserDataEntry(const ZtStr& tag, const ZtStr& value, bool isValueLine);

    ZtStr name() const;
    void translation(ZtPoint& out) const;   // inches
    void rotation(ZtPoint& out) const;      // degrees
    void scale(ZtPoint& out) const;
    ZtStr wavefrontObjUnits() const;
    int frameOffset() const;
    bool hasFrameRateOverride() const;
    float frameRateOverride(bool* invalid) const;

    void setName(const ZtStr& value);
    void setTranslation(const ZtPoint& p);
    void setRotation(const ZtPoint& p);
    void setScale(const ZtPoint& p);
    void setWavefrontObj(const char* path);
    void setWavefrontObjUnits(const char* units);
    void setFrameOffset(int offset);
    void setFrameRateOverride(float rate);
    void clearFrameRateOverride();

    // The file (ZaAnimDataReader.cpp). load does not set path; it ends not modified.
    // Reading stops after the first entry that leaves an error newest, an earlier one too.
    void load(const char* path);
    void read(std::istream& in);
    bool readHeader(std::istream& in, float* version);
    void readBody(std::istream& in);
    void readEntry(const char* tag, const char* value, bool isValueLine);
    void readAudioBlock(const ZtStr& text);
    // Loads every sub-animation given by path, and theirs; a file inside its own load is
    // a warning and is not loaded again.
    void loadSubAnimations();

    // ZaAnimDataWriter.cpp. The saves replace the file only by a complete new one and
    // leave the description not modified only when saved. An error already newest stops
    // a save before anything is made ("Unable to save").
    void save();                    // to path
    void save(const char* path);
    void write(std::ostream& out) const;
    void writeBody(std::ostream& out, int depth) const;

    // True when every text the writer writes reads back; otherwise false after reporting
    // the first that does not. save refuses such a description before writing anything.
    bool checkWritableTexts() const;

    static void writePath(std::ostream& out, const ZtStr& path);
    static void expandPath(ZtPath& path);

    // Members in the order of the description (public: the set-up reads them).
    ZtStr path;         // the file of a sub-animation given by path; save() writes there
    ZtStr parentBody;
    int kind;
    ZtList<ZaAnimData*> subAnimations;   // owned
    ZtPath wavefrontObj;                 // expanded WAVEFRONT_OBJ of the user data
    ZtPath model;
    ZtPath mapping;
    ZtPath motion;
    ZtPath scaling;
    float frameRate;
    bool frameRateSet;
    ZtPath emgMap;
    ZtPath emgData;
    ZtPath asf;
    ZtPath amc;
    int skinUnits;      // a ZaAnimUnits
    bool skinUnitsSet;
    ZtPath htr;
    ZtPath bvh;
    ZtPath skin;
    bool replaceTransforms;
    bool replaceFrameOffset;
    ZtDArray<ZaASFSkin> additionalSkins;
    bool enabledSkinsGiven;
    ZtDArray<int> enabledSkins;
    int linearUnits;    // a ZaAnimUnits
    ZtStr notes;
    ZtPath audioFile;
    int audioOffset;
    bool audioOffsetSet;
    bool audioEnabled;
    int audioTimecodeRate;   // a ZtFrameRate
    ZtDArray<ZtTimecodeStream> timecodeStreams;
    ZtTaggedBlock userData;

private:
    void copyMembers(const ZaAnimData& other);
    void deleteSubAnimations();
    bool readTypedPoint(const char* tag, const ZtStr& value, ZtPoint& out) const;
    void readTimecodeStreamBlock(const ZtStr& text);
    void readAdditionalSkinsBlock(const ZtStr& tag, const ZtStr& text);
    void readInlineAnimation(const ZtStr& text);
    void loadSubAnimationsOf(ZaAnimData& data);
    // The readers of readEntry, one per keyword (ZaAnimDataReader.cpp).
    struct EntryReaders;

    ZtCheckWord<0xff11aaccULL> checkWord_;
    bool modified_;
    bool audioChanged_;
    bool* audioChangedFlag_;   // this object's own flag
    ZtDArray<Client*> clients_;
};

// 0 (SkeletonUnits): 1 / skeletonScale; 1 (Centimeters): 0.39370078; otherwise 1.
float ZaSkinUnitsFactor(int units, float skeletonScale);

// "" when p equals the default exactly, else "%.9g %.9g %.9g".
ZtStr ZaFormatPointText(const ZtPoint& p, const ZtPoint& defaultPoint);
// Three numbers and nothing but white space after them; out takes what readPoint read.
bool ZaReadPointText(const ZtStr& text, ZtPoint& out);

// "SkeletonUnits", "Centimeters", "Inches" (trailing white space ignored) give 0, 1, 2;
// another text is "Invalid value for <keyword>." and gives 0.
int ZaUnitsFromName(const ZtStr& value, const ZtStr& keyword);
// The name and a line feed for 0, 1, 2; nothing otherwise.
void ZaWriteUnitsName(std::ostream& out, int units);

#endif
