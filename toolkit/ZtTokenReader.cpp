/*
 * Parses values off the front of a ZtStr: each successful read removes the characters it used, so
 * successive calls walk through the text. Most readers strip leading space, check or convert what
 * follows, and cut the text only once the value is accepted; on failure they put a message on a
 * status chain and return false. The stripped space stays gone even then. Composite readers such
 * as those for points and quoted strings are built on the simpler ones, overloads without a chain
 * report to the global one, and the ZtStr members at the end forward to the free functions. Two
 * cursor-based skippers work on plain character pointers instead and do not touch a ZtStr.
 */
#include "ZtTokenReader.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ZtCharClass.h"
#include "ZtColor.h"
#include "ZtFrameRate.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"

namespace {

void stripSpace(ZtStr& text)
{
    text.stripLeadingSpace(false);
}

// Readers pass the count of characters they have accepted; a count of 0 leaves the text as it is.
void cut(ZtStr& text, int n)
{
    if (n > 0)
        text.remove(0, n);
}

// ZtReadDouble for a float: a number beyond the float range would be stored as an
// infinite float, so it is refused as an infinite number is, and left in place.
bool readFloatNumber(ZtStr& text, double* value, ZtStatusChain& status)
{
    stripSpace(text);
    // Kept because ZtReadDouble has already cut the number by the time the float range is tested.
    // Its own failures leave the number in place, so only the range failure needs the copy put
    // back.
    ZtStr before = text;
    if (!ZtReadDouble(text, value, true, status))
        return false;
    // For example 1e39 is finite as a double and passes ZtReadDouble, but becomes infinite as a
    // float. *value holds the refused number at this point, so callers must use it only after
    // true.
    if (!ZtFitsFloat(*value)) {
        status.error("Invalid floating point value.");
        text = before;
        return false;
    }
    return true;
}

}  // namespace

// The first test refuses NaN and infinities, the second finite doubles that overflow when
// narrowed. A number too small for a float narrows towards zero and still fits.
bool ZtFitsFloat(double value)
{
    return isfinite(value) && !isinf(static_cast<float>(value));
}

ZtStr ZtReadIdentifier(ZtStr& text, ZtStatusChain& status)
{
    stripSpace(text);
    if (text.length() == 0) {
        status.error("Expecting identifier.");
        return ZtStr();
    }
    int n = text.identifierLength();
    if (n == 0) {
        status.error("Invalid identifier.");
        return ZtStr();
    }
    // Taken before the cut, because chars() reads from the text that the cut changes.
    ZtStr identifier(text.chars(), n);
    cut(text, n);
    return identifier;
}

// Decimal only: "0x10" gives 0 and leaves "x10" in the text. When no digits are found, *value is
// set to 0 and the text keeps its characters.
bool ZtReadLong(ZtStr& text, long* value, ZtStatusChain& status)
{
    stripSpace(text);
    const char* start = text.chars();
    char* end = nullptr;
    *value = strtol(start, &end, 10);
    // strtol leaves end at start when it converted nothing, which tells a missing number from a
    // real 0.
    if (end == start) {
        status.error("Invalid integer value.");
        return false;
    }
    cut(text, static_cast<int>(end - start));
    return true;
}

bool ZtReadLong(ZtStr& text, long* value)
{
    return ZtReadLong(text, value, ZtGlobalStatus());
}

bool ZtReadInt(ZtStr& text, int* value, ZtStatusChain& status)
{
    long number;
    if (!ZtReadLong(text, &number, status))
        return false;
    *value = static_cast<int>(number);
    return true;
}

bool ZtReadInt(ZtStr& text, int* value)
{
    return ZtReadInt(text, value, ZtGlobalStatus());
}

// Base 0 lets the prefix choose the base, unlike ZtReadLong: "0x10" gives 16, "010" gives 8 and
// "10" gives 10. *value is written only on success.
bool ZtReadUnsigned(ZtStr& text, unsigned long* value)
{
    stripSpace(text);
    const char* start = text.chars();
    char* end = nullptr;
    unsigned long number = strtoul(start, &end, 0);
    if (end == start) {
        ZtError("Invalid integer value.");
        return false;
    }
    *value = number;
    cut(text, static_cast<int>(end - start));
    return true;
}

