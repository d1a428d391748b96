#include "ZtTaggedBlockWriter.h"

#include <stdint.h>
#include <string.h>

#include <ostream>

#include "ZtCharClass.h"
#include "ZtPoint.h"
#include "ZtSystemEnv.h"
#include "ZtTimecode.h"

ZtTaggedBlockWriter::ZtTaggedBlockWriter(std::ostream& out, int depth)
    : out_(out), indent_(""), depth_(depth)
{
    if (depth > 0)
        indent_.appendFill(2 * depth, ' ');
}

void ZtTaggedBlockWriter::indent()
{
    indent_.appendFill(2, ' ');
}

void ZtTaggedBlockWriter::outdent()
{
    if (indent_.length() >= 2)
        indent_.setLength(indent_.length() - 2);
}

void ZtTaggedBlockWriter::startLine()
{
    out_ << indent_;
}

void ZtTaggedBlockWriter::writeEntry(const ZtStr& tag, const char* value)
{
    startLine();
    out_ << tag << ": ";
    // Non-empty lines joined by a backslash and a line feed; continuation lines are not
    // indented, so the reader gets them back as they were.
    bool first = true;
    const char* p = value ? value : "";
    while (*p) {
        const char* feed = strchr(p, '\n');
        const char* end = feed ? feed : p + strlen(p);
        if (end > p) {
            if (!first)
                out_ << "\\\n";
            out_.write(p, end - p);
            first = false;
        }
        p = feed ? feed + 1 : end;
    }
    out_ << '\n';
}

void ZtTaggedBlockWriter::openBlock(const ZtStr& tag)
{
    startLine();
    out_ << tag << " {\n";
    indent();
}

void ZtTaggedBlockWriter::closeBlock()
{
    outdent();
    startLine();
    out_ << "}\n";
}

void ZtTaggedBlockWriter::writeBlock(const ZtStr& tag, const ZtStr& text)
{
    openBlock(tag);
    writeLines(text);
    closeBlock();
}

void ZtTaggedBlockWriter::writeLines(const ZtStr& text)
{
    if (text.isNull())
        return;
    const char* p = text.chars();
    const char* stop = p + text.length();
    while (p < stop) {
        const char* feed = static_cast<const char*>(memchr(p, '\n', stop - p));
        const char* end = feed ? feed : stop;
        if (end > p) {
            startLine();
            out_.write(p, end - p);
            out_ << '\n';
        }
        p = feed ? feed + 1 : stop;
    }
}

void ZtTaggedBlockWriter::writePath(const ZtStr& tag, const ZtStr& path)
{
    ZtStr shortened = path;
    if (!shortened.isNull())
        shortened = ZtCollapseEnvVar(path, ZtDataDirVariableName(), nullptr);
    writeEntry(tag, shortened.chars());
}

void ZtTaggedBlockWriter::writeTimecode(const ZtStr& tag, const int& timecode, bool withRate)
{
    ZtStr text;
    ZtTimecodeToString(text, timecode, withRate);
    writeEntry(tag, text.chars());
}

void ZtTaggedBlockWriter::writePoint(const ZtStr& tag, const ZtPoint& point)
{
    startLine();
    out_ << tag << ": " << point.x << ' ' << point.y << ' ' << point.z << '\n';
}

void ZtTaggedBlockWriter::writeHex(const ZtStr& tag, unsigned long number, bool prefix)
{
    startLine();
    out_ << tag << ": ";
    if (prefix)
        out_ << "0x";
    out_ << std::hex << number << std::dec << '\n';
}

void ZtTaggedBlockWriter::writeQuoted(const ZtStr& tag, const char* text)
{
    startLine();
    out_ << tag << ": ";
    ZtWriteQuoted(out_, text);
    out_ << '\n';
}

void ZtWriteQuoted(std::ostream& out, const char* text)
{
    out << '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\\')
            out << "\\\\";
        else if (*p == '"')
            out << "\\\"";
        else
            out << *p;
    }
    out << '"';
}

namespace {

// A '{' in [text, end) that the block scanner takes for the opening of a nested block: only
// blanks, tabs and at most a '#' comment follow it up to the line end (a continued line
// ends in the joining backslash).
bool opensBlock(const char* text, const char* end, bool continued)
{
    for (const char* p = text; p < end; ++p) {
        if (*p != '{')
            continue;
        const char* rest = p + 1;
        while (rest < end && (*rest == ' ' || *rest == '\t'))
            ++rest;
        if ((rest == end && !continued) || (rest < end && *rest == '#'))
            return true;
    }
    return false;
}

}  // namespace

bool ZtLineCarriesValue(const ZtStr& value, ZtValuePlace place)
{
    return ZtLineCarriesValue(value.chars(), value.isNull() ? 0 : static_cast<size_t>(value.length()), place);
}

bool ZtLineCarriesValue(const char* text, size_t length, ZtValuePlace place)
{
    if (length == 0)
        return place == ZtValuePlace::EntryLine;
    const char* end = text + length;
    // The reader trims the value; a carriage return ends a line, a zero byte ends the text.
    if (ZtIsSpaceByte(text[0]) || ZtIsSpaceByte(end[-1]))
        return false;
    // One look at every byte: the first line feed, and whether a '{' occurs at all.
    // Eight bytes at a time are passed over while none of them is a control character
    // up to '\r' or a '{'.
    const char* feed = nullptr;
    bool brace = false;
    const char* p = text;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        memcpy(&word, p, 8);
        const uint64_t ones = 0x0101010101010101ULL;
        const uint64_t highs = 0x8080808080808080ULL;
        const uint64_t braces = word ^ (ones * '{');
        // A byte below 14 in word, or a zero byte in braces, sets its high bit here (with
        // possible false alarms above a true one, which the byte loop sorts out).
        if ((((word - ones * 14) & ~word) | ((braces - ones) & ~braces)) & highs)
            break;
    }
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > '\r' && c != '{')
            continue;
        if (c == '\r' || c == '\0')
            return false;
        if (c == '\n' && !feed)
            feed = p;
        else if (c == '{')
            brace = true;
    }
    if (place == ZtValuePlace::EntryLine) {
        // Continuation lines are taken verbatim; only the first line can open a block.
        if (!brace)
            return true;
        return feed ? !opensBlock(text, feed, true) : !opensBlock(text, end, false);
    }
    // A line of its own: not a comment, not a closing brace, no nested block, no joining
    // of the next line, and one line (one word) only.
    if (feed || text[0] == '#' || text[0] == '}' || end[-1] == '\\' || (brace && opensBlock(text, end, false)))
        return false;
    if (place == ZtValuePlace::ListWord)
        for (const char* at = text; at < end; ++at)
            if (ZtIsSpaceByte(*at))
                return false;
    return true;
}
