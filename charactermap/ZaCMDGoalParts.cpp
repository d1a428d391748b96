/*
 * Holds, compares, writes and reads the position and orientation parts that motion and IK goal
 * expressions have in common. The whole-part writers open a block, emit the entries in a fixed
 * order and close it, asking the part's virtual operations whether it is explicit, disabled or
 * weighted. The readers take tagged entries or single values and report failures to the global
 * status chain. Several text routines first try a quick scan of the characters in place and fall
 * back to the general string helpers, which also produce the messages, so both ways must accept
 * the same texts with the same result.
 */
#include "ZaCMDGoalParts.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <istream>
#include <ostream>

#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCMDWriter.h"
#include "ZtCharClass.h"
#include "ZtExprName.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// Two absent channels count as equal and one absent channel as different, so an owner may answer
// null without the comparison dereferencing it.
bool sameWeights(const ZaCMDChannelValue* a, const ZaCMDChannelValue* b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

// One specified channel is enough. The writers use this to decide whether an explicit expression
// gets a vector block at all, before they choose channels inside it.
bool vectorsSpecified(const ZaCMDVectorValue& v)
{
    return v.x.specified || v.y.specified || v.z.specified;
}

}  // namespace

// ZaCMDPosBase

ZaCMDPosBase::ZaCMDPosBase()
    : passThrough(false), transformInRelativeBodySpace(true), source(), sourcePosition(), targetPosition(),
      offset(), coordinateSystem("Global"), globalScalingPercent(100.0f), relativeSourceBody(),
      relativeTargetBody(), curveVariable()
{
}

// A field added to the class takes part only if it is listed here. The weights come last because
// they are reached through the owner.
bool ZaCMDPosBase::equalsBase(const ZaCMDPosBase& other) const
{
    if (source != other.source || sourcePosition != other.sourcePosition ||
        targetPosition != other.targetPosition || offset != other.offset ||
        coordinateSystem != other.coordinateSystem || globalScalingPercent != other.globalScalingPercent ||
        passThrough != other.passThrough || isDisabled() != other.isDisabled() ||
        relativeSourceBody != other.relativeSourceBody || relativeTargetBody != other.relativeTargetBody ||
        transformInRelativeBodySpace != other.transformInRelativeBodySpace)
        return false;
    // This side's owner alone decides whether the weights count; the other side is then asked for
    // its channel, and a null answer there makes the parts differ unless this channel is null too.
    if (weightOwner())
        return sameWeights(weightChannel(), other.weightChannel());
    return true;
}

// ZaCMDOrientBase

ZaCMDOrientBase::ZaCMDOrientBase()
    : passThrough(false), preserveTilt(false), source(), relativeSourceBody(), relativeTargetBody(),
      sourceOrientation(), targetOrientation(), globalOffset(), axisMap(), curveVariable()
{
    // The member starts as an empty array, so it has to be filled here before the first three
    // entries can be indexed.
    setIdentityAxisMap(axisMap);
}

// Written by hand so that the copy gets three axes even from a shorter map. Since nothing is
// copied implicitly, a field added to the class must also be added here and in the assignment
// below.
ZaCMDOrientBase::ZaCMDOrientBase(const ZaCMDOrientBase& other)
    : passThrough(other.passThrough), preserveTilt(other.preserveTilt), source(other.source),
      relativeSourceBody(other.relativeSourceBody), relativeTargetBody(other.relativeTargetBody),
      sourceOrientation(other.sourceOrientation), targetOrientation(other.targetOrientation),
      globalOffset(other.globalOffset), axisMap(), curveVariable(other.curveVariable)
{
    // The identity comes first and the loop then overwrites what the other map has. With a source
    // map of two entries, entries 0 and 1 are copied and entry 2 keeps its identity axis.
    setIdentityAxisMap(axisMap);
    for (int i = 0; i < 3 && i < other.axisMap.count(); ++i)
        axisMap[i] = other.axisMap[i];
}

