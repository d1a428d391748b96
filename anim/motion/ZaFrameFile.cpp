// The frame blocks of the system-variable files: the text block, the prediction block and
// the fixed-size binary record.
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <vector>

#include "ZaFrame.h"
#include "ZaSysVarFileFormat.h"
#include "ZtFatal.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

using namespace ZaSysVarFormat;

namespace ZaSysVarFormat {

// Reads at most 65536 bytes at a time, so a huge n from a damaged file takes only about as much
// memory as the stream can fill. On a short read out keeps the bytes that did arrive and the
// result is false; an n of 0 gives true and an empty string.
bool readBytes(std::istream& in, uint64_t n, std::string& out)
{
    const uint64_t piece = 65536;
    out.clear();
    while (out.size() < n) {
        const uint64_t want = n - out.size() < piece ? n - out.size() : piece;
        const std::size_t old = out.size();
        out.resize(old + want);
        in.read(&out[old], static_cast<std::streamsize>(want));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // Cuts the piece back to what was really read, so the zeros that resize put in do not pass
        // for data.
        out.resize(old + got);
        if (got < want)
            return false;
    }
    return true;
}

// Each tag takes both texts and a zero byte after each: name "ab" with value "xyz" counts 3 + 4 =
// 7. A null list counts 0. The sum must match what writeBinary appends, because it serves there
// both for the size check and as the stored block length.
uint64_t tagBytes(const ZaTagList* tags)
{
    uint64_t n = 0;
    if (!tags)
        return 0;
    for (ZaTagList::ReadRange r(*tags); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = ZaTagList::pair(r.begin);
        n += static_cast<uint64_t>(p.name.length()) + 1 + static_cast<uint64_t>(p.value.length()) + 1;
    }
    return n;
}

// Skips a line of any length. The end of the stream before a line feed sets the eof flag, so a
// last line without its line feed counts as missing.
bool skipLine(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return !in.eof();
}

}  // namespace ZaSysVarFormat

namespace {

// Takes the place of the tag line in a frame without tags, so that the values still start after a
// line of their own.
const char* const kColumnHeader = "    Value      #   Description";

// Value lines for ids 1..count (all of them when count is -1, up to the first line that
// fails on the stream). False after a failed line, with the frame-block message added.
// With a count, an error newest after a line fails it, an older one too; without one,
// only an error the line added.
bool readValueLines(std::istream& in, int count, std::vector<float>& values)
{
    for (long k = 1; count < 0 || k <= count; ++k) {
        ZaVar v;
        ZtStatusMark mark;
        v.read(in, static_cast<int>(k));
        if (count < 0 ? mark.failed() : ZtLastStatusIsError()) {
            // Without a count, a failing stream is the normal end and gives true, even on the
            // first line. The messages of that last line are still on the chain, and the caller
            // has to take them off. A line that could be read but names another id leaves the
            // stream good and goes on to the errors below.
            if (count < 0 && in.fail())
                return true;   // the end of the values
            if (k == 1)
                ZtError("Unable to read first system variable.");
            else
                ZtError("Unable to the read system variable after system variable id %ld.", k - 1);
            return false;
        }
        values.push_back(v.value);
        // Stops before k passes the largest int, since ids are handed to ZaVar::read as int.
        if (count < 0 && k == std::numeric_limits<int>::max())
            return true;
    }
    return true;
}

// The start of a text block: 19 characters, then the frame id. False after a message.
bool readFrameNumber(std::istream& in, int32_t& id)
{
    // The 19 characters are the length of " Results for frame " as writeText puts it out; they are
    // skipped without being compared. The extraction then passes over the blanks that pad the id.
    in.ignore(19);
    int readId = 0;
    if (!(in >> readId)) {
        ZtError("Error reading file.");
        return false;
    }
    // Stored before the range check, so a refused id stays in the frame: clear() does not touch
    // the id.
    id = readId;
    if (!isFileFrameId(readId)) {
        ZtError("Invalid frame id %d.", readId);
        return false;
    }
    return true;
}

// The frame's values become exactly values.
void takeValues(ZaFrame& frame, const std::vector<float>& values)
{
    // The size has to be set first, as the loop runs over the frame's own count.
    frame.setNumSysVars(static_cast<int>(values.size()));
    for (int i = 0; i < frame.count(); ++i)
        frame[i] = values[i];
}

}  // namespace

