#include "ZaCMDWriter.h"

#include <math.h>
#include <stdio.h>

#include <locale>
#include <ostream>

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

void cmdIndentMore()
{
    cmdIndent().indent.append("  ");
}

void cmdIndentLess()
{
    // A string of its own, not a tail of the old one: a tail keeps the old characters
    // before it, and the next append would copy all of them again.
    ZtStr& indent = cmdIndent().indent;
    indent = indent.length() > 2 ? ZtStr(indent.chars() + 2) : ZtStr("");
}

void releaseCmdIndent()
{
    delete indentRecord;
    indentRecord = nullptr;
}

void writeYesNo(std::ostream& out, bool value)
{
    out << (value ? "YES" : "NO");
}

void cmdWriteLine(std::ostream& out, const char* text)
{
    out << cmdIndent().indent.chars() << text << '\n';
}

void cmdWriteEntry(std::ostream& out, const char* key, const ZtStr& value)
{
    out << cmdIndent().indent.chars() << key << ": ";
    value.printOn(out);
    out << '\n';
}

void cmdWriteEntry(std::ostream& out, const char* key, int value)
{
    out << cmdIndent().indent.chars() << key << ": " << value << '\n';
}

void cmdWriteFloat(std::ostream& out, float value)
{
    // The stream's own formatting ("%.*g") is only taken over while the stream is in its
    // default state; anything else goes through the stream.
    const std::ios_base::fmtflags defaults = std::ios_base::skipws | std::ios_base::dec;
    if (out.flags() != defaults || out.precision() != 6 || out.width() != 0 ||
        !(out.getloc() == std::locale::classic())) {
        out << static_cast<double>(value);
        return;
    }
    char text[32];
    double v = static_cast<double>(value);
    if (v == floor(v) && fabs(v) < 1e6 && !(v == 0 && signbit(v))) {
        // Integers below a million have at most six digits: "%g" writes them as they are.
        long n = static_cast<long>(v);
        unsigned long magnitude = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
        char* end = text + sizeof text;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (n < 0)
            *--p = '-';
        out.write(p, end - p);
        return;
    }
    int length = snprintf(text, sizeof text, "%.*g", 6, v);
    out.write(text, length);
}

void cmdWriteEntry(std::ostream& out, const char* key, float value)
{
    out << cmdIndent().indent.chars() << key << ": ";
    cmdWriteFloat(out, value);
    out << '\n';
}

void cmdWriteYesNoEntry(std::ostream& out, const char* key, bool value)
{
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
    out << cmdIndent().indent.chars() << name << " {\n";
    cmdIndentMore();
}

void cmdCloseBlock(std::ostream& out)
{
    cmdIndentLess();
    out << cmdIndent().indent.chars() << "}\n";
}
