#include "ZaCharacterMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCMDWriter.h"
#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

const char* const ZaCharacterMapTitle = "Zel Character Map File";

namespace {

const float FormatVersion = 1.0f;

// The sections that may not follow an INCLUDE section.
const char* const sectionsBeforeIncludes[] = {
    "COPY_MOTION", "APPLY_IK", "DEFINE_VARIABLES", "APPLY_TIMECODE",
    "TRANSFER_FRAME_TAG", "BODY_CONSTANT_OVERRIDE_MAPS", "ASF_ROOT_SCALING",
};

bool sameKind(const ZaCMDPass& a, const ZaCMDPass& b)
{
    return (a.isMotionPass() && b.isMotionPass()) || (a.isIKPass() && b.isIKPass()) ||
           (a.isVarPass() && b.isVarPass());
}

// True when an element of the rule list equals the rule.
template <class T>
bool listHolds(const ZtList<T>& list, const T& rule)
{
    typename ZtList<T>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        if (ZtList<T>::cell(r.begin) == rule)
            return true;
    return false;
}

// True when every record of the list carries its check word.
template <class T>
bool recordsValid(const ZtList<T>& list)
{
    typename ZtList<T>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        if (!ZtList<T>::cell(r.begin).isValid())
            return false;
    return true;
}

// A saved text held before it is written (for outputs written in place), collected in
// chunks that are written out as they are: no copy of the whole text and no room reserved
// beyond the last chunk.
class SaveText : public std::streambuf
{
public:
    SaveText() {}

    void writeTo(std::ostream& out) const
    {
        for (size_t i = 0; i < chunks_.size() && !out.fail(); ++i) {
            const size_t used = i + 1 < chunks_.size() ? used_[i] : static_cast<size_t>(pptr() - pbase());
            out.write(chunks_[i].get(), static_cast<std::streamsize>(used));
        }
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        newChunk();
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize left = n;
        while (left > 0) {
            if (pptr() == epptr())
                newChunk();
            const std::streamsize room = epptr() - pptr();
            const std::streamsize step = left < room ? left : room;
            std::memcpy(pptr(), s, static_cast<size_t>(step));
            pbump(static_cast<int>(step));
            s += step;
            left -= step;
        }
        return n;
    }

private:
    enum : size_t { FirstChunk = 64 * 1024, LargestChunk = 1024 * 1024 };

    void newChunk()
    {
        if (!chunks_.empty())
            used_.back() = static_cast<size_t>(pptr() - pbase());
        const size_t size = chunks_.empty() ? FirstChunk : std::min<size_t>(2 * sizes_.back(), LargestChunk);
        chunks_.emplace_back(new char[size]);
        sizes_.push_back(size);
        used_.push_back(0);
        setp(chunks_.back().get(), chunks_.back().get() + size);
    }

