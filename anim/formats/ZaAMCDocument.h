// A motion-capture sample document: the header, the node names of the motion and the
// samples, each holding one group of values per node, one timecode per stream and tags;
// with the text forms of a sample block as read, skipped and written.
#ifndef ZAAMCDOCUMENT_H
#define ZAAMCDOCUMENT_H

#include <climits>
#include <deque>
#include <iosfwd>
#include <map>

#include "ZaAMCHeader.h"
#include "ZaAMCValues.h"
#include "ZtArray.h"
#include "ZtList.h"

class ZaTagList;
class ZtNameRewriter;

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
    bool read(std::istream& in, ZaAMCNodeNames& names, const ZaAMCHeader& header,
              bool firstSample, int& nextNumber);

    ZaTagList* tags;                       // owned, null when none
    const ZaAMCNodeNames* nodeNames;       // not owned
    int number;
    ZtList<ZaAMCSampleTimecode> timecodes;
    ZtDArray<ZaAMCDOFGroup> dofGroups;
};

// Reads past one sample block; number is the number already read or INT_MIN. next gets
// the number that ended it, INT_MIN when none. Errors to the global chain.
void ZaAMCSkipSample(std::istream& in, int number, int* next);

class ZaAMCDocument : public ZaAMCHeader
{
public:
    ZaAMCDocument() {}
    ~ZaAMCDocument() override;
    ZaAMCDocument(const ZaAMCDocument&) = delete;
    ZaAMCDocument& operator=(const ZaAMCDocument&) = delete;

    void reset();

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
};

#endif
