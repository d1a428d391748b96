/*
 * Holds the working part of a motion file's header: defaults, deep copies, lookups, edits and
 * comparison of its streams, scales, offsets, constants and skeletons. Per-body entries are found
 * by body name, and an entry with a null body is the default one. Order matters in places: the
 * version gates skeleton loading and the default entries, and the default offsets also need
 * resolvedUnits, whose values ZaAMCResolveUnits works out from the header and a skeleton. Problems
 * go to the global status chain, and the two check functions return true when they found an error,
 * not when the header passed.
 */
#include "ZaAMCHeader.h"

#include <cmath>
#include <sstream>

#include "ZaASFDocument.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"
#include "ZtStrMatcher.h"

// The axis order starts as 1, 2, 3, so the axis numbers count from one, not zero. The array is
// sized first because the element writes do not grow it.
ZaAMCRotateOffset::ZaAMCRotateOffset()
{
    order.setSize(3);
    order[0] = 1;
    order[1] = 2;
    order[2] = 3;
}

// referenceWriteMode is set here because clear() leaves it alone; a header that is cleared for a
// new read therefore keeps the mode it was given.
ZaAMCHeader::ZaAMCHeader() : referenceWriteMode(0)
{
    clear();
}

// Members are brought to their defaults before the assignment, since operator= deletes the old
// constants and replaces the old skeletons and needs valid, empty ones to start from.
ZaAMCHeader::ZaAMCHeader(const ZaAMCHeader& other) : referenceWriteMode(0)
{
    clear();
    *this = other;
}

// The constant lists hold raw pointers, so clear() has to run here to delete the constants;
// destroying the lists alone would leak them.
ZaAMCHeader::~ZaAMCHeader()
{
    clear();
}

// Puts the header into the state of a file that states nothing. The version falls back to 1.1,
// which is below the 2.1 that loadASFReferences and the setDefault methods ask for, so these do
// nothing until a newer version is set.
void ZaAMCHeader::clear()
{
    comment.reset();
    version = 1.1f;
    name.reset();
    documentation.reset();
    asfPath.reset();
    asfReferenceText.reset();
    // A negative rate stands for "not stated", since zero and above could be read as a value.
    samplesPerSecond = -1.0f;
    sampleOffset = 0;
    // The unknown flags decide whether start and end mean anything; the zeros only give the unused
    // numbers a fixed value, so that two cleared headers compare equal.
    startUnknown = true;
    start = 0.0f;
    end = 0.0f;
    endUnknown = true;
    framesPerSecond = 0.0f;
    // Unit 0 means the file named no unit. ZaAMCResolveUnits tests for it and then turns to the
    // skeleton's units, so a default with a real unit here would hide those.
    massUnits = ZaASFUnits(1.0f, true, 0);
    lengthUnits = ZaASFUnits(1.0f, true, 0);
    angleUnits = ZaASFUnits(1.0f, true, 0);
    resolvedUnits.reset();
    dataMode = 0;
    timecodeSpecs.clear();
    asfDocument.reset();
    referenceASF.reset();
    referenceBasePath.reset();
    scaleFactors.clear();
    asfScaleSections.clear();
    translateOffsets.clear();
    rotateOffsets.clear();
    ZaAMCDeleteConstants(constants);
    ZaAMCDeleteConstants(constantOverrides);
}

// Makes a deep copy: resolved units, both skeletons and the constants are cloned, so the two
// headers can be changed or destroyed independently. A member added to the class must be added
// here as well as in clear() and, if it matters for equality, in differences().
ZaAMCHeader& ZaAMCHeader::operator=(const ZaAMCHeader& other)
{
    if (this == &other)
        return *this;
    comment = other.comment;
    version = other.version;
    name = other.name;
    documentation = other.documentation;
    asfPath = other.asfPath;
    asfReferenceText = other.asfReferenceText;
    samplesPerSecond = other.samplesPerSecond;
    sampleOffset = other.sampleOffset;
    startUnknown = other.startUnknown;
    start = other.start;
    end = other.end;
    endUnknown = other.endUnknown;
    framesPerSecond = other.framesPerSecond;
    massUnits = other.massUnits;
    lengthUnits = other.lengthUnits;
    angleUnits = other.angleUnits;
    // A null source must give a null copy, because a null resolvedUnits is what tells the default
    // offset setters that the units are not settled yet.
    resolvedUnits.reset(other.resolvedUnits ? new ZaAMCResolvedUnits(*other.resolvedUnits) : nullptr);
    dataMode = other.dataMode;
    timecodeSpecs = other.timecodeSpecs;
    asfDocument.reset(other.asfDocument ? new ZaASFDocument(*other.asfDocument) : nullptr);
    referenceASF.reset(other.referenceASF ? new ZaASFDocument(*other.referenceASF) : nullptr);
    referenceWriteMode = other.referenceWriteMode;
    referenceBasePath = other.referenceBasePath;
    scaleFactors = other.scaleFactors;
    asfScaleSections = other.asfScaleSections;
    translateOffsets = other.translateOffsets;
    rotateOffsets = other.rotateOffsets;
    // The clones are made in a temporary list before the old constants are deleted. Assigning the
    // list hands over the pointers, so clear() must merely forget them: constants owns them from
    // here on, and the second round has to start from an empty list to keep them out of
    // constantOverrides.
    ZaAMCConstantList copies;
    ZaAMCCloneConstants(copies, other.constants);
    ZaAMCDeleteConstants(constants);
    constants = copies;
    copies.clear();
    ZaAMCCloneConstants(copies, other.constantOverrides);
    ZaAMCDeleteConstants(constantOverrides);
    constantOverrides = copies;
    return *this;
}