    SaveText(const SaveText&) = delete;
    SaveText& operator=(const SaveText&) = delete;

    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<size_t> sizes_;
    std::vector<size_t> used_;   // of every chunk but the last
};

// Takes every character and keeps none.
class DiscardBuf : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The map written to out under the value check, which reports the first value that would
// not read back; true when every value passed.
bool writeChecked(const ZaCharacterMap& map, std::ostream& out)
{
    ZaCMDValueCheck check;
    map.write(out, 0);
    check.report();
    return !check.failed();
}

// The global chain's messages, taken out of it.
ZtStatusChain takeMessages()
{
    ZtStatusChain taken = ZtGlobalStatus();
    ZtGlobalStatus().clear();
    return taken;
}

// The messages added on top of the global chain, in the order they were added.
void addMessages(const ZtStatusChain& messages)
{
    ZtOwnMessages scope;
    ZtGlobalStatus() = messages;
}

// A save's text: whether it was formed, whether every value passed the check, and the
// messages the forming added (the check's), kept apart from the save's own.
struct FormedText
{
    bool formed = false;
    bool passed = false;
    ZtStatusChain messages;
};

// The text formed into out under the check, its messages taken apart.
void formText(const ZaCharacterMap& map, std::ostream& out, FormedText& text)
{
    ZtOwnMessages apart;
    text.passed = writeChecked(map, out);
    text.formed = true;
    text.messages = takeMessages();
}

// The writer of a save into its temporary file: the text is formed straight into the
// file's stream, and the temporary is discarded when a value fails its check.
bool writeStraight(const ZaCharacterMap& map, const char* file, FormedText& formed)
{
    return ZtWriteCheckedFile(file, [&map, &formed](std::ostream& out) {
        writeCharacterMapHeader(out);
        if (!out.fail()) {
            formText(map, out, formed);
        } else {
            // Nothing follows a header that failed; the values are still checked.
            DiscardBuf discardBuf;
            std::ostream discard(&discardBuf);
            formText(map, discard, formed);
            if (discard.fail())
                out.setstate(std::ios::badbit);
        }
        if (!formed.passed)
            out.setstate(std::ios::badbit);
    });
}

// The writer of a save into file itself (a device, a pipe): the text is formed and
// checked in memory, and file is opened only when every value passed.
bool writeFormedFirst(const ZaCharacterMap& map, const char* file, FormedText& formed)
{
    SaveText text;
    std::ostream body(&text);
    formText(map, body, formed);
    if (!formed.passed)
        return false;
    const bool broken = body.fail();   // a null name set the bad state
    return ZtWriteCheckedFile(file, [&text, broken](std::ostream& out) {
        writeCharacterMapHeader(out);
        if (!out.fail())
            text.writeTo(out);
        if (broken)
            out.setstate(std::ios::badbit);
    });
}

}  // namespace

// Construction

ZaCharacterMap::ZaCharacterMap()
    : passes(), globalVars(), includes(), timecodeRules(), rootScalingRules(),
      frameTagRules(), constantOverrideMaps(), timecodeSectionRead(false)
{
}

ZaCharacterMap::ZaCharacterMap(const ZaCharacterMap& other) : ZaCharacterMap()
{
    assign(other);
}

ZaCharacterMap::~ZaCharacterMap()
{
    deletePasses();
    constantOverrideMaps.clear();
    frameTagRules.clear();
    rootScalingRules.clear();
    timecodeRules.clear();
    includes.clear();
    globalVars.clear();
}

void ZaCharacterMap::deletePasses()
{
    while (passes.count() != 0) {
        ZaCMDPass** cell = static_cast<ZaCMDPass**>(passes.remove(passes.lastNode()));
        delete *cell;
        delete cell;
    }
}

void ZaCharacterMap::clear()
{
    deletePasses();
    globalVars.clear();
    includes.clear();
    timecodeRules.clear();
    rootScalingRules.clear();
    frameTagRules.clear();
    constantOverrideMaps.clear();
    timecodeSectionRead = false;
}

void ZaCharacterMap::assign(const ZaCharacterMap& other)
{
    if (&other == this)
        return;
    globalVars.assign(other.globalVars);
    includes.clear();
    includes.append(other.includes);
    timecodeRules.clear();
    timecodeRules.append(other.timecodeRules);
    rootScalingRules.clear();
    rootScalingRules.append(other.rootScalingRules);
    frameTagRules.clear();
    frameTagRules.append(other.frameTagRules);
    constantOverrideMaps.clear();
    constantOverrideMaps.append(other.constantOverrideMaps);
    timecodeSectionRead = other.timecodeSectionRead;
    deletePasses();
    for (ZaCMDPass* item : other.passes)
        passes.append(item->clone());
}

// Editing

void ZaCharacterMap::merge(const ZaCharacterMap& other, ZtStatusChain& status)
{
    mergeFrom(other, nullptr, status);
}

