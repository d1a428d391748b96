/*
 * Holds one frame of a motion: its values by system variable id, its tags and its timecodes, with
 * the reading and writing of value lines. Ids start at 1 while the array starts at 0. The master
 * timecode lives in members, and noMasterTimecode decides whether its number counts; other streams
 * are kept as text in tags under a prefixed name, formatted when set and parsed when read. The
 * frame owns its tag list, so copies get their own and the destructor deletes it.
 */
#include "ZaFrame.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "ZtFatal.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

bool isMaster(const ZtStr& name)
{
    return name == "master";
}

}  // namespace

// ---------------------------------------------------------------- value lines

void ZaVar::write(std::ostream& out, int id, ZtStatusChain& status) const
{
    // The caller's flags and precision are saved here and restored on the failure paths too.
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out.unsetf(std::ios::fixed);
    out.precision(8);
    out << "    ";
    out.width(9);
    out << value;
    if (!out) {
        status.error("Unable to write system variable value.");
    } else {
        out << ' ';
        // A width holds for one output only, so the id needs its own. Value 1.5 with id 7 gives
        // four spaces, 1.5 right-aligned in 9 columns, a space, and 7 right-aligned in 3.
        out.width(3);
        out << id;
        if (!out)
            status.error("Unable to write system variable id.");
        else
            out << '\n';
    }
    out.precision(precision);
    out.flags(flags);
}

// The value is assigned last, so a read error leaves the old one in place.
void ZaVar::read(std::istream& in, int id)
{
    double number = 0.0;
    int readId = 0;
    if (!(in >> number) || !(in >> readId)) {
        ZtError("Error reading file");
        return;
    }
    // A wrong id is reported, but while the stream is good the value is still taken and the rest
    // of the line consumed.
    if (readId != id) {
        ZtError("Invalid id for system variable %d.", id);
        if (!in) {
            ZtError("Error reading file");
            return;
        }
    }
    // The rest of the line; a line that ends with the input has none.
    if (!in.eof()) {
        // Must not run on a stream already at its end, where it would set failbit and turn a good
        // last line into an error. Reaching the end during the call sets only eofbit.
        in.ignore(80, '\n');
        if (in.fail()) {
            ZtError("Error reading file");
            return;
        }
    }
    value = static_cast<float>(number);
}

// ---------------------------------------------------------------- construction

ZaFrame::ZaFrame()
    : id(0), tags(nullptr), masterTimecode(0), noMasterTimecode(true), masterFraction(0.0f)
{
}

ZaFrame::ZaFrame(int frameId, int count) : ZaFrame()
{
    id = frameId;
    setNumSysVars(count);
}

ZaFrame::ZaFrame(int frameId, const ZtArray<ZaVar>& values) : ZaFrame()
{
    id = frameId;
    setValues(values);
}

ZaFrame::ZaFrame(int frameId, const ZtArray<float>& values) : ZaFrame()
{
    id = frameId;
    setNumSysVars(values.count());
    for (int i = 0; i < values.count(); ++i)
        (*this)[i] = values[i];
}

// Without a master timecode the copy's number starts at 0, whereas assignment leaves the target's
// old number behind the flag.
ZaFrame::ZaFrame(const ZaFrame& other)
    : ZtDArray<ZaVar>(other),
      id(other.id),
      tags(other.tags ? new ZaTagList(*other.tags) : nullptr),
      masterTimecode(other.noMasterTimecode ? 0 : other.masterTimecode),
      noMasterTimecode(other.noMasterTimecode),
      masterFraction(other.masterFraction)
{
}

ZaFrame& ZaFrame::operator=(const ZaFrame& other)
{
    if (this == &other)
        return *this;
    id = other.id;
    setValues(other);
    ZaAssignTags(tags, other.tags, true);
    if (!other.noMasterTimecode) {
        masterTimecode = other.masterTimecode;
        noMasterTimecode = false;
    } else {
        noMasterTimecode = true;
    }
    masterFraction = other.masterFraction;
    return *this;
}

