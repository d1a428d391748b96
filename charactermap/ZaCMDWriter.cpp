#include "ZaCMDWriter.h"

#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <locale>
#include <ostream>
#include <string>
#include <vector>

namespace {

ZaCMDIndent* indentRecord = nullptr;

// Deletes the record at program exit.
struct IndentGuard
{
    ~IndentGuard() { releaseCmdIndent(); }
};
IndentGuard indentGuard;

}  // namespace

ZaCMDIndent& cmdIndent()
{
    if (!indentRecord)
        indentRecord = new ZaCMDIndent;
    return *indentRecord;
}

namespace {

// The blank indentation of each level, built once and shared by reference.
const ZtStr& blankIndent(size_t level)
{
    static std::vector<ZtStr> levels;
    while (levels.size() <= level)
        levels.push_back(ZtStr(std::string(2 * levels.size(), ' ').c_str()));
    return levels[level];
}

// The level of an indentation of blanks only, two per level; -1 for anything else.
long blankLevel(const ZtStr& indent)
{
    if (indent.isNull() || indent.length() % 2 != 0)
        return -1;
    const char* p = indent.chars();
    for (int i = 0; i < indent.length(); ++i)
        if (p[i] != ' ')
            return -1;
    return indent.length() / 2;
}

}  // namespace

void cmdIndentMore()
{
    ZtStr& indent = cmdIndent().indent;
    long level = blankLevel(indent);
    if (level >= 0)
        indent = blankIndent(static_cast<size_t>(level) + 1);
    else
        indent.append("  ");
}

void cmdIndentLess()
{
    // A string of its own, not a tail of the old one: a tail keeps the old characters
    // before it, and the next append would copy all of them again.
    ZtStr& indent = cmdIndent().indent;
    long level = blankLevel(indent);
    if (level >= 0)
        indent = blankIndent(level > 0 ? static_cast<size_t>(level) - 1 : 0);
    else
        indent = indent.length() > 2 ? ZtStr(indent.chars() + 2) : ZtStr("");
}

void releaseCmdIndent()
{
    delete indentRecord;
    indentRecord = nullptr;
}

namespace {

// The stream's default float text ("%.*g" with six digits) when the stream is in its
// default state, into text (32 bytes); -1 when the stream's own formatting must be used.
int defaultFloatText(std::ostream& out, float value, char* text)
{
    const std::ios_base::fmtflags defaults = std::ios_base::skipws | std::ios_base::dec;
    if (out.flags() != defaults || out.precision() != 6 || out.width() != 0 ||
        !(out.getloc() == std::locale::classic()))
        return -1;
    double v = static_cast<double>(value);
    if (v == floor(v) && fabs(v) < 1e6 && !(v == 0 && signbit(v))) {
        // Integers below a million have at most six digits: "%g" writes them as they are.
        long n = static_cast<long>(v);
        unsigned long magnitude = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
        char digits[16];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        int length = 0;
        if (n < 0)
            text[length++] = '-';
        while (count > 0)
            text[length++] = digits[--count];
        return length;
    }
    // The stream formats in the "C" locale whatever the process locale is.
    const char* point = localeconv()->decimal_point;
    if (point[0] != '.' || point[1] != '\0')
        return -1;
    return snprintf(text, 32, "%.*g", 6, v);
}

// Appends to a line buffer; false when it does not fit.
bool appendTo(char* line, size_t capacity, size_t& used, const char* text, size_t n)
{
    if (capacity - used < n)
        return false;
    memcpy(line + used, text, n);
    used += n;
    return true;
}

// Writes the indentation, the key, the separator, the value text and a line feed with
// one write when the stream pads nothing; false (nothing written) otherwise.
bool writeWholeLine(std::ostream& out, const char* key, const char* separator, const char* value,
                    size_t valueLength)
{
    if (out.width() != 0)
        return false;
    const ZtStr& indent = cmdIndent().indent;
    char line[512];
    size_t used = 0;
    if (!appendTo(line, sizeof line, used, indent.chars(), strlen(indent.chars())) ||
        !appendTo(line, sizeof line, used, key, strlen(key)) ||
        !appendTo(line, sizeof line, used, separator, strlen(separator)) ||
        !appendTo(line, sizeof line, used, value, valueLength) ||
        !appendTo(line, sizeof line, used, "\n", 1))
        return false;
    out.write(line, static_cast<std::streamsize>(used));
    return true;
}

}  // namespace

void writeYesNo(std::ostream& out, bool value)
{
    out << (value ? "YES" : "NO");
}

void cmdWriteLine(std::ostream& out, const char* text)
{
    if (writeWholeLine(out, text, "", "", 0))
        return;
    out << cmdIndent().indent.chars() << text << '\n';
}

void cmdWriteEntry(std::ostream& out, const char* key, const ZtStr& value)
{
    out << cmdIndent().indent.chars() << key << ": ";
    if (value.isNull()) {
        out.setstate(std::ios::badbit);
        out << '\n';
        return;
    }
    const char* p = value.chars();
    const int n = value.length();
    for (int i = 0; i < n; ++i) {
        if (p[i] == '\n')
            out << '\\';   // the entry reader joins a line ending in a backslash
        out << p[i];
    }
    if (n > 0 && p[n - 1] == '\\')
        out << ' ';        // trimmed by the reader; keeps the next line apart
    out << '\n';
}

void cmdWriteEntry(std::ostream& out, const char* key, int value)
{
    out << cmdIndent().indent.chars() << key << ": " << value << '\n';
}

void cmdWriteFloat(std::ostream& out, float value)
{
    // The stream's own formatting is only taken over while the stream is in its default
    // state; anything else goes through the stream.
    char text[32];
    int length = defaultFloatText(out, value, text);
    if (length < 0)
        out << static_cast<double>(value);
    else
        out.write(text, length);
}

void cmdWriteEntry(std::ostream& out, const char* key, float value)
{
    char text[32];
    int length = defaultFloatText(out, value, text);
    if (length >= 0 && writeWholeLine(out, key, ": ", text, static_cast<size_t>(length)))
        return;
    out << cmdIndent().indent.chars() << key << ": ";
    cmdWriteFloat(out, value);
    out << '\n';
}

void cmdWriteYesNoEntry(std::ostream& out, const char* key, bool value)
{
    if (writeWholeLine(out, key, ": ", value ? "YES" : "NO", value ? 3 : 2))
        return;
    out << cmdIndent().indent.chars() << key << ": ";
    writeYesNo(out, value);
    out << '\n';
}

void cmdWriteQuotedEntry(std::ostream& out, const char* key, const ZtStr& value)
{
    out << cmdIndent().indent.chars() << key << ": \"";
    value.printOn(out);
    out << "\"\n";
}

void cmdOpenBlock(std::ostream& out, const char* name)
{
    if (!writeWholeLine(out, name, " {", "", 0))
        out << cmdIndent().indent.chars() << name << " {\n";
    cmdIndentMore();
}

void cmdCloseBlock(std::ostream& out)
{
    cmdIndentLess();
    if (!writeWholeLine(out, "}", "", "", 0))
        out << cmdIndent().indent.chars() << "}\n";
}