void ZaCharacterMap::mergeFrom(const ZaCharacterMap& other, ZaCharacterMap* owned, ZtStatusChain& status)
{
    const int variableCount = other.globalVars.children.count();
    for (int i = 0; i < variableCount; ++i)
        globalVars.addCopy(*other.globalVars.children[i]);

    int position = 0;
    const int passTotal = other.passes.count();
    ZtDLListReadCursor next(other.passes);
    for (int i = 0; i < passTotal; ++i, next.next()) {
        ZaCMDPass** cell = static_cast<ZaCMDPass**>(next.data());
        mergePass(**cell, position, owned ? cell : nullptr);
    }

    const int ruleTotal = other.timecodeRules.count();
    for (int i = 0; i < ruleTotal; ++i) {
        const ZaCMTimecodeStreamRule& rule = *other.timecodeRules[i];
        if (!hasTimecodeRule(rule))
            timecodeRules.append(rule);
    }

    if (frameTagRules.count() > 0 && other.frameTagRules.count() > 0)
        status.error("Cannot merge two rigplans that have frame tag transfer maps.");
}

void ZaCharacterMap::mergePass(const ZaCMDPass& from, int& position, ZaCMDPass** owned)
{
    const int total = passes.count();
    ZtDLListCursor cursor(passes);
    if (position < total)
        cursor.goTo(position);
    for (int i = position; i < total; ++i, cursor.next()) {
        ZaCMDPass* into = *static_cast<ZaCMDPass**>(cursor.data());
        if (!sameKind(*into, from) || into->name != from.name || into->disabled != from.disabled)
            continue;
        if (into->isMotionPass()) {
            ZaCMDMotionPass* motion = static_cast<ZaCMDMotionPass*>(into);
            if (owned)
                motion->bodySets.takeAll(static_cast<ZaCMDMotionPass*>(*owned)->bodySets);
            else
                motion->bodySets.append(static_cast<const ZaCMDMotionPass&>(from).bodySets);
        } else if (into->isIKPass()) {
            ZaCMDIKPass* ik = static_cast<ZaCMDIKPass*>(into);
            const ZaCMDIKPass& other = static_cast<const ZaCMDIKPass&>(from);
            if (other.accuracy > ik->accuracy)
                ik->accuracy = other.accuracy;
            if (owned) {
                ZaCMDIKPass* source = static_cast<ZaCMDIKPass*>(*owned);
                ik->bodySets.takeAll(source->bodySets);
                ik->transformWeights.takeAll(source->transformWeights);
                ik->unaffectedBodies.takeAll(source->unaffectedBodies);
            } else {
                ik->bodySets.append(other.bodySets);
                ik->transformWeights.append(other.transformWeights);
                ik->unaffectedBodies.append(other.unaffectedBodies);
            }
        } else {
            ZaCMDVarPass* vars = static_cast<ZaCMDVarPass*>(into);
            const ZaCMDVarGroup& group = static_cast<const ZaCMDVarPass&>(from).group;
            for (int c = 0; c < group.children.count(); ++c)
                vars->group.addCopy(*group.children[c]);
        }
        position = i + 1;
        return;
    }
    // Inserted where appending and moving down by neighbour exchanges would take it.
    const int at = position < total ? position + 1 : total;
    cursor.goTo(at);
    // An owned pass moves over itself; the discarded map keeps an empty cell.
    ZaCMDPass* added = owned ? *owned : from.clone();
    if (owned)
        *owned = nullptr;
    cursor.insertBefore(new ZaCMDPass*(added));
    position = at + 1;
}

void ZaCharacterMap::removePass(int index)
{
    if (index < 0 || index >= passes.count()) {
        (void)passes[index];   // the list's not-found message
        return;
    }
    ZaCMDPass** cell = static_cast<ZaCMDPass**>(passes.remove(index));
    delete *cell;
    delete cell;
}

void ZaCharacterMap::swapPasses(int first, int second)
{
    const int total = passes.count();
    if (first < 0 || first >= total || second < 0 || second >= total) {
        (void)passes[first < 0 || first >= total ? first : second];
        return;
    }
    ZtDLListCursor a(passes);
    ZtDLListCursor b(passes);
    a.goTo(first);
    b.goTo(second);
    passes.swapData(a, b);
}

void ZaCharacterMap::removeEmptyPasses()
{
    // One walk removes what searching again from the front after each removal would:
    // whether a pass is empty depends on that pass alone.
    std::vector<ZaCMDPass*> kept;
    {
        for (ZaCMDPass* p : passes) {
            if (p->isEmpty())
                delete p;
            else
                kept.push_back(p);
        }
    }
    if (kept.size() == static_cast<size_t>(passes.count()))
        return;
    passes.clear();
    for (ZaCMDPass* p : kept)
        passes.append(p);
}