// ----------------------------------------------------------------------------------------
// Frame range and lookups

void ZaAMCHeader::getFrameRange(ZaAMCFrameRange& range) const
{
    range.documentation = documentation.str();
    range.startUnknown = startUnknown;
    range.endUnknown = endUnknown;
    // An unknown end of the range is given out as 0, whatever number is stored behind the flag,
    // and a rate of zero or less also comes out as 0. Callers must look at the flags to tell frame
    // 0 from an unknown one.
    range.start = startUnknown ? 0.0f : start;
    range.end = endUnknown ? 0.0f : end;
    range.framesPerSecond = framesPerSecond > 0.0f ? framesPerSecond : 0.0f;
}

// With both ends unknown the stored numbers and the rate are wiped, and the rate in the given
// range is ignored. With one end unknown, just its flag is set: for a known start of 10 and an
// unknown end, start becomes 10 while the old number in end stays and getFrameRange hides it.
void ZaAMCHeader::setFrameRange(const ZaAMCFrameRange& range)
{
    documentation = range.documentation;
    if (range.startUnknown && range.endUnknown) {
        startUnknown = endUnknown = true;
        start = end = 0.0f;
        framesPerSecond = 0.0f;
        return;
    }
    startUnknown = range.startUnknown;
    if (!range.startUnknown)
        start = range.start;
    endUnknown = range.endUnknown;
    if (!range.endUnknown)
        end = range.end;
    framesPerSecond = range.framesPerSecond;
}

// Gives the first stream of that name, with its position in index when the caller asks for one, or
// null and -1. The pointer leads into timecodeSpecs itself, so adding or erasing streams makes it
// invalid.
ZaAMCTimecodeSpec* ZaAMCHeader::findTimecodeSpec(const ZtStr& streamName, int* index)
{
    for (size_t i = 0; i < timecodeSpecs.size(); ++i)
        if (timecodeSpecs[i].name == streamName) {
            if (index)
                *index = static_cast<int>(i);
            return &timecodeSpecs[i];
        }
    if (index)
        *index = -1;
    return nullptr;
}

// The position from findTimecodeSpec is used for the erase, since the pointer it returns says
// nothing about the place in the list.
bool ZaAMCHeader::removeTimecodeSpec(const ZtStr& streamName)
{
    int index = -1;
    if (!findTimecodeSpec(streamName, &index))
        return false;
    timecodeSpecs.erase(timecodeSpecs.begin() + index);
    return true;
}

namespace {

// Shared lookup for the lists whose elements have a body. The first match wins and stays owned by
// the list; passing a null string asks for the default entry.
template <class T>
T* findByBody(const ZtList<T>& list, const ZtStr& body)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i]->body == body)
            return list[i];
    return nullptr;
}

template <class T>
bool removeByBody(ZtList<T>& list, const ZtStr& body)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i]->body == body) {
            // The list gives up the element without destroying it, so it is deleted here, cast
            // back to its own type so that the right destructor runs. Returning at once also means
            // the shifted positions are never used by the loop.
            delete static_cast<T*>(list.remove(i));
            return true;
        }
    return false;
}

}  // namespace

ZaAMCScaleFactor* ZaAMCHeader::findScaleFactor(const ZtStr& body) const { return findByBody(scaleFactors, body); }
ZaAMCTranslateOffset* ZaAMCHeader::findTranslateOffset(const ZtStr& body) const
{
    return findByBody(translateOffsets, body);
}
ZaAMCRotateOffset* ZaAMCHeader::findRotateOffset(const ZtStr& body) const { return findByBody(rotateOffsets, body); }
bool ZaAMCHeader::removeScaleFactor(const ZtStr& body) { return removeByBody(scaleFactors, body); }
bool ZaAMCHeader::removeTranslateOffset(const ZtStr& body) { return removeByBody(translateOffsets, body); }
bool ZaAMCHeader::removeRotateOffset(const ZtStr& body) { return removeByBody(rotateOffsets, body); }

void ZaAMCHeader::deleteASFDocument() { asfDocument.reset(); }
void ZaAMCHeader::deleteReferenceASF() { referenceASF.reset(); }
void ZaAMCHeader::setASFDocument(const ZaASFDocument& asf) { asfDocument.reset(new ZaASFDocument(asf)); }
void ZaAMCHeader::setReferenceASF(const ZaASFDocument& asf) { referenceASF.reset(new ZaASFDocument(asf)); }

