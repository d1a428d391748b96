/*
 * Keeps the state of one animation description and the rules for copying, clearing, comparing and
 * checking it. The constructor and clear both end in a KindOwnFiles description whose single
 * timecode stream is master, and assignment is put together from clear, copyMembers, setModified
 * and a recursive copy of the sub-animations. Clients hear of changes through setModified, which
 * treats the modified and audio-changed flags as one state. The kind decides which source paths
 * count for isEmpty, motionPath, skinScaleFactor and checkReferencedFiles. A number with a
 * companion Set flag means something only while that flag is true.
 */
#include "ZaAnimData.h"

#include <memory>

#include "ZtFatal.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

// The stream every description starts with.
ZtTimecodeStream defaultStream()
{
    ZtTimecodeStream stream;
    stream.name = "master";
    stream.rate = 30.0f;
    stream.dropFrame = 0;
    return stream;
}

// With exact, the recorded times must agree as well as the texts, so two descriptions of the same
// file can differ when its time was taken at different moments. Without it only the texts count;
// two unset paths are equal, an unset and a set one are not.
bool samePath(const ZtPath& a, const ZtPath& b, bool exact)
{
    if (exact)
        return a.path() == b.path() && a.time() == b.time();
    if (a.path().isNull() || b.path().isNull())
        return a.path().isNull() == b.path().isNull();
    return a.path() == b.path();
}

bool isSet(const ZtPath& p)
{
    return !p.path().isNull();
}

// The readability test of a path, a compressed variant counting.
bool readable(const ZtPath& p)
{
    // The test writes to the global status chain, so a failure leaves an error there that the
    // caller has to keep or turn into a warning.
    return ZtCheckReadable(ZtResolveCompressedPath(p.path().chars()).chars(), ZtGlobalStatus());
}

// Being noreturn, it lets a switch branch end in a call to it without a return and without running
// into the next case.
[[noreturn]] void impossibleCase()
{
    ZtFatal("Invalid case for switch statement.");
}

}  // namespace

// The zeros in frameRate, skinUnits and audioOffset carry no meaning while their Set flags are
// false. audioChangedFlag_ takes the address of this object's own member, so the pointer must
// never be taken over from another object.
ZaAnimData::ZaAnimData()
    : kind(KindOwnFiles), frameRate(0.0f), frameRateSet(false), skinUnits(0), skinUnitsSet(false),
      replaceTransforms(false), replaceFrameOffset(false), enabledSkinsGiven(false),
      linearUnits(Inches), audioOffset(0), audioOffsetSet(false), audioEnabled(true),
      audioTimecodeRate(ZtFrameRate29_97), modified_(false), audioChanged_(false),
      audioChangedFlag_(&audioChanged_)
{
    resetTimecodeStreams();
}

// The default constructor runs first, so the object has its own flag pointer and an empty client
// list before the assignment, which therefore notifies nobody.
ZaAnimData::ZaAnimData(const ZaAnimData& other) : ZaAnimData()
{
    modified_ = other.modified_;
    *this = other;
}

ZaAnimData& ZaAnimData::operator=(const ZaAnimData& other)
{
    // Without this test clear would wipe the source before anything is copied from it.
    if (this == &other)
        return *this;
    clear();
    copyMembers(other);
    setModified(other.modified_);
    ZtList<ZaAnimData*>::ReadRange r(other.subAnimations);
    for (; r.begin != r.end; r.begin.next()) {
        // The copy constructor leads back into this operator one level down, so the whole tree is
        // duplicated and the two descriptions share no sub-animation.
        std::unique_ptr<ZaAnimData> copy(new ZaAnimData(*ZtList<ZaAnimData*>::cell(r.begin)));
        subAnimations.append(copy.release());
    }
    return *this;
}