ZaCMDOrientBase& ZaCMDOrientBase::operator=(const ZaCMDOrientBase& other)
{
    source = other.source;
    relativeSourceBody = other.relativeSourceBody;
    relativeTargetBody = other.relativeTargetBody;
    sourceOrientation = other.sourceOrientation;
    targetOrientation = other.targetOrientation;
    globalOffset = other.globalOffset;
    passThrough = other.passThrough;
    preserveTilt = other.preserveTilt;
    setIdentityAxisMap(axisMap);
    for (int i = 0; i < 3 && i < other.axisMap.count(); ++i)
        axisMap[i] = other.axisMap[i];
    curveVariable = other.curveVariable;
    return *this;
}

bool ZaCMDOrientBase::equalsBase(const ZaCMDOrientBase& other) const
{
    if (source != other.source || sourceOrientation != other.sourceOrientation ||
        targetOrientation != other.targetOrientation || globalOffset != other.globalOffset ||
        passThrough != other.passThrough || preserveTilt != other.preserveTilt ||
        isDisabled() != other.isDisabled() || relativeSourceBody != other.relativeSourceBody ||
        relativeTargetBody != other.relativeTargetBody)
        return false;
    if (weightOwner())
        return sameWeights(weightChannel(), other.weightChannel());
    return true;
}

// Stops at the first member that fails. The names, flags and axis map are not looked at.
bool ZaCMDOrientBase::isValid() const
{
    return source.isValid() && sourceOrientation.isValid() && targetOrientation.isValid() && globalOffset.isValid();
}

// Writers

namespace {

// "VALUE: " and quoteText of a text without zero bytes, built in the line.
void writeQuotedValue(std::ostream& out, const ZtStr& text)
{
    ZaCMDLine line(out);
    line.add("VALUE: \"", 8);
    const char* p = text.chars();
    const char* end = p + text.length();
    const char* run = p;
    // Characters that need no escape are gathered as a run, which is flushed only when an escape
    // interrupts it. For a"b the line receives the run a, then backslash and quote, and the
    // remaining run b after the loop. Each escape is exactly two characters long, which is why the
    // length passed below is a constant 2; a longer escape would be cut.
    for (; p < end; ++p) {
        const char* escaped = *p == '\\' ? "\\\\" : *p == '"' ? "\\\"" : *p == '\n' ? "\\n" : nullptr;
        if (escaped) {
            line.add(run, static_cast<size_t>(p - run)).add(escaped, 2);
            run = p + 1;
        }
    }
    line.add(run, static_cast<size_t>(end - run)).add('"');
    line.write();
}

// The save check of an explicit expression as quoteText writes it. A text that needs no
// escape is judged between its quotes in place; others, and failures, by quoteText.
void checkExplicitText(const ZtStr& text)
{
    const char* p = text.chars();
    const size_t n = static_cast<size_t>(text.length());
    char quoted[256];
    // The two extra places are for the quotes, so texts of up to 254 characters are judged in this
    // buffer and longer ones go to the general check.
    if (n + 2 <= sizeof quoted) {
        size_t i = 0;
        while (i < n && p[i] != '\\' && p[i] != '"' && p[i] != '\n' && p[i] != '\0')
            ++i;
        // The scan reaches the end only if it met no backslash, quote, line feed or zero byte. In
        // that case the quoted form is simply the text between two quotes, and no string has to be
        // built for it.
        if (i == n) {
            quoted[0] = '"';
            memcpy(quoted + 1, p, n);
            quoted[n + 1] = '"';
            if (ZtLineCarriesValue(quoted, n + 2, ZtValuePlace::EntryLine))
                return;
        }
    }
    cmdCheckValue("explicit expression", quoteText(text), ZtValuePlace::EntryLine);
}

}  // namespace