// Loads the skeleton named by path and the one held as text. Both old ones are dropped first, so a
// failure never leaves a skeleton from an earlier load. If the path fails, the text is not tried;
// if the text fails, the skeleton from the path stays.
void ZaAMCHeader::loadASFReferences()
{
    asfDocument.reset();
    referenceASF.reset();
    if (version < 2.1f)
        return;
    if (asfPath.isSet()) {
        // The skeleton is read into a local owner and moved into the member only after success, so
        // a half-read document is freed on the early return and never seen by others.
        std::unique_ptr<ZaASFDocument> asf(new ZaASFDocument);
        asf->readFile(asfPath.text().c_str());
        // The read returns no result of its own; the newest entry on the global chain tells
        // whether it failed. The message added next gives the context on top of the reader's own
        // error.
        if (ZtLastStatusIsError()) {
            ZtGlobalStatus().error("Unable to read the ASF file specified in the AMC.");
            return;
        }
        asfDocument = std::move(asf);
    }
    if (asfReferenceText.isSet()) {
        std::unique_ptr<ZaASFDocument> asf(new ZaASFDocument);
        std::istringstream in(asfReferenceText.text());
        // The classic locale keeps the decimal point a point; under a global locale with decimal
        // commas, numbers such as 0.5 in the text would be misread.
        in.imbue(std::locale::classic());
        asf->read(in, referenceBasePath.str());
        if (ZtLastStatusIsError()) {
            ZtGlobalStatus().error("Unable to read ASF reference specified in the AMC.");
            return;
        }
        referenceASF = std::move(asf);
    }
}

// ----------------------------------------------------------------------------------------
// Constants

ZaAMCConstant* ZaAMCHeader::findConstant(const ZtStr& constName, const ZtStr& node) const
{
    return ZaAMCFindConstant(constants, constName, node);
}

namespace {

// The part of the name before its first dot: "speed.type" gives "speed", the constant that the
// attribute describes.
ZtStr baseOf(const ZaAMCConstant& c)
{
    int dot = 0;
    c.name.find('.', &dot);
    return c.name.substring(0, dot);
}

}  // namespace

// Compares the constants with their declared types and returns true at the first mismatch, after
// reporting it. A constant "speed.type" with the value "int" demands that "speed" on the same node
// is not a string. A declaration without its constant is passed over, and so is a declared type
// other than the four tested here.
bool ZaAMCHeader::checkConstantTypes() const
{
    ZtStatusChain& status = ZtGlobalStatus();
    for (const ZaAMCConstant* attr : constants) {
        if (!attr->isTypeAttribute())
            continue;
        // This test has to come before the cast to ZaAMCStrConstant below, which is valid just for
        // string constants.
        if (!attr->isString()) {
            status.error("Value for \"%s\" must be a double quoted string.", attr->name.chars());
            return true;
        }
        const ZtStr base = baseOf(*attr);
        if (base.length() == 0)
            continue;
        const ZaAMCConstant* c = findConstant(base, attr->node);
        if (!c)
            continue;
        const ZtStr& type = static_cast<const ZaAMCStrConstant*>(attr)->value;
        if ((type == "int" || type == "float" || type == "double") && c->isString()) {
            if (c->node.isNull())
                status.error("Expecting numeric value for constant \"%s\".", base.chars());
            else
                status.error("Expecting numeric value for \"%s\" constant \"%s\".", c->node.chars(), base.chars());
            return true;
        }
        // A boolean may be given as a number, which passes unchecked; given as a string it must be
        // one of the four words.
        if (type == "boolean" && c->isString()) {
            const ZtStr& v = static_cast<const ZaAMCStrConstant*>(c)->value;
            if (!(v == "true" || v == "false" || v == "yes" || v == "no")) {
                // A null string has no characters to print, so the message shows it as empty.
                const char* text = v.isNull() ? "" : v.chars();
                if (c->node.isNull())
                    status.error("Invalid boolean value \"%s\" for constant \"%s\".", text, base.chars());
                else
                    status.error("Invalid boolean value \"%s\" for \"%s\" constant \"%s\".", text, c->node.chars(),
                                 base.chars());
                return true;
            }
        }
    }
    return false;
}

// The text of the "name.type" constant on the node, as written in the file. A null result means
// undeclared, or declared by something that is not a string; constantType and mergeConstants rely
// on that to tell the cases apart.
ZtStr ZaAMCHeader::declaredConstantType(const ZtStr& constName, const ZtStr& node) const
{
    if (constName.isNull())
        return ZtStr();
    const ZaAMCConstant* attr = findConstant(constName + ".type", node);
    if (!attr || !attr->isString())
        return ZtStr();
    return static_cast<const ZaAMCStrConstant*>(attr)->value;
}

// Reduces a constant's type to "string", "float", "int" or "boolean", with null when the constant
// does not exist. The declaration wins over the stored form: "double" is given as "float", and an
// unfamiliar word as "string" even if the value is a number. Without a declaration the stored form
// decides.
ZtStr ZaAMCHeader::constantType(const ZtStr& constName, const ZtStr& node) const
{
    const ZaAMCConstant* c = findConstant(constName, node);
    if (!c)
        return ZtStr();
    // A type attribute is answered from its own value, so no lookup is made for a type of the
    // type, such as "speed.type.type".
    if (c->isTypeAttribute())
        return ZtStr(c->isString() ? "string" : "float");
    const ZtStr declared = declaredConstantType(constName, node);
    if (!declared.isNull()) {
        if (declared == "float" || declared == "double")
            return ZtStr("float");
        if (declared == "boolean")
            return ZtStr("boolean");
        if (declared == "int")
            return ZtStr("int");
        return ZtStr("string");
    }
    return ZtStr(c->isString() ? "string" : "float");
}