bool ZtReadUnsigned(ZtStr& text, unsigned int* value)
{
    unsigned long number;
    if (!ZtReadUnsigned(text, &number))
        return false;
    *value = static_cast<unsigned int>(number);
    return true;
}

bool ZtReadBool(ZtStr& text, int* value, ZtStatusChain& status)
{
    stripSpace(text);
    const char* p = text.chars();
    int n = 0;
    // The whole alphanumeric run is judged as one word, so a boolean word with further letters or
    // digits attached is not split to make it match.
    while (n < text.length() && ZtIsLocaleAlnum(p[n]))
        ++n;
    bool flag;
    if (n == 0 || !ZtStr(p, n).toBool(&flag)) {
        status.error("Invalid boolean value.");
        return false;
    }
    *value = flag ? 1 : 0;
    cut(text, n);
    return true;
}

// With report false a failure is silent, for callers that only try whether a number follows.
// *value is written even when the conversion fails: 0.0 if nothing was converted, or the infinite
// or NaN result that was refused.
bool ZtReadDouble(ZtStr& text, double* value, bool report, ZtStatusChain& status)
{
    stripSpace(text);
    if (text.length() == 0) {
        if (report)
            status.error("No value given.");
        return false;
    }
    const char* start = text.chars();
    char* end = nullptr;
    double number = ZtClassicStrtod(start, &end);
    *value = end == start ? 0.0 : number;
    if (end == start || !isfinite(number)) {
        if (report)
            status.error("Invalid floating point value.");
        return false;
    }
    cut(text, static_cast<int>(end - start));
    return true;
}

bool ZtReadDouble(ZtStr& text, double* value, bool report)
{
    return ZtReadDouble(text, value, report, ZtGlobalStatus());
}

bool ZtReadFloat(ZtStr& text, float* value, ZtStatusChain& status)
{
    double number;
    if (!readFloatNumber(text, &number, status))
        return false;
    *value = static_cast<float>(number);
    return true;
}

bool ZtReadFloat(ZtStr& text, float* value)
{
    return ZtReadFloat(text, value, ZtGlobalStatus());
}