void writeExprHeader(std::ostream& out, bool isExplicit, const ZtStr& explicitText, const char* kindWord)
{
    if (isExplicit) {
        // The check runs before the block is opened, so it judges the value before any of this
        // expression has been written.
        if (cmdCheckingValues())
            checkExplicitText(explicitText);
        cmdOpenBlock(out, "EXPLICIT");
        // The direct writer neither handles zero bytes nor serves streams that are not plain. Both
        // cases take the longer way below, which has to give the same line layout.
        if (cmdPlainStream(out) &&
            !std::memchr(explicitText.chars(), '\0', static_cast<size_t>(explicitText.length()))) {
            writeQuotedValue(out, explicitText);
            return;
        }
        out << cmdIndent().indent.chars() << "VALUE: ";
        quoteText(explicitText).printOn(out);
        out << '\n';
    } else {
        cmdOpenBlock(out, "INTERACTIVE");
        cmdWriteTextEntry(out, "TYPE", kindWord);   // an attribute's name as read
    }
}

void writeExprFooter(std::ostream& out, bool disabled)
{
    cmdWriteYesNoEntry(out, "DISABLED", disabled);
    cmdCloseBlock(out);
}

void writeChannelWhenNeeded(std::ostream& out, const char* name, const ZaCMDChannelValue& value, bool isExplicit)
{
    if (!isExplicit || value.specified)
        cmdWriteChannel(out, name, value, false);
}

// The last argument of the vector writer selects between all channels (false) and only the
// specified ones (true). An explicit vector without any specified channel writes nothing, not even
// an empty block.
void writeVectorWhenNeeded(std::ostream& out, const char* name, const ZaCMDVectorValue& value, bool isExplicit)
{
    if (!isExplicit)
        cmdWriteVector(out, name, value, false);
    else if (vectorsSpecified(value))
        cmdWriteVector(out, name, value, true);
}

void writeSourceBody(std::ostream& out, const ZaCMDSourceBody& source)
{
    if (source.sameAsTarget) {
        cmdOpenBlock(out, "SOURCE_BODY");
        cmdWriteLine(out, "SAME_AS_TARGET: true");
        cmdCloseBlock(out);
    } else if (!source.name.isNull()) {
        cmdWriteEntry(out, "SOURCE_BODY", source.name);
    }
}

ZtStr axisMapText(const ZtArray<ZaCMAxisMap::Type_t>& axisMap)
{
    ZtStr text("");
    // Runs to three whatever the array holds, so a short map still gives three words, the missing
    // ones with the name of the invalid axis.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text.append(" ");
        text.append(axisMapName(i < axisMap.count() ? axisMap[i] : ZaCMAxisMap::Invalid));
    }
    return text;
}

void writePosPart(std::ostream& out, const ZaCMDPosBase& part)
{
    const bool e = part.isExplicit();
    writeExprHeader(out, e, part.explicitText(), "pos");
    if (!e)
        writeSourceBody(out, part.source);
    if (!part.relativeSourceBody.isNull())
        cmdWriteEntry(out, "RELATIVE_SOURCE_BODY", part.relativeSourceBody);
    if (!part.relativeTargetBody.isNull())
        cmdWriteEntry(out, "RELATIVE_TARGET_BODY", part.relativeTargetBody);
    // The flag is written only beside at least one relative body; without either, its value does
    // not appear in the text.
    if (!part.relativeSourceBody.isNull() || !part.relativeTargetBody.isNull())
        cmdWriteYesNoEntry(out, "TRANSFORM_IN_RELATIVE_BODY_SPACE", part.transformInRelativeBodySpace);
    writeVectorWhenNeeded(out, "SOURCE_POSITION", *part.sourcePosition, e);
    writeVectorWhenNeeded(out, "TARGET_POSITION", *part.targetPosition, e);
    // Built by hand instead of with the vector writer because the block also carries the
    // coordinate system. An explicit expression leaves that entry out and writes only its
    // specified channels, so with only Y specified the block holds the Y channel alone.
    if (!e || vectorsSpecified(*part.offset)) {
        cmdOpenBlock(out, "OFFSET");
        if (!e)
            cmdWriteEntry(out, "COORDINATE_SYSTEM", part.coordinateSystem);
        writeChannelWhenNeeded(out, "X", part.offset->x, e);
        writeChannelWhenNeeded(out, "Y", part.offset->y, e);
        writeChannelWhenNeeded(out, "Z", part.offset->z, e);
        cmdCloseBlock(out);
    }
    writeChannelWhenNeeded(out, "GLOBAL_SCALING_PERCENT", part.globalScalingPercent, e);
    // The condition repeats the tests of the entries inside, so that no empty DEFORMER block is
    // written. An entry added to the block has to be added to the condition as well.
    if (!e && (part.passThrough || !part.curveVariable.isNull())) {
        cmdOpenBlock(out, "DEFORMER");
        if (part.passThrough)
            cmdWriteLine(out, "PASS_THROUGH: YES");
        if (!part.curveVariable.isNull())
            cmdWriteEntry(out, "CURVE_VARIABLE", part.curveVariable);
        cmdCloseBlock(out);
    }
    // Both answers are tested because the channel is dereferenced: an owner that gives no channel
    // gets no WEIGHT entry.
    if (part.weightOwner() && part.weightChannel())
        writeChannelWhenNeeded(out, "WEIGHT", *part.weightChannel(), e);
    writeExprFooter(out, part.isDisabled());
}