bool ZaAMCHeader::removeConstant(const ZtStr& constName, const ZtStr& node)
{
    ZaAMCConstant* c = findConstant(constName, node);
    if (!c)
        return false;
    ZaAMCRemoveConstant(constants, c);
    return true;
}

// Removes the constant and the first attribute found for it on that node; true when either was
// there.
bool ZaAMCHeader::removeConstantAndAttribute(const ZtStr& constName, const ZtStr& node)
{
    bool removed = false;
    // The dot belongs to the prefix: without it, removing "speed" would also match
    // "speedLimit.type".
    const ZtStr prefix = constName + ".";
    for (ZaAMCConstant* c : constants)
        if (c->node == node && !c->name.isNull() && c->name.comparePrefix(prefix.chars()) == 0) {
            ZaAMCRemoveConstant(constants, c);
            removed = true;
            // The removal changes the list being walked, so the loop must end here before its
            // iterator is used again.
            break;
        }
    // removeConstant stands first so that it is called even when an attribute was already removed;
    // the other way round, the short circuit would leave the constant behind.
    return removeConstant(constName, node) || removed;
}

bool ZaAMCHeader::removeNodeConstants(const ZtStr& node)
{
    // Matches are gathered first and removed afterwards, because removing inside the loop would
    // upset the iteration over the same list. The override removals below work the same way.
    ZaAMCConstantList doomed;
    for (ZaAMCConstant* c : constants)
        if (c->node == node)
            doomed.push_back(c);
    const bool any = !doomed.empty();
    ZaAMCRemoveConstants(constants, doomed);
    return any;
}

// Drops the node's constants, then adds clones of the given ones, which keep the node they carry
// and are not checked against the argument. The list must not point at this header's own constants
// for the node, as those are gone before the cloning starts.
bool ZaAMCHeader::replaceNodeConstants(const ZaAMCConstantList& list, const ZtStr& node)
{
    bool changed = removeNodeConstants(node);
    for (const ZaAMCConstant* c : list) {
        constants.push_back(c->clone());
        changed = true;
    }
    return changed;
}

// Adds clones of the constants not yet here and combines those that are. Where both are strings,
// replace takes over the new value; otherwise the two are joined, so "left" and "right" become
// "left|right". If either one is a number, the existing constant stays as it is. True when
// something changed.
bool ZaAMCHeader::mergeConstants(const ZaAMCConstantList& list, bool replace)
{
    bool changed = false;
    for (const ZaAMCConstant* c : list) {
        ZaAMCConstant* e = findConstant(c->name, c->node);
        if (!e) {
            constants.push_back(c->clone());
            changed = true;
            continue;
        }
        if (!e->isString() || !c->isString())
            continue;
        auto* es = static_cast<ZaAMCStrConstant*>(e);
        const auto* cs = static_cast<const ZaAMCStrConstant*>(c);
        if (replace) {
            const bool differs = es->name != cs->name || es->node != cs->node || es->value != cs->value;
            es->value = cs->value;
            es->node = cs->node;
            changed = changed || differs;
        } else {
            // Type attributes are not joined, since "int|int" would no longer be a type that
            // checkConstantTypes knows.
            if (es->isTypeAttribute())
                continue;
            // Joining makes sense for free text only: a string declared as boolean would turn from
            // "yes" into "yes|no", which checkConstantTypes rejects.
            const ZtStr declared = declaredConstantType(es->name, es->node);
            if (!declared.isNull() && declared != "string")
                continue;
            // Null values count as empty text, so joining null with "b" gives "|b"; the separator
            // is kept in that case too.
            const ZtStr merged = (es->value.isNull() ? ZtStr("") : es->value) + "|" +
                                 (cs->value.isNull() ? ZtStr("") : cs->value);
            const bool differs = es->value != merged;
            es->value = merged;
            changed = changed || differs;
        }
    }
    return changed;
}

bool ZaAMCHeader::removeConstantOverride(const ZtStr& constName, const ZtStr& node)
{
    ZaAMCConstantList doomed;
    for (ZaAMCConstant* c : constantOverrides)
        if (c->name == constName && c->node == node)
            doomed.push_back(c);
    const bool any = !doomed.empty();
    ZaAMCRemoveConstants(constantOverrides, doomed);
    return any;
}

bool ZaAMCHeader::removeNodeOverrides()
{
    ZaAMCConstantList doomed;
    for (ZaAMCConstant* c : constantOverrides)
        if (!c->node.isNull())
            doomed.push_back(c);
    const bool any = !doomed.empty();
    ZaAMCRemoveConstants(constantOverrides, doomed);
    return any;
}

void ZaAMCHeader::overrideNodes(std::vector<ZtStr>& out) const
{
    ZaAMCConstantNodes(constantOverrides, out);
}

bool ZaAMCHeader::deleteConstants()
{
    const bool any = !constants.empty();
    ZaAMCDeleteConstants(constants);
    return any;
}

bool ZaAMCHeader::deleteConstantOverrides()
{
    const bool any = !constantOverrides.empty();
    ZaAMCDeleteConstants(constantOverrides);
    return any;
}

// ----------------------------------------------------------------------------------------
// :asf-scale groups

ZaAMCASFScaleSection* ZaAMCHeader::findASFScaleSection(const ZtStr& root)
{
    return findByBody(asfScaleSections, root);
}

