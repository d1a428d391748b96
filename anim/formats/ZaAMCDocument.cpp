#include "ZaAMCDocument.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

#include "ZaTagList.h"
#include "ZtCharClass.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtStrMatcher.h"
#include "ZtStreamNumber.h"
#include "ZtStreamScanner.h"
#include "ZtStreamView.h"
#include "ZtTextBlock.h"

namespace {

ZaOptionalText upperCased(const ZaOptionalText& name)
{
    if (!name.isSet())
        return name;
    std::string text = name.text();
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ZaOptionalText(text);
}

}  // namespace

int ZaAMCNodeNames::indexOf(const ZaOptionalText& name) const
{
    const auto it = index.find(upperCased(name));
    return it == index.end() ? -1 : it->second;
}

void ZaAMCNodeNames::append(const ZaOptionalText& name)
{
    names.push_back(name);
    index.emplace(upperCased(name), static_cast<int>(names.size()) - 1);
}

void ZaAMCNodeNames::clear()
{
    for (ZaOptionalText& n : names)
        n.reset();
    names.clear();
    index.clear();
}

void ZaAMCNodeNames::rebuildIndex()
{
    index.clear();
    for (size_t i = 0; i < names.size(); ++i)
        index.emplace(upperCased(names[i]), static_cast<int>(i));
}

// ----------------------------------------------------------------------------------------
// The groups of a sample, packed or as records

// The block of packed groups: this header, each group's value count (16 bits), then at an
// 8-byte boundary the numbers (float or double), then, when any value has a channel name,
// each value's name (unset where it has none).
struct ZaAMCSampleGroups::Packed
{
    const ZaAMCNodeNames* names;   // not owned
    int groups;
    int values;
    bool single;
    bool named;

    static size_t numbersOffset(int groups)
    {
        const size_t end = sizeof(Packed) + sizeof(uint16_t) * static_cast<size_t>(groups);
        return (end + 7) & ~static_cast<size_t>(7);
    }
    static size_t channelsOffset(int groups, int values, bool single)
    {
        const size_t end =
            numbersOffset(groups) + static_cast<size_t>(values) * (single ? sizeof(float) : sizeof(double));
        return (end + 7) & ~static_cast<size_t>(7);
    }
    static size_t bytes(int groups, int values, bool single, bool named)
    {
        return channelsOffset(groups, values, single) + (named ? static_cast<size_t>(values) * sizeof(ZaOptionalText) : 0);
    }
    size_t bytes() const { return bytes(groups, values, single, named); }
    uint16_t* counts() { return reinterpret_cast<uint16_t*>(this + 1); }
    const uint16_t* counts() const { return reinterpret_cast<const uint16_t*>(this + 1); }
    char* numbers() { return reinterpret_cast<char*>(this) + numbersOffset(groups); }
    const char* numbers() const { return reinterpret_cast<const char*>(this) + numbersOffset(groups); }
    ZaOptionalText* channels()
    {
        return reinterpret_cast<ZaOptionalText*>(reinterpret_cast<char*>(this) + channelsOffset(groups, values, single));
    }
    const ZaOptionalText* channels() const { return const_cast<Packed*>(this)->channels(); }
    double value(int k) const
    {
        if (single)
            return static_cast<double>(reinterpret_cast<const float*>(numbers())[k]);
        return reinterpret_cast<const double*>(numbers())[k];
    }
    static Packed* make(size_t size) { return static_cast<Packed*>(ZtArrayReallocate(nullptr, static_cast<long>(size), 1)); }
    // A copy, its names held once more.
    Packed* copy() const
    {
        const size_t size = bytes();
        Packed* made = make(size);
        std::memcpy(static_cast<void*>(made), this, size);
        if (named)
            for (int k = 0; k < values; ++k)
                new (&made->channels()[k]) ZaOptionalText(channels()[k]);
        return made;
    }
    static void free(Packed* p)
    {
        if (p && p->named)
            for (int k = 0; k < p->values; ++k)
                p->channels()[k].~ZaOptionalText();
        ZtArrayFree(p);
    }
};

ZaAMCSampleGroups::ZaAMCSampleGroups(const ZaAMCSampleGroups& other)
    : groups_(other.groups_), packed_(other.packed_ ? other.packed_->copy() : nullptr)
{
}

ZaAMCSampleGroups& ZaAMCSampleGroups::operator=(const ZaAMCSampleGroups& other)
{
    if (this == &other)
        return *this;
    Packed* copied = other.packed_ ? other.packed_->copy() : nullptr;
    freePacked();
    groups_ = other.groups_;
    packed_ = copied;
    return *this;
}

ZaAMCSampleGroups& ZaAMCSampleGroups::operator=(const ZtDArray<ZaAMCDOFGroup>& groups)
{
    freePacked();
    groups_ = groups;
    return *this;
}

ZaAMCSampleGroups::~ZaAMCSampleGroups()
{
    freePacked();
}

void ZaAMCSampleGroups::freePacked() const
{
    Packed::free(packed_);
    packed_ = nullptr;
}