// A member added to the class needs a line here, in clear and in the constructor; one forgotten
// here is silently lost on copying. The modified flag, the clients and the sub-animations are left
// to operator=.
void ZaAnimData::copyMembers(const ZaAnimData& o)
{
    path = o.path;
    parentBody = o.parentBody;
    kind = o.kind;
    wavefrontObj = o.wavefrontObj;
    model = o.model;
    mapping = o.mapping;
    motion = o.motion;
    scaling = o.scaling;
    frameRate = o.frameRate;
    frameRateSet = o.frameRateSet;
    emgMap = o.emgMap;
    emgData = o.emgData;
    asf = o.asf;
    amc = o.amc;
    skinUnits = o.skinUnits;
    skinUnitsSet = o.skinUnitsSet;
    htr = o.htr;
    bvh = o.bvh;
    skin = o.skin;
    replaceTransforms = o.replaceTransforms;
    replaceFrameOffset = o.replaceFrameOffset;
    additionalSkins = o.additionalSkins;
    enabledSkinsGiven = o.enabledSkinsGiven;
    enabledSkins = o.enabledSkins;
    linearUnits = o.linearUnits;
    notes = o.notes;
    audioFile = o.audioFile;
    audioOffset = o.audioOffset;
    audioOffsetSet = o.audioOffsetSet;
    audioEnabled = o.audioEnabled;
    audioTimecodeRate = o.audioTimecodeRate;
    audioChanged_ = o.audioChanged_;   // the pointer keeps pointing at this object's flag
    timecodeStreams = o.timecodeStreams;
    userData = o.userData;
}

ZaAnimData::~ZaAnimData()
{
    // Clients are told while the members still hold their values, so they can read the description
    // during this last call.
    for (int i = 0; i < clients_.count(); ++i)
        clients_[i]->animDataDestroyed(this);
    clear();
    clients_.setSize(0);
}

void ZaAnimData::deleteSubAnimations()
{
    while (subAnimations.count() != 0) {
        // remove unlinks the node and hands back its cell, a separate heap slot that holds the
        // pointer. That is why there are two deletes, one for the description and one for the
        // slot.
        ZaAnimData** cell = static_cast<ZaAnimData**>(subAnimations.remove(subAnimations.lastNode()));
        delete *cell;
        delete cell;
    }
}

// No client is notified. Since path is reset too, a caller that needs it afterwards must keep its
// own copy, as loadSubAnimationsOf does.
void ZaAnimData::clear()
{
    path = ZtStr();
    parentBody = ZtStr();
    kind = KindOwnFiles;
    deleteSubAnimations();
    wavefrontObj = ZtPath();
    model = mapping = motion = scaling = ZtPath();
    frameRate = 0.0f;
    frameRateSet = false;
    emgMap = emgData = asf = amc = ZtPath();
    skinUnits = 0;
    skinUnitsSet = false;
    htr = bvh = skin = ZtPath();
    replaceTransforms = replaceFrameOffset = false;
    additionalSkins.setSize(0);
    enabledSkinsGiven = false;
    enabledSkins.setSize(0);
    linearUnits = Inches;
    notes = ZtStr();
    audioFile = ZtPath();
    audioOffset = 0;
    audioOffsetSet = false;
    audioEnabled = true;
    audioTimecodeRate = ZtFrameRate29_97;
    resetTimecodeStreams();
    userData = ZtTaggedBlock();
}

ZaAnimData* ZaAnimData::addSubAnimation()
{
    std::unique_ptr<ZaAnimData> sub(new ZaAnimData);
    // Appending before release means that an exception from append still frees the new object. The
    // pointer handed out stays valid until the sub-animations are deleted.
    subAnimations.append(sub.get());
    return sub.release();
}

// ---------------------------------------------------------------------------------------
// Modified state and clients

void ZaAnimData::setModified(bool m)
{
    // Taken before either flag changes, because the calls below depend on the combined state. If
    // only the audio flag was set, setModified(true) sends animDataChanged but not
    // animDataBecameModified.
    const bool wasModified = modified_ || audioChanged_;
    modified_ = m;
    if (m) {
        for (int i = 0; i < clients_.count(); ++i) {
            if (!wasModified)
                clients_[i]->animDataBecameModified(this);
            clients_[i]->animDataChanged(this);
        }
        return;
    }
    *audioChangedFlag_ = false;
    // Clearing a description that was not modified is silent, so repeated calls with false cost
    // the clients nothing.
    if (!wasModified)
        return;
    for (int i = 0; i < clients_.count(); ++i) {
        clients_[i]->animDataBecameUnmodified(this);
        clients_[i]->animDataChanged(this);
    }
}

void ZaAnimData::addClient(Client* client)
{
    // Duplicates are accepted: a client added twice is called twice for each event.
    clients_.append(client);
}

void ZaAnimData::removeClient(Client* client)
{
    for (int i = 0; i < clients_.count(); ++i) {
        if (clients_[i] != client)
            continue;
        // Closing the gap by moving the later entries down keeps the order of notification: A, B,
        // C without B becomes A, C.
        for (int j = i + 1; j < clients_.count(); ++j)
            clients_[j - 1] = clients_[j];
        clients_.resize(clients_.count() - 1);
        return;
    }
}