ZaFrame::~ZaFrame()
{
    resize(0);
    noMasterTimecode = true;
    id = -1;
    delete tags;
    tags = nullptr;
}

// The master timecode numbers are compared only when both frames have one, as a number behind a
// set flag is meaningless. A NaN among the values makes a frame unequal even to itself.
bool ZaFrame::operator==(const ZaFrame& other) const
{
    if (id != other.id || !ZaTagListsEqual(tags, other.tags))
        return false;
    if (noMasterTimecode != other.noMasterTimecode)
        return false;
    if (!noMasterTimecode && masterTimecode != other.masterTimecode)
        return false;
    if (count() != other.count())
        return false;
    for (int i = 0; i < count(); ++i)
        if (!((*this)[i].value == other[i].value))
            return false;
    return true;
}

// ---------------------------------------------------------------- values

void ZaFrame::setNumSysVars(int n)
{
    // A negative count is taken as 0.
    resize(n > 0 ? n : 0);
}

void ZaFrame::setValues(const ZtArray<ZaVar>& values)
{
    ZtDArray<ZaVar>::operator=(values);
}

void ZaFrame::fill(float value)
{
    for (int i = 0; i < count(); ++i)
        (*this)[i] = value;
}

// Collects into a separate array, because ids may repeat or change the order: values (10, 20, 30)
// with ids {3, 1, 3} become (30, 10, 30), which writing in place would spoil.
void ZaFrame::selectValues(const ZtArray<int>& ids)
{
    ZtDArray<ZaVar> selected;
    selected.resize(ids.count());
    for (int i = 0; i < ids.count(); ++i) {
        if (ids[i] < 1 || ids[i] > count())
            ZtFatal("ZaFrame::selectValues: system variable %d is not among the frame's %d values.",
                    ids[i], count());
        selected[i] = (*this)[ids[i] - 1];
    }
    setValues(selected);
}

// Record i goes to variable i + 1. Fewer records than values are accepted, and the remaining
// values keep what they had.
void ZaFrame::setValuesFromRecords(const ZtArray<const ZaVarRecord*>& records)
{
    if (records.count() > count())
        ZtFatal("ZaFrame::setValuesFromRecords: %d records for %d values.", records.count(), count());
    for (int i = 0; i < records.count(); ++i) {
        if (!records[i])
            ZtFatal("ZaFrame::setValuesFromRecords: record %d is null.", i);
        (*this)[i] = ZaVar(*records[i]);
    }
}

// The id and the tags stay. isEmpty ignores them as well, so a cleared frame counts as empty even
// with tags.
void ZaFrame::clear()
{
    resize(0);
    noMasterTimecode = true;
}

bool ZaFrame::isEmpty() const
{
    return noMasterTimecode && count() == 0;
}

// ---------------------------------------------------------------- timecodes

ZtStr ZaTimecodeTagName(const ZtStr& stream)
{
    return ZtStr(ZaTimecodeTagPrefix) + stream;
}

// For a stream other than master the tag's text must also parse; a tag with unreadable text counts
// as no timecode.
bool ZaFrame::hasTimecode(const ZtStr& name) const
{
    if (isMaster(name))
        return !noMasterTimecode;
    int packed = 0;
    float fraction = -1.0f;
    return getTimecode(name, packed, fraction);
}

// A stream without a readable timecode also gives 0, so ask hasTimecode where 0 must be told from
// none.
int ZaFrame::getTimecode(const ZtStr& name) const
{
    if (isMaster(name))
        return masterTimecode;
    int packed = 0;
    float fraction = -1.0f;
    return getTimecode(name, packed, fraction) ? packed : 0;
}