ZaAMCASFScaleSection* ZaAMCHeader::findASFScaleSectionFor(const ZtStr& entryName)
{
    for (int i = 0; i < asfScaleSections.count(); ++i)
        if (asfScaleSections[i]->findScale(entryName))
            return asfScaleSections[i];
    return nullptr;
}

bool ZaAMCHeader::hasASFScaling() const
{
    for (int i = 0; i < asfScaleSections.count(); ++i)
        if (asfScaleSections[i]->hasScaling())
            return true;
    return false;
}

bool ZaAMCHeader::hasASFScaleEntries() const
{
    for (int i = 0; i < asfScaleSections.count(); ++i)
        if (!asfScaleSections[i]->entries.empty())
            return true;
    return false;
}

// Removes a root's scale section without losing the bone entries in it. The default section, when
// it has entries, stays and just has its factor set back to 1. A named section hands its entries
// to the default section and is then deleted together with its own factor. False when there is no
// such section.
bool ZaAMCHeader::removeASFScaleSection(const ZtStr& root)
{
    int index = -1;
    for (int i = 0; i < asfScaleSections.count() && index < 0; ++i)
        if (asfScaleSections[i]->body == root)
            index = i;
    if (index < 0)
        return false;
    ZaAMCASFScaleSection* section = asfScaleSections[index];
    if (!section->entries.empty() && section->body.isNull()) {
        section->factor = 1.0f;
        return true;
    }
    if (!section->entries.empty()) {
        // The default section is created when missing, so the entries have a place to go before
        // their old section is deleted.
        ZaAMCASFScaleSection* global = defaultASFScaleSection();
        if (!global) {
            asfScaleSections.append(ZaAMCASFScaleSection());
            global = asfScaleSections[asfScaleSections.count() - 1];
        }
        for (const ZaAMCASFScale& e : section->entries)
            global->entries.push_back(e);
    }
    // The section is found again by its address, so the removal does not depend on the position
    // taken before the append above.
    for (int i = 0; i < asfScaleSections.count(); ++i)
        if (asfScaleSections[i] == section) {
            delete static_cast<ZaAMCASFScaleSection*>(asfScaleSections.remove(i));
            break;
        }
    return true;
}

// Keeps the rule that a body has at most one section, which lookups by body depend on since they
// stop at the first match. A duplicate is reported and not added, and the result is false.
bool ZaAMCHeader::addASFScaleSection(const ZaAMCASFScaleSection& section)
{
    if (findASFScaleSection(section.body)) {
        if (section.body.isNull())
            ZtGlobalStatus().error("A global scale factor can only be specified once.");
        else
            ZtGlobalStatus().error("A scale factor for %s has been specified more than once.", section.body.chars());
        return false;
    }
    asfScaleSections.append(section);
    return true;
}

bool ZaAMCHeader::checkASFScaleNames() const
{
    // One set serves all the sections, so a name repeated within a single section is reported too.
    // True means a duplicate was found.
    std::set<ZtStr> seen;
    for (int i = 0; i < asfScaleSections.count(); ++i)
        for (const ZaAMCASFScale& e : asfScaleSections[i]->entries)
            if (!seen.insert(e.name).second) {
                ZtGlobalStatus().error("Bone \"%s\" is specified in more than one :asf-scale sections.",
                                       e.name.isNull() ? "" : e.name.chars());
                return true;
            }
    return false;
}

bool ZaAMCHeader::removeASFScaleEntries(const ZtArray<ZtStr>& names)
{
    bool removed = false;
    for (int n = 0; n < names.count(); ++n)
        for (int i = 0; i < asfScaleSections.count(); ++i)
            if (asfScaleSections[i]->removeScale(names[n]))
                removed = true;
    return removed;
}

namespace {

// The root a node belongs to: itself for a root; for a bone the root of its topmost
// bone, the walk bounded by the number of bones. Null when there is none.
const ZaASFRoot* rootOf(const ZaASFDocument& asf, const ZaASFNode& node)
{
    if (node.isRoot())
        return static_cast<const ZaASFRoot*>(&node);
    if (!node.isBone())
        return nullptr;
    const ZaASFBone* bone = static_cast<const ZaASFBone*>(&node);
    for (int steps = 0; bone->parent; ++steps) {
        // A chain without a loop cannot climb more often than there are bones. With 3 bones, a
        // walk that comes to step 4 must have passed some bone twice.
        if (steps > asf.bones.count())
            return nullptr;   // the parent links form a cycle
        bone = bone->parent;
    }
    // The root is taken from the topmost bone; the root links of the bones below it are not
    // consulted.
    return bone->root;
}

}  // namespace

// Writes each entry into the section of the root its node hangs from, or into the default section
// when that root has none, creating the default if needed. Names that are null, not in the
// skeleton or without a root are skipped without a message. True when an entry was added or really
// differs from the one it replaces.
bool ZaAMCHeader::setASFScales(const ZaASFDocument& asf, const std::vector<ZaAMCASFScale>& entries)
{
    bool changed = false;
    for (const ZaAMCASFScale& entry : entries) {
        const ZaASFNode* node = entry.name.isNull() ? nullptr : asf.findNode(entry.name.chars());
        const ZaASFRoot* root = node ? rootOf(asf, *node) : nullptr;
        if (!root)
            continue;
        ZaAMCASFScaleSection* section = findASFScaleSection(root->nameOrNull());
        if (!section)
            section = defaultASFScaleSection();
        if (!section) {
            asfScaleSections.append(ZaAMCASFScaleSection());
            section = asfScaleSections[asfScaleSections.count() - 1];
        }
        if (ZaAMCASFScale* found = section->findScale(entry.name)) {
            if (found->differsFrom(entry))
                changed = true;
            *found = entry;
        } else {
            section->entries.push_back(entry);
            changed = true;
        }
    }
    return changed;
}