void writeOrientPart(std::ostream& out, const ZaCMDOrientBase& part)
{
    const bool e = part.isExplicit();
    writeExprHeader(out, e, part.explicitText(), "orient");
    if (!e)
        writeSourceBody(out, part.source);
    if (!part.relativeSourceBody.isNull())
        cmdWriteEntry(out, "RELATIVE_SOURCE_BODY", part.relativeSourceBody);
    if (!part.relativeTargetBody.isNull())
        cmdWriteEntry(out, "RELATIVE_TARGET_BODY", part.relativeTargetBody);
    writeVectorWhenNeeded(out, "SOURCE_ORIENTATION", *part.sourceOrientation, e);
    writeVectorWhenNeeded(out, "TARGET_ORIENTATION", *part.targetOrientation, e);
    writeVectorWhenNeeded(out, "GLOBAL_OFFSET", *part.globalOffset, e);
    // As in the position writer, the condition must cover every entry of the block; here it
    // includes the tilt flag.
    if (!e && (part.passThrough || part.preserveTilt || !part.curveVariable.isNull())) {
        cmdOpenBlock(out, "DEFORMER");
        if (part.passThrough)
            cmdWriteLine(out, "PASS_THROUGH: YES");
        if (part.preserveTilt)
            cmdWriteLine(out, "PRESERVE_TILT: YES");
        if (!part.curveVariable.isNull())
            cmdWriteEntry(out, "CURVE_VARIABLE", part.curveVariable);
        cmdCloseBlock(out);
    }
    // Only the interactive form carries the mapping. An explicit orientation therefore writes
    // nothing of its axis map.
    if (!e)
        cmdWriteAxisMapEntry(out, "TARGET_AXIS_MAPPING", part.axisMap);
    if (part.weightOwner() && part.weightChannel())
        writeChannelWhenNeeded(out, "WEIGHT", *part.weightChannel(), e);
    writeExprFooter(out, part.isDisabled());
}

// Readers

void readSourceBodyBlock(std::istream& in, ZaCMDSourceBody& source)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isLine = false;
        // A failed read and a null tag both end the loop. The null tag is the normal end of the
        // entries, so an empty block leaves the source as it was.
        if (!ZtReadTaggedEntry(in, tag, value, &isLine, ZtGlobalStatus()) || tag.isNull())
            return;
        if (tag != "SAME_AS_TARGET") {
            ZtError("Unexpected key word \"%s\".", tag.chars());
            return;
        }
        bool same = false;
        if (!cmdReadBoolWord(value, same)) {
            ZtError("Unable to read value for \"%s\".", tag.chars());
            return;
        }
        source.sameAsTarget = same;
        if (same)
            source.kind = ZaCMDSourceBody::SameAsTargetKind;
    }
}