bool ZaFrame::getTimecode(const ZtStr& name, int& packed, float& fraction) const
{
    if (isMaster(name)) {
        if (noMasterTimecode)
            return false;
        packed = masterTimecode;
        fraction = masterFraction;
        return true;
    }
    if (!tags)
        return false;
    const ZtStr text = tags->findTag(ZaTimecodeTagName(name));
    if (text.isNull())
        return false;
    // Parsed into locals, so that packed and fraction keep the caller's values when the text does
    // not parse.
    int parsed = 0;
    float parsedFraction = -1.0f;
    bool dropFrame = false;
    if (!ZtParseTimecode(text.chars(), parsed, parsedFraction, dropFrame, false))
        return false;
    packed = parsed;
    fraction = parsedFraction;
    return true;
}

float ZaFrame::getTimecodeFraction(const ZtStr& name) const
{
    int packed = 0;
    float fraction = 0.0f;
    return getTimecode(name, packed, fraction) ? fraction : 0.0f;
}

// When the other frame has no master timecode the old number stays but is marked absent; the
// fraction is copied either way.
void ZaFrame::takeMasterTimecode(const ZaFrame& from)
{
    if (!from.noMasterTimecode) {
        masterTimecode = from.masterTimecode;
        noMasterTimecode = false;
    } else {
        noMasterTimecode = true;
    }
    masterFraction = from.masterFraction;
}

void ZaFrame::setTimecode(const ZtStr& name, int packed, float fraction)
{
    if (isMaster(name)) {
        masterTimecode = packed;
        masterFraction = fraction;
        noMasterTimecode = false;
        return;
    }
    ZtStr text;
    ZtTimecodeToString(text, packed, false, false, fraction);
    ZaSetTag(tags, ZaTimecodeTagName(name), text);
}

void ZaFrame::removeTimecode(const ZtStr& name)
{
    // Setting the flag is enough for master; the number and fraction remain.
    if (isMaster(name))
        noMasterTimecode = true;
    else if (tags)
        ZaSetTag(tags, ZaTimecodeTagName(name), ZtStr());
}

// Adds to the set without emptying it, so names can be gathered over several frames. The master
// name is entered even for a frame without a master timecode, and a tag counts by its name alone,
// whether or not its text parses.
void ZaFrame::addTimecodeNames(std::set<ZtStr>& names) const
{
    names.insert(ZtStr("master"));
    if (!tags)
        return;
    const int prefix = static_cast<int>(strlen(ZaTimecodeTagPrefix));
    for (ZaTagList::ReadRange r(*tags); r.begin != r.end; r.begin.next()) {
        const ZtStr& tagName = ZaTagList::pair(r.begin).name;
        // Cutting off the prefix undoes ZaTimecodeTagName, so the name can be passed back to
        // getTimecode.
        if (ZaIsTimecodeTagName(tagName))
            names.insert(ZtStr(tagName.from(prefix).chars()));
    }
}

// Does not look at noMasterTimecode: the caller must make sure that both frames have a master
// timecode.
void ZaInterpolateMasterTimecode(int& packed, float& fraction, const ZaFrame& a, const ZaFrame& b,
                                 float weight)
{
    ZtInterpolateFramePosition(packed, fraction, a.masterTimecode, b.masterTimecode,
                               a.masterFraction, b.masterFraction, weight);
}

// ---------------------------------------------------------------- tags

void ZaFrame::mergeTags(const ZaFrame& other, const std::set<ZtStr>* exclude)
{
    if (!other.tags)
        return;
    // Merging a frame into itself walks a copy: the renamed tags would be met again.
    const ZaTagList incoming(*other.tags);
    for (ZaTagList::ReadRange r(incoming); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = ZaTagList::pair(r.begin);
        if (exclude && exclude->count(p.name))
            continue;
        ZtStr candidate = p.name;
        // Existing tags are not overwritten: with "note" and "note2" present, an incoming "note"
        // is stored as "note3". The excluded names are checked against the original name, before
        // any number is added.
        for (long counter = 2; tags && tags->hasTag(candidate); ++counter)
            candidate = p.name + std::to_string(counter).c_str();
        ZaSetTag(tags, candidate, p.value);
    }
}
