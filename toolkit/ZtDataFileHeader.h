// The two-line header of the system's own text files: the format's title on the first
// line, then "v" and the version with two decimals on the second.
#ifndef ZTDATAFILEHEADER_H
#define ZTDATAFILEHEADER_H

#include <iosfwd>

class ZtStr;
class ZtStatusChain;

// Title, line feed, "v", version in fixed notation with two decimals, line feed. The
// stream's precision and flags are restored. A null title writes nothing for it and sets
// the stream's bad state.
void ZtWriteDataFileHeader(std::ostream& out, const char* title, float version);

// Checks the header against the title (compared over the title's length) and the
// supported version (accepted when the integer parts agree). Findings are added to the
// chain as errors (a wrong title also names the title expected). On success the stream
// stands after the version line.
void ZtReadDataFileHeader(std::istream& in, const ZtStr& title, ZtStatusChain& status,
                          float supportedVersion);

// The header as the model and animation readers take it: the title line (at most 79
// characters, compared over the title's length), "v" and the version number, each fault
// added to the chain as its own error. The caller judges the number; the stream stands
// right after it.
bool ZtReadDataFileVersion(std::istream& in, const char* title, float& number,
                           ZtStatusChain& status);
bool ZtReadDataFileVersion(std::istream& in, const char* title, double& number,
                           ZtStatusChain& status);

#endif