int ZaAMCSampleGroups::count() const
{
    return packed_ ? packed_->groups : groups_.count();
}

bool ZaAMCSampleGroups::pack(const ZaAMCNodeNames& names)
{
    if (packed_) {
        packed_->names = &names;
        return true;
    }
    const int n = groups_.count();
    if (n == 0)
        return false;
    size_t total = 0;
    bool single = true;
    bool named = false;
    for (int g = 0; g < n; ++g) {
        const ZaAMCDOFGroup& group = groups_[g];
        if (group.omittedValues != 0 || group.values.size() > 65535)
            return false;
        if (group.name && (g >= names.count() || group.name != &names.names[static_cast<size_t>(g)]))
            return false;
        for (const ZaAMCChannelValue& v : group.values) {
            if (!v.isNumberWithoutText() || !std::isfinite(v.number))
                return false;
            named = named || v.channel.isSet();
            single = single && std::fabs(v.number) <= static_cast<double>(std::numeric_limits<float>::max()) &&
                     static_cast<double>(static_cast<float>(v.number)) == v.number;
        }
        total += group.values.size();
    }
    if (total > static_cast<size_t>(INT_MAX / 8))
        return false;
    const int values = static_cast<int>(total);
    Packed* p = Packed::make(Packed::bytes(n, values, single, named));
    p->names = &names;
    p->groups = n;
    p->values = values;
    p->single = single;
    p->named = named;
    int k = 0;
    for (int g = 0; g < n; ++g) {
        const ZaAMCValueList& list = groups_[g].values;
        p->counts()[g] = static_cast<uint16_t>(list.size());
        for (const ZaAMCChannelValue& v : list) {
            if (single)
                reinterpret_cast<float*>(p->numbers())[k] = static_cast<float>(v.number);
            else
                reinterpret_cast<double*>(p->numbers())[k] = v.number;
            if (named)
                new (&p->channels()[k]) ZaOptionalText(v.channel.get());
            ++k;
        }
    }
    groups_.resize(0);
    packed_ = p;
    return true;
}

void ZaAMCSampleGroups::bindNodeNames(const ZaAMCNodeNames& names)
{
    if (packed_)
        packed_->names = &names;
}

int ZaAMCSampleGroups::packedValueCount(int g) const
{
    return packed_->counts()[g];
}

double ZaAMCSampleGroups::packedValue(int k) const
{
    return packed_->value(k);
}

const ZaOptionalText* ZaAMCSampleGroups::packedChannels() const
{
    return packed_->named ? packed_->channels() : nullptr;
}

void ZaAMCSampleGroups::unpackPacked() const
{
    const Packed& p = *packed_;
    ZtDArray<ZaAMCDOFGroup> made;
    made.resize(p.groups);
    int k = 0;
    for (int g = 0; g < p.groups; ++g) {
        ZaAMCDOFGroup& group = made[g];
        group.name = p.names && g < p.names->count() ? &p.names->names[static_cast<size_t>(g)] : nullptr;
        const int n = p.counts()[g];
        group.values.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            ZaAMCChannelValue& v = group.values[static_cast<size_t>(i)];
            v.number = p.value(k);
            if (p.named)
                v.channel = p.channels()[k];
            ++k;
        }
    }
    freePacked();
    groups_.swap(made);
}

// ----------------------------------------------------------------------------------------
// Samples

ZaAMCSample::ZaAMCSample() : tags(nullptr), nodeNames(nullptr), number(0) {}

ZaAMCSample::ZaAMCSample(const ZaAMCSample& other) : tags(nullptr), nodeNames(nullptr), number(0)
{
    *this = other;
}

ZaAMCSample& ZaAMCSample::operator=(const ZaAMCSample& other)
{
    if (this == &other)
        return *this;
    ZaAssignTags(tags, other.tags, true);
    nodeNames = other.nodeNames;
    number = other.number;
    dofGroups = other.dofGroups;
    timecodes = other.timecodes;
    return *this;
}

ZaAMCSample::~ZaAMCSample()
{
    deleteTags();
}

void ZaAMCSample::setDOFGroups(const ZtDArray<ZaAMCDOFGroup>& groups)
{
    dofGroups = groups;
    if (nodeNames)
        bindNodeNames(*nodeNames);
}

void ZaAMCSample::setDOFGroups(const ZtList<ZaAMCDOFGroup>& groups)
{
    dofGroups.resize(0);
    for (int i = 0; i < groups.count(); ++i)
        dofGroups.append(*groups[i]);
    if (nodeNames)
        bindNodeNames(*nodeNames);
}

void ZaAMCSample::setDOFGroupCount(int count)
{
    dofGroups.resize(count < 0 ? 0 : count);
}

void ZaAMCSample::bindNodeNames(const ZaAMCNodeNames& names)
{
    if (dofGroups.isPacked()) {
        dofGroups.bindNodeNames(names);
        nodeNames = &names;
        return;
    }
    // Only the groups that exist are linked: a sample may hold fewer groups than names.
    const int n = std::min(names.count(), dofGroups.count());
    for (int i = 0; i < n; ++i)
        dofGroups[i].name = &names.names[static_cast<size_t>(i)];
    nodeNames = &names;
}