// The three results are changed only by entries that are present, so the caller's earlier values
// stand for missing ones. If an entry is repeated, the last one wins, and values read before a bad
// boolean are kept.
void readDeformerBlock(std::istream& in, bool& passThrough, bool& preserveTilt, ZtStr& curveVariable)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isLine = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isLine, ZtGlobalStatus()) || tag.isNull())
            return;
        if (cmdTagIs(tag, "PASS_THROUGH") || cmdTagIs(tag, "PRESERVE_TILT")) {
            bool flag = false;
            if (!cmdReadBoolWord(value, flag)) {
                ZtError("Unable to read value for \"%s\".", tag.chars());
                return;
            }
            (cmdTagIs(tag, "PASS_THROUGH") ? passThrough : preserveTilt) = flag;
        } else if (cmdTagIs(tag, "CURVE_VARIABLE")) {
            curveVariable = value;
        }
    }
}

namespace {

// The axis of the n characters at p when they are exactly one axis name, else Invalid.
ZaCMAxisMap::Type_t axisOfWord(const char* p, size_t n)
{
    // Relies on the six axes having the enumerator values 0 to 5, with the invalid value outside
    // that range.
    for (int i = 0; i < 6; ++i) {
        const char* name = axisMapName(static_cast<ZaCMAxisMap::Type_t>(i));
        if (std::strlen(name) == n && std::memcmp(name, p, n) == 0)
            return static_cast<ZaCMAxisMap::Type_t>(i);
    }
    return ZaCMAxisMap::Invalid;
}

// The blanks between axis words.
const char* const kAxisWordDelimiters = " \t\n\r";

// Three axis names between the delimiters of a text without a zero byte, decided in
// place; false when the text needs the token reader (another count, another word).
bool scanThreeAxisWords(const ZtStr& value, const char* delimiters, ZaCMAxisMap::Type_t types[3])
{
    const char* p = value.chars();
    const size_t n = static_cast<size_t>(value.length());
    // The span functions below stop at a zero byte, so a text containing one could never advance
    // to n; it is turned away here.
    if (value.isNull() || std::memchr(p, '\0', n))
        return false;
    int count = 0;
    size_t at = std::strspn(p, delimiters);
    // Each turn starts at a word and ends behind the delimiters that follow it. For three
    // one-letter words with single blanks, the words start at 0, 2 and 4, the last turn moves to
    // 5, which is the length, and the count is 3. A fourth word fails before it could be stored
    // past the end of the array.
    while (at < n) {
        const size_t length = std::strcspn(p + at, delimiters);
        if (count == 3)
            return false;
        types[count] = axisOfWord(p + at, length);
        if (types[count] == ZaCMAxisMap::Invalid)
            return false;
        ++count;
        at += length;
        at += std::strspn(p + at, delimiters);
    }
    return count == 3;
}

}  // namespace

// The result array is touched only after all three words are known to be good, which keeps it
// unchanged on failure. The quick scan goes into a local array for the same reason, as it may have
// stored some words before giving up.
bool readAxisWords(const ZtStr& value, ZtArray<ZaCMAxisMap::Type_t>& out)
{
    const char* const delimiters = kAxisWordDelimiters;
    ZaCMAxisMap::Type_t scanned[3];
    if (scanThreeAxisWords(value, delimiters, scanned)) {
        out.setSize(3);
        for (int i = 0; i < 3; ++i)
            out[i] = scanned[i];
        return true;
    }
    ZtDArray<ZtStr> found;
    ZtStr rest = value;
    while (!rest.isNull() && rest.length() > 0) {
        // Takes the next word off the front of the rest. A null word means that only delimiters
        // were left, so trailing blanks do not count as a fourth value.
        ZtStr word = rest.takeToken(delimiters);
        if (word.isNull())
            break;
        found.append(word);
    }
    // The count is judged before the words, so four words with a misspelt one among them report
    // the wrong count, not the word.
    if (found.count() != 3) {
        ZtError("Expecting three values.");
        return false;
    }
    ZaCMAxisMap::Type_t types[3];
    for (int i = 0; i < 3; ++i) {
        types[i] = axisMapType(found[i]);
        if (types[i] == ZaCMAxisMap::Invalid) {
            ZtError("Invalid value \"%s\" encountered.", found[i].chars());
            return false;
        }
    }
    out.setSize(3);
    for (int i = 0; i < 3; ++i)
        out[i] = types[i];
    return true;
}