// The vector owns its operations. It is emptied after the deletes so that no dangling pointers
// stay behind and a second call does nothing.
void ZaDeleteScaleOperations(std::vector<ZaAMCASFScale::ScaleOperation*>& operations)
{
    for (ZaAMCASFScale::ScaleOperation* op : operations)
        delete op;
    operations.clear();
}

// ----------------------------------------------------------------------------------------
// Comparison

namespace {

bool sameUnits(const ZaASFUnits& a, const ZaASFUnits& b)
{
    return a.factor == b.factor && a.multiply == b.multiply && a.unit == b.unit;
}

bool sameStream(const ZaAMCTimecodeSpec& a, const ZaAMCTimecodeSpec& b)
{
    // The stored rate and drop-frame value are compared even where both sides mark them unknown.
    return a.name == b.name && a.rateUnknown == b.rateUnknown && a.rate == b.rate &&
           a.dropFrameUnknown == b.dropFrameUnknown && a.dropFrame == b.dropFrame && a.bodies == b.bodies;
}

// Compares names and nodes pairwise in list order; values play no part. Two headers whose
// constants differ in value alone therefore show no difference here, while the same constants in
// another order do.
bool sameConstantKeys(const ZaAMCConstantList& a, const ZaAMCConstantList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i]->name != b[i]->name || a[i]->node != b[i]->node)
            return false;
    return true;
}

// 0 no difference, 1 only by entries at the default, 2 a real difference. Entries are
// matched by body in both directions.
template <class T, class Equal, class IsDefault>
int compareByBody(const ZtList<T>& a, const ZtList<T>& b, Equal equal, IsDefault isDefault)
{
    // The walk goes both ways because an entry missing from one list is noticed only from the
    // other. With a default scale of 1 in one list and nothing in the other the result is 1; with
    // a scale of 2 it is 2.
    int result = 0;
    auto oneWay = [&](const ZtList<T>& from, const ZtList<T>& in) {
        for (int i = 0; i < from.count(); ++i) {
            const T* e = from[i];
            const T* match = findByBody(in, e->body);
            if (match) {
                if (!equal(*e, *match))
                    result = 2;
            } else if (isDefault(*e)) {
                // Taking the maximum keeps a real difference found earlier from being lowered to
                // 1.
                result = std::max(result, 1);
            } else {
                result = 2;
            }
        }
    };
    oneWay(a, b);
    oneWay(b, a);
    return result;
}

}  // namespace

void ZaAMCHeader::differences(const ZaAMCHeader& o, ZtDArray<Difference>& out) const
{
    // Fills out with one code per differing aspect, after emptying it. Numbers are compared
    // exactly, without a tolerance. resolvedUnits and referenceWriteMode are not compared.
    out.resize(0);
    auto add = [&](bool differs, Difference d) {
        if (differs)
            out.append(d);
    };
    add(comment != o.comment, CommentDiffers);
    add(version != o.version, VersionDiffers);
    add(name != o.name, NameDiffers);
    add(documentation != o.documentation, DocumentationDiffers);
    add(asfPath != o.asfPath, ASFPathDiffers);
    add(asfReferenceText != o.asfReferenceText, ASFReferenceTextDiffers);
    add(samplesPerSecond != o.samplesPerSecond, SamplesPerSecondDiffers);
    add(sampleOffset != o.sampleOffset, SampleOffsetDiffers);
    add(start != o.start || startUnknown != o.startUnknown || end != o.end || endUnknown != o.endUnknown ||
            framesPerSecond != o.framesPerSecond,
        FrameRangeDiffers);
    add(!sameUnits(massUnits, o.massUnits) || !sameUnits(lengthUnits, o.lengthUnits) ||
            !sameUnits(angleUnits, o.angleUnits),
        UnitsDiffer);
    add(dataMode != o.dataMode, DataModeDiffers);
    bool streams = timecodeSpecs.size() != o.timecodeSpecs.size();
    for (size_t i = 0; !streams && i < timecodeSpecs.size(); ++i)
        streams = !sameStream(timecodeSpecs[i], o.timecodeSpecs[i]);
    add(streams, TimecodeSpecsDiffer);
    // For the two loaded skeletons it counts only whether both headers have one or both lack one;
    // their contents are not compared.
    add(!asfDocument != !o.asfDocument, ASFDocumentDiffers);
    add(!referenceASF != !o.referenceASF, ReferenceASFDiffers);
    add(referenceBasePath != o.referenceBasePath, ReferenceBasePathDiffers);
    // Scale sections are compared by position, unlike the offsets and scale factors below, which
    // are matched by body and may stand in another order.
    bool scale = asfScaleSections.count() != o.asfScaleSections.count();
    for (int i = 0; !scale && i < asfScaleSections.count(); ++i)
        scale = asfScaleSections[i]->differsFrom(*o.asfScaleSections[i]);
    add(scale, ASFScaleDiffers);

    const int translate = compareByBody(
        translateOffsets, o.translateOffsets,
        [](const ZaAMCTranslateOffset& a, const ZaAMCTranslateOffset& b) { return a.offset == b.offset; },
        [](const ZaAMCTranslateOffset& e) { return e.offset == ZtPoint(0, 0, 0); });
    add(translate == 2, TranslateOffsetsDiffer);
    add(translate == 1, TranslateOffsetDefaultsDiffer);
    // Rotations are judged by their angles; the axis order of the entries is not looked at.
    const int rotate = compareByBody(
        rotateOffsets, o.rotateOffsets,
        [](const ZaAMCRotateOffset& a, const ZaAMCRotateOffset& b) { return a.angles == b.angles; },
        [](const ZaAMCRotateOffset& e) { return e.angles == ZtPoint(0, 0, 0); });
    add(rotate == 2, RotateOffsetsDiffer);
    add(rotate == 1, RotateOffsetDefaultsDiffer);
    const int scaleFactorsResult = compareByBody(
        scaleFactors, o.scaleFactors,
        [](const ZaAMCScaleFactor& a, const ZaAMCScaleFactor& b) { return a.factor == b.factor; },
        [](const ZaAMCScaleFactor& e) { return e.factor == 1.0f; });
    add(scaleFactorsResult == 2, ScaleFactorsDiffer);
    add(scaleFactorsResult == 1, ScaleFactorDefaultsDiffer);
    add(!sameConstantKeys(constants, o.constants), ConstantsDiffer);
    add(!sameConstantKeys(constantOverrides, o.constantOverrides), ConstantOverridesDiffer);
}

