// An input stream over a block's text for the character-map readers. It reads exactly as
// a ZtISStream on the same text does (the same stream buffer, a stream in its default
// state), but the std::istream itself comes from a small pool: setting up a new istream
// (its locale caches) costs more than most of the entries read through it.
#ifndef ZACMDTEXTSTREAM_H
#define ZACMDTEXTSTREAM_H

#include <istream>

#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"

class ZaCMDChannelValue;

class ZaCMDTextStream
{
public:
    // Reads the zero-terminated text in place; the text must outlive this object.
    explicit ZaCMDTextStream(const char* text);
    ~ZaCMDTextStream();   // the istream goes back to the pool

    std::istream& stream() { return *stream_; }
    operator std::istream&() { return *stream_; }

    // Pooled istreams currently not in use (for tests).
    static int idleCount();

private:
    ZaCMDTextStream(const ZaCMDTextStream&) = delete;
    ZaCMDTextStream& operator=(const ZaCMDTextStream&) = delete;

    ZtSStreamBuf buf_;
    ZtShapedTextScope shape_;   // a block value read as it was gathered
    std::istream* stream_;
};

// readChannelValue on a stream over the text. A simple entry whose text starts with a
// plain decimal number (blanks, sign, digits, point, exponent) is converted directly,
// as the stream's number extraction would convert it; any other text goes through a
// ZaCMDTextStream.
void cmdReadChannelText(const char* text, ZaCMDChannelValue& value, bool simpleEntry, bool rangeAllowed);

// The number a stream's double extraction takes from the start of text, when that text
// starts with a plain decimal number of at most 63 characters after its blanks and
// needs no other rule of the extraction: true with the value (an infinity when it is
// beyond the double range). False when the text must go through a stream.
bool cmdScanPlainNumber(const char* text, double* value);

// The same scan for either reader of a number: with streamRules as above; without, the
// number strtod takes from the start of text (no blanks before it, an 'e' without digits
// left unread), when it is a plain decimal that converts exactly in one step. False
// when the text must go the reader's own way.
bool cmdScanDecimal(const char* text, bool streamRules, double* value);

// ZtReadBool on a copy of the value: *flag 1 or 0, or false after its message. A value
// that starts with a plain boolean word is decided in place, without the copy.
bool cmdReadBoolWord(const ZtStr& value, int* flag);
// The same into a bool; the flag is unchanged on failure.
inline bool cmdReadBoolWord(const ZtStr& value, bool& flag)
{
    int word = 0;
    if (!cmdReadBoolWord(value, &word))
        return false;
    flag = word != 0;
    return true;
}

#endif
