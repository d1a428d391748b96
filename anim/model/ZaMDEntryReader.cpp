/*
 * Parses the text form of model files with small routines that move a character cursor over a
 * zero-terminated text. The matching routines move the caller's cursor only on success, so one
 * keyword after another can be tried from the same place. ZaMDReadNameEntry returns true even for
 * a refused value, so its callers have to look at the status chain as well. Coordinates can also
 * come straight from a stream, and ZaMDStreamText turns a stream into text for the cursor
 * routines.
 */
#include "ZaMDEntryReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "ZtCharClass.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtTaggedBlock.h"
#include "ZtTokenReader.h"

namespace {

} // namespace

bool ZaMDHasBlank(const ZtStr& value)
{
    return value.find(' ') || value.find('\t');
}

bool ZaMDMatchKeyword(char*& cursor, const char* keyword)
{
    size_t n = strlen(keyword);
    // When strncmp finds n equal characters, the text is at least that long, so cursor[n] is at
    // worst the terminating zero. The word-byte test keeps LINES from matching the start of
    // LINES_2.
    if (strncmp(cursor, keyword, n) != 0 || ZtIsWordByte(cursor[n]))
        return false;
    cursor += n;
    return true;
}

bool ZaMDSkipBlanks(char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    return true;
}

bool ZaMDReadName(char*& cursor, ZtStr& name, ZtStatusChain& status)
{
    char* end = cursor;
    while (*end != '\0' && *end != '\n')
        ++end;
    char* nameEnd = cursor;
    while (nameEnd < end && *nameEnd != ' ' && *nameEnd != '\t')
        ++nameEnd;
    // Only blanks and tabs may follow the first word: "arm  " gives arm, while "arm left" is
    // refused with the cursor unmoved.
    for (char* p = nameEnd; p < end; ++p) {
        if (*p != ' ' && *p != '\t') {
            status.error("Names cannot contain spaces.");
            return false;
        }
    }
    if (*end == '\n' && end > cursor && end[-1] == '\\') {
        status.error("Names cannot contain spaces.");
        return false;
    }
    int n = static_cast<int>(nameEnd - cursor);
    if (name.isNull() || name.length() != n || strncmp(name.chars(), cursor, n) != 0)
        name = ZtStr(cursor, n);
    cursor = end;
    return true;
}

bool ZaMDReadNameEntry(const char* keyword, ZtStr& name, char*& cursor, ZtStatusChain& status)
{
    char* p = cursor;
    if (!ZaMDMatchKeyword(p, keyword) || *p != ':')
        return false;
    ++p;
    ZaMDSkipBlanks(p);
    if (!ZaMDReadName(p, name, status)) {
        status.error("Invalid value for %s.", keyword);
    } else if (*p == '\n') {
        ++p;
    }
    cursor = p;
    return true;
}

bool ZaMDCheckLineEnd(char*& cursor, ZtStatusChain* status)
{
    char* p = cursor;
    ZaMDSkipBlanks(p);
    if (*p == '#') {
        while (*p != '\0' && *p != '\n')
            ++p;
    }
    if (*p == '\n' || *p == '\0') {
        if (*p == '\n')
            ++p;
        cursor = p;
        return true;
    }
    // Tabs and carriage returns are not skipped above, so either one counts as an invalid
    // character here.
    if (status)
        status->error("Invalid character ('%c') trailing '}'.", *p);
    return false;
}

bool ZaMDMatchBlockOpen(char*& cursor)
{
    char* p = cursor;
    ZaMDSkipBlanks(p);
    if (*p != '{')
        return false;
    ++p;
    if (!ZaMDCheckLineEnd(p, nullptr))
        return false;
    cursor = p;
    return true;
}

bool ZaMDMatchBlockKeyword(char*& cursor, const char* keyword)
{
    char* p = cursor;
    if (!ZaMDMatchKeyword(p, keyword) || !ZaMDMatchBlockOpen(p))
        return false;
    cursor = p;
    return true;
}

bool ZaMDCheckBlockEnd(char*& cursor, const char* keyword, ZtStatusChain& status)
{
    if (*cursor == '}') {
        char* p = cursor + 1;
        if (ZaMDCheckLineEnd(p, &status)) {
            cursor = p;
            return true;
        }
    } else {
        status.error("Hit end of file without reading '}'.");
    }
    status.error("Error at end of %s section.", keyword);
    return false;
}

void ZaMDSkipLine(char*& cursor, bool continuation)
{
    while (*cursor != '\0' && *cursor != '\n') {
        if (continuation && cursor[0] == '\\' && cursor[1] == '\n')
            cursor += 2;
        else
            ++cursor;
    }
    if (*cursor == '\n')
        ++cursor;
}