bool ZaAnimData::hasClient(Client* client) const
{
    for (int i = 0; i < clients_.count(); ++i)
        if (clients_[i] == client)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Kinds

bool ZaAnimData::hasOwnElements() const
{
    return isSet(model) || isSet(mapping) || isSet(motion) || isSet(scaling) || isSet(emgMap) ||
           isSet(emgData);
}

bool ZaAnimData::hasASFElements() const
{
    return isSet(asf) || isSet(amc);
}

bool ZaAnimData::hasHTRElements() const
{
    // The skin path counts here and in hasBVHElements, so a description with nothing but a skin
    // answers true to both.
    return isSet(htr) || isSet(skin);
}

bool ZaAnimData::hasBVHElements() const
{
    return isSet(bvh) || isSet(skin);
}

// Both the fixed kind and the stored paths are tested, because an EMG entry stores a path without
// fixing the kind. With emgMap set and the kind still KindUnset, an ASF entry is refused through
// hasOwnElements. HTR and BVH entries are never refused here.
bool ZaAnimData::checkMixing(int entryKind) const
{
    bool refused = false;
    if (entryKind == KindOwnFiles)
        refused = kind == KindASF || hasASFElements();
    else if (entryKind == KindASF)
        refused = kind == KindOwnFiles || hasOwnElements();
    if (refused)
        ZtError("Invalid mixing of ASF, Orvan, HTR, or BVH elements.");
    return refused;
}

// A source path counts only under its own kind: an amc path in a KindHTR description does not make
// it non-empty. Frame rate, EMG paths, audio file, audio offset and user data count under every
// kind, and an offset of 0 counts once audioOffsetSet is true.
bool ZaAnimData::isEmpty() const
{
    if (kind == KindOwnFiles && (isSet(model) || isSet(mapping) || isSet(motion) || isSet(scaling)))
        return false;
    if (frameRateSet || isSet(emgData) || isSet(emgMap))
        return false;
    if (kind == KindASF && hasASFElements())
        return false;
    if (kind == KindHTR && hasHTRElements())
        return false;
    if (kind == KindBVH && hasBVHElements())
        return false;
    if (isSet(audioFile) || audioOffsetSet)
        return false;
    return userData.childCount() == 0;
}

ZtStr ZaAnimData::motionPath() const
{
    switch (kind) {
    case KindOwnFiles:
        return motion.path();
    case KindASF:
        return amc.path();
    case KindBVH:
        return bvh.path();
    default:
        return htr.path();
    }
}

void ZaAnimData::setMotionPath(const char* text)
{
    // The choice of target must stay in step with motionPath, including HTR as the answer for
    // KindUnset.
    ZtPath* target = &htr;
    if (kind == KindOwnFiles)
        target = &motion;
    else if (kind == KindASF)
        target = &amc;
    else if (kind == KindBVH)
        target = &bvh;
    // Only a different text marks the description modified. The path object is rebuilt in either
    // case, so its recorded time is not carried over even when the text is the same.
    const ZtStr value(text);
    if (value != target->path())
        setModified(true);
    *target = ZtPath(value);
}

// ---------------------------------------------------------------------------------------
// Skin factors

float ZaSkinUnitsFactor(int units, float skeletonScale)
{
    // skeletonScale is a divisor here and must not be 0. A scale of 0.5 gives the factor 2.
    if (units == SkeletonUnits)
        return 1.0f / skeletonScale;
    // This is 1 / 2.54, from centimetres to inches: 10 becomes about 3.937.
    if (units == Centimeters)
        return 0.39370078f;
    return 1.0f;
}

float ZaAnimData::skinScaleFactor(float skeletonScale) const
{
    switch (kind) {
    case KindASF:
    case KindHTR:
        // With no unit given, the result is the one SkeletonUnits would give.
        return skinUnitsSet ? ZaSkinUnitsFactor(skinUnits, skeletonScale) : 1.0f / skeletonScale;
    case KindBVH:
        // BVH lengths are taken as they stand when no skin unit is given.
        if (!skinUnitsSet)
            return 1.0f;
        // readEntry reports this pair as an error while reading; asking for a factor with it set
        // ends the program.
        if (skinUnits == SkeletonUnits)
            impossibleCase();
        return ZaSkinUnitsFactor(skinUnits, skeletonScale);
    case KindOwnFiles:
        // The system's own formats have no skin factor, so callers must look at the kind before
        // they ask.
        impossibleCase();
    default:
        return 1.0f;
    }
}

// ---------------------------------------------------------------------------------------
// Timecode streams

ZtTimecodeStream* ZaAnimData::findTimecodeStream(const ZtStr& name)
{
    // The first match wins. The result points into the array and must not be kept across a call
    // that appends to or resets the streams.
    for (int i = 0; i < timecodeStreams.count(); ++i)
        if (timecodeStreams[i].name == name)
            return &timecodeStreams[i];
    return nullptr;
}

const ZtTimecodeStream* ZaAnimData::findTimecodeStream(const ZtStr& name) const
{
    return const_cast<ZaAnimData*>(this)->findTimecodeStream(name);
}

void ZaAnimData::resetTimecodeStreams()
{
    timecodeStreams.setSize(0);
    timecodeStreams.append(defaultStream());
}

bool ZaAnimData::hasDefaultTimecodeStreams() const
{
    return timecodeStreams.count() == 1 && timecodeStreams[0] == defaultStream();
}

void ZaAnimData::setTimecodeStreams(const ZtArray<ZtTimecodeStream>& streams)
{
    // Streams are compared position by position, so the same streams in another order count as a
    // change.
    bool same = streams.count() == timecodeStreams.count();
    for (int i = 0; same && i < streams.count(); ++i)
        same = streams[i] == timecodeStreams[i];
    if (same)
        return;
    // An empty list stands for the default set; when that is already in place, nothing changes and
    // no client is called.
    if (streams.count() == 0 && hasDefaultTimecodeStreams())
        return;
    setModified(true);
    resetTimecodeStreams();
    for (int i = 0; i < streams.count(); ++i) {
        // resetTimecodeStreams has just stored a master, so the lookup cannot be null. The given
        // master overwrites it at index 0 and the others follow in order: A, master is stored as
        // master, A. A list without a master keeps the default one.
        if (streams[i].name == "master")
            *findTimecodeStream("master") = streams[i];
        else
            timecodeStreams.append(streams[i]);
    }
}

bool ZaAnimData::setMasterStreamFields(bool flag, float value)
{
    ZtTimecodeStream* master = findTimecodeStream("master");
    if (!master)
        return false;
    master->auxFlag = flag;
    master->auxValue = value;
    return true;
}

// ---------------------------------------------------------------------------------------
// Comparison and file checks

bool ZaAnimData::isEqual(const ZaAnimData& o, bool withSubAnimations, bool withPath, bool withUserData,
                         bool exactPaths, bool withModified) const
{
    if (this == &o)
        return true;
    if (withPath && path != o.path)
        return false;
    if (parentBody != o.parentBody || kind != o.kind)
        return false;
    if (withModified && modified_ != o.modified_)
        return false;
    if (withSubAnimations) {
        if (subAnimations.count() != o.subAnimations.count())
            return false;
        ZtList<ZaAnimData*>::ReadRange a(subAnimations);
        ZtList<ZaAnimData*>::ReadRange b(o.subAnimations);
        // The caller's switches hold for this level only; sub-animations are compared with all of
        // them on. The counts were found equal above, so b needs no end test.
        for (; a.begin != a.end; a.begin.next(), b.begin.next())
            if (!ZtList<ZaAnimData*>::cell(a.begin)->isEqual(*ZtList<ZaAnimData*>::cell(b.begin), true,
                                                             true, true, true, true))
                return false;
    }
    const ZtPath* first[] = {&wavefrontObj, &model, &mapping, &motion, &scaling};
    const ZtPath* firstOther[] = {&o.wavefrontObj, &o.model, &o.mapping, &o.motion, &o.scaling};
    for (int i = 0; i < 5; ++i)
        if (!samePath(*first[i], *firstOther[i], exactPaths))
            return false;
    // A value behind a false flag is ignored: two unset frame rates are equal whatever number is
    // left in them.
    if (frameRateSet != o.frameRateSet || (frameRateSet && frameRate != o.frameRate))
        return false;
    const ZtPath* second[] = {&emgMap, &emgData, &asf, &amc};
    const ZtPath* secondOther[] = {&o.emgMap, &o.emgData, &o.asf, &o.amc};
    for (int i = 0; i < 4; ++i)
        if (!samePath(*second[i], *secondOther[i], exactPaths))
            return false;
    if (skinUnitsSet != o.skinUnitsSet || (skinUnitsSet && skinUnits != o.skinUnits))
        return false;
    if (!samePath(htr, o.htr, exactPaths) || !samePath(bvh, o.bvh, exactPaths) ||
        !samePath(skin, o.skin, exactPaths))
        return false;
    if (linearUnits != o.linearUnits || notes != o.notes)
        return false;
    // The time of the audio file is compared even when exactPaths is false.
    if (audioFile.path() != o.audioFile.path() || audioFile.time() != o.audioFile.time())
        return false;
    if (audioOffsetSet != o.audioOffsetSet || (audioOffsetSet && audioOffset != o.audioOffset))
        return false;
    if (audioEnabled != o.audioEnabled || audioTimecodeRate != o.audioTimecodeRate)
        return false;
    if (timecodeStreams.count() != o.timecodeStreams.count())
        return false;
    for (int i = 0; i < timecodeStreams.count(); ++i)
        if (timecodeStreams[i] != o.timecodeStreams[i])
            return false;
    if (enabledSkinsGiven != o.enabledSkinsGiven || enabledSkins.count() != o.enabledSkins.count())
        return false;
    for (int i = 0; i < enabledSkins.count(); ++i)
        if (enabledSkins[i] != o.enabledSkins[i])
            return false;
    if (withUserData) {
        if (userData.childCount() != o.userData.childCount())
            return false;
        for (int i = 0; i < userData.childCount(); ++i)
            if (*userData.child(i) != *o.userData.child(i))
                return false;
    }
    return true;
}

bool ZaAnimData::checkReferencedFiles(bool motionMayBeMissing) const
{
    // A failing motion (or AMC) may be excused: the error of its test becomes a warning,
    // never one that was there before.
    auto test = [&](const ZtPath& p, bool excusable) {
        // Taken before the read test, so that failed() below speaks of this test and not of an
        // earlier error.
        const ZtStatusMark mark;
        if (!isSet(p) || readable(p))
            return true;
        if (excusable && motionMayBeMissing) {
            if (ZtStatus* newest = ZtGlobalStatus().latest())
                if (mark.failed())
                    newest->setWarning();
            return true;
        }
        return false;
    };
    if (kind == KindOwnFiles) {
        // The first file that fails ends the check before the sub-animations are looked at.
        if (!test(model, false) || !test(mapping, false) || !test(motion, true) || !test(scaling, false))
            return false;
    } else if (kind == KindASF) {
        if (!test(asf, false) || !test(amc, true))
            return false;
    } else if (kind == KindBVH) {
        if (!test(bvh, false))
            return false;
    } else if (!test(htr, false)) {
        return false;
    }
    bool result = true;
    ZtList<ZaAnimData*>::ReadRange r(subAnimations);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaAnimData* sub = ZtList<ZaAnimData*>::cell(r.begin);
        // An unreadable sub-animation file does not end the loop, so the ones after it are still
        // tested and reported.
        if (!sub->path.isNull() && !ZtCheckReadable(sub->path.chars(), ZtGlobalStatus())) {
            result = false;
            continue;
        }
        if (!sub->checkReferencedFiles(motionMayBeMissing) && !sub->path.isNull()) {
            ZtError("Unable to read \"%s\".", sub->path.chars());
            result = false;
        }
    }
    return result;
}

int ZaAnimData::animationCount() const
{
    // A description with two sub-animations, one of which has one of its own, gives 1 + 1 + 2 = 4.
    int n = 1;
    ZtList<ZaAnimData*>::ReadRange r(subAnimations);
    for (; r.begin != r.end; r.begin.next())
        n += ZtList<ZaAnimData*>::cell(r.begin)->animationCount();
    return n;
}

void ZaAnimData::updateModificationTimes()
{
    // The two lists follow the reader, which looks up model, motion, AMC, HTR, BVH and skin times
    // with compressed variants and the mapping, scaling, EMG and ASF times without. If they drift
    // apart, the recorded times can differ and an exact isEqual fails for unchanged files.
    ZtPath* resolved[] = {&model, &motion, &amc, &htr, &bvh, &skin};
    for (ZtPath* p : resolved)
        if (isSet(*p))
            p->updateTime(true);
    ZtPath* plain[] = {&wavefrontObj, &mapping, &scaling, &emgData, &emgMap, &asf};
    for (ZtPath* p : plain)
        if (isSet(*p))
            p->updateTime(false);
}