ZaCMDPass* ZaCharacterMap::pass(int index) const
{
    ZaCMDPass** cell = passes[index];
    return cell ? *cell : nullptr;
}

ZaCMDPass* ZaCharacterMap::addPass(ZaCMDPass* newPass)
{
    passes.append(newPass);
    return newPass;
}

// Tests

bool ZaCharacterMap::isValid() const
{
    {
        for (const ZaCMDPass* p : passes) {
            if (p->checkWord != ZaCMDPass::CheckWord || !p->isValid())
                return false;
        }
    }
    if (globalVars.groupCheckWord != ZaCMDVarGroup::GroupCheckWord || !globalVars.isValid())
        return false;
    return recordsValid(includes) && recordsValid(timecodeRules) && recordsValid(rootScalingRules) &&
           recordsValid(frameTagRules);
}

bool ZaCharacterMap::hasTimecodeRule(const ZaCMTimecodeStreamRule& rule) const
{
    return listHolds(timecodeRules, rule);
}

bool ZaCharacterMap::hasRootScalingRule(const ZaCMRootScalingRule& rule) const
{
    return listHolds(rootScalingRules, rule);
}

bool ZaCharacterMap::hasFrameTagRule(const ZaCMFrameTagRule& rule) const
{
    return listHolds(frameTagRules, rule);
}

bool ZaCharacterMap::isEmptyExceptIncludes() const
{
    return passes.count() == 0 && globalVars.name.isNull() && globalVars.description.isNull() &&
           !globalVars.hasChildren();
}

bool ZaCharacterMap::isEmpty() const
{
    return includes.count() == 0 && isEmptyExceptIncludes();
}

bool ZaCharacterMap::operator==(const ZaCharacterMap& other) const
{
    if (globalVars != other.globalVars || passes.count() != other.passes.count() ||
        !cmdRuleListsEqual(timecodeRules, other.timecodeRules) ||
        !cmdRuleListsEqual(rootScalingRules, other.rootScalingRules) ||
        !cmdRuleListsEqual(frameTagRules, other.frameTagRules))
        return false;
    for (int i = 0; i < passes.count(); ++i) {
        const ZaCMDPass* a = pass(i);
        const ZaCMDPass* b = other.pass(i);
        if (!sameKind(*a, *b))
            return false;
        if (a->isMotionPass()) {
            if (*static_cast<const ZaCMDMotionPass*>(a) != *static_cast<const ZaCMDMotionPass*>(b))
                return false;
        } else if (a->name != b->name || a->disabled != b->disabled) {
            return false;
        }
    }
    if (includes.count() != other.includes.count())
        return false;
    for (int i = 0; i < includes.count(); ++i)
        if (*includes[i] != *other.includes[i])
            return false;
    return true;
}

bool ZaCharacterMap::hasVariable(const ZtStr& name) const
{
    if (globalVars.hasVariable(name))
        return true;
    for (const ZaCMDPass* p : passes) {
        if (p->isVarPass() && static_cast<const ZaCMDVarPass*>(p)->group.hasVariable(name))
            return true;
    }
    return false;
}

// Reading

void ZaCharacterMap::load(const ZtStr& path, bool processIncludes, ZtCompIFStream::Source source)
{
    clear();
    ZtCompIFStream in;
    in.open(path.chars(), ZtGlobalStatus(), std::ios::in, source);
    // An error newest now, the opening's or one left before the call, stops the load.
    if (ZtLastStatusIsError())
        return;
    if (!in.is_open() || !in.good()) {
        ZtError("Unable to open file '%s'.", path.chars());
        return;
    }
    // The files being loaded: a map that includes itself stops here.
    if (!enterLoading(path))
        return;
    readFromStream(in, processIncludes);
    leaveLoading();
    // A failed decompressor is recorded by the close at the latest.
    in.close();
    if (ZtLastStatusIsError())
        ZtError("Unable to read file '%s'.", path.chars());
}

