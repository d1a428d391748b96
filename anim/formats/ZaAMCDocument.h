// A motion-capture sample document: the header, the node names of the motion and the
// samples, each holding one group of values per node, one timecode per stream and tags;
// with the text forms of a sample block as read, skipped and written.
#ifndef ZAAMCDOCUMENT_H
#define ZAAMCDOCUMENT_H

#include <climits>
#include <deque>
#include <iosfwd>
#include <map>
#include <vector>

#include "ZaAMCHeader.h"
#include "ZaAMCValues.h"
#include "ZtArray.h"
#include "ZtList.h"

class ZaASFDocument;
class ZaASFNode;
class ZaTagList;
class ZtNameRewriter;
class ZtStreamScanner;
class ZtTextBlock;

// The node names in the order of the first sample, with an index by upper-cased name.
// Names live in a deque, so the groups' pointers to them stay valid while names are added.
class ZaAMCNodeNames
{
public:
    int count() const { return static_cast<int>(names.size()); }
    // Position by name ignoring case; -1 when absent.
    int indexOf(const ZaOptionalText& name) const;
    // Appends a name and indexes it unless the index already has it.
    void append(const ZaOptionalText& name);
    void clear();
    void rebuildIndex();

    std::deque<ZaOptionalText> names;
    std::map<ZaOptionalText, int> index;   // upper-cased name to position
};

// The groups of a sample, used as an array of ZaAMCDOFGroup records. A sample read whose
// node lines hold only finite numbers (no texts or unknown marks) keeps them packed
// instead: each group's value count, the numbers and their channel names (when there are
// any) in one block, the numbers in single precision where every number of the sample is
// one exactly. Any access to a group unpacks the sample into records, named by the node
// names of their positions; count() does not.
class ZaAMCSampleGroups
{
public:
    ZaAMCSampleGroups() : packed_(nullptr) {}
    ZaAMCSampleGroups(const ZaAMCSampleGroups& other);
    ZaAMCSampleGroups& operator=(const ZaAMCSampleGroups& other);
    ZaAMCSampleGroups& operator=(const ZtDArray<ZaAMCDOFGroup>& groups);
    ~ZaAMCSampleGroups();

    int count() const;
    ZaAMCDOFGroup& operator[](int i)
    {
        unpack();
        return groups_[i];
    }
    const ZaAMCDOFGroup& operator[](int i) const
    {
        unpack();
        return groups_[i];
    }
    void resize(int n)
    {
        unpack();
        groups_.resize(n);
    }
    ZaAMCDOFGroup& append(const ZaAMCDOFGroup& group)
    {
        unpack();
        return groups_.append(group);
    }

    // Packs the groups when every value is a finite double-precision number without a
    // text or unknown mark, no group left values out, no group holds more than 65535
    // values and group i is unnamed or named by names' name i. False when they stay
    // records.
    bool pack(const ZaAMCNodeNames& names);
    bool isPacked() const { return packed_ != nullptr; }
    // The node names the packed groups are named by (nothing when not packed).
    void bindNodeNames(const ZaAMCNodeNames& names);
    // Packed only: group g's value count, and value k counted over all groups in order.
    int packedValueCount(int g) const;
    double packedValue(int k) const;
    // Packed only: the channel name of each value in the same order, null when none has one.
    const ZaOptionalText* packedChannels() const;

private:
    struct Packed;
    void unpack() const
    {
        if (packed_)
            unpackPacked();
    }
    void unpackPacked() const;
    void freePacked() const;

    mutable ZtDArray<ZaAMCDOFGroup> groups_;
    mutable Packed* packed_;   // owned; null when the groups are records
};

class ZaAMCSample
{
public:
    ZaAMCSample();
    ZaAMCSample(const ZaAMCSample& other);
    ZaAMCSample& operator=(const ZaAMCSample& other);
    ~ZaAMCSample();

    void setDOFGroups(const ZtDArray<ZaAMCDOFGroup>& groups);
    void setDOFGroups(const ZtList<ZaAMCDOFGroup>& groups);
    void setDOFGroupCount(int count);
    // Links group i to name i for the groups that exist, and the sample to the names.
    void bindNodeNames(const ZaAMCNodeNames& names);
    // The node's group; null when the name is not a node or the sample lacks the group.
    ZaAMCDOFGroup* findDOFGroup(const char* node);
    void deleteTags();
    bool hasFractionalTimecode() const;

    // Number line, ":meta" line when there is a tag list, one node line per group.
    void write(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status);
    bool checkFiniteValues(const ZaAMCHeader& header, ZtStatusChain& status) const;
    // Reads one sample block. nextNumber: in, the number already read or INT_MIN; out, the
    // number that ended the block or INT_MIN. firstSample: the names are taken from this
    // sample into names. False at a quiet end of input or after an error (global chain).
    // adjusted, when given, becomes true when a timecode's frames were lowered. Node lines
    // read by position keep at most keptValues values each (ZaAMCParseNodeValues).
    bool read(std::istream& in, ZaAMCNodeNames& names, const ZaAMCHeader& header,
              bool firstSample, int& nextNumber, bool* adjusted = nullptr, int keptValues = INT_MAX);
    // The same through a scanner of the stream, kept from block to block. previous, when
    // given, is the sample read before, whose channel names this one shares.
    bool read(ZtStreamScanner& scan, ZaAMCNodeNames& names, const ZaAMCHeader& header, bool firstSample,
              int& nextNumber, bool* adjusted, int keptValues, const ZaAMCSample* previous);

