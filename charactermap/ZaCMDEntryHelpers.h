// The entry steps the character-map section readers share (internal to this folder): the
// unknown-keyword report, channel and vector values from an entry, tables of entries that
// differ only in key, member and message, and the EXPR level of the motion and IK bodies.
// Messages go to the global chain.
#ifndef ZACMDENTRYHELPERS_H
#define ZACMDENTRYHELPERS_H

#include <cstddef>
#include <cstring>

#include "ZaCMDChannelValue.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"

// The default coordinate system word, one text shared by the readers of this thread.
inline const ZtStr& cmdGlobalWord()
{
    thread_local const ZtStr word("Global");
    return word;
}

inline void cmdUnexpectedKeyWord(const ZtStr& tag)
{
    ZtError("Unexpected key word \"%s\".", tag.chars());
}

// A channel value from an entry (a keyword line or a block); false after its own message.
inline bool cmdReadChannelEntry(const ZtStr& value, bool isLine, ZaCMDChannelValue& channel)
{
    ZtStatusMark mark;
    cmdReadChannelText(value.chars(), channel, isLine, false);
    return !mark.failed();
}

// A vector block from an entry; false after its own message.
inline bool cmdReadVectorEntry(const ZtStr& value, ZaCMDVectorValue& vector)
{
    ZtStatusMark mark;
    ZaCMDTextStream text(value.chars());
    readVectorValue(text, vector);
    return !mark.failed();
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

// The EXPR level of a motion or IK body: EXPLICIT and INTERACTIVE blocks; the first
// failure ends it with the block's own message.
template <class Body>
void cmdReadExprSection(Body& body, std::istream& in)
{
    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, value;
    bool isLine;
    while (ZtNextEntry(in, tag, value, isLine, status) == ZtEntryResult::Entry) {
        ZtStatusMark mark(status);
        ZaCMDTextStream text(value.chars());
        if (cmdTagIs(tag, "EXPLICIT")) {
            cmdReadExplicitSection(body, text);
            if (mark.failed()) {
                ZtError("Unable to read EXPLICIT section.");
                return;
            }
        } else if (cmdTagIs(tag, "INTERACTIVE")) {
            body.readExpression(text, nullptr);
            if (mark.failed()) {
                ZtError("Unable to read INTERACTIVE section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
}

#endif