void ZaMDFinishBlock(char*& cursor, const char* keyword, ZtStatusChain& status)
{
    // After an error the cursor may stand in the middle of the block, so a test for the closing
    // line would only add a misleading message.
    if (status.lastIsError())
        status.error("Unable to read %s section.", keyword);
    else
        ZaMDCheckBlockEnd(cursor, keyword, status);
}

char* ZaMDSkipEntry(char* cursor, ZtStatusChain& status)
{
    char* p = cursor;
    while (ZtIsWordByte(*p))
        ++p;
    ZtStr keyword(cursor, static_cast<int>(p - cursor));
    if (*p == ':') {
        ZaMDSkipLine(p, true);
        return p;
    }
    if (ZaMDMatchBlockOpen(p)) {
        std::pair<char*, char*> end = ZtFindBlockEnd(p, keyword, status);
        // Equal positions mean that no block end was found. The result is then the line after the
        // opener, which looks like progress, so callers must test the status.
        return end.first == end.second ? p : end.second;
    }
    ZtReportMissingTagSeparator(keyword, status);
    // The position has not moved, so a loop that went on after this error would meet the same
    // entry again without end.
    return cursor;
}

bool ZaMDReadBlockText(ZtStr& text, char*& cursor, const ZtStr& keyword, ZtStatusChain& status)
{
    std::pair<char*, char*> end = ZtFindBlockEnd(cursor, keyword, status);
    if (end.first == end.second) {
        text = ZtStr();
        return false;
    }
    text = ZtStr(cursor, static_cast<int>(end.first - cursor));
    cursor = end.second;
    return true;
}

bool ZaMDReadFloat(char*& cursor, float& value, ZtStatusChain& status)
{
    ZaMDSkipBlanks(cursor);
    // 1.5, 10 and a 1 at the very end of the text do not pass this test and go to the general
    // conversion below.
    if ((cursor[0] == '0' || cursor[0] == '1') && (cursor[1] == ' ' || cursor[1] == '\n')) {
        value = cursor[0] == '1' ? 1.0f : 0.0f;
        ++cursor;
        return true;
    }
    char* end = cursor;
    float v = ZtClassicStrtof(cursor, &end);
    if (end == cursor) {
        status.error("Invalid float value.");
        value = 0.0f;
        return false;
    }
    value = v;
    cursor = end;
    return true;
}

bool ZaMDReadFloat3(char*& cursor, ZtPoint& point, ZtStatusChain& status)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!ZaMDReadFloat(cursor, x, status) || !ZaMDReadFloat(cursor, y, status) ||
        !ZaMDReadFloat(cursor, z, status)) {
        point.set(0.0f, 0.0f, 0.0f);
        return false;
    }
    point.set(x, y, z);
    return true;
}

bool ZaMDReadVertexIndex(char*& cursor, int& index, ZtStatusChain& status)
{
    ZaMDSkipBlanks(cursor);
    index = 0;
    if (*cursor < '1' || *cursor > '9') {
        status.error("Invalid vertex index value.");
        return false;
    }
    int value = 0;
    int digits = 0;
    char* p = cursor;
    while (*p >= '0' && *p <= '9') {
        // Nine digits reach 999999999 at most, which fits a 32-bit int, so the multiplication
        // below cannot overflow. On this error the cursor stays at the first digit.
        if (++digits > 9) {
            status.error("Invalid vertex index value.");
            return false;
        }
        value = value * 10 + (*p - '0');
        ++p;
    }
    index = value;
    cursor = p;
    return true;
}

bool ZaMDReadXYZ(std::istream& in, ZtPoint& point, bool* atEnd)
{
    if (atEnd)
        *atEnd = false;
    in >> std::ws;
    if (in.peek() == std::char_traits<char>::eof()) {
        if (atEnd)
            *atEnd = true;
        return false;
    }
    static const char* const axis[3] = { "X", "Y", "Z" };
    double v[3];
    for (int i = 0; i < 3; ++i) {
        // Reading as double lets a number too large for a float be noticed before it is narrowed.
        // The point is set only after all three pass, so a failure leaves it as it was.
        if (!(in >> v[i]) || !ZtFitsFloat(v[i])) {
            ZtError("Error reading %s coordinate.", axis[i]);
            return false;
        }
    }
    point.set(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    return true;
}

ZaMDStreamText::ZaMDStreamText(std::istream& in)
{
    char c;
    while (in.get(c))
        out_.put(c);
    // Taken after the last character has been stored, so the terminator follows the whole input.
    // Use the text only while this object lives.
    text_ = out_.buffer()->terminatedText();
}
