/*
 * Keeps a motion as an array of individually allocated frames, looked up by frame id through a
 * binary search. The motion owns the frame objects: copying duplicates them, and deleting or
 * merging has to leave no pointer behind in two places. Searches, range edits and deletions turn
 * ids into positions with lowerBoundIndex, so they depend on ids ascending along the array.
 * Insertion by id keeps that order, while appending, shifting and renumbering leave it to the
 * caller. Edits on ranges take gaps between ids into account, and -1 is the answer when a search
 * finds no frame. Frame and timecode rates live as text in the property map.
 */
#include "ZaMotion.h"

#include <cstdio>
#include <memory>
#include <ostream>

#include "ZtFatal.h"
#include "ZtStatus.h"

namespace {

const char* const kFrameRateName = "FRAME_RATE";
const char* const kTimecodeRateName = "TIMECODE_RATE";

// Leaves rate untouched when the property is absent, null or unparsable, but a parsed value is
// stored even if it then fails the range test. Callers must therefore go by the return value, not
// by whether rate changed.
bool rateFromText(const std::map<ZtStr, ZtStr>& properties, const char* name, float& rate)
{
    auto it = properties.find(ZtStr(name));
    if (it == properties.end() || it->second.isNull())
        return false;
    float value = 0.0f;
    if (!it->second.toFloat(&value))
        return false;
    rate = value;
    // The upper limit lies just above the largest finite float, so infinity fails here, and NaN
    // fails both comparisons.
    return value >= 0.001 && value <= 3.4028235e38;
}

ZtStr rateText(float rate)
{
    ZtStr text;
    // Six decimals are kept, so 29.97f is stored as 29.969999 and a rate of 0.0000001 becomes
    // 0.000000.
    text.format("%f", static_cast<double>(rate));
    return text;
}

bool isEven(int x)
{
    // Comparing with 0 also works for negative numbers, where an odd x gives -1 as the remainder.
    return x % 2 == 0;
}

}  // namespace

// ---------------------------------------------------------------- construction

ZaMotion::ZaMotion() : kind(TextKind), numSysVars(0) {}

// Negative arguments count as 0. The frames get the ids 1 to numFrames without gaps.
ZaMotion::ZaMotion(int sysVars, int numFrames) : ZaMotion()
{
    numSysVars = sysVars > 0 ? sysVars : 0;
    frames.resize(numFrames > 0 ? numFrames : 0);
    for (int i = 0; i < frames.count(); ++i)
        frames[i] = new ZaFrame(i + 1, numSysVars);
}

// The motion is still empty when setAnalyzedFrame runs, so the count check there is skipped and
// the record count becomes the motion's variable count.
ZaMotion::ZaMotion(const ZaAnalyzedFrame& frame) : ZaMotion()
{
    setAnalyzedFrame(frame);
}

ZaMotion::ZaMotion(const ZaMotion& other) : ZaMotion()
{
    *this = other;
}

ZaMotion& ZaMotion::operator=(const ZaMotion& other)
{
    // Without this check, self-assignment would delete the very frames that are about to be
    // copied.
    if (this == &other)
        return *this;
    deleteAllFrames();
    numSysVars = other.numSysVars;
    kind = other.kind;
    properties = other.properties;
    frames.resize(other.frames.count());
    for (int i = 0; i < frames.count(); ++i)
        frames[i] = new ZaFrame(*other.frames[i]);
    return *this;
}

ZaMotion::~ZaMotion()
{
    deleteAllFrames();
}

// Keeps numSysVars, properties and kind; clearFrames is the variant that also resets the variable
// count.
void ZaMotion::deleteAllFrames()
{
    for (int i = 0; i < frames.count(); ++i)
        delete frames[i];
    frames.resize(0);
}

void ZaMotion::clearFrames()
{
    deleteAllFrames();
    numSysVars = 0;
}

// Compares the variable count and the frames position by position. Properties and kind do not take
// part, so motions that differ only there are equal.
bool ZaMotion::operator==(const ZaMotion& other) const
{
    if (frames.count() != other.frames.count() || numSysVars != other.numSysVars)
        return false;
    for (int i = 0; i < frames.count(); ++i)
        if (*frames[i] != *other.frames[i])
            return false;
    return true;
}