// All or nothing: the point is set only after three good numbers, and otherwise the text goes back
// to its state before X. "1 2 x" therefore stays whole, and the chain gets the number's own error
// followed by "Invalid Z component".
bool ZtReadPoint(ZtStr& text, ZtPoint& point, ZtStatusChain& status)
{
    static const char* const messages[3] = {"Invalid X component", "Invalid Y component",
                                            "Invalid Z component"};
    stripSpace(text);
    ZtStr before = text;
    double xyz[3];
    for (int i = 0; i < 3; ++i) {
        if (!readFloatNumber(text, &xyz[i], status)) {
            status.error("%s", messages[i]);
            text = before;
            return false;
        }
    }
    point.set(static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
    return true;
}

// Reads points until the text is used up; an empty text succeeds and adds nothing. Points appended
// before a bad one stay in the list when this returns false.
bool ZtReadPointList(ZtStr& text, ZtList<ZtPoint>& points)
{
    while (text.length() > 0) {
        ZtPoint point;
        if (!ZtReadPoint(text, point, ZtGlobalStatus()))
            return false;
        points.append(point);
        // Trailing space must go before the loop tests the length, or it would start another point
        // and fail.
        stripSpace(text);
    }
    return true;
}

bool ZtReadColor(ZtStr& text, int* value)
{
    stripSpace(text);
    int packed = 0;
    int start = 0;
    int end = 0;
    // A colour must begin at the very front; one found further on is refused. That also makes end
    // the number of characters to cut.
    if (!ZtParseColor(&packed, &start, &end, text.chars()) || start != 0) {
        ZtError("Invalid color value.");
        return false;
    }
    *value = packed;
    cut(text, end);
    return true;
}

bool ZtReadTimecodeRate(ZtStr& text, int* value, ZtStatusChain& status)
{
    stripSpace(text);
    int n = static_cast<int>(strcspn(text.chars(), " \t\n\r"));
    if (n == 0) {
        status.error("Unsupported timecode rate.");
        return false;
    }
    // An unknown name still stores ZtFrameRateNone in *value, while an empty word leaves *value
    // alone. In both cases the text is not cut.
    int rate = ZtFrameRateFromName(ZtStr(text.chars(), n));
    *value = rate;
    if (rate == ZtFrameRateNone) {
        status.error("Unsupported timecode rate.");
        return false;
    }
    cut(text, n);
    return true;
}

bool ZtReadTimecodeRate(ZtStr& text, int* value)
{
    return ZtReadTimecodeRate(text, value, ZtGlobalStatus());
}

bool ZtReadToken(ZtStr& text, const char* delimiters, ZtStr& token, ZtStatusChain& status)
{
    token = text.takeToken(delimiters);
    if (token.isNull()) {
        status.error("Expecting token.");
        // Callers get an empty token rather than a null one on failure.
        token = "";
        return false;
    }
    return true;
}

// The character c itself stays in the text: reading "ab,c" up to ',' gives "ab" and leaves ",c".
// Leading space is kept as part of the token, and the token is empty when c comes first.
bool ZtReadUntil(ZtStr& text, char c, ZtStr& token)
{
    int position;
    if (!text.find(c, &position)) {
        ZtError("'%c' expected.", c);
        return false;
    }
    token = ZtStr(text.chars(), position);
    cut(text, position);
    return true;
}

// Tests a prefix, not a whole word: expecting "ab" succeeds on "abc" and leaves "c".
bool ZtExpect(ZtStr& text, const char* expected, ZtStatusChain& status)
{
    stripSpace(text);
    if (text.comparePrefix(expected) != 0) {
        status.error("'%s' expected.", expected);
        return false;
    }
    cut(text, static_cast<int>(strlen(expected)));
    return true;
}

bool ZtReadDelimited(ZtStr& text, char quote, ZtStr& token, ZtStatusChain& status)
{
    const char open[2] = {quote, '\0'};
    if (!ZtExpect(text, open, ZtGlobalStatus()))
        return false;
    const char* p = text.chars();
    int length = text.length();
    int i = 0;
    // A backslash steps over the character after it, so an escaped quote does not end the token.
    // With a double quote as delimiter, a\"b" stops at index 4 and the token becomes a"b. A
    // backslash at the very end takes i one past length, hence the >= test below.
    while (i < length && p[i] != quote)
        i += p[i] == '\\' ? 2 : 1;
    if (i >= length) {
        status.error("No closing '%c' found.", quote);
        return false;
    }
    ZtStr inner(p, i);
    const char escapedQuote[3] = {'\\', quote, '\0'};
    inner.replaceAll(escapedQuote, open);
    inner.replaceAll("\\\\", "\\");
    token = inner;
    cut(text, i);
    // The text now begins with the closing quote, which this call takes off.
    return ZtExpect(text, open, ZtGlobalStatus());
}

bool ZtReadQuoted(ZtStr& text, ZtStr& token, ZtStatusChain& status)
{
    return ZtReadDelimited(text, '"', token, status);
}

bool ZtReadSingleQuoted(ZtStr& text, ZtStr& token)
{
    return ZtReadDelimited(text, '\'', token, ZtGlobalStatus());
}

void ZtSkipLine(ZtStr& text)
{
    int position;
    if (text.find('\n', &position))
        cut(text, position + 1);
    else
        text = "";
}

// Comments are skipped only where '#' is the first character left after the space. ZtSkipLine
// takes the line feed that ends a comment too, so even with stopAtLineBreak set the skipping goes
// on into the line after it.
void ZtSkipSpace(ZtStr& text, bool comments, bool stopAtLineBreak)
{
    text.stripLeadingSpace(stopAtLineBreak);
    if (!comments)
        return;
    while (text.length() > 0 && text.chars()[0] == '#') {
        ZtSkipLine(text);
        text.stripLeadingSpace(stopAtLineBreak);
    }
}

void ZtSkipSpace(ZtStr& text, bool comments)
{
    ZtSkipSpace(text, comments, false);
}

// Returns the line break it stepped over, or -1 with the cursor left on the zero byte. Of a CR LF
// pair only the CR is taken.
int ZtSkipToLineEnd(const char** cursor)
{
    while (**cursor) {
        char c = *(*cursor)++;
        if (c == '\r' || c == '\n')
            return static_cast<unsigned char>(c);
    }
    return -1;
}

// current is a character already read, with the cursor just behind it. Returns the line break that
// ends the comment, or -1 at the end of the text. A backslash before a line break carries the
// comment on to the next line.
int ZtSkipComment(int current, const char** cursor)
{
    int c = current;
    for (;;) {
        if (c < 0)
            return -1;
        if (c == '\r' || c == '\n')
            return c;
        if (c == '\\') {
            // The escaped character is ordinary; a CR LF pair counts as one.
            if (**cursor == '\0')
                return -1;
            char escaped = *(*cursor)++;
            if (escaped == '\r' && **cursor == '\n')
                ++*cursor;
        }
        if (**cursor == '\0')
            return -1;
        // The cast keeps bytes above 127 from turning negative and being taken for the end of the
        // text by the c < 0 test.
        c = static_cast<unsigned char>(*(*cursor)++);
    }
}

// ZtStr member forms of the token readers.

ZtStr ZtStr::readIdentifier(ZtStatusChain& status)
{
    return ZtReadIdentifier(*this, status);
}

bool ZtStr::readLong(long* value, ZtStatusChain& status)
{
    return ZtReadLong(*this, value, status);
}

bool ZtStr::readLong(long* value)
{
    return ZtReadLong(*this, value);
}

bool ZtStr::readInt(int* value, ZtStatusChain& status)
{
    return ZtReadInt(*this, value, status);
}

bool ZtStr::readInt(int* value)
{
    return ZtReadInt(*this, value);
}

bool ZtStr::readUnsigned(unsigned long* value)
{
    return ZtReadUnsigned(*this, value);
}

bool ZtStr::readUnsigned(unsigned int* value)
{
    return ZtReadUnsigned(*this, value);
}

bool ZtStr::readBool(int* value, ZtStatusChain& status)
{
    return ZtReadBool(*this, value, status);
}

bool ZtStr::readDouble(double* value, bool report, ZtStatusChain& status)
{
    return ZtReadDouble(*this, value, report, status);
}

bool ZtStr::readDouble(double* value, bool report)
{
    return ZtReadDouble(*this, value, report);
}

bool ZtStr::readFloat(float* value, ZtStatusChain& status)
{
    return ZtReadFloat(*this, value, status);
}

bool ZtStr::readFloat(float* value)
{
    return ZtReadFloat(*this, value);
}

bool ZtStr::readPoint(ZtPoint& point, ZtStatusChain& status)
{
    return ZtReadPoint(*this, point, status);
}

bool ZtStr::readPointList(ZtList<ZtPoint>& points)
{
    return ZtReadPointList(*this, points);
}

bool ZtStr::readColor(int* value)
{
    return ZtReadColor(*this, value);
}

bool ZtStr::readTimecodeRate(int* value, ZtStatusChain& status)
{
    return ZtReadTimecodeRate(*this, value, status);
}

bool ZtStr::readTimecodeRate(int* value)
{
    return ZtReadTimecodeRate(*this, value);
}

bool ZtStr::readToken(const char* delimiters, ZtStr& token, ZtStatusChain& status)
{
    return ZtReadToken(*this, delimiters, token, status);
}

bool ZtStr::readUntil(char c, ZtStr& token)
{
    return ZtReadUntil(*this, c, token);
}

bool ZtStr::expect(const char* expected, ZtStatusChain& status)
{
    return ZtExpect(*this, expected, status);
}

bool ZtStr::readDelimited(char quote, ZtStr& token, ZtStatusChain& status)
{
    return ZtReadDelimited(*this, quote, token, status);
}

bool ZtStr::readQuoted(ZtStr& token, ZtStatusChain& status)
{
    return ZtReadQuoted(*this, token, status);
}

bool ZtStr::readSingleQuoted(ZtStr& token)
{
    return ZtReadSingleQuoted(*this, token);
}

void ZtStr::skipLine()
{
    ZtSkipLine(*this);
}

void ZtStr::skipSpace(bool comments, bool stopAtLineBreak)
{
    ZtSkipSpace(*this, comments, stopAtLineBreak);
}

void ZtStr::skipSpace(bool comments)
{
    ZtSkipSpace(*this, comments);
}