void ZaCharacterMap::readFromStream(std::istream& in, bool processIncludes)
{
    if (!readCharacterMapHeader(in, nullptr)) {
        ZtError("Unable to validate datafile header.");
        ZtError("Not a valid Zel Character Map File.");
        return;
    }
    read(in, processIncludes);
}

void ZaCharacterMap::read(std::istream& in, bool processIncludes)
{
    // Both flags belong to this input: a document read into again keeps its contents,
    // but not what an earlier input said about INCLUDE and APPLY_TIMECODE sections.
    bool includeRead = false;
    timecodeSectionRead = false;
    ReadNamesScope names(*this);
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isLine = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isLine, ZtGlobalStatus()))
            return;
        // No entry: the input is used up. An entry that ended the input (a last line
        // without a line feed) is taken first.
        if (tag.isNull()) {
            names.end();
            endOfInput();
            if (processIncludes)
                this->processIncludes();
            return;
        }

        if (readVariableEntry(tag, value, globalVars)) {
            if (ZtLastStatusIsError())
                return;
            if (includeRead) {
                ZtError("%s cannot be specified after INCLUDE.", tag.chars());
                return;
            }
            continue;
        }

        if (includeRead) {
            bool refused = false;
            for (const char* section : sectionsBeforeIncludes)
                refused = refused || tag == section;
            if (refused) {
                ZtError("%s cannot be specified after INCLUDE.", tag.chars());
                return;
            }
        }

        ZaCMDTextStream text(value.chars());
        if (cmdTagIs(tag, "APPLY_TIMECODE")) {
            readTimecodeSection(text, timecodeRules);
            if (!ZtLastStatusIsError())
                timecodeSectionRead = true;
        } else if (cmdTagIs(tag, "TRANSFER_FRAME_TAG")) {
            readFrameTagSection(text, frameTagRules);
        } else if (cmdTagIs(tag, "BODY_CONSTANT_OVERRIDE_MAPS")) {
            readConstantOverrideSection(text, constantOverrideMaps);
        } else if (cmdTagIs(tag, "ASF_ROOT_SCALING")) {
            readRootScalingSection(text, rootScalingRules);
        } else if (cmdTagIs(tag, "COPY_MOTION")) {
            ZaCMDMotionPass* motion = new ZaCMDMotionPass;
            readMotionPass(text, *motion);
            if (ZtLastStatusIsError())
                delete motion;
            else
                passes.append(motion);
        } else if (cmdTagIs(tag, "APPLY_IK")) {
            ZaCMDIKPass* ik = new ZaCMDIKPass;
            readIKPass(text, *ik);
            if (ZtLastStatusIsError())
                delete ik;
            else
                passes.append(ik);
        } else if (cmdTagIs(tag, "INCLUDE")) {
            ZaCMInclude include;
            readInclude(text, include);
            if (!ZtLastStatusIsError()) {
                includes.append(include);
                includeRead = true;
            }
        } else if (cmdTagIs(tag, "DEFINE_VARIABLES")) {
            ZaCMDVarPass* vars = new ZaCMDVarPass;
            readVarPass(text, *vars);
            if (ZtLastStatusIsError()) {
                delete vars;
            } else {
                passes.append(vars);
                notePassNames(*vars);
            }
        } else {
            continue;   // not a section: skipped
        }
        if (ZtLastStatusIsError()) {
            ZtError("Unable to read %s section.", tag.chars());
            return;
        }
    }
}

void ZaCharacterMap::endOfInput()
{
    while (passes.count() > 0 && pass(passes.count() - 1)->isEmpty())
        removePass(passes.count() - 1);
    if (!timecodeSectionRead) {
        ZaCMTimecodeStreamRule rule;
        rule.kind = ZaCMTimecodeStreamRule::DefaultMaster;
        rule.targetName = "master";
        timecodeRules.append(rule);
    }
}

// Writing