// ---------------------------------------------------------------- text

void ZaFrame::writeText(std::ostream& out, ZtStatusChain& status) const
{
    out << " Results for frame ";
    // The width holds for the next output only and is a minimum: id 7 becomes three blanks and
    // "7", while id 12345 takes five places.
    out.width(4);
    out << id;
    // The stream is checked after each part, so the message names the first part that failed and
    // nothing more is written.
    if (!out) {
        status.error("Unable to write frame number.");
        return;
    }
    // Only the packed timecode goes into the text. The fraction is left out, and readText sets it
    // to 0. Without a master timecode the line ends after the id, which is how the reader tells
    // the two cases apart.
    if (!noMasterTimecode) {
        ZtStr text;
        ZtTimecodeToString(text, masterTimecode, false);
        out << ' ' << text.chars();
        if (!out) {
            status.error("Unable to write timecode.");
            return;
        }
    }
    out << '\n';
    if (tags)
        out << ZaTagsToString(tags, true).chars();
    else
        out << kColumnHeader;
    out << '\n';
    if (!out) {
        status.error("Unable to write system variable header.");
        return;
    }
    for (int i = 0; i < count(); ++i) {
        (*this)[i].write(out, i + 1, status);
        if (!out) {
            status.error("Unable to write system variable.");
            return;
        }
    }
}

// The lambda gives all failures one exit, where the frame is cleared. Values gather in a local
// vector and enter the frame only when the whole block has been read.
void ZaFrame::readText(std::istream& in, int numValues)
{
    clear();
    std::vector<float> values;
    const bool read = [&] {
        if (!readFrameNumber(in, id))
            return false;
        ZtStr rest;
        rest.readLine(in);
        if (in.fail()) {
            ZtError("Error reading file.");
            return false;
        }
        // What is left of the id line is the master timecode. If only blanks remain, the frame has
        // none, as clear() has already left it.
        rest.stripLeadingSpace().stripTrailingSpace();
        if (rest.length() > 0) {
            int packed = 0;
            if (!ZtParseTimecode(rest.chars(), packed, false)) {
                ZtError(ZtStr("Unable to convert \"") + rest + "\" to timecode.");
                return false;
            }
            setTimecode(ZtStr("master"), packed, 0.0f);
        }
        ZtStr line;
        line.readLine(in);
        if (in.fail()) {
            ZtError("Unexpected end of file encountered.");
            return false;
        }
        // From here an error newest fails the block, one left before the call too.
        ZaParseTags(line, tags, ZtGlobalStatus());
        if (ZtLastStatusIsError())
            return false;
        if (!in) {
            ZtError("Error reading file.");
            return false;
        }
        return readValueLines(in, numValues, values);
    }();
    // Clearing again drops a master timecode set before the failure; the id that was read stays.
    if (!read) {
        clear();
        return;
    }
    takeValues(*this, values);
}