bool readTargetAxisMapping(const ZtStr& value, ZtArray<ZaCMAxisMap::Type_t>& axisMap)
{
    ZaCMAxisMap::Type_t types[3];
    if (!scanThreeAxisWords(value, kAxisWordDelimiters, types)) {
        // Other counts or words: the token reader's way, with its messages.
        ZtArray<ZaCMAxisMap::Type_t> words;
        if (!readAxisWords(value, words))
            return false;
        for (int i = 0; i < 3; ++i)
            types[i] = words[i];
    }
    // A triple of good words that does not form a valid mapping is no failure: the map becomes the
    // identity, a warning is given and the result is still true. Only unreadable words return
    // false, with the map untouched.
    if (isValidAxisMapping(types[0], types[1], types[2])) {
        axisMap.setSize(3);
        for (int i = 0; i < 3; ++i)
            axisMap[i] = types[i];
    } else {
        ZtWarning("Invalid TARGET_AXIS_MAPPING specified, using X Y Z.");
        setIdentityAxisMap(axisMap);
    }
    return true;
}

namespace {

struct ExprPrefix
{
    const char* text;
    const char* kind;
};
// The closing parenthesis, or the equals sign in the motion table, belongs to the text to match.
// It keeps any entry from being the beginning of another, so the order within a table does not
// affect the result.
const ExprPrefix ikPrefixes[] = {
    {"ikPos(", "pos"},           {"ikOrient(", "orient"},     {"ikLimitTX(", "limitTX"},
    {"ikLimitTY(", "limitTY"},   {"ikLimitTZ(", "limitTZ"},   {"ikLimitRX(", "limitRX"},
    {"ikLimitRY(", "limitRY"},   {"ikLimitRZ(", "limitRZ"},   {"ikFloor(", "floor"},
};
const ExprPrefix motionPrefixes[] = {
    {"trans=", "trans"}, {"rot=", "rot"}, {"pos=", "pos"}, {"orient=", "orient"}, {"tx=", "tx"},
    {"ty=", "ty"},       {"tz=", "tz"},   {"rx=", "rx"},   {"ry=", "ry"},         {"rz=", "rz"},
};

// The kind the first characters of the text (up to a zero byte) give once their white
// space is removed, decided on those characters alone; false when the decision needs
// the whole text (a motion name before a distant '=', or no kind at all). The goal
// prefixes need at most 10 characters; a motion kind is settled by the first '='.
bool typeOfSpaceFreeStart(const char* p, bool ik, ZtStr& kind)
{
    char start[64];
    // The 10 is the length of the longest goal prefix, such as "ikLimitTX(". A longer prefix added
    // to the table would never match here unless this number grew with it.
    const size_t room = ik ? 10 : sizeof start;
    size_t n = 0;
    for (; *p != '\0' && n < room; ++p) {
        if (ZtIsLocaleSpace(*p))
            continue;
        start[n++] = *p;
        // The equals sign itself is stored before the loop stops, because the motion prefixes
        // include it.
        if (!ik && *p == '=')
            break;
    }
    const ExprPrefix* prefixes = ik ? ikPrefixes : motionPrefixes;
    const size_t count = ik ? std::size(ikPrefixes) : std::size(motionPrefixes);
    for (size_t i = 0; i < count; ++i) {
        const size_t length = std::strlen(prefixes[i].text);
        if (length <= n && std::memcmp(start, prefixes[i].text, length) == 0) {
            kind = ZtStr(prefixes[i].kind);
            return true;
        }
    }
    // Past this point the text can only name an attribute. The test for n also guards the look at
    // the first character, which is unset when the text is empty or all white space.
    if (ik || n == 0 || start[0] == '(')
        return false;
    const char* equals = static_cast<const char*>(std::memchr(start, '=', n));
    if (!equals || equals == start)
        return false;
    // The length leaves out the equals sign: "myAttr = 3" is gathered as "myAttr=", with the sign
    // at index 6, and gives the kind "myAttr".
    kind = ZtStr(start, static_cast<int>(equals - start));
    return true;
}

}  // namespace

