// Pieces of the OBJ and MTL text shared by both readers.
#ifndef ZAWFTEXT_H
#define ZAWFTEXT_H

#include <iosfwd>
#include <string>

enum ZaWFReadResult { ZaWFRead, ZaWFAtEnd, ZaWFReadFailed };

// A statement's keyword: characters up to white space (put back), at most six; what
// follows the sixth stays. AtEnd at the end of input, ReadFailed for a stream that failed
// otherwise.
ZaWFReadResult ZaWFReadKeyword(std::istream& in, std::string& keyword);
// Discards through the next line feed, whatever the length.
void ZaWFSkipLine(std::istream& in);
// A double kept as a float: false unless finite and within float range.
bool ZaWFStoredFloat(double value, float* out);
// A double by stream extraction, kept as a float.
bool ZaWFExtractFloat(std::istream& in, float* value);

#endif