// A prediction block carries no value count, so its end shows only as a line that fails to read.
// The outer mark decides the result: errors from before the call do not count, and an error that
// remains from this read clears the frame and gives false.
bool ZaFrame::readPredictionText(std::istream& in)
{
    clear();
    ZtStatusMark mark;
    std::vector<float> values;
    [&] {
        if (!readFrameNumber(in, id))
            return;
        // The timecode and the tag or header line are not read.
        if (!skipLine(in) || !skipLine(in)) {
            ZtError("Unexpected end of file encountered.");
            return;
        }
        // The values end at the first line that fails on the stream; the messages of that
        // line are this read's own and go, whatever the chain held before stays.
        const ZtStatusChain before(ZtGlobalStatus());
        ZtStatusMark valuesMark;
        if (readValueLines(in, -1, values) && valuesMark.failed()) {
            // Reaching the end of the values is no error, so the chain goes back to its earlier
            // state. The mark is reset along with it, so that the removed messages do not make the
            // test below fail.
            ZtGlobalStatus() = before;
            mark.reset();
        }
    }();
    if (mark.failed()) {
        clear();
        return false;
    }
    takeValues(*this, values);
    return true;
}

// ---------------------------------------------------------------- binary

void ZaFrame::writeBinary(std::ostream& out, int recordSize, bool withTimecode) const
{
    // The sum is 4 for the id, 1 for the timecode flag and 5 for its parts, 4 for each value, 2
    // for the tag block length, 1 for the tag count, and the tags. Ten values with a master
    // timecode and no tags need 4 + 6 + 40 + 3 = 53 bytes.
    const uint64_t needed = 4 + (withTimecode ? (noMasterTimecode ? 1 : 6) : 0) +
                            4ULL * static_cast<uint64_t>(count()) + 3 + tagBytes(tags);
    // The sign is tested first because a negative size cast to unsigned would be huge and pass the
    // comparison.
    if (recordSize < 0 || needed > static_cast<uint64_t>(recordSize))
        ZtFatal("ZaFrame::writeBinary: frame %d needs %llu bytes, the record holds %d.", id,
                static_cast<unsigned long long>(needed), recordSize);
    std::string record;
    record.reserve(static_cast<std::size_t>(recordSize));
    put32(record, static_cast<uint32_t>(id));
    // The record holds neither the value count nor a sign that timecodes are in use, so readBinary
    // must get the same count, withTimecode and record size.
    if (withTimecode) {
        record += static_cast<char>(noMasterTimecode ? 0 : 1);
        if (!noMasterTimecode) {
            ZtTimecode tc;
            ZtUnpackTimecode(masterTimecode, tc);
            record += static_cast<char>(tc.hour);
            record += static_cast<char>(tc.minute);
            record += static_cast<char>(tc.second);
            record += static_cast<char>(tc.frame);
            record += static_cast<char>(tc.rate);
        }
    }
    for (int i = 0; i < count(); ++i) {
        uint32_t bits = 0;
        const float value = (*this)[i].value;
        // Copies the bits of the float unchanged, so the value comes back exactly, with no
        // rounding through text.
        std::memcpy(&bits, &value, sizeof bits);
        put32(record, bits);
    }
    // The length includes the tag count byte, so a frame without tags stores 1 and not 0.
    put16(record, static_cast<uint32_t>(1 + tagBytes(tags)));
    record += static_cast<char>(tags ? tags->count() : 0);
    if (tags) {
        for (ZaTagList::ReadRange r(*tags); r.begin != r.end; r.begin.next()) {
            const ZaTagPair& p = ZaTagList::pair(r.begin);
            record.append(p.name.chars(), static_cast<std::size_t>(p.name.length()));
            record += '\0';
            record.append(p.value.chars(), static_cast<std::size_t>(p.value.length()));
            record += '\0';
        }
    }
    // Fills the record with zeros to its fixed size. It cannot cut anything off, as the size was
    // checked at the top.
    record.resize(static_cast<std::size_t>(recordSize), '\0');
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

// Takes the whole record off the stream before looking into it, so after bad contents the stream
// still stands at the next record. Unlike the text readers, it keeps what was read before an
// error.
void ZaFrame::readBinary(std::istream& in, int numValues, bool withTimecode, int recordSize)
{
    clear();
    std::string record;
    if (recordSize < 0 || !readBytes(in, static_cast<uint64_t>(recordSize), record)) {
        ZtError("Error reading %d bytes.", recordSize);
        return;
    }
    if (record.size() < 4) {
        ZtError("Unable to read frame id.");
        return;
    }
    id = static_cast<int32_t>(get32(record, 0));
    if (!isFileFrameId(id)) {
        ZtError("Invalid frame id %d.", id);
        return;
    }
    std::size_t at = 4;
    if (withTimecode) {
        if (at >= record.size()) {
            ZtError("Unable to read existence of timecode.");
            return;
        }
        if (record[at++] != 0) {
            static const char* const parts[] = {"hour", "minute", "second", "frame", "frame_rate"};
            int v[5];
            for (int i = 0; i < 5; ++i) {
                if (at >= record.size()) {
                    ZtError("Unable to read timecode (%s).", parts[i]);
                    return;
                }
                // The cast to unsigned char keeps bytes above 127 from turning negative, so each
                // part lies in 0..255.
                v[i] = static_cast<unsigned char>(record[at++]);
            }
            // Parts the packed form cannot hold would come back as another timecode.
            const long long packed = ((v[0] * 3600LL + v[1] * 60LL + v[2]) * 157 + v[3]) * 158 + v[4];
            // Frame and rate are digits of base 157 and 158, hence the limits 156 and 157. For
            // 1:2:3:4 at rate 30 the sum is (3723 * 157 + 4) * 158 + 30 = 92353400, which fits.
            // Hours have no limit of their own, but from 25 on the sum passes the largest 32-bit
            // value.
            if (v[1] > 59 || v[2] > 59 || v[3] > 156 || v[4] > 157 || packed > 0x7fffffffLL) {
                ZtError("Invalid timecode %d:%d:%d:%d/%d.", v[0], v[1], v[2], v[3], v[4]);
                return;
            }
            setTimecode(ZtStr("master"), ZtPackTimecode(v[0], v[1], v[2], v[3], v[4]), 0.0f);
        }
    }
    // Only values the record holds take memory; a short record keeps those it had.
    const uint64_t available = (record.size() - at) / 4;
    // With 30 bytes left and 10 values wanted, 7 are available: those 7 are kept and the error
    // follows. A negative count is never complete.
    const bool complete = numValues >= 0 && available >= static_cast<uint64_t>(numValues);
    setNumSysVars(complete ? numValues : static_cast<int>(available));
    for (int i = 0; i < count(); ++i, at += 4) {
        const uint32_t bits = get32(record, at);
        std::memcpy(&(*this)[i].value, &bits, sizeof bits);
    }
    if (!complete) {
        ZtError("Unable to read sys var value.");
        return;
    }
    // A record that ends after its values has no tag block, which is not an error.
    if (record.size() - at < 2)
        return;
    const std::size_t blockSize = get16(record, at);
    at += 2;
    if (record.size() - at < blockSize)
        return;   // a tag block longer than the record is skipped
    if (blockSize == 0) {
        ZtError("Unable to read the number of tag values.");
        return;
    }
    // Fixed before the count byte is taken, because the block length includes that byte. It keeps
    // the search for a text's end out of the padding.
    const std::size_t end = at + blockSize;
    const int n = static_cast<unsigned char>(record[at++]);
    // Takes the next zero-ended text of the block and moves past its zero. When no zero is left
    // before the block's end it returns false and at stays where it was.
    auto text = [&](ZtStr& out) {
        const void* zero = std::memchr(record.data() + at, 0, end - at);
        if (!zero)
            return false;
        const std::size_t length = static_cast<const char*>(zero) - (record.data() + at);
        out = ZtStr(std::string(record, at, length).c_str());
        at += length + 1;
        return true;
    };
    for (int i = 0; i < n; ++i) {
        ZtStr name;
        ZtStr value;
        if (!text(name)) {
            ZtError("Unable to read the tag.");
            return;
        }
        if (!text(value)) {
            ZtError("Unable to read the tag value.");
            return;
        }
        ZaSetTag(tags, name, value);
    }
}
