// Numbers as text: the texts of integers and doubles that writers build their lines from,
// and the number writers that put numbers on a stream in the text files' forms.
#ifndef ZTNUMBERTEXT_H
#define ZTNUMBERTEXT_H

#include <iosfwd>

// Fixed notation with the given number of decimals. These writers leave the stream's
// precision and format flags as they found them.
void ZtWriteFixed(std::ostream& out, int decimals, float value);
void ZtWriteFixed(std::ostream& out, int decimals, double value);
// General notation, precision 9: reads back as the same float.
void ZtWriteFloat(std::ostream& out, float value);
// "%.16g".
void ZtWriteDouble(std::ostream& out, double value);

// True when the stream formats numbers as it does when created: flags skipws and dec only,
// no field width, the "C" locale. Precision is not looked at. The stream keeps the answer
// about its locale in one of its words, so that repeated calls compare the locale once; it
// forgets it whenever it is given another locale (imbue) or copies a format (copyfmt).
bool ZtHasDefaultFormat(std::ostream& out);

// The texts below are written into the caller's room, without a terminator; each answers
// its length.
enum { ZtIntegerTextRoom = 24, ZtGeneralTextRoom = 32, ZtFixedTextRoom = 320 };

// The decimal digits of value, with a '-' when negative (ZtIntegerTextRoom bytes).
int ZtIntegerText(long value, char* text);
// What out << value writes for a stream of the default format with precision 6 ("%g"),
// into ZtGeneralTextRoom bytes. Where the C library's decimal point is not '.', -1 for
// every value but a whole number of at most six digits (negative zero included in the -1).
int ZtDefaultDoubleText(double value, char* text);
// What out << value writes, where out is of the default format with precision 6
// (ZtDefaultDoubleText); -1 where the stream's own formatting must write it.
int ZtStreamDoubleText(std::ostream& out, double value, char* text);
// What "%.*f" writes for value with the given decimals (0 or more), which is what a stream
// of the default format writes in fixed notation with that precision, into
// ZtFixedTextRoom + decimals bytes.
int ZtFixedText(double value, int decimals, char* text);
// What "%.*g" writes for value with the given precision (1 to 17), into ZtGeneralTextRoom
// bytes. Not finite: printf's words.
int ZtGeneralText(double value, int precision, char* text);

#endif