ZaAMCDOFGroup* ZaAMCSample::findDOFGroup(const char* node)
{
    if (!nodeNames || !node)
        return nullptr;
    const int i = nodeNames->indexOf(ZaOptionalText(std::string(node)));
    if (i < 0 || i >= dofGroups.count())
        return nullptr;
    return &dofGroups[i];
}

void ZaAMCSample::deleteTags()
{
    if (tags) {
        tags->clear();
        delete tags;
        tags = nullptr;
    }
}

bool ZaAMCSample::hasFractionalTimecode() const
{
    for (int i = 0; i < timecodes.count(); ++i)
        if (timecodes[i]->fraction > 0.0f)
            return true;
    return false;
}

void ZaAMCSample::write(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status)
{
    if (out.good() && ZtHasDefaultFormat(out)) {
        writeBlock(out, header, status);
        return;
    }
    out << number;
    if (header.version >= 2.1f)
        for (int i = 0; i < timecodes.count(); ++i) {
            out << ' ';
            timecodes[i]->printOn(out);
        }
    out << '\n';
    if (tags) {
        out << ":meta ";
        ZaTagsToString(tags, false).printOn(out);
        out << '\n';
    }
    for (int i = 0; i < dofGroups.count(); ++i) {
        dofGroups[i].write(out, header, status);
        if (status.lastIsError()) {
            status.error("Unable to write motion for sample %d.", number);
            return;
        }
        out << '\n';
    }
}

// What write writes, built in a block and handed to the stream at the end of the sample.
// A stream that fails taking it is reported as a failure at the first node line.
void ZaAMCSample::writeBlock(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status)
{
    ZtTextBlock text(out);
    text.addInteger(number);
    if (header.version >= 2.1f)
        for (int i = 0; i < timecodes.count(); ++i) {
            ZtStr written;
            timecodes[i]->toString(written);
            text.add(' ');
            if (!written.isNull())
                text.add(written.chars(), static_cast<size_t>(written.length()));
        }
    text.add('\n');
    if (tags) {
        text.add(":meta ");
        const ZtStr pairs = ZaTagsToString(tags, false);
        if (pairs.isNull()) {   // as printing a null string leaves the stream
            text.flush();
            out.setstate(std::ios::badbit);
        } else {
            text.add(pairs.chars(), static_cast<size_t>(pairs.length()));
        }
        text.add('\n');
    }
    if (dofGroups.isPacked()) {
        writePackedGroups(text, ZaAMCReadsByChannel(header.version, header.dataMode));
    } else {
        for (int i = 0; i < dofGroups.count(); ++i) {
            dofGroups[i].write(text, header, status);
            if (status.lastIsError()) {
                status.error("Unable to write motion for sample %d.", number);
                return;
            }
            text.add('\n');
        }
    }
    text.flush();
    if (!out && dofGroups.count() > 0) {
        status.error("Unable to write name.");
        status.error("Unable to write motion for sample %d.", number);
    }
}

// The node lines of packed groups as ZaAMCDOFGroup::write writes them: the name and a
// blank; by channel the values as name=number separated by blanks, else each number
// followed by a blank (the numbers are all finite).
void ZaAMCSample::writePackedGroups(ZtTextBlock& text, bool byChannel) const
{
    const ZaOptionalText* const channels = dofGroups.packedChannels();
    int k = 0;
    for (int g = 0; g < dofGroups.count(); ++g) {
        const ZaOptionalText* name =
            nodeNames && g < nodeNames->count() ? &nodeNames->names[static_cast<size_t>(g)] : nullptr;
        if (name && name->isSet())
            text.add(name->text().data(), name->text().size());
        text.add(' ');
        const int n = dofGroups.packedValueCount(g);
        for (int i = 0; i < n; ++i, ++k) {
            if (byChannel) {
                if (i > 0)
                    text.add(' ');
                if (channels && channels[k].isSet())
                    text.add(channels[k].text().data(), channels[k].text().size());
                text.add('=');
            }
            text.commit(static_cast<size_t>(ZtGeneralText(dofGroups.packedValue(k), 16, text.room(ZtGeneralTextRoom))));
            if (!byChannel)
                text.add(' ');
        }
        text.add('\n');
    }
}

bool ZaAMCSample::checkFiniteValues(const ZaAMCHeader& header, ZtStatusChain& status) const
{
    // Packed numbers are all finite: only an error already newest stops the check.
    if (dofGroups.isPacked()) {
        if (dofGroups.count() > 0 && status.lastIsError()) {
            ZtGlobalStatus().error("Invalid floating point value in sample %d.", number);
            return false;
        }
        return true;
    }
    for (int i = 0; i < dofGroups.count(); ++i) {
        dofGroups[i].checkFiniteValues(header, status);
        if (status.lastIsError()) {
            ZtGlobalStatus().error("Invalid floating point value in sample %d.", number);
            return false;
        }
    }
    return true;
}

