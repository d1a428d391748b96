// The shared writing state of the character-map writers: one process-wide indentation
// string (two blanks per open block) and the line helpers every block writer uses.
//
// Every line a writer produces is the current indentation, the text and a line feed.
// Nothing here checks the stream: a failed write (or a null name, which sets the
// stream's bad state) is found by the saver after the whole document is written.
// Single-threaded: only one character map is written at a time.
#ifndef ZACMDWRITER_H
#define ZACMDWRITER_H

#include <iosfwd>

#include "ZtStr.h"

// The indentation record: the string (empty at first) and a count of extra steps that
// the top-level writer adds at its start (0 in this system).
struct ZaCMDIndent
{
    ZaCMDIndent() : indent(""), count(0) {}

    ZtStr indent;
    int count;
};

// The record, created on first use and deleted at program exit.
ZaCMDIndent& cmdIndent();
// Two blanks more / the first two characters dropped.
void cmdIndentMore();
void cmdIndentLess();
// Deletes the record (the exit guard calls it; a later use creates a new one).
void releaseCmdIndent();

// "YES" or "NO".
void writeYesNo(std::ostream& out, bool value);

// The indentation, the text, a line feed.
void cmdWriteLine(std::ostream& out, const char* text);
// The indentation, key, ": ", the value, a line feed. A line feed inside the value
// continues it on the next line (a backslash before it, as the entry reader joins lines),
// and a value ending in a backslash gets one blank, so that every value reads back
// unchanged. A null value writes nothing for itself and sets the stream's bad state.
void cmdWriteEntry(std::ostream& out, const char* key, const ZtStr& value);
void cmdWriteEntry(std::ostream& out, const char* key, int value);
// Widened to double in the stream's default format (six significant digits).
void cmdWriteEntry(std::ostream& out, const char* key, float value);
// The value alone, widened to double, exactly as the stream's default format writes it.
void cmdWriteFloat(std::ostream& out, float value);
void cmdWriteYesNoEntry(std::ostream& out, const char* key, bool value);
// key, ": ", the value between double quotes, as it is.
void cmdWriteQuotedEntry(std::ostream& out, const char* key, const ZtStr& value);
// The indentation, name, " {", a line feed; then one step more.
void cmdOpenBlock(std::ostream& out, const char* name);
// One step less; then the indentation, "}", a line feed.
void cmdCloseBlock(std::ostream& out);

#endif
