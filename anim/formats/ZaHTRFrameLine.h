// The two ways the HTR reader reads a frame line of a motion section (trailing white space
// already removed): the plain-decimal path it tries first, and the token readers it falls
// back on. Apart so that the two can be compared.
#ifndef ZAHTRFRAMELINE_H
#define ZAHTRFRAMELINE_H

#include "ZaHTRDocument.h"
#include "ZtStr.h"

// A line of plain decimal numbers (a frame number of at most nine digits, then seven numbers
// of sign, digits, point and exponent, each ending at white space or the line's end, every one
// a finite float) into out, read as the token readers read it; false, reporting nothing and
// leaving out as it was, for any other line.
bool ZaHTRReadPlainFrameLine(const char* line, ZaHTRFrame& out);

// The token path: the frame number cut off the line (false when there is none; no message),
// then the seven values Tx .. Rz, SF (false after "Unable to read <name>.").
bool ZaHTRReadFrameNumber(ZtStr& line, int* number);
bool ZaHTRReadFrameValues(ZtStr& line, ZaHTRFrame& frame);

#endif