namespace {

// The end of input is no failure: the fail bit it brings is cleared, a bad stream stays bad.
void keepOnlyEnd(std::istream& in)
{
    if (in.eof())
        in.clear(in.rdstate() & ~std::ios::failbit);
}

// The rest of the line; the stream is bad afterwards when reading it failed.
std::string restOfLine(std::istream& in)
{
    std::string line;
    std::getline(in, line);
    keepOnlyEnd(in);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool atEnd(std::istream& in)
{
    return in.peek() == std::char_traits<char>::eof();
}

enum class Space { Found, End, Failed };

// Skips white space: Found when a character follows, End at the end of input, Failed
// when the input could not be read.
Space skipSpace(std::istream& in)
{
    in >> std::ws;
    keepOnlyEnd(in);
    if (in.bad())
        return Space::Failed;
    if (in.eof())
        return Space::End;
    if (atEnd(in))
        return in.bad() ? Space::Failed : Space::End;
    return Space::Found;
}

// skipSpace with its message: false at the end of input (quietly) or after the message.
bool skipSpaceReporting(std::istream& in)
{
    const Space space = skipSpace(in);
    if (space == Space::Failed)
        ZtGlobalStatus().error("Unable to read passed whitespace.");
    return space == Space::Found;
}

// One character after skipSpaceReporting; EOF after the message.
int readCharacter(std::istream& in)
{
    const int c = in.get();
    if (c == std::char_traits<char>::eof())
        ZtGlobalStatus().error("Unable to read character.");
    return c;
}

// The byte after white space: taken when it is '#', else put back; EOF after the message.
int firstByte(std::istream& in)
{
    const int c = readCharacter(in);
    if (c != '#' && c != std::char_traits<char>::eof())
        in.putback(static_cast<char>(c));
    return c;
}

// A sample number word into number; false at the end of input (quietly) or after the
// message.
bool readNumber(std::istream& in, int& number)
{
    const Space space = skipSpace(in);
    if (space == Space::Failed)
        ZtGlobalStatus().error("Unable to read sample number.");
    if (space != Space::Found)
        return false;
    std::string word;
    in >> word;
    if (in.eof())
        in.clear(std::ios::eofbit);
    if (!ZaAMCIsSampleNumber(ZtStr(word.c_str()), &number)) {
        ZtGlobalStatus().error("Unable to read sample number.");
        return false;
    }
    return true;
}

// The line without its leading blanks, as a text (it ends at a zero byte).
ZtStr strippedText(std::string_view line)
{
    const size_t start = line.find_first_not_of(" \t");
    return ZtStr(start == std::string_view::npos ? "" : std::string(line.substr(start)).c_str());
}

// The number that starts a sample block: the one the caller read (nextNumber), else read
// here. False at a quiet end of input or after the message; number is set before the
// check that it is at least 1.
bool readSampleNumber(std::istream& in, int& nextNumber, int& number)
{
    int sampleNumber = nextNumber;
    nextNumber = INT_MIN;
    if (sampleNumber == INT_MIN && !readNumber(in, sampleNumber))
        return false;
    number = sampleNumber;
    if (sampleNumber < 1) {
        ZtGlobalStatus().error("Invalid sample number \"%d\". Sample numbers cannot be less than 1.",
                               sampleNumber);
        return false;
    }
    return true;
}

// The words of the number line after the number, cut at '#': one timecode per timecode
// specification, in order. False after the message.
bool readSampleTimecodes(std::string_view numberLine, const ZaAMCHeader& header, int number,
                         ZtList<ZaAMCSampleTimecode>& timecodes, bool* adjustedOut)
{
    ZtStatusChain& status = ZtGlobalStatus();
    timecodes.clear();
    const ZtStr stripped = ZaAMCStripComment(ZtStr(std::string(numberLine).c_str()));
    std::istringstream words(stripped.isNull() ? std::string() : std::string(stripped.chars()));
    words.imbue(std::locale::classic());
    size_t stream = 0;
    while (words >> std::ws, !words.eof()) {
        if (stream >= header.timecodeSpecs.size()) {
            status.error("Too many timecode streams specified for sample %d.", number);
            return false;
        }
        ZaAMCSampleTimecode tc;
        bool adjusted = false;
        tc.read(words, header.timecodeSpecs[stream], adjusted, status);
        if (adjusted && adjustedOut)
            *adjustedOut = true;
        if (status.lastIsError()) {
            status.error("Unable to read timecode for sample %d.", number);
            return false;
        }
        timecodes.append(tc);
        ++stream;
    }
    if (stream < header.timecodeSpecs.size()) {
        const ZtStr& streamName = header.timecodeSpecs[stream].name;
        status.error("Expecting timecode stream \"%s\" value for sample %d.",
                     streamName.isNull() ? "" : streamName.chars(), number);
        return false;
    }
    return true;
}

// The tags of a '#' comment line merge into tags; an empty value removes the tag. What
// does not parse is dropped without a message.
void mergeCommentTags(ZaTagList*& tags, std::string_view line)
{
    ZtStr text = strippedText(line);
    ZtStatusChain ignored;
    ZaTagList* found = nullptr;
    ZaParseTags(text, found, ignored);
    if (!found)
        return;
    for (ZaTagList::ReadRange r(*found); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& pair = ZaTagList::pair(r.begin);
        ZaSetTag(tags, pair.name, pair.value.length() == 0 ? ZtStr() : pair.value);
    }
    delete found;
}

// The name value pairs of a ":meta" line merge into tags; problems are not reported.
void mergeMetaTags(ZaTagList*& tags, std::string_view line)
{
    ZtStr text = strippedText(line);
    ZtStatusChain ignored;
    ZaParseTagPairs(text, tags, ignored);
}

// The group of the sample that a node line named word fills: while the first sample is
// read, a new group at the next position of a new name; later, the group of the named
// node. Null after the message.
ZaAMCDOFGroup* nodeGroup(ZaAMCSample& sample, const std::string& word, ZaAMCNodeNames& names,
                         bool firstSample)
{
    // A name is written as text; one holding a zero byte could not be read back.
    if (word.find('\0') != std::string::npos) {
        ZtGlobalStatus().error("Invalid zero byte in root/bone name in sample %d.", sample.number);
        return nullptr;
    }
    const ZaOptionalText nodeName{std::string(word)};
    if (firstSample) {
        // A name given twice would get two positions of which later samples fill one.
        if (names.indexOf(nodeName) >= 0) {
            ZtGlobalStatus().error("Root/bone \"%s\" appears more than once in sample %d.", word.c_str(),
                                   sample.number);
            return nullptr;
        }
        names.append(nodeName);
        ZaAMCDOFGroup fresh;
        fresh.name = &names.names.back();
        return &sample.dofGroups.append(fresh);
    }
    const int index = names.indexOf(nodeName);
    if (index < 0 || index >= sample.dofGroups.count()) {
        ZtGlobalStatus().error("Unexpected root/bone name \"%s\" in sample %d.", word.c_str(), sample.number);
        return nullptr;
    }
    ZaAMCDOFGroup* group = &sample.dofGroups[index];
    group->name = &names.names[static_cast<size_t>(index)];
    return group;
}

}  // namespace

namespace {

// No word before a '#' or a zero byte: nothing for the timecode streams.
bool blankBeforeComment(std::string_view line)
{
    for (const char c : line) {
        if (c == '#' || c == '\0')
            return true;
        if (!ZtIsSpaceByte(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The word ":meta" in any case, as ZtStr::compareNoCase compares it.
bool isMetaWord(const char* word, size_t length)
{
    if (length != 5)
        return false;
    static const ZtStr meta(":meta");
    return meta.compareNoCase(word, 5) == 0;
}

// What a step of a sample block leaves the block reader to do.
enum class Step { Next, Ended, Failed };

// One sample block. Each token is taken from the stream's buffer where the buffer holds all
// of it, else read through the stream: either way as the stream reads it.
class SampleBlockReader
{
public:
    SampleBlockReader(ZaAMCSample& sample, ZtStreamScanner& scan, ZaAMCNodeNames& names, const ZaAMCHeader& header,
                      bool firstSample, int& nextNumber, bool* adjusted, int keptValues,
                      const ZaAMCSample* previous)
        : sample_(sample), scan_(scan), view_(scan.view()), in_(scan.stream()), names_(names), header_(header),
          first_(firstSample), nextNumber_(nextNumber), adjusted_(adjusted), kept_(keptValues), previous_(previous)
    {
    }

    bool read();

private:
    bool numberLine();
    Step step();
    Step word(ZtScanToken& token);
    std::string_view takeLine();
    Step nodeLine(const ZtScanToken& word, size_t length);
    ZaAMCDOFGroup* groupFor(const char* word, size_t size, size_t length);
    ZaAMCPreviousChannels previousChannels(int index);

    ZaAMCSample& sample_;
    ZtStreamScanner& scan_;
    ZtStreamView& view_;
    std::istream& in_;
    ZaAMCNodeNames& names_;
    const ZaAMCHeader& header_;
    const bool first_;
    int& nextNumber_;
    bool* adjusted_;
    const int kept_;
    const ZaAMCSample* previous_;
    int expected_ = 0;   // the position the next node line most likely names
    // Of the packed sample before: a group and the position of its first value.
    int previousGroup_ = 0;
    int previousFirst_ = 0;
    std::string word_;   // a word the stream read
    std::string line_;   // a line the stream read
};

// The channel names of the node's line in the sample before, which a line read by channel
// shares: its group, or its part of the packed names.
ZaAMCPreviousChannels SampleBlockReader::previousChannels(int index)
{
    ZaAMCPreviousChannels previous;
    if (!previous_ || index >= previous_->dofGroups.count() || !ZaAMCReadsByChannel(header_.version, header_.dataMode))
        return previous;
    const ZaAMCSampleGroups& groups = previous_->dofGroups;
    if (!groups.isPacked()) {
        previous.group = &groups[index];
        return previous;
    }
    const ZaOptionalText* names = groups.packedChannels();
    if (!names)
        return previous;
    // Lines most often come in order: the first value is found from the line before.
    if (index < previousGroup_) {
        previousGroup_ = 0;
        previousFirst_ = 0;
    }
    for (; previousGroup_ < index; ++previousGroup_)
        previousFirst_ += groups.packedValueCount(previousGroup_);
    previous.names = names + previousFirst_;
    previous.count = static_cast<size_t>(groups.packedValueCount(index));
    return previous;
}

bool SampleBlockReader::read()
{
    sample_.deleteTags();
    // A number not read yet is read through the stream.
    const bool numbered = nextNumber_ == INT_MIN
                              ? scan_.byStream([&] { return readSampleNumber(in_, nextNumber_, sample_.number); })
                              : readSampleNumber(in_, nextNumber_, sample_.number);
    if (!numbered || !numberLine())
        return false;
    if (!first_ || names_.count() > 0)
        sample_.setDOFGroupCount(names_.count());
    if (first_)
        sample_.dofGroups.resize(0);
    sample_.nodeNames = &names_;
    for (;;) {
        const Step next = step();
        if (next != Step::Next)
            return next == Step::Ended;
    }
}

// The rest of the number line: the timecodes from version 2.1. False after the messages.
bool SampleBlockReader::numberLine()
{
    const std::string_view line = takeLine();
    if (header_.version < 2.1f)
        return true;
    if (header_.timecodeSpecs.empty() && blankBeforeComment(line)) {
        sample_.timecodes.clear();
        return true;
    }
    return readSampleTimecodes(line, header_, sample_.number, sample_.timecodes, adjusted_);
}

// One comment, ":meta" or node line, or the number that ends the block.
Step SampleBlockReader::step()
{
    int c = 0;
    if (scan_.skipSpace() == ZtStreamScanner::Found) {
        c = static_cast<unsigned char>(*view_.next);
        if (c == '#')
            ++view_.next;
    } else {
        ZtStatusMark spaceMark;
        if (!scan_.byStream([&] { return skipSpaceReporting(in_); }))
            return spaceMark.failed() ? Step::Failed : Step::Ended;
        c = scan_.byStream([&] { return firstByte(in_); });
        if (c == std::char_traits<char>::eof())
            return Step::Failed;
    }
    if (c == '#') {
        mergeCommentTags(sample_.tags, takeLine());
        return Step::Next;
    }
    ZtScanToken name;
    const Step named = word(name);
    if (named != Step::Next)
        return named;
    // The word is a text: it ends at a zero byte.
    const void* zero = std::memchr(name.first, '\0', name.size());
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - name.first) : name.size();
    int next = 0;
    if (ZaAMCIsSampleNumber(name.first, name.first + length, &next)) {
        nextNumber_ = next;
        return Step::Ended;
    }
    if (isMetaWord(name.first, length)) {
        mergeMetaTags(sample_.tags, takeLine());
        return Step::Next;
    }
    return nodeLine(name, length);
}

// The bytes up to white space, which is left; Ended at the end of input.
Step SampleBlockReader::word(ZtScanToken& token)
{
    if (scan_.wordInView(token)) {
        view_.next = token.last;
        return Step::Next;
    }
    return scan_.byStream([&] {
        if (!(in_ >> word_)) {
            if (in_.eof()) {
                in_.clear(std::ios::eofbit);
                return Step::Ended;
            }
            ZtGlobalStatus().error("Unable to read bone/root name for sample %d.", sample_.number);
            return Step::Failed;
        }
        token.first = word_.data();
        token.last = word_.data() + word_.size();
        token.stop = std::char_traits<char>::eof();
        return Step::Next;
    });
}

// The rest of the line, taken with its line break (a '\r' before it dropped); valid until
// the next token.
std::string_view SampleBlockReader::takeLine()
{
    ZtScanToken line;
    if (scan_.lineInView(view_.next, line, true)) {
        view_.next = line.last + (*line.last == '\r' ? 2 : 1);
        return std::string_view(line.first, line.size());
    }
    line_ = scan_.byStream([&] { return restOfLine(in_); });
    return line_;
}

// The values after a node's name: parsed in place where the view holds the line, else read
// through the stream, which also joins a continued line.
Step SampleBlockReader::nodeLine(const ZtScanToken& word, size_t length)
{
    ZaAMCDOFGroup* group = groupFor(word.first, word.size(), length);
    // A name refused leaves the line after it unread.
    if (!group)
        return Step::Failed;
    const int index = static_cast<int>(group - &sample_.dofGroups[0]);
    expected_ = index + 1;
    const char* name = word.first;
    ZtScanToken line;
    if (scan_.lineInView(view_.next, line, true) && !(line.last > line.first && line.last[-1] == '\\')) {
        view_.next = line.last + (*line.last == '\r' ? 2 : 1);
        ZaAMCParseNodeLine(line.first, line.last, header_, *group, kept_, previousChannels(index));
    } else {
        // The stream's reading may move its buffer under the name: the name is kept here.
        if (name != word_.data())
            word_.assign(name, length);
        name = word_.data();
        scan_.byStream([&] { ZaAMCReadNodeLine(in_, header_, *group, kept_); });
    }
    if (ZtLastStatusIsError()) {
        ZtGlobalStatus().error("Unable to read values for \"%s\", sample %d.", std::string(name, length).c_str(),
                               sample_.number);
        return Step::Failed;
    }
    return Step::Next;
}

// The group a node line fills: after the first sample most often the one after the line
// before, found without a look-up; else as nodeGroup finds it (null after its message).
// size counts the word's bytes, length those before a zero byte.
ZaAMCDOFGroup* SampleBlockReader::groupFor(const char* word, size_t size, size_t length)
{
    if (!first_ && length == size && expected_ < names_.count() && expected_ < sample_.dofGroups.count()) {
        const ZaOptionalText& name = names_.names[static_cast<size_t>(expected_)];
        if (name.isSet() && name.text().size() == length && std::memcmp(name.text().data(), word, length) == 0) {
            ZaAMCDOFGroup* group = &sample_.dofGroups[expected_];
            group->name = &name;
            return group;
        }
    }
    return nodeGroup(sample_, std::string(word, size), names_, first_);
}

}  // namespace

bool ZaAMCSample::read(std::istream& in, ZaAMCNodeNames& names, const ZaAMCHeader& header,
                       bool firstSample, int& nextNumber, bool* adjustedOut, int keptValues)
{
    ZtStreamView view(in);
    ZtStreamScanner scan(view);
    return read(scan, names, header, firstSample, nextNumber, adjustedOut, keptValues, nullptr);
}

bool ZaAMCSample::read(ZtStreamScanner& scan, ZaAMCNodeNames& names, const ZaAMCHeader& header, bool firstSample,
                       int& nextNumber, bool* adjustedOut, int keptValues, const ZaAMCSample* previous)
{
    SampleBlockReader reader(*this, scan, names, header, firstSample, nextNumber, adjustedOut, keptValues,
                             previous);
    return reader.read();
}

void ZaAMCSkipSample(std::istream& in, int number, int* next)
{
    ZtStatusChain& status = ZtGlobalStatus();
    if (next)
        *next = INT_MIN;
    if (number == INT_MIN && !readNumber(in, number))
        return;
    restOfLine(in);
    if (in.bad()) {
        status.error("Unable to ignore sample timecode.");
        return;
    }
    while (true) {
        if (!skipSpaceReporting(in))
            return;
        const int c = readCharacter(in);
        if (c == std::char_traits<char>::eof())
            return;
        if (c == '#') {
            restOfLine(in);
            if (in.bad()) {
                status.error("Unable to ignore sample comment.");
                return;
            }
            continue;
        }
        in.putback(static_cast<char>(c));
        std::string word;
        if (!(in >> word)) {
            if (!in.eof())
                status.error("Unable to read bone/root name for sample %d.", number);
            in.clear(std::ios::eofbit);
            return;
        }
        int following = 0;
        if (ZaAMCIsSampleNumber(ZtStr(word.c_str()), &following)) {
            if (next)
                *next = following;
            return;
        }
        restOfLine(in);
        if (in.bad()) {
            status.error("Unable to bone values.");
            return;
        }
    }
}

// ----------------------------------------------------------------------------------------
// Document

ZaAMCDocument::~ZaAMCDocument()
{
    samples.resize(0);
    nodeNames.clear();
}

void ZaAMCDocument::reset()
{
    clear();
    nodeNames.clear();
    samples.resize(0);
}

int ZaAMCDocument::findSampleIndex(int number) const
{
    int low = 0, high = samples.count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int n = samples[middle].number;
        if (n == number)
            return middle;
        if (n < number)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

ZaAMCSample* ZaAMCDocument::findSample(int number)
{
    const int i = findSampleIndex(number);
    return i < 0 ? nullptr : &samples[i];
}

int ZaAMCDocument::previousSampleNumber(int number, int count) const
{
    if (count == 0)
        return number;
    if (samples.count() == 0)
        return -1;
    // The count-th sample below number, found by position rather than number by number.
    int below = 0;
    while (below < samples.count() && samples[below].number < number)
        ++below;
    const int index = below - count;
    return index < 0 ? -1 : samples[index].number;
}

int ZaAMCDocument::nextSampleNumber(int number, int count) const
{
    if (count == 0)
        return number;
    if (samples.count() == 0)
        return -1;
    int above = 0;
    while (above < samples.count() && samples[above].number <= number)
        ++above;
    const int index = above + count - 1;
    return index >= samples.count() ? -1 : samples[index].number;
}

int ZaAMCDocument::nearestSampleNumber(int number, int tieDirection) const
{
    if (findSampleIndex(number) >= 0)
        return number;
    const int previous = previousSampleNumber(number, 1);
    const int next = nextSampleNumber(number, 1);
    if (previous < 0)
        return next;
    if (next < 0)
        return previous;
    const long long below = static_cast<long long>(number) - previous;
    const long long above = static_cast<long long>(next) - number;
    if (below < above)
        return previous;
    if (above < below)
        return next;
    if (tieDirection == 0)
        return next;
    if (tieDirection == 1)
        return previous;
    std::fputs("Invalid search direction.\n", stderr);
    std::abort();
}

ZaAMCSample& ZaAMCDocument::addSample(int number)
{
    ZaAMCSample& sample = samples.append(ZaAMCSample());
    sample.number = number;
    sample.setDOFGroupCount(nodeNames.count());
    sample.bindNodeNames(nodeNames);
    return sample;
}

void ZaAMCDocument::clearTimecodeFraction(const ZtStr& stream)
{
    int index = -1;
    if (!findTimecodeSpec(stream, &index))
        return;
    for (int i = 0; i < samples.count(); ++i)
        if (index < samples[i].timecodes.count())
            samples[i].timecodes[index]->fraction = -1.0f;
}

void ZaAMCDocument::clearTimecodesNotIn(const ZtArray<ZtStr>& streams)
{
    for (size_t s = 0; s < timecodeSpecs.size(); ++s) {
        bool kept = false;
        for (int i = 0; i < streams.count() && !kept; ++i)
            kept = streams[i] == timecodeSpecs[s].name;
        if (!kept)
            clearTimecodeFraction(timecodeSpecs[s].name);
    }
}

void ZaAMCDocument::fractionalTimecodeStreams(ZtDArray<ZtStr>& names) const
{
    names.resize(0);
    for (size_t s = 0; s < timecodeSpecs.size(); ++s)
        for (int i = 0; i < samples.count(); ++i) {
            const int position = static_cast<int>(s);
            if (position < samples[i].timecodes.count() && samples[i].timecodes[position]->fraction > 0.0f) {
                names.append(timecodeSpecs[s].name);
                break;
            }
        }
}

void ZaAMCDocument::checkFiniteValues(ZtStatusChain& status)
{
    for (int i = 0; i < samples.count(); ++i) {
        samples[i].checkFiniteValues(*this, status);
        if (status.lastIsError())
            return;
    }
}

int ZaAMCDocument::deleteSampleNumbers(const ZtArray<int>& numbers, bool renumber)
{
    if (numbers.count() == 0)
        return 0;
    const int startNumber = nearestSampleNumber(numbers[0], 0);
    if (startNumber < 0)
        return 0;
    int s = findSampleIndex(startNumber);
    int n = 0;
    int passed = 0;
    std::vector<bool> doomed(static_cast<size_t>(samples.count()), false);
    while (s < samples.count() && n < numbers.count()) {
        if (samples[s].number < numbers[n]) {
            if (renumber)
                samples[s].number -= passed;
            ++s;
        } else if (samples[s].number == numbers[n]) {
            doomed[static_cast<size_t>(s)] = true;
            ++s;
            ++n;
            ++passed;
        } else {
            ++n;
            ++passed;
        }
    }
    if (renumber)
        for (; s < samples.count(); ++s)
            samples[s].number -= passed;
    ZtDArray<ZaAMCSample> kept;
    for (int i = 0; i < samples.count(); ++i)
        if (!doomed[static_cast<size_t>(i)])
            kept.append(samples[i]);
    samples = kept;
    for (int i = 0; i < samples.count(); ++i)
        samples[i].bindNodeNames(nodeNames);
    return passed;
}

int ZaAMCDocument::cropSamples(int first, int last, bool renumber)
{
    if (first > last)
        std::swap(first, last);
    if (samples.count() == 0)
        return 0;
    const long long lastNumber = samples[samples.count() - 1].number;
    // The numbers 1..first-1 and last+1..lastNumber; only those that samples hold are
    // handed on, so the sample numbers of a file never size a list. Every listed number
    // up to the last sample's is passed.
    std::vector<int> listed;
    for (int i = 0; i < samples.count(); ++i) {
        const int number = samples[i].number;
        if ((number >= 1 && number < first) || number > last)
            listed.push_back(number);
    }
    const long long below = std::max(0LL, std::min(static_cast<long long>(first) - 1, lastNumber));
    const long long above = lastNumber > last ? lastNumber - std::max(static_cast<long long>(last), below) : 0;
    ZtArray<int> numbers;
    if (!listed.empty()) {
        numbers.setSize(static_cast<int>(listed.size()));
        for (size_t i = 0; i < listed.size(); ++i)
            numbers[static_cast<int>(i)] = listed[i];
        deleteSampleNumbers(numbers, false);
    }
    if (renumber)
        for (int i = 0; i < samples.count(); ++i)
            samples[i].number = static_cast<int>(samples[i].number - (static_cast<long long>(first) - 1));
    const long long passed = below + above;
    return passed > INT_MAX ? INT_MAX : static_cast<int>(passed);
}

void ZaAMCDocument::renameNodes(const ZtNameRewriter& rule)
{
    if (rule.oldPrefix == rule.newPrefix && rule.oldSuffix == rule.newSuffix)
        return;
    for (ZaOptionalText& name : nodeNames.names)
        if (name.isSet())
            name = rule.rewrite(ZtStr(name.text().c_str()));
    // Lookups by name must find the new names.
    nodeNames.rebuildIndex();
    renameBodies(rule);
}