// Strict equality: even an extra entry that holds just the default value makes two headers
// unequal. Use equalsIgnoringDefaults where that should not count.
bool ZaAMCHeader::operator==(const ZaAMCHeader& other) const
{
    ZtDArray<Difference> found;
    differences(other, found);
    return found.count() == 0;
}

bool ZaAMCHeader::equalsIgnoringDefaults(const ZaAMCHeader& other) const
{
    ZtDArray<Difference> found;
    differences(other, found);
    for (int i = 0; i < found.count(); ++i)
        if (found[i] != TranslateOffsetDefaultsDiffer && found[i] != RotateOffsetDefaultsDiffer &&
            found[i] != ScaleFactorDefaultsDiffer)
            return false;
    return true;
}

// Relies on the codes running from 0 without gaps up to ConstantOverridesDiffer, so a new code has
// to go before that one. Unlike differences(), it appends to what out already holds.
void ZaAMCHeader::allDifferences(ZtDArray<Difference>& out)
{
    for (int i = 0; i <= ConstantOverridesDiffer; ++i)
        out.append(static_cast<Difference>(i));
}

// ----------------------------------------------------------------------------------------
// Default entries

bool ZaAMCHeader::setDefaultScale(float factor)
{
    // Sets the default scale and returns true when the header changed. With an entry present,
    // differences up to 0.0001 are ignored: 2.00005 against a stored 2 changes nothing, while 1
    // removes the entry because a factor of 1 needs none. Without an entry, the comparison with 1
    // is exact.
    if (version < 2.1f)
        return false;
    ZaAMCScaleFactor* entry = findScaleFactor(ZtStr());
    if (entry) {
        if (std::fabs(factor - 1.0f) > 1e-4f) {
            if (std::fabs(entry->factor - factor) > 1e-4f) {
                entry->factor = factor;
                return true;
            }
            return false;
        }
        if (std::fabs(entry->factor - 1.0f) > 1e-4f) {
            removeScaleFactor(ZtStr());
            return true;
        }
        return false;
    }
    if (factor != 1.0f) {
        ZaAMCScaleFactor added;
        added.factor = factor;
        scaleFactors.append(added);
        return true;
    }
    return false;
}

bool ZaAMCHeader::setDefaultTranslateOffset(const ZtPoint& inches)
{
    // The file's length unit is known only once the units are resolved.
    if (version < 2.1f || !resolvedUnits)
        return false;
    const ZaASFUnits& units = resolvedUnits->length;
    // The offset arrives in inches and is stored in the file's unit, so it is converted before it
    // is compared with the stored entry.
    const ZtPoint converted(units.inchesToLength(inches.x), units.inchesToLength(inches.y),
                            units.inchesToLength(inches.z));
    const ZtPoint zero(0, 0, 0);
    ZaAMCTranslateOffset* entry = findTranslateOffset(ZtStr());
    if (entry) {
        // A zero offset is expressed by having no entry. An entry that is already close to zero is
        // left in place, and the header counts as unchanged.
        if (converted.isClose(zero)) {
            if (!entry->offset.isClose(zero)) {
                removeTranslateOffset(ZtStr());
                return true;
            }
            return false;
        }
        if (!entry->offset.isClose(converted)) {
            entry->offset = converted;
            return true;
        }
        return false;
    }
    if (converted != zero) {
        ZaAMCTranslateOffset added;
        added.offset = converted;
        translateOffsets.append(added);
        return true;
    }
    return false;
}

