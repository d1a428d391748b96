/*
 * Writes and parses the short text header, a title line and a "v" line, that precedes a file's
 * data. There are two ways to read it. The checking reader compares the integer parts of the
 * versions itself and consumes the version line. The readVersion template, behind both overloads
 * of the other reader, hands the number back and stops directly after it. Both report to the
 * status chain and return at the first part they cannot use.
 */
#include "ZtDataFileHeader.h"

#include <math.h>
#include <string.h>

#include <istream>
#include <limits>
#include <ostream>

#include "ZtStatus.h"
#include "ZtStr.h"

void ZtWriteDataFileHeader(std::ostream& out, const char* title, float version)
{
    // The stream belongs to the caller, whose later numbers would otherwise be printed in fixed
    // notation with two decimals.
    std::streamsize precision = out.precision();
    std::ios::fmtflags flags = out.flags();
    if (title)
        out << title;
    else
        out.setstate(std::ios::badbit);
    out << '\n' << 'v';
    out.precision(2);
    // In fixed notation the precision counts decimals, so 2.5 is written as v2.50; otherwise it
    // would mean two significant digits.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out << static_cast<double>(version) << '\n';
    out.precision(precision);
    out.flags(flags);
}

namespace {

void skipRestOfLine(std::istream& in)
{
    in.ignore(80, '\n');
}

}  // namespace

void ZtReadDataFileHeader(std::istream& in, const ZtStr& title, ZtStatusChain& status,
                          float supportedVersion)
{
    const char* titleText = title.isNull() ? "" : title.chars();
    char line[80];
    line[0] = '\0';
    // Unlike getline, get leaves the line feed in the stream, so skipRestOfLine must remove it
    // before the version is read. An empty first line stores nothing and fails here.
    in.get(line, sizeof line, '\n');
    if (in.fail() || line[0] == '\0') {
        status.error("Unable to read data file header.");
        status.error("File is not a %s", titleText);
        return;
    }
    skipRestOfLine(in);
    if (strncmp(line, titleText, strlen(titleText)) != 0) {
        status.error("Invalid datafile header id.");
        status.error("File is not a %s", titleText);
        return;
    }

    char letter;
    if (!(in >> std::ws) || !in.get(letter)) {
        status.error("Unable to read data file version.");
        return;
    }
    double version;
    if (!(in >> version)) {
        status.error("Unable to read data file version.");
        return;
    }
    skipRestOfLine(in);
    // With 2.1 supported, 2.0 and 2.9 pass while 3.0 is refused.
    if (floor(version) != floor(static_cast<double>(supportedVersion)))
        status.error("Unsupported datafile version %.2f. Application uses version %.2f.", version,
                     static_cast<double>(supportedVersion));
}

namespace {

template <class Number>
bool readVersion(std::istream& in, const char* title, Number& number, ZtStatusChain& status)
{
    char line[80];
    // A line of 80 or more characters does not fit and makes getline fail, so it is reported as
    // unreadable rather than cut short.
    if (!in.getline(line, sizeof line)) {
        status.error("Unable to read from file.");
        return false;
    }
    if (strncmp(line, title, strlen(title)) != 0) {
        status.error("Invalid datafile type.");
        return false;
    }
    char v = 0;
    if (!(in >> v)) {
        status.error("Unable to read version identifier.");
        return false;
    }
    if (v != 'v') {
        status.error("Version identifier not found.");
        return false;
    }
    if (!(in >> number)) {
        status.error("Unable to read datafile version number.");
        return false;
    }
    return true;
}

}  // namespace

bool ZtReadDataFileVersion(std::istream& in, const char* title, float& number,
                           ZtStatusChain& status)
{
    return readVersion(in, title, number, status);
}

bool ZtReadDataFileVersion(std::istream& in, const char* title, double& number,
                           ZtStatusChain& status)
{
    return readVersion(in, title, number, status);
}
