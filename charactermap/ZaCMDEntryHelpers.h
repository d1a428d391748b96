// The entry steps the character-map section readers share (internal to this folder): the
// unknown-keyword report, channel and vector values from an entry, tables of entries that
// differ only in key, member and message, and the levels of the motion and IK passes that
// their grammars share: the pass entries PASS_NAME, BODY and DISABLED, the BODY level and
// the EXPR level. Messages go to the global chain.
#ifndef ZACMDENTRYHELPERS_H
#define ZACMDENTRYHELPERS_H

#include <cstddef>
#include <cstring>

#include "ZaCMDChannelValue.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZtList.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"

inline void cmdUnexpectedKeyWord(const ZtStr& tag)
{
    ZtError("Unexpected key word \"%s\".", tag.chars());
}

// A channel value from an entry (a keyword line or a block); false when the newest
// message is then an error (its own, or one pending before the call).
inline bool cmdReadChannelEntry(const ZtStr& value, bool isLine, ZaCMDChannelValue& channel)
{
    cmdReadChannelText(value.chars(), channel, isLine, false);
    return !ZtLastStatusIsError();
}

// A vector block from an entry; false when the newest message is then an error.
inline bool cmdReadVectorEntry(const ZtStr& value, ZaCMDVectorValue& vector)
{
    ZaCMDTextStream text(value.chars());
    readVectorValue(text, vector);
    return !ZtLastStatusIsError();
}

// An entry that sets one member of the record a reader collects. message is the format
// of the failure report, given the tag; a name entry (a plain copy) has none.
template <class Record, class T>
struct ZaCMDField
{
    template <std::size_t N>
    constexpr ZaCMDField(const char (&keyWord)[N], T Record::*field, const char* failure)
        : key(keyWord), keyLength(N - 1), member(field), message(failure)
    {
    }

    const char* key;
    std::size_t keyLength;
    T Record::*member;
    const char* message;
};

// The tables of one reader, by the kind of value their members take.
template <class Record>
struct ZaCMDFieldTables
{
    const ZaCMDField<Record, ZtStr>* names;
    std::size_t nameCount;
    const ZaCMDField<Record, bool>* bools;
    std::size_t boolCount;
    const ZaCMDField<Record, ZaCMDChannelValue>* channels;
    std::size_t channelCount;
    const ZaCMDField<Record, ZaCMDVectorValue>* vectors;
    std::size_t vectorCount;
};

template <class Record, class T>
const ZaCMDField<Record, T>* cmdFindField(const ZaCMDField<Record, T>* fields, std::size_t count, const ZtStr& tag)
{
    // tag == key, as cmdTagIs answers it: the first character and the length settle most
    // keys before the characters are compared (a null tag's characters are "", which no
    // key matches; a longer tag matches only when a zero byte ends it at the key's end).
    const char* chars = tag.chars();
    const std::size_t length = static_cast<std::size_t>(tag.length());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = fields[i].keyLength;
        if (fields[i].key[0] == chars[0] && (length == n || (length > n && chars[n] == '\0')) &&
            std::memcmp(chars, fields[i].key, n) == 0)
            return &fields[i];
    }
    return nullptr;
}

// What a table made of an entry: not one of its keys, read into the record, or failed
// (its messages on the chain).
enum class ZaCMDFieldRead { Unknown, Read, Failed };

template <class Record>
ZaCMDFieldRead cmdReadField(const ZaCMDFieldTables<Record>& tables, Record& record, const ZtStr& tag,
                            const ZtStr& value, bool isLine)
{
    const char* message = nullptr;
    if (const ZaCMDField<Record, ZtStr>* f = cmdFindField(tables.names, tables.nameCount, tag)) {
        record.*f->member = value;
        return ZaCMDFieldRead::Read;
    }
    if (const ZaCMDField<Record, bool>* f = cmdFindField(tables.bools, tables.boolCount, tag)) {
        if (cmdReadBoolWord(value, record.*f->member))
            return ZaCMDFieldRead::Read;
        message = f->message;
    } else if (const ZaCMDField<Record, ZaCMDChannelValue>* channelField =
                   cmdFindField(tables.channels, tables.channelCount, tag)) {
        if (cmdReadChannelEntry(value, isLine, record.*channelField->member))
            return ZaCMDFieldRead::Read;
        message = channelField->message;
    } else if (const ZaCMDField<Record, ZaCMDVectorValue>* vectorField =
                   cmdFindField(tables.vectors, tables.vectorCount, tag)) {
        if (cmdReadVectorEntry(value, record.*vectorField->member))
            return ZaCMDFieldRead::Read;
        message = vectorField->message;
    } else {
        return ZaCMDFieldRead::Unknown;
    }
    ZtError(message, tag.chars());
    return ZaCMDFieldRead::Failed;
}