ZtStr typeOfExplicitExpression(const ZtStr& text, bool ik)
{
    using Prefix = ExprPrefix;

    ZtStr body = skipLetDefinitions(text);
    ZtStr kind;
    if (typeOfSpaceFreeStart(body.chars(), ik, kind))
        return kind;
    // Built from the character pointer, so the copy ends at the first zero byte, just as the quick
    // look above does.
    ZtStr copy(body.chars());
    copy.removeAllSpace();
    if (ik) {
        for (const Prefix& p : ikPrefixes)
            if (copy.comparePrefix(p.text) == 0)
                return ZtStr(p.kind);
    } else {
        for (const Prefix& p : motionPrefixes)
            if (copy.comparePrefix(p.text) == 0)
                return ZtStr(p.kind);
        int equals = 0;
        // The sign must stand after at least one character, otherwise there is no name to return.
        // A text opening with a parenthesis is not taken as an attribute assignment and goes on to
        // the report.
        if (copy.comparePrefix("(") != 0 && copy.find('=', &equals) && equals > 0) {
            ZtStr name = copy.left(equals);
            name.stripLeadingSpace();
            name.stripTrailingSpace();
            return name;
        }
    }
    ZtError("Unable to determine expression type from explicit expression \"%s\".", text.chars());
    return ZtStr();
}

// Takes exactly one entry from the stream; whatever follows in the block is left for the caller.
// The text argument is assigned only on success.
bool readExplicitValue(std::istream& in, ZtStr& text)
{
    ZtStr tag;
    ZtStr value;
    bool isLine = false;
    if (!ZtReadTaggedEntry(in, tag, value, &isLine, ZtGlobalStatus()))
        return false;
    if (tag.isNull()) {
        ZtError("No VALUE specified.");
        return false;
    }
    if (tag != "VALUE") {
        ZtError("Unexpected key word \"%s\".", tag.chars());
        return false;
    }
    // A value without backslashes, opening with a quote after its blanks and closing it
    // later: the characters between the quotes.
    const char* p = value.chars();
    // Without a backslash there is nothing to undo, so the first quote after the opening one must
    // be the closing one.
    if (!std::memchr(p, '\\', static_cast<size_t>(value.length()))) {
        while (ZtIsLocaleSpace(*p))
            ++p;
        const char* close = *p == '"' ? std::strchr(p + 1, '"') : nullptr;
        // An empty pair of quotes is not accepted here and goes on to the general way, which
        // reports it. For "a=1" the closing quote stands 4 characters after the opening one, which
        // gives a length of 3.
        if (close && close > p + 1) {
            text = ZtStr(p + 1, static_cast<int>(close - p - 1));
            return true;
        }
    }
    // The newline pairs are converted over the whole value first; the remaining backslash escapes
    // are undone while the quoted part is read.
    ZtStr unescaped = unescapeNewlines(value);
    ZtStr rest(unescaped.chars());
    rest.stripLeadingSpace();
    // Gives the delimited read a status chain of its own, so that a failure is reported through
    // the single message below.
    ZtStatusChain quiet;
    ZtStr quoted;
    if (rest.comparePrefix("\"") != 0 || !rest.readDelimited('"', quoted, quiet)) {
        ZtError("Value for explicit expression must be delimited with double quotes.");
        return false;
    }
    if (quoted.length() == 0) {
        ZtError("No VALUE specified.");
        return false;
    }
    text = quoted;
    return true;
}
