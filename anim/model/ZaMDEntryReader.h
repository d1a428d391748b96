// Text-form routines of the keyword model file: a character cursor into a zero-terminated
// value text is advanced past what was read.
//
// Text-form rules: tokens are separated by blanks (the space character) only; every entry
// starts at a line start; keywords compare exactly and match only when the character
// after them is no letter, digit or underscore; a keyword line is the keyword, a colon
// right after it, blanks and the value; a block opener is the keyword, blanks, "{",
// blanks, an optional "#" comment and the line break; a block ends at a line whose first
// character is "}". Errors go to the chain given.
#ifndef ZAMDENTRYREADER_H
#define ZAMDENTRYREADER_H

#include <iosfwd>

#include "ZtSStream.h"
#include "ZtStr.h"

class ZtPoint;
class ZtStatusChain;

// The value holds a blank or a tab.
bool ZaMDHasBlank(const ZtStr& value);

// The keyword at the cursor; the cursor moves past it on a match.
bool ZaMDMatchKeyword(char*& cursor, const char* keyword);
// "<keyword>:" and a name value. True when the keyword matched, also when the name was
// refused (two errors: the name's, then the keyword's).
bool ZaMDReadNameEntry(const char* keyword, ZtStr& name, char*& cursor, ZtStatusChain& status);
// The rest of the line as a name; blanks and tabs may trail it but nothing may follow
// them, and a backslash may not end the line (both errors). The cursor
// ends at the line break. name is replaced only when the text differs from it.
bool ZaMDReadName(char*& cursor, ZtStr& name, ZtStatusChain& status);
// Moves past blanks; always true.
bool ZaMDSkipBlanks(char*& cursor);
// A block opener after a keyword, silently; the cursor moves to the next line.
bool ZaMDMatchBlockOpen(char*& cursor);
// Keyword and opener together.
bool ZaMDMatchBlockKeyword(char*& cursor, const char* keyword);
// Blanks, an optional "#" comment, then a line break (consumed) or the end of the text.
// Otherwise false and, with a chain, an error naming the character.
bool ZaMDCheckLineEnd(char*& cursor, ZtStatusChain* status);
// The closing line of a text-form block at the cursor (a "}" or the end of the text): a
// trailing character or a missing "}" is an error, followed by one naming the section.
// The cursor moves past the closing line.
bool ZaMDCheckBlockEnd(char*& cursor, const char* keyword, ZtStatusChain& status);
// Moves past the rest of the line and its line break; with continuation a backslash right
// before the line break continues the line.
void ZaMDSkipLine(char*& cursor, bool continuation);
// The end of a text-form block reader: when the newest message is an error, one naming the
// section, otherwise the closing line test (ZaMDCheckBlockEnd).
void ZaMDFinishBlock(char*& cursor, const char* keyword, ZtStatusChain& status);
// Skips the entry at the cursor: a keyword line (a backslash before the line break
// continues it) or a whole block; without ':' or a block opener, an error. Returns the
// position after the entry.
char* ZaMDSkipEntry(char* cursor, ZtStatusChain& status);
// Cuts out the text of the block starting at the cursor (the line after its opener) up to
// its closing "}" and moves the cursor past the closing line; null text and false on error
// (the block-end finder's messages, tagged with keyword).
bool ZaMDReadBlockText(ZtStr& text, char*& cursor, const ZtStr& keyword, ZtStatusChain& status);

// A float after blanks ("0" or "1" followed by a blank or line break taken as is,
// otherwise strtof, which skips any white space). 0 after an error.
bool ZaMDReadFloat(char*& cursor, float& value, ZtStatusChain& status);
// Three floats; all 0 when one fails.
bool ZaMDReadFloat3(char*& cursor, ZtPoint& point, ZtStatusChain& status);
// An unsigned decimal number after blanks, first digit 1 to 9, at most 9 digits. 0 after
// an error.
bool ZaMDReadVertexIndex(char*& cursor, int& index, ZtStatusChain& status);

// Three numbers from a stream. At the end of input before the first: false, no message,
// *atEnd set when given. Otherwise a failure adds an error naming the coordinate to the
// global chain.
bool ZaMDReadXYZ(std::istream& in, ZtPoint& point, bool* atEnd = nullptr);

// The rest of a stream as a zero-terminated text in a growable memory buffer, for the
// text-form readers' stream entry points.
class ZaMDStreamText
{
public:
    explicit ZaMDStreamText(std::istream& in);
    ZaMDStreamText(const ZaMDStreamText&) = delete;
    ZaMDStreamText& operator=(const ZaMDStreamText&) = delete;
    char* text() { return text_; }

private:
    ZtOSStream out_;
    char* text_;
};

#endif