    ZaTagList* tags;                       // owned, null when none
    const ZaAMCNodeNames* nodeNames;       // not owned
    int number;
    ZtList<ZaAMCSampleTimecode> timecodes;
    ZaAMCSampleGroups dofGroups;

private:
    void writeBlock(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status);
    void writePackedGroups(ZtTextBlock& text, bool byChannel) const;
};

// Reads past one sample block; number is the number already read or INT_MIN. next gets
// the number that ended it, INT_MIN when none. Errors to the global chain.
void ZaAMCSkipSample(std::istream& in, int number, int* next);

// The channels a node line of each skeleton node carries: its DOF names, then its
// attribute names; a node without a name is "root"; the first node of a name counts.
class ZaAMCExpectedChannels
{
public:
    void addNode(const ZaASFNode& node);
    // Roots in order, then bones.
    void addNodes(const ZaASFDocument& asf);

    std::map<ZtStr, ZtDArray<ZtStr>> channels;
};

class ZaAMCDocument : public ZaAMCHeader
{
public:
    ZaAMCDocument() {}
    ~ZaAMCDocument() override;
    // Deep copies; the samples are relinked to the copy's node names.
    ZaAMCDocument(const ZaAMCDocument& other);
    ZaAMCDocument& operator=(const ZaAMCDocument& other);

    void reset();
    // Every sample's groups linked to the node names of the same position.
    void relink();
    // New node names; every sample must hold a group per name.
    void setNodeNames(const std::vector<ZaOptionalText>& names);
    // Copies of the given samples, relinked to this document's node names.
    void setSamples(const ZtDArray<ZaAMCSample>& given);

    // Reads a motion file (possibly compressed), keeping 1 - dropFraction of the samples
    // (0 keeps all). A relative :asf path is taken against the file's directory. Errors
    // to the global chain, the file named last. A document read before is reset
    // once the new header has been read; a failed header leaves it as it was, a failure
    // after the header leaves it reset, a failed channel check leaves the samples. An
    // error newest on the chain when the read starts fails the header.
    void readFile(const char* path, float dropFraction = 0.0f);
    void read(std::istream& in, const ZtStr& baseDirectory, float dropFraction = 0.0f);
    // sampleLimit 0: no limit.
    void read(std::istream& in, const ZtStr& baseDirectory, int sampleLimit, float dropFraction);
    // The header and the first sample; the rest of the input is read away.
    void readFirstSample(std::istream& in, const ZtStr& baseDirectory);
    void readFirstSampleFile(const char* path);
    // For a document read only to be applied onto a skeleton, called before reading: node
    // lines read by position then keep no more values than the most channels (DOFs and
    // attributes) of any node of skeleton (null: none; it must outlive the read) or of the
    // document's own skeletons, which is all the application uses; the rest are read, with
    // their messages, and only counted (ZaAMCDOFGroup::omittedValues). Such a document is
    // not for writing back.
    void keepOnlyValuesFor(const ZaASFDocument* skeleton);
    // Sets each sample timecode's drop-frame mark to its stream's where the stream states
    // one, with a warning naming the streams changed.
    void checkDropFrameIndicators();

    // Every node of every sample must be a skeleton node with exactly its channels in
    // order: strict stops at the first problem (error), lenient gathers them (warnings).
    void checkChannels(const ZaASFDocument& asf, bool lenient);
    // Settles resolvedUnits, checks the :asf-scale groups against the skeleton and then
    // the values (checkValues with the reference skeleton when there is one).
    void validateASFScale(const ZaASFDocument& asf);
    // DOF values must be numbers (made single precision); attribute values are converted
    // to the types the skeleton declares, with warnings naming the nodes.
    void checkValues(const ZaASFDocument& asf);

    // The header, then every sample block. Messages to status (see ZaAMCHeader::write).
    void write(std::ostream& out, ZtStatusChain& status);
    // Saves through the checked replacing save: a document with values that are not
    // finite or texts that would not read back is refused before the file is touched, and
    // an existing file is replaced only by a complete new one. Messages to status, those
    // of the skeleton writer and the sample writer to the global chain. An error newest
    // on status when the values have been checked, one left there before included,
    // refuses the save the same way.
    void writeFile(const char* path, ZtStatusChain& status);

    int nodeIndex(const ZaOptionalText& name) const { return nodeNames.indexOf(name); }
    int findSampleIndex(int number) const;
    ZaAMCSample* findSample(int number);
    int previousSampleNumber(int number, int count) const;
    int nextSampleNumber(int number, int count) const;
    // tieDirection 0: the later number on a tie, 1: the earlier; others abort.
    int nearestSampleNumber(int number, int tieDirection) const;
    ZaAMCSample& addSample(int number);

    void clearTimecodeFraction(const ZtStr& stream);
    void clearTimecodesNotIn(const ZtArray<ZtStr>& streams);
    void fractionalTimecodeStreams(ZtDArray<ZtStr>& names) const;
    // Before saving: every sample's values finite. Errors into status.
    void checkFiniteValues(ZtStatusChain& status);

    // Numbers ascending; gives the count of listed numbers passed.
    int deleteSampleNumbers(const ZtArray<int>& numbers, bool renumber);
    int cropSamples(int first, int last, bool renumber);
    // Node names and the header's body names by the rule; the index is rebuilt.
    void renameNodes(const ZtNameRewriter& rule);

    ZaAMCNodeNames nodeNames;
    ZtDArray<ZaAMCSample> samples;

private:
    // The values a node line read by position keeps; INT_MAX unless keepOnlyValuesFor.
    int keptValuesPerNode() const;

    bool skeletonValuesOnly_ = false;
    const ZaASFDocument* valueSkeleton_ = nullptr;   // not owned
};

#endif
