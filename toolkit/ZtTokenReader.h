// Token readers over the unread rest of a line or keyword value held in a ZtStr.
//
// Each reader works on the string in place: it removes leading white space (line breaks
// included) unless said otherwise, reads its token from the front and, on success,
// removes it (removal at the front only moves the string's offset) and returns true.
// A bad token is left in place, its message added to the chain given, or to the global
// chain for the forms without one (and where noted).
#ifndef ZTTOKENREADER_H
#define ZTTOKENREADER_H

#include "ZtStr.h"

class ZtPoint;
class ZtStatusChain;
template <class T> class ZtList;

// A letter or '_', then letters, digits and '_'. An empty string or no identifier: an
// error and the null string.
ZtStr ZtReadIdentifier(ZtStr& text, ZtStatusChain& status);

// A decimal integer as strtol reads it; the value is stored even on failure.

bool ZtReadLong(ZtStr& text, long* value, ZtStatusChain& status);
bool ZtReadLong(ZtStr& text, long* value);
// ZtReadLong narrowed to int, stored only on success.
bool ZtReadInt(ZtStr& text, int* value, ZtStatusChain& status);
bool ZtReadInt(ZtStr& text, int* value);
// strtoul with base 0 (decimal, "0x" hexadecimal, leading 0 octal); errors on the global
// chain.
bool ZtReadUnsigned(ZtStr& text, unsigned long* value);
bool ZtReadUnsigned(ZtStr& text, unsigned int* value);
// The leading run of letters and digits as 1/TRUE/ON/YES or 0/FALSE/OFF/NO (any case);
// stores 1 or 0.
bool ZtReadBool(ZtStr& text, int* value, ZtStatusChain& status);
// A number as strtod reads it; infinite and NaN values are refused, and so is an empty
// string. report false fails silently. The value is stored whenever the string was not
// empty (0 when nothing was converted).
bool ZtReadDouble(ZtStr& text, double* value, bool report, ZtStatusChain& status);
bool ZtReadDouble(ZtStr& text, double* value, bool report);
// True when the number is finite and stays finite when it is stored as a float.
bool ZtFitsFloat(double value);
// ZtReadDouble with reporting on, the float stored only on success. A number beyond the
// float range (it would become an infinite float) is refused as an infinite one is.
bool ZtReadFloat(ZtStr& text, float* value, ZtStatusChain& status);
bool ZtReadFloat(ZtStr& text, float* value);
// Three numbers (each must fit a float, as for ZtReadFloat), stored only when all three
// were read; after a bad number its error and one naming the component on the chain
// given, and the string as it was.
bool ZtReadPoint(ZtStr& text, ZtPoint& point, ZtStatusChain& status);
// Points until the string is used up, each appended as a copy; global chain. False at the
// first bad point (the points before it stay in the list).
bool ZtReadPointList(ZtStr& text, ZtList<ZtPoint>& points);
// "#" and six hexadecimal digits, or "0x" and hexadecimal digits, followed by white space
// or the end; the packed value is stored. Errors on the global chain.
bool ZtReadColor(ZtStr& text, int* value);
// The first token delimited by blank, tab, line feed or carriage return, as a frame-rate
// name; the rate index is stored (11, and an error, when the name is no rate).
bool ZtReadTimecodeRate(ZtStr& text, int* value, ZtStatusChain& status);
bool ZtReadTimecodeRate(ZtStr& text, int* value);
// ZtStr::takeToken with the delimiters (nothing else skipped first). No token: an error,
// the output the empty string and the text null.
bool ZtReadToken(ZtStr& text, const char* delimiters, ZtStr& token, ZtStatusChain& status);
// No white space skipped: the text before the first c (which stays at the front). An
// absent c is an error on the global chain.
bool ZtReadUntil(ZtStr& text, char c, ZtStr& token);
// The text must begin with expected (after white space); it is removed.
bool ZtExpect(ZtStr& text, const char* expected, ZtStatusChain& status);
// A text between two quote characters; a backslash steps over the next character, and in
// the result backslash-quote becomes the quote and a backslash pair one backslash.
// A missing opening quote is an error on the global chain, a missing closing one on the
// chain given (the opening quote is then already gone).
bool ZtReadDelimited(ZtStr& text, char quote, ZtStr& token, ZtStatusChain& status);
bool ZtReadQuoted(ZtStr& text, ZtStr& token, ZtStatusChain& status);   // double quotes
bool ZtReadSingleQuoted(ZtStr& text, ZtStr& token);                    // single quotes, global chain
// No white space skipped: everything through the first line feed; without one the text
// becomes the empty string.
void ZtSkipLine(ZtStr& text);
// Leading white space (stopAtLineBreak: a line break ends it); with comments, also lines
// that begin with '#'.
void ZtSkipSpace(ZtStr& text, bool comments, bool stopAtLineBreak);
void ZtSkipSpace(ZtStr& text, bool comments);

// Character cursors over zero-terminated text: each returns the character that stopped
// it, or -1 at the terminating zero byte (where the cursor stays).
// Takes characters up to and including a carriage return or line feed.
int ZtSkipToLineEnd(const char** cursor);
// From the current character on, up to a carriage return or line feed; a backslash takes
// the next character as an ordinary one, so a backslash before a line break continues
// the comment on the next line.
int ZtSkipComment(int current, const char** cursor);

#endif
