#include "ZaCMDWriter.h"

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

void cmdWriteEntry(std::ostream& out, const char* key, float value)
{
    out << cmdIndent().indent.chars() << key << ": " << static_cast<double>(value) << '\n';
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