// A motion without frames is valid.
bool ZaMotion::isValid() const
{
    for (int i = 0; i < frames.count(); ++i)
        if (!frames[i]->isValid())
            return false;
    return true;
}

// ---------------------------------------------------------------- searches

int ZaMotion::lowerBoundIndex(int id) const
{
    // Finds the first position whose id is not below the given one, or the frame count if there is
    // none. With ids 1, 3, 5, id 3 gives position 1, id 4 gives 2 and id 6 gives 3. Among equal
    // ids it lands on the first.
    int lo = 0;
    int hi = frames.count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (frames[mid]->id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

const ZaFrame* ZaMotion::findFrame(int id) const
{
    const int p = lowerBoundIndex(id);
    return p < frames.count() && frames[p]->id == id ? frames[p] : nullptr;
}

ZaFrame* ZaMotion::findFrame(int id)
{
    const int p = lowerBoundIndex(id);
    return p < frames.count() && frames[p]->id == id ? frames[p] : nullptr;
}

int ZaMotion::stepFrameId(int id, int n) const
{
    // Zero steps return the id as given, even if no frame has it.
    if (n == 0)
        return id;
    const int p = lowerBoundIndex(id);
    if (p >= frames.count())
        return -1;
    // When id falls in a gap, position p is already one step ahead, so one step less is added.
    // With ids 1, 3, 5, one step from 3 gives 5 and one step from 2 gives 3.
    const long target = frames[p]->id == id ? long(p) + n : long(p) + n - 1;
    return target < frames.count() ? frames[target]->id : -1;
}

int ZaMotion::stepFrameIdBack(int id, int n) const
{
    if (n == 0)
        return id;
    // The lower bound equals the number of frames with smaller ids, so no gap correction is
    // needed. With ids 1, 3, 5, one step back from 4 goes from position 2 to 1, which is id 3.
    const long target = long(lowerBoundIndex(id)) - n;
    return target >= 0 ? frames[target]->id : -1;
}

int ZaMotion::nearestFrameId(int id, int direction) const
{
    if (findFrame(id))
        return id;
    const int prev = stepFrameIdBack(id, 1);
    const int next = stepFrameId(id, 1);
    if (next == -1)
        return prev;
    if (prev == -1)
        return next;
    // Widened to 64 bits because the distance between two int ids can exceed the int range.
    const long long below = static_cast<long long>(id) - prev;
    const long long above = static_cast<long long>(next) - id;
    if (below != above)
        return below < above ? prev : next;
    // Only a tie gets this far. With ids 1 and 5, id 3 yields 5 for direction 0 and 1 for
    // direction 1; any other direction is fatal, but only on a tie.
    if (direction == 0)
        return next;
    if (direction == 1)
        return prev;
    ZtFatal("Invalid search direction.");
}

int ZaMotion::countFramesInRange(int first, int last) const
{
    int n = 0;
    for (int k = lowerBoundIndex(first); k < frames.count() && frames[k]->id <= last; ++k)
        ++n;
    return n;
}

// Walks to the end of the gapless run that holds id, or of the next run if id lies in a gap. With
// ids 1, 2, 3, 7, id 1 gives 3 and id 4 gives 7. Repeated ids do not break a run.
int ZaMotion::lastIdOfRun(int id) const
{
    const int p = lowerBoundIndex(id);
    if (p >= frames.count())
        return -1;
    for (int k = p + 1; k < frames.count(); ++k)
        if (static_cast<long long>(frames[k]->id) - frames[k - 1]->id > 1)
            return frames[k - 1]->id;
    return frames[frames.count() - 1]->id;
}

// With ids 1, 2, 3, 7, id 4 gives 5 because the next frame is further off, while id 1 gives 4, one
// past the run that starts at 2.
int ZaMotion::nextFreeFrameId(int id) const
{
    const int next = stepFrameId(id, 1);
    if (next == -1 || static_cast<long long>(id) + 1 < next)
        return id + 1;
    return lastIdOfRun(next) + 1;
}

void ZaMotion::missingFrameIds(int first, int last, ZtArray<int>& out) const
{
    if (first == last)
        return;
    const int pl = lowerBoundIndex(last);
    if (pl >= frames.count() || frames[pl]->id != last)
        return;
    const bool firstIsFrame = findFrame(first) != nullptr;
    const int pf = firstIsFrame ? lowerBoundIndex(first) : 0;
    if (pl <= pf)
        return;
    // Starts from what out already holds, so the missing ids are added to it. With frames 1, 2, 5,
    // 7, the range 2 to 7 adds 3, 4 and 6.
    ZtDArray<int> ids(out);
    long long prev = first;
    for (int k = firstIsFrame ? pf + 1 : pf; k <= pl; ++k) {
        for (long long x = prev + 1; x < frames[k]->id; ++x)
            ids.append(static_cast<int>(x));
        prev = frames[k]->id;
    }
    out = ids;
}

// ---------------------------------------------------------------- frames

ZaFrame* ZaMotion::setFrame(const ZaFrame& frame)
{
    // Replaces a frame only if its id exists already; otherwise nothing is stored and the result
    // is null.
    ZaFrame* stored = findFrame(frame.id);
    if (stored)
        *stored = frame;
    return stored;
}

ZaFrame* ZaMotion::insertAt(int position, const ZaFrame& frame)
{
    // The copy stays owned here until the array has taken the pointer, so it is freed if the
    // insertion throws.
    std::unique_ptr<ZaFrame> copy(new ZaFrame(frame));
    // The first frame decides the variable count of the motion; later frames are not compared with
    // it.
    if (frames.count() == 0)
        numSysVars = copy->count();
    frames.insert(position, copy.get());
    return copy.release();
}

// Places the frame last without looking at its id. Unless that id is at least as high as the last
// one, the binary search stops working.
ZaFrame* ZaMotion::appendFrame(const ZaFrame& frame)
{
    return insertAt(frames.count(), frame);
}

ZaFrame* ZaMotion::insertFrame(const ZaFrame& frame)
{
    int p = lowerBoundIndex(frame.id);
    // Goes past frames with the same id, so a duplicate lands behind them and findFrame keeps
    // returning the earlier one.
    while (p < frames.count() && frames[p]->id == frame.id)
        ++p;
    return insertAt(p, frame);
}

void ZaMotion::shiftFrameIds(int first, int last, int offset)
{
    if (offset == 0 || !findFrame(first) || !findFrame(last))
        return;
    // Both positions are taken before any id changes, since the lookups need the old ids. The
    // shifted ids are not checked against the neighbours, so the offset must not carry them past
    // frames outside the range.
    const int pf = lowerBoundIndex(first);
    const int pl = lowerBoundIndex(last);
    for (int k = pf; k <= pl; ++k)
        frames[k]->id += offset;
}

void ZaMotion::reverseFrames(int first, int last)
{
    int i = lowerBoundIndex(first);
    if (!findFrame(first)) {
        const int next = stepFrameId(first, 1);
        if (next == -1)
            return;
        i = lowerBoundIndex(next);
    }
    int j = lowerBoundIndex(last);
    if (!findFrame(last)) {
        const int prev = stepFrameIdBack(last, 1);
        if (prev == -1)
            return;
        j = lowerBoundIndex(prev);
    }
    // Each id is mirrored within first to last, which keeps the order ascending and the gaps
    // reversed. Frames 2, 3, 6 with the range 2 to 6 have the sum 8: the outer two swap places and
    // ids, and the middle one becomes 5.
    const int sum = first + last;
    for (; i < j; ++i, --j) {
        ZaFrame* t = frames[i];
        frames[i] = frames[j];
        frames[j] = t;
        frames[i]->id = sum - frames[i]->id;
        frames[j]->id = sum - frames[j]->id;
    }
    // With an odd number of frames the middle one is never swapped, but its id still has to be
    // mirrored.
    if (i == j)
        frames[i]->id = sum - frames[i]->id;
}

// Sequential mode takes new ids by position in the range, the other mode by the old id's distance
// from first. For frames 1, 2, 5 and first 1, that means indexes 0, 1, 2 against 0, 1, 4. Frames
// are not reordered, so the new ids must fit ascending order.
void ZaMotion::renumberFrames(int first, int last, const ZtArray<int>& ids, bool sequential)
{
    auto newId = [&ids](long index) {
        if (index < 0 || index >= ids.count())
            ZtFatal("ZaMotion::renumberFrames: no new id at index %ld of %d.", index, ids.count());
        return ids[index];
    };
    if (sequential) {
        if (!findFrame(first))
            return;
        const int pf = lowerBoundIndex(first);
        int pl = lowerBoundIndex(last);
        // If last is no frame or precedes first, only the first frame is renumbered.
        if (!findFrame(last) || pl < pf)
            pl = pf;
        for (int k = pf; k <= pl; ++k)
            frames[k]->id = newId(k - pf);
        return;
    }
    const int start = findFrame(first) ? first : stepFrameId(first, 1);
    if (start == -1 || start > last)
        return;
    const int end = findFrame(last) ? last : stepFrameIdBack(last, 1);
    if (end == -1)
        return;
    const int ps = lowerBoundIndex(start);
    const int pe = lowerBoundIndex(end);
    for (int k = ps; k <= pe; ++k)
        frames[k]->id = newId(static_cast<long>(frames[k]->id) - first);
}

// Walks frames and ids side by side, so ids must be ascending. Each id removes at most one frame.
int ZaMotion::deleteFrames(const ZtArray<int>& ids, bool shiftIds)
{
    if (ids.count() == 0)
        return 0;
    const int start = nearestFrameId(ids[0], 0);
    if (start == -1)
        return 0;
    const int startPos = lowerBoundIndex(start);
    int k = startPos;
    int i = 0;
    int deleted = 0;
    while (k < frames.count() && i < ids.count()) {
        const int f = frames[k]->id;
        const int x = ids[i];
        if (x > f) {
            // Lowers a kept frame by the number of ids already passed, matched or not. Deleting 3
            // from frames 1 and 5 removes nothing but turns 5 into 4.
            if (shiftIds)
                frames[k]->id = f - i;
            ++k;
        } else if (x == f) {
            delete frames[k];
            frames[k] = nullptr;
            ++deleted;
            ++i;
            ++k;
        } else {
            ++i;
        }
    }
    // Frames behind the last id move down by the full count: deleting 2 and 3 from 1, 2, 3, 5
    // leaves 1 and 3.
    if (i == ids.count() && shiftIds)
        for (; k < frames.count(); ++k)
            frames[k]->id -= i;
    // Closes the holes left as null pointers, keeping the remaining frames in order.
    int to = startPos;
    for (int from = startPos; from < frames.count(); ++from)
        if (frames[from])
            frames[to++] = frames[from];
    frames.resize(frames.count() - deleted);
    // This is the number of ids consumed, which can exceed the number of frames deleted.
    return i;
}

int ZaMotion::deleteFrame(int id, bool shiftIds)
{
    ZtDArray<int> ids;
    ids.append(id);
    return deleteFrames(ids, shiftIds);
}

void ZaMotion::deleteFrameRange(int a, int b, int step, bool shiftIds)
{
    if (step < 1)
        ZtFatal("ZaMotion::deleteFrameRange: step %d is below 1.", step);
    if (b < a) {
        const int t = a;
        a = b;
        b = t;
    }
    if (frames.count() == 0)
        return;
    // Ids above the last frame are never consumed; leaving them out keeps the list short.
    const int top = frames[frames.count() - 1]->id;
    if (b > top)
        b = top;
    ZtDArray<int> ids;
    // The 64-bit counter lets x step past b without overflow when b is near the int limit.
    for (long long x = a; x <= b; x += step)
        ids.append(static_cast<int>(x));
    deleteFrames(ids, shiftIds);
}

void ZaMotion::cropFrames(int a, int b, bool shiftIds)
{
    if (frames.count() == 0)
        return;
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int top = frames[frames.count() - 1]->id;
    // Collects the ids outside lo to hi in ascending order, counted from 1. Cropping frames 1 to 6
    // to 3 to 5 with shifting lists 1, 2, 6 and leaves ids 1, 2, 3.
    ZtDArray<int> ids;
    for (long long x = 1; x < lo; ++x)
        ids.append(static_cast<int>(x));
    for (long long x = static_cast<long long>(hi) + 1; x <= top; ++x)
        ids.append(static_cast<int>(x));
    deleteFrames(ids, shiftIds);
}

void ZaMotion::deleteEvenFrames(int a, int b, bool shiftIds)
{
    // Rounds both ends inwards to even ids, so 3 to 9 becomes 4 to 8. The cast to int waits until
    // from <= to proves that both values fit. Swapped bounds delete nothing here.
    const long long from = isEven(a) ? a : static_cast<long long>(a) + 1;
    const long long to = isEven(b) ? b : static_cast<long long>(b) - 1;
    if (from <= to)
        deleteFrameRange(static_cast<int>(from), static_cast<int>(to), 2, shiftIds);
}

void ZaMotion::deleteOddFrames(int a, int b, bool shiftIds)
{
    const long long from = !isEven(a) ? a : static_cast<long long>(a) + 1;
    const long long to = !isEven(b) ? b : static_cast<long long>(b) - 1;
    if (from <= to)
        deleteFrameRange(static_cast<int>(from), static_cast<int>(to), 2, shiftIds);
}

void ZaMotion::moveFrame(int id, int newId)
{
    const ZaFrame* frame = findFrame(id);
    if (!frame)
        return;
    // The copy must be made before deleteFrame frees the original. If newId is taken, both frames
    // stay and the moved one goes behind.
    ZaFrame copy(*frame);
    deleteFrame(id, false);
    copy.id = newId;
    insertFrame(copy);
}

void ZaMotion::copyFramesTo(int first, int last, ZaMotion& target) const
{
    if (&target == this)
        return;   // every frame would be assigned from itself
    for (int k = lowerBoundIndex(first); k < frames.count() && frames[k]->id <= last; ++k) {
        ZaFrame* existing = target.findFrame(frames[k]->id);
        if (existing)
            *existing = *frames[k];
        else
            target.insertFrame(*frames[k]);
    }
}

void ZaMotion::copyRange(ZaMotion& target, int first, int last) const
{
    const int start = findFrame(first) ? first : stepFrameId(first, 1);
    const int end = findFrame(last) ? last : stepFrameIdBack(last, 1);
    if (start == -1 || end == -1 || start > end)
        return;
    // Copies are complete before the target is emptied, so a motion can be cut down to a range of
    // itself. If no frame lies in the range, the target stays as it was.
    ZtDArray<ZaFrame*> copies;
    for (int k = lowerBoundIndex(start); k < frames.count() && frames[k]->id <= end; ++k)
        copies.append(new ZaFrame(*frames[k]));
    const int sysVars = numSysVars;
    target.deleteAllFrames();
    target.frames = copies;
    target.numSysVars = sysVars;
}

void ZaMotion::appendMotion(const ZaMotion& other, int startId)
{
    // The count is fixed before the loop, so appending a motion to itself ends after the original
    // frames.
    const int n = other.frames.count();
    if (n == 0)
        return;
    if (frames.count() == 0)
        numSysVars = other.numSysVars;
    const int firstId = other.frames[0]->id;
    for (int k = 0; k < n; ++k) {
        std::unique_ptr<ZaFrame> copy(new ZaFrame(*other.frames[k]));
        // Keeps the gaps of the source: ids 5 and 7 with startId 10 become 10 and 12.
        copy->id = startId + (copy->id - firstId);
        frames.append(copy.get());
        copy.release();
    }
}

int ZaMotion::appendMotion(const ZaMotion& other)
{
    const int start = frames.count() == 0 ? 1 : frames[frames.count() - 1]->id + 1;
    appendMotion(other, start);
    return start;
}

// Moves the frame pointers over instead of copying them, leaving the other motion without frames.
void ZaMotion::mergeMotion(ZaMotion& other)
{
    if (&other == this)
        return;
    ZtDArray<ZaFrame*> merged;
    merged.resize(frames.count() + other.frames.count());
    int i = 0;
    int j = 0;
    int m = 0;
    while (i < frames.count() && j < other.frames.count()) {
        // On equal ids the other motion's frame goes first, so findFrame returns that one
        // afterwards.
        if (other.frames[j]->id <= frames[i]->id)
            merged[m++] = other.frames[j++];
        else
            merged[m++] = frames[i++];
    }
    while (i < frames.count())
        merged[m++] = frames[i++];
    while (j < other.frames.count())
        merged[m++] = other.frames[j++];
    frames = merged;
    // Drops the pointers without deleting the frames, which now belong to this motion; otherwise
    // both destructors would free them.
    other.frames.resize(0);
    if (frames.count() > 0)
        numSysVars = frames[0]->count();
}

// ---------------------------------------------------------------- variables and tags

int ZaMotion::setNumSysVars(int n)
{
    if (n < 0)
        n = 0;
    for (int i = 0; i < frames.count(); ++i)
        frames[i]->setNumSysVars(n);
    numSysVars = n;
    return frames.count();
}

void ZaMotion::selectSysVars(const ZtArray<int>& ids)
{
    for (int i = 0; i < frames.count(); ++i)
        frames[i]->selectValues(ids);
    setNumSysVars(ids.count());
}

void ZaMotion::removeTag(const ZtStr& name)
{
    for (int i = 0; i < frames.count(); ++i)
        ZaSetTag(frames[i]->tags, name, ZtStr());
}

std::vector<ZtStr> ZaMotion::tagNames(bool skipLibraryTags) const
{
    // The set removes repeated names and gives the result in sorted order.
    std::set<ZtStr> names;
    for (int i = 0; i < frames.count(); ++i) {
        if (!frames[i]->tags)
            continue;
        for (ZaTagList::ReadRange r(*frames[i]->tags); r.begin != r.end; r.begin.next()) {
            const ZtStr& name = ZaTagList::pair(r.begin).name;
            if (skipLibraryTags && name.comparePrefix("$$") == 0)
                continue;
            names.insert(name);
        }
    }
    return std::vector<ZtStr>(names.begin(), names.end());
}

// ---------------------------------------------------------------- properties

ZtStr ZaMotion::getProperty(const ZtStr& name) const
{
    // Looks up with find because operator[] would add an entry for an unknown name.
    auto it = properties.find(name);
    return it != properties.end() ? it->second : ZtStr("");
}

void ZaMotion::setProperty(const ZtStr& name, const ZtStr& value)
{
    properties[name] = value;
}

bool ZaMotion::getFrameRate(float& rate) const
{
    return rateFromText(properties, kFrameRateName, rate);
}

bool ZaMotion::getTimecodeRate(float& rate) const
{
    return rateFromText(properties, kTimecodeRateName, rate);
}

void ZaMotion::setFrameRate(float rate)
{
    if (rate <= 0.0f)
        removeFrameRate();
    else
        properties[ZtStr(kFrameRateName)] = rateText(rate);
}

// Stores zero and negative rates too, where setFrameRate would remove the property;
// getTimecodeRate then returns false for them.
void ZaMotion::setTimecodeRate(float rate)
{
    properties[ZtStr(kTimecodeRateName)] = rateText(rate);
}

void ZaMotion::removeFrameRate()
{
    properties.erase(ZtStr(kFrameRateName));
}

void ZaMotion::removeTimecodeRate()
{
    properties.erase(ZtStr(kTimecodeRateName));
}

// ---------------------------------------------------------------- sizes

int ZaMotionSizeEstimate(int numSysVars, int numFrames)
{
    // The 4LL makes the product 64-bit before it is narrowed to int. For 10 variables and 100
    // frames it is 68 * 100 = 6800.
    return static_cast<int>((4LL * numSysVars + 28) * numFrames);
}

int ZaMotion::frameSizeEstimate() const
{
    return ZaMotionSizeEstimate(numSysVars, 1);
}

int ZaMotion::sizeEstimate() const
{
    return ZaMotionSizeEstimate(numSysVars, frames.count());
}

// ---------------------------------------------------------------- analysed frames

void ZaMotion::setAnalyzedFrame(const ZaAnalyzedFrame& analyzed)
{
    const int n = analyzed.records.count();
    // The count has to match only if frames exist. On a mismatch the error is reported and the
    // motion stays unchanged.
    if (frames.count() > 0 && n != numSysVars) {
        ZtError("The shipped analyzed frame's number of system variables (%d) does not match the "
                "current motion's number of system variables (%d).",
                n, numSysVars);
        return;
    }
    ZaFrame* existing = findFrame(analyzed.frameId);
    if (existing) {
        existing->setValuesFromRecords(analyzed.records);
        return;
    }
    // A new frame holds one value per record and the analysed frame's id.
    ZaFrame frame(analyzed.frameId, n);
    frame.setValuesFromRecords(analyzed.records);
    insertFrame(frame);
}

// ---------------------------------------------------------------- printing

std::ostream& operator<<(std::ostream& out, const ZaMotion& motion)
{
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeText(out, ZtGlobalStatus());
        out << '\n';
    }
    return out;
}