namespace {

// Goes from radians to the file's angles, undoing the factor first. With multiply set and a factor
// of 2, 1.5708 radians becomes 0.7854, which is 45 in degrees. The factor must not be zero when
// multiply is set.
ZtPoint toAngleUnits(const ZtPoint& radians, const ZaASFUnits& units)
{
    ZtPoint out;
    for (int i = 0; i < 3; ++i) {
        float a = units.multiply ? radians[i] / units.factor : radians[i] * units.factor;
        if (units.unit == ZaASFUnits::Degrees)
            a *= 57.295776f;
        out[i] = a;
    }
    return out;
}

// Swapping the outer two is enough to reverse three axes: 1, 2, 3 becomes 3, 2, 1. Orders of
// another length come back unchanged.
ZtArray<int> reversed(const ZtArray<int>& order)
{
    ZtArray<int> out(order);
    if (out.count() == 3)
        std::swap(out[0], out[2]);
    return out;
}

}  // namespace

// Sets the default rotation, given in radians about the axes in order. An existing entry keeps its
// own axis order and gets the angles that give the same rotation in it; a new entry takes the
// order passed in. A zero rotation removes the entry. True when the header changed.
bool ZaAMCHeader::setDefaultRotateOffset(const ZtPoint& radians, const ZtArray<int>& order)
{
    if (version < 2.1f || !resolvedUnits || order.count() != 3)
        return false;
    const ZaASFUnits& units = resolvedUnits->angle;
    const ZtPoint zero(0, 0, 0);
    ZaAMCRotateOffset* entry = findRotateOffset(ZtStr());
    if (entry) {
        if (radians.isClose(zero)) {
            if (!entry->angles.isClose(zero)) {
                removeRotateOffset(ZtStr());
                return true;
            }
            return false;
        }
        bool sameOrder = entry->order.count() == order.count();
        for (int i = 0; sameOrder && i < order.count(); ++i)
            sameOrder = entry->order[i] == order[i];
        ZtPoint angles = radians;
        // Angles for one axis order mean another rotation in a different one, so they pass through
        // a matrix. Both calls take the reversed order and must stay paired: for a given 1, 2, 3
        // and a stored 3, 2, 1, the matrix is built with 3, 2, 1 and taken apart with 1, 2, 3.
        if (!sameOrder && entry->order.count() == 3) {
            const ZtMatrix3 m = ZtRotationFromEuler(radians, reversed(order));
            ZtEulerFromRotation(angles, reversed(entry->order), m);
        }
        // The conversion comes last because the matrix step works in radians.
        const ZtPoint converted = toAngleUnits(angles, units);
        if (!entry->angles.isClose(converted)) {
            entry->angles = converted;
            return true;
        }
        return false;
    }
    if (radians != zero) {
        ZaAMCRotateOffset added;
        added.angles = toAngleUnits(radians, units);
        added.order = order;
        rotateOffsets.append(added);
        return true;
    }
    return false;
}

// Applies the rule to the body names in streams, scales and offsets. Null bodies are left alone,
// since a null body marks the default entry and has no name to rewrite. The nodes of constants and
// the loaded skeletons keep their names.
void ZaAMCHeader::renameBodies(const ZtNameRewriter& rule)
{
    for (ZaAMCTimecodeSpec& stream : timecodeSpecs)
        for (ZtStr& body : stream.bodies)
            body = rule.rewrite(body);
    for (int i = 0; i < scaleFactors.count(); ++i)
        if (!scaleFactors[i]->body.isNull())
            scaleFactors[i]->body = rule.rewrite(scaleFactors[i]->body);
    for (int i = 0; i < asfScaleSections.count(); ++i) {
        ZaAMCASFScaleSection* s = asfScaleSections[i];
        if (!s->body.isNull())
            s->body = rule.rewrite(s->body);
        for (ZaAMCASFScale& e : s->entries)
            e.name = rule.rewrite(e.name);
    }
    for (int i = 0; i < translateOffsets.count(); ++i)
        if (!translateOffsets[i]->body.isNull())
            translateOffsets[i]->body = rule.rewrite(translateOffsets[i]->body);
    for (int i = 0; i < rotateOffsets.count(); ++i)
        if (!rotateOffsets[i]->body.isNull())
            rotateOffsets[i]->body = rule.rewrite(rotateOffsets[i]->body);
}

void ZaAMCResolveUnits(ZaAMCResolvedUnits& out, const ZaASFDocument& asf, const ZaAMCHeader& header)
{
    // Each quantity is settled on its own: the header's units if it names one, else the
    // skeleton's, else inches, degrees or kilograms with factor 1. Factor and unit come from the
    // same source, so a header factor without a unit is not used. A header in degrees with no
    // length unit, for example, takes its length from the skeleton.
    out.length = header.lengthUnits.unit != 0 ? header.lengthUnits
                 : asf.header.lengthUnits     ? *asf.header.lengthUnits
                                              : ZaASFUnits(1.0f, true, ZaASFUnits::Inches);
    out.angle = header.angleUnits.unit != 0 ? header.angleUnits
                : asf.header.angleUnits     ? *asf.header.angleUnits
                                            : ZaASFUnits(1.0f, true, ZaASFUnits::Degrees);
    out.mass = header.massUnits.unit != 0 ? header.massUnits
               : asf.header.massUnits     ? *asf.header.massUnits
                                          : ZaASFUnits(1.0f, true, ZaASFUnits::Kilograms);
}