// The EXPLICIT block of a motion or IK body: its VALUE, then the expression's entries.
template <class Body>
void cmdReadExplicitSection(Body& body, std::istream& in)
{
    ZtStr text;
    if (readExplicitValue(in, text))
        body.readExpression(in, &text);
}

// The EXPR level of a motion or IK body: EXPLICIT and INTERACTIVE blocks; a block after
// which the newest message is an error ends it with the block's own message.
template <class Body>
void cmdReadExprSection(Body& body, std::istream& in)
{
    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, value;
    bool isLine;
    while (ZtNextEntry(in, tag, value, isLine, status) == ZtEntryResult::Entry) {
        ZaCMDTextStream text(value.chars());
        if (cmdTagIs(tag, "EXPLICIT")) {
            cmdReadExplicitSection(body, text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read EXPLICIT section.");
                return;
            }
        } else if (cmdTagIs(tag, "INTERACTIVE")) {
            body.readExpression(text, nullptr);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read INTERACTIVE section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
}

// The BODY level of a motion or IK pass: TARGET and EXPR blocks; an EXPR block after which
// the newest message is an error ends it with the block's own message.
template <class Body>
void cmdReadBodySection(Body& body, std::istream& in)
{
    ZtStr tag, value;
    bool isLine;
    bool hasTarget = false;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TARGET")) {
            body.targetName = value;
            hasTarget = true;
        } else if (cmdTagIs(tag, "EXPR")) {
            ZaCMDTextStream text(value.chars());
            cmdReadExprSection(body, text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read EXPR section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (r == ZtEntryResult::End && !hasTarget)
        ZtError("No TARGET body name is specified in BODY section.");
}

// The text of a motion or IK pass: PASS_NAME, BODY and DISABLED, and the pass's own
// entries through readOwn(tag, value, isLine), which answers a ZaCMDFieldRead; an entry
// neither takes is an unexpected keyword. The bodies are kept aside and take the place of
// the pass's only when the whole text was read; the first failure ends the text.
template <class Body, class Pass, class ReadOwn>
void cmdReadPassSection(std::istream& in, Pass& pass, ReadOwn readOwn)
{
    ZtList<Body> kept;
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "PASS_NAME")) {
            ZtStr name;
            if (!readQuotedText(value, name)) {
                ZtError("Unable to read value for PASS_NAME.");
                return;
            }
            pass.name = name;
        } else if (cmdTagIs(tag, "BODY")) {
            // Read straight into a cell of the kept list, so the expressions are not copied.
            Body* body = new Body;
            kept.ZtDoubleLinkedList::append(body);
            ZaCMDTextStream text(value.chars());
            cmdReadBodySection(*body, text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read BODY section.");
                return;
            }
        } else if (cmdTagIs(tag, "DISABLED")) {
            if (!cmdReadBoolWord(value, pass.disabled)) {
                ZtError("Unable to read value for \"DISABLED\".");
                return;
            }
        } else {
            const ZaCMDFieldRead read = readOwn(tag, value, isLine);
            if (read == ZaCMDFieldRead::Unknown)
                cmdUnexpectedKeyWord(tag);
            if (read != ZaCMDFieldRead::Read)
                return;
        }
    }
    if (r != ZtEntryResult::End)
        return;
    pass.bodySets.clear();
    // The cells move over; kept then lets go of them without deleting them.
    pass.bodySets.ZtDoubleLinkedList::append(kept);
    while (kept.count() != 0)
        kept.remove(kept.lastNode());
}

#endif