void ZaCharacterMap::write(std::ostream& out, int level) const
{
    const int steps = cmdIndent().count + (level > 0 ? level / 2 : 0);
    for (int i = 0; i < steps; ++i)
        cmdIndentMore();
    writeBody(out);
    for (int i = 0; i < steps; ++i)
        cmdIndentLess();
}

void ZaCharacterMap::writeBody(std::ostream& out) const
{
    {
        ZaCMDValueOwner owner("the top-level variables");
        globalVars.writeChildren(out);
    }
    {
        for (const ZaCMDPass* p : passes) {
            if (p->isMotionPass())
                static_cast<const ZaCMDMotionPass*>(p)->write(out);
            else if (p->isIKPass())
                static_cast<const ZaCMDIKPass*>(p)->write(out);
            else if (p->isVarPass())
                static_cast<const ZaCMDVarPass*>(p)->write(out);
        }
    }
    writeTimecodeSection(out, timecodeRules, timecodeSectionRead);
    writeFrameTagSections(out, frameTagRules);
    writeConstantOverrideSections(out, constantOverrideMaps);
    writeRootScalingSection(out, rootScalingRules);
    for (ZaCMInclude& include : includes)
        writeInclude(include, out);
}

void ZaCharacterMap::writeWithHeader(std::ostream& out) const
{
    writeCharacterMapHeader(out);
    write(out, 0);
}

bool ZaCharacterMap::checkWritableTexts(std::ostream* text) const
{
    if (!checkQuotedTexts())
        return false;
    DiscardBuf discardBuf;
    std::ostream discard(&discardBuf);
    return writeChecked(*this, text ? *text : discard);
}

void ZaCharacterMap::save(const ZtStr& path) const
{
    if (!ZtCheckWritable(path.chars(), ZtGlobalStatus()))
        return;
    // The compressed output stream does not open while an error is newest on the chain: the
    // save then stops before anything is created.
    if (ZtCompressionKind(path.chars(), nullptr) && ZtLastStatusIsError()) {
        ZtError("Unable to save file \"%s\".", path.chars());
        return;
    }
    if (!checkQuotedTexts()) {
        ZtError("Unable to save file \"%s\".", path.chars());
        return;
    }
    // The text is formed once, while it is written. The value check is judged first: when
    // it fails, its message stands alone, whatever else went wrong, as if the save had
    // never begun; otherwise the save's own messages follow the forming's.
    FormedText formed;
    ZtStatusChain saveMessages;
    bool saved;
    {
        ZtOwnMessages scope;
        saved = ZtReplaceFile(path, [this, &formed](const char* file) {
            return ZtIsOpenSave(file) ? writeStraight(*this, file, formed) : writeFormedFirst(*this, file, formed);
        });
        saveMessages = takeMessages();
    }
    if (!formed.formed) {
        // The save stopped before the text was formed.
        DiscardBuf discardBuf;
        std::ostream discard(&discardBuf);
        formText(*this, discard, formed);
    }
    addMessages(formed.messages);
    if (formed.passed)
        addMessages(saveMessages);
    if (!formed.passed || !saved)
        ZtError("Unable to save file \"%s\".", path.chars());
}

// Header

void writeCharacterMapHeader(std::ostream& out)
{
    ZtWriteDataFileHeader(out, ZaCharacterMapTitle, FormatVersion);
    if (out.fail())
        ZtError("Unable to write data file version.");
}

bool readCharacterMapHeader(std::istream& in, float* version)
{
    char line[81];
    in.getline(line, sizeof line);
    if (in.fail()) {
        ZtError("Error reading file.");
        return false;
    }
    if (std::strncmp(line, ZaCharacterMapTitle, std::strlen(ZaCharacterMapTitle)) != 0) {
        ZtError("Invalid datafile header id.");
        return false;
    }
    in.get();
    float number;
    in >> number;
    if (in.fail()) {
        ZtError("Unable to read datafile version number.");
        return false;
    }
    if (std::floor(number) != std::floor(FormatVersion)) {
        ZtError("Unsupported datafile version %.2f.  Application uses version %.2f.",
                static_cast<double>(number), static_cast<double>(FormatVersion));
        return false;
    }
    if (version)
        *version = number;
    return true;
}
