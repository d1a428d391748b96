// The system-variable files of a motion: the text and binary forms (load, save, write),
// the single-frame prediction form, and the probes and id scanners.
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "ZaMotion.h"
#include "ZaSysVarFileFormat.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtTimecode.h"

using namespace ZaSysVarFormat;

namespace {

// Opens path for reading; false after "Unable to open file '%s'." or the stream's own
// message.
bool openInput(ZtCompIFStream& in, const char* path)
{
    ZtStatusMark mark;
    in.open(path, ZtGlobalStatus());
    if (mark.failed())
        return false;
    if (in.fail()) {
        ZtError("Unable to open file '%s'.", path);
        return false;
    }
    return true;
}

const char* const kTextTitle = "Zel System Variable File";
const char* const kBinaryTitle = "Zel System Variable File Binary";
const char* const kPredictionTitle = "Zel System Variable Prediction File";
const float kVersion = 1.0f;
const int kPredictionKind = 3;

const uint64_t kLimit31 = 0x80000000ULL;   // counts and sizes of 2^31 or more are refused
const uint64_t kMaxTags = 255;
const uint64_t kMaxTagBlock = 65535;       // M, the count byte included

// ---------------------------------------------------------------- header

bool writeHeader(std::ostream& out, const char* title, ZtStatusChain& status)
{
    out << title << '\n';
    if (!out) {
        status.error("Unable to write data file id.");
        return false;
    }
    // Fixed and left-adjusted from here on: the text form pads ids and values after them.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::left, std::ios::adjustfield);
    const std::streamsize precision = out.precision(2);
    out << 'v' << kVersion << '\n';
    out.precision(precision);
    if (!out) {
        status.error("Unable to write data file version.");
        return false;
    }
    return true;
}

// Reads the title line and the version; kind 1 or 2, or kPredictionKind with prediction.
bool readHeader(std::istream& in, bool prediction, float& version, int& kind)
{
    char line[81];
    in.getline(line, sizeof line);
    if (in.fail()) {
        ZtError("Error reading file.");
        return false;
    }
    int found = 0;
    if (prediction) {
        if (std::strncmp(line, kPredictionTitle, std::strlen(kPredictionTitle)) == 0)
            found = kPredictionKind;
    } else if (std::strcmp(line, kBinaryTitle) == 0) {
        found = ZaMotion::BinaryKind;
    } else if (std::strcmp(line, kTextTitle) == 0) {
        found = ZaMotion::TextKind;
    }
    if (found == 0) {
        ZtError("Invalid datafile header id.");
        return false;
    }
    in.ignore(1);
    float number = 0.0f;
    in >> number;
    if (found == ZaMotion::BinaryKind)
        in.ignore(1);
    if (in.fail()) {
        ZtError("Unable to read datafile version number.");
        return false;
    }
    if (std::trunc(number) != std::trunc(kVersion)) {
        ZtError("Unsupported datafile version %.2f.  Application uses version %.2f.",
                static_cast<double>(number), static_cast<double>(kVersion));
        return false;
    }
    version = number;
    kind = found;
    return true;
}

// readHeader, with "Unable to validate datafile header." and then invalid on failure.
bool readCheckedHeader(std::istream& in, bool prediction, float& version, int& kind,
                       const char* invalid)
{
    if (readHeader(in, prediction, version, kind))
        return true;
    ZtError("Unable to validate datafile header.");
    ZtError("%s", invalid);
    return false;
}

// ---------------------------------------------------------------- what a file can carry

// The record size of the binary form: base + 2 without tags, else base + T + 3.
uint64_t recordSize(const ZaMotion& motion, bool withTimecode)
{
    const uint64_t base = 4ULL * static_cast<uint64_t>(motion.numSysVars > 0 ? motion.numSysVars : 0) +
                          (withTimecode ? 11 : 5);
    uint64_t t = 0;
    for (int i = 0; i < motion.frames.count(); ++i) {
        const uint64_t n = tagBytes(motion.frames[i]->tags);
        if (n > t)
            t = n;
    }
    return t == 0 ? base + 2 : base + t + 3;
}

// A line break or carriage return inside a text line would end or cut it on reading.
bool hasLineBreak(const ZtStr& text)
{
    return std::strpbrk(text.chars(), "\r\n") != nullptr;
}

// The property lines read back as the same entries ("name: value" in the text form,
// "name:value" in the binary form).
bool propertiesCarried(const ZaMotion& motion, int kind, ZtStatusChain& status)
{
    for (const auto& p : motion.properties) {
        const std::string line = std::string(p.first.chars()) + (kind == ZaMotion::TextKind ? ": " : ":") +
                                 p.second.chars() + "\n";
        ZtStatusChain quiet;
        ZtISStream in(line.c_str());
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        const bool same = !hasLineBreak(p.first) && !hasLineBreak(p.second) &&
                          ZtNextEntry(in, tag, value, isValue, quiet) == ZtEntryResult::Entry && isValue &&
                          tag == p.first && value == ZtStr(p.second.chars()) &&
                          ZtNextEntry(in, tag, value, isValue, quiet) == ZtEntryResult::End;
        if (!same) {
            status.error(ZtStr("Unable to write property \"") + p.first + "\".");
            return false;
        }
    }
    return true;
}

// A text frame block carries finite values, a master timecode whose text parses back and
// tags whose line parses back to the same list.
bool textFrameCarried(const ZaFrame& f)
{
    for (int k = 0; k < f.count(); ++k)
        if (!std::isfinite(f[k].value))
            return false;
    if (!f.noMasterTimecode) {
        ZtStr text;
        ZtTimecodeToString(text, f.masterTimecode, false);
        int packed = 0;
        if (f.masterTimecode < 0 || !ZtParseTimecode(text.chars(), packed, false))
            return false;
    }
    if (f.tags) {
        ZtStr line = ZaTagsToString(f.tags, true);
        if (hasLineBreak(line))
            return false;
        ZaTagList* back = nullptr;
        ZtStatusChain quiet;
        ZaParseTags(line, back, quiet);
        const bool same = !quiet.hasMessages() && ZaTagListsEqual(back, f.tags);
        delete back;
        if (!same)
            return false;
    }
    return true;
}

// A binary record carries n values, at most 255 tags in at most 65,535 bytes (the count
// byte included) and a packed master timecode that is not negative.
bool binaryFrameCarried(const ZaFrame& f, int numSysVars)
{
    const uint64_t tags = f.tags ? static_cast<uint64_t>(f.tags->count()) : 0;
    return f.count() == numSysVars && tags <= kMaxTags && 1 + tagBytes(f.tags) <= kMaxTagBlock &&
           (f.noMasterTimecode || f.masterTimecode >= 0);
}

// Refuses, before anything is written, a motion that would not load back: frame ids
// outside the file's range or not rising, frames the form cannot carry, and properties
// that do not read back.
bool checkCarried(const ZaMotion& motion, int kind, ZtStatusChain& status)
{
    for (int i = 0; i < motion.frames.count(); ++i) {
        const ZaFrame& f = *motion.frames[i];
        if (!isFileFrameId(f.id) || (i > 0 && f.id <= motion.frames[i - 1]->id)) {
            status.error("Invalid frame id %d.", f.id);
            return false;
        }
    }
    if (kind != ZaMotion::TextKind && kind != ZaMotion::BinaryKind)
        return true;   // a header only
    if (kind == ZaMotion::BinaryKind && recordSize(motion, motion.hasTimecode(ZtStr("master"))) >= kLimit31) {
        status.error("Unable to write extra stats.");
        return false;
    }
    for (int i = 0; i < motion.frames.count(); ++i) {
        const ZaFrame& f = *motion.frames[i];
        if (kind == ZaMotion::TextKind ? !textFrameCarried(f) : !binaryFrameCarried(f, motion.numSysVars)) {
            status.error("Unable to write frame %d.", f.id);
            return false;
        }
    }
    return propertiesCarried(motion, kind, status);
}

// ---------------------------------------------------------------- bodies

bool writeTextBody(const ZaMotion& motion, std::ostream& out, ZtStatusChain& status)
{
    out << motion.frames.count() << '\n';
    if (!out) {
        status.error("Unable to write number of frames.");
        return false;
    }
    out << motion.numSysVars << '\n';
    if (!out) {
        status.error("Unable to write number of system variables.");
        return false;
    }
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeText(out, status);
        if (!out) {
            status.error("Unable to write frame.");
            return false;
        }
    }
    for (const auto& p : motion.properties)
        out << p.first.chars() << ": " << p.second.chars() << '\n';
    return true;
}

bool writeBinaryBody(const ZaMotion& motion, std::ostream& out, ZtStatusChain& status)
{
    const bool withTimecode = motion.hasTimecode(ZtStr("master"));
    const uint64_t size = recordSize(motion, withTimecode);
    std::string text;
    for (const auto& p : motion.properties) {
        text += p.first.chars();
        text += ':';
        text += p.second.chars();
        text += '\n';
    }
    std::string head;
    put32(head, 8);
    put32(head, static_cast<uint32_t>(motion.frames.count()));
    put32(head, static_cast<uint32_t>(motion.numSysVars));
    put32(head, static_cast<uint32_t>(5 + text.size() + 1));
    head += static_cast<char>(withTimecode ? 1 : 0);
    put32(head, static_cast<uint32_t>(size));
    head += text;
    head += '\0';
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    if (!out) {
        status.error("Unable to write stats.");
        return false;
    }
    for (int i = 0; i < motion.frames.count(); ++i) {
        motion.frames[i]->writeBinary(out, static_cast<int>(size), withTimecode);
        if (!out) {
            status.error("Unable to write frame %d.", motion.frames[i]->id);
            return false;
        }
    }
    return true;
}

// Properties as name:value entries up to the end of the input; a malformed entry gives
// none. False after a malformed entry.
bool readProperties(std::istream& in, std::map<ZtStr, ZtStr>& properties)
{
    std::map<ZtStr, ZtStr> read;
    ZtStr tag;
    ZtStr value;
    bool isValue = false;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isValue)) == ZtEntryResult::Entry)
        read[tag] = value;
    if (r == ZtEntryResult::Malformed) {
        properties.clear();
        return false;
    }
    properties = read;
    return true;
}

// A length-prefixed block of the binary form.
bool readBlock(std::istream& in, std::string& block)
{
    std::string length;
    if (!readBytes(in, 4, length)) {
        ZtError("Unexpected end of file.");
        return false;
    }
    const uint32_t n = get32(length, 0);
    if (!readBytes(in, n, block)) {
        ZtError("Error reading %lu bytes.", static_cast<unsigned long>(n));
        ZtError("Unexpected end of file.");
        return false;
    }
    return true;
}

// Block 1: the frame count and the variable count, each below 2^31.
bool readCounts(std::istream& in, int& frameCount, int& sysVars)
{
    std::string block;
    uint64_t frames = 0;
    uint64_t vars = 0;
    if (readBlock(in, block)) {
        if (block.size() < 4)
            ZtError("Unable to read number of frames.");
        else if (block.size() < 8)
            ZtError("Unable to read number of system variables.");
        else {
            frames = get32(block, 0);
            vars = get32(block, 4);
        }
    }
    if (ZtLastStatusIsError() || frames >= kLimit31 || vars >= kLimit31) {
        ZtError("Unable to read stats.");
        return false;
    }
    frameCount = static_cast<int>(frames);
    sysVars = static_cast<int>(vars);
    return true;
}

// Block 2: the timecode flag, the record size (at most what the writer makes for
// sysVars values) and the properties, which are set into properties when given.
bool readExtraStats(std::istream& in, int sysVars, bool& withTimecode, int& size,
                    std::map<ZtStr, ZtStr>* properties)
{
    std::string block;
    uint64_t r = 0;
    if (readBlock(in, block)) {
        if (block.size() < 1) {
            ZtError("Unable to read existence of timecode.");
        } else if (block.size() < 5) {
            ZtError("Unable to read frame size.");
        } else {
            withTimecode = block[0] != 0;
            r = get32(block, 1);
            const std::size_t zero = block.find('\0', 5);
            if (properties && zero != std::string::npos) {
                const std::string entries = block.substr(5, zero - 5);
                ZtISStream text(entries.c_str());
                readProperties(text, *properties);
            }
        }
    }
    const uint64_t largest = 4ULL * static_cast<uint64_t>(sysVars) + 65548;
    if (ZtLastStatusIsError() || r >= kLimit31 || r > largest) {
        ZtError("Unable to read extra stats.");
        return false;
    }
    size = static_cast<int>(r);
    return true;
}

// The text form's two counts and the rest of their line.
bool readTextCounts(std::istream& in, int& frameCount, int& sysVars)
{
    if (!(in >> frameCount)) {
        ZtError("Unable to read number of frames.");
        return false;
    }
    if (!(in >> sysVars) || sysVars < 0) {
        ZtError("Unable to read number of variables.");
        return false;
    }
    in.ignore(80, '\n');
    return true;
}

}  // namespace

// ---------------------------------------------------------------- reading frames

namespace {

// Reads count frames with readOne into motion, checking the order of their ids and asking
// the cancel hook after every 20th. The array grows as frames arrive. False after a
// failure, which leaves no frames.
template <class ReadOne>
bool readFrames(ZaMotion& motion, int count, ReadOne readOne)
{
    ZtDArray<ZaFrame*>& frames = motion.frames;
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<ZaFrame> frame(new ZaFrame);
        readOne(*frame);
        bool ok = true;
        if (ZtLastStatusIsError()) {
            if (i == 0)
                ZtError("Unable to read first frame.");
            else
                ZtError("Unable to read frame.  Last successfully read frame was %d.", frames[i - 1]->id);
            ok = false;
        } else if (i > 0 && frame->id == frames[i - 1]->id) {
            ZtError("Duplicate frame #%d in file.", frame->id);
            ok = false;
        } else if (i > 0 && frame->id < frames[i - 1]->id) {
            ZtError("Frame %d comes after frame %d.", frame->id, frames[i - 1]->id);
            ok = false;
        }
        if (!ok) {
            motion.clearFrames();
            return false;
        }
        if (stored == frames.count()) {
            const long grown = stored < 32 ? 32 : 2L * stored;
            frames.resize(static_cast<int>(grown < count ? grown : count));
        }
        frames[stored++] = frame.release();
        if ((i + 1) % 20 == 0 && ZtCheckCanceled()) {
            motion.clearFrames();
            return false;
        }
    }
    frames.resize(stored);
    return true;
}

bool readTextBody(ZaMotion& motion, std::istream& in)
{
    motion.clearFrames();
    int count = 0;
    int sysVars = 0;
    if (readTextCounts(in, count, sysVars) && !ZtLastStatusIsError() && count < 0)
        ZtError("Invalid frame count");
    if (ZtLastStatusIsError()) {
        motion.clearFrames();
        return false;
    }
    motion.numSysVars = sysVars;
    if (!readFrames(motion, count, [&](ZaFrame& f) { f.readText(in, sysVars); }))
        return false;
    motion.restripeAllFractions();
    if (!readProperties(in, motion.properties)) {
        motion.clearFrames();
        return false;
    }
    return true;
}

bool readBinaryBody(ZaMotion& motion, std::istream& in)
{
    motion.clearFrames();
    int count = 0;
    int sysVars = 0;
    bool withTimecode = false;
    int size = 0;
    if (!readCounts(in, count, sysVars))
        return false;
    motion.numSysVars = sysVars;
    if (!readExtraStats(in, sysVars, withTimecode, size, &motion.properties)) {
        motion.clearFrames();
        return false;
    }
    if (!readFrames(motion, count, [&](ZaFrame& f) { f.readBinary(in, sysVars, withTimecode, size); }))
        return false;
    motion.restripeAllFractions();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- motion files

bool ZaMotion::read(std::istream& in)
{
    float version = 0.0f;
    int fileKind = 0;
    if (!readCheckedHeader(in, false, version, fileKind,
                           "Not a valid Zel System Variable File."))
        return false;
    kind = fileKind;
    const bool ok = kind == BinaryKind ? readBinaryBody(*this, in) : readTextBody(*this, in);
    if (!ok || ZtLastStatusIsError()) {
        clearFrames();
        return false;
    }
    return true;
}

bool ZaMotion::load(const char* path)
{
    ZtCompIFStream in;
    in.open(path, ZtGlobalStatus());
    // An error newest after opening, the stream's own or one left before the call, stops
    // the load without a message and leaves the frames alone.
    if (ZtLastStatusIsError())
        return false;
    if (in.fail()) {
        ZtError("Unable to open file '%s'.", path);
        return false;
    }
    read(in);
    in.close();
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read file '%s'.", path);
        return false;
    }
    return true;
}

bool ZaMotion::write(std::ostream& out, ZtStatusChain& status) const
{
    if (!checkCarried(*this, kind, status))
        return false;
    if (!writeHeader(out, kind == TextKind ? kTextTitle : kBinaryTitle, status))
        return false;
    if (kind == TextKind)
        return writeTextBody(*this, out, status);
    if (kind == BinaryKind)
        return writeBinaryBody(*this, out, status);
    return true;
}

bool ZaMotion::save(const char* path, ZtStatusChain& status) const
{
    if (!checkCarried(*this, kind, status))
        return false;
    if (!ZtCheckWritable(path, status))
        return false;
    // With an error already newest nothing is written and the file stays as it was.
    if (ZtLastStatusIsError() || status.lastIsError()) {
        ZtError("Unable to save file \"%s\".", path);
        return false;
    }
    ZtStatusMark mark;
    const bool saved = ZtReplaceFile(ZtStr(path), [this](const char* file) {
        return ZtWriteCheckedFile(file, [this](std::ostream& out) {
            ZtStatusMark wrote;
            write(out, ZtGlobalStatus());
            if (wrote.failed())
                out.setstate(std::ios::badbit);
        });
    });
    if (!saved || mark.failed()) {
        ZtError("Unable to save file \"%s\".", path);
        return false;
    }
    return true;
}

bool ZaMotion::readPrediction(std::istream& in)
{
    float version = 0.0f;
    int fileKind = 0;
    if (!readCheckedHeader(in, true, version, fileKind,
                           "Not a valid Zel System Variable Prediction File."))
        return false;
    clearFrames();
    std::unique_ptr<ZaFrame> frame(new ZaFrame);
    if (!frame->readPredictionText(in) || ZtLastStatusIsError()) {
        ZtError("Unable to read frame.");
        return false;
    }
    numSysVars = frame->count();
    frames.append(frame.get());
    frame.release();
    return true;
}

bool ZaMotion::loadPrediction(const char* path)
{
    ZtCompIFStream in;
    if (!openInput(in, path))
        return false;
    const bool ok = readPrediction(in);
    in.close();
    return ok;
}

// ---------------------------------------------------------------- probes and scanners

namespace {

// Reads the rest of the input away, so that a decompressing command finishes its work.
void drain(std::istream& in)
{
    char piece[1024];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    }
}

// The counts of the file's kind.
bool readKindCounts(std::istream& in, int kind, int& frames, int& sysVars)
{
    return kind == ZaMotion::BinaryKind ? readCounts(in, frames, sysVars)
                                        : readTextCounts(in, frames, sysVars);
}

// Walks the frame ids of a file, calling visit with each until it answers false.
// False after an error.
template <class Visit>
bool scanFrameIds(const char* path, bool reportNegativeCount, Visit visit)
{
    ZtCompIFStream in;
    if (!openInput(in, path))
        return false;
    float version = 0.0f;
    int kind = 0;
    if (!readCheckedHeader(in, false, version, kind,
                           "Invalid Zel System Variable File."))
        return false;
    ZtStatusMark mark;
    int count = 0;
    int sysVars = 0;
    if (!readKindCounts(in, kind, count, sysVars) || ZtLastStatusIsError())
        return false;
    if (count < 0) {
        if (reportNegativeCount)
            ZtError("Invalid number of frames (%d) in the motion.", count);
        return !reportNegativeCount;
    }
    bool withTimecode = false;
    int size = 0;
    if (kind == ZaMotion::BinaryKind && (!readExtraStats(in, sysVars, withTimecode, size, nullptr) ||
                                         ZtLastStatusIsError()))
        return false;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (kind == ZaMotion::BinaryKind) {
            std::string record;
            if (!readBytes(in, static_cast<uint64_t>(size), record) || record.size() < 4) {
                ZtError("Unable to read frame id.");
                return false;
            }
            id = static_cast<int>(get32(record, 0));
        } else {
            in.ignore(19);
            if (!(in >> id)) {
                ZtError("Unable to read frame number.");
                return false;
            }
            // The rest of the frame line, the tag or header line and the value lines.
            for (long line = 0; line < static_cast<long>(sysVars) + 2; ++line) {
                if (!skipLine(in) && !(line == static_cast<long>(sysVars) + 1 && i == count - 1)) {
                    ZtError("File read error.");
                    return false;
                }
            }
        }
        if (!visit(id))
            break;
    }
    in.close();
    return !mark.failed();
}

}  // namespace

bool ZaProbeSysVarFile(const char* path, float* version, int* kind)
{
    ZtCompIFStream in;
    if (!openInput(in, path))
        return false;
    float v = 0.0f;
    int k = 0;
    if (!readHeader(in, false, v, k))
        return false;
    if (in.isCompressed())
        drain(in);
    in.close();
    if (version)
        *version = v;
    if (kind)
        *kind = k;
    return true;
}

bool ZaProbePredictionFile(const char* path)
{
    ZtCompIFStream in;
    if (!openInput(in, path))
        return false;
    float v = 0.0f;
    int k = 0;
    const bool ok = readHeader(in, true, v, k);
    in.close();
    return ok;
}

bool ZaReadSysVarFileCounts(const char* path, int* frames, int* sysVars)
{
    ZtCompIFStream in;
    if (!ZtFileExists(path)) {
        ZtError("Unable to open file '%s'.", path);
        return false;
    }
    if (!openInput(in, path))
        return false;
    float version = 0.0f;
    int kind = 0;
    if (!readCheckedHeader(in, false, version, kind,
                           "Not a valid Zel System Variable File.")) {
        ZtError("Unable to read file '%s'.", path);
        return false;
    }
    int f = 0;
    int n = 0;
    if (!readKindCounts(in, kind, f, n))
        return false;
    drain(in);
    in.close();
    if (frames)
        *frames = f;
    if (sysVars)
        *sysVars = n;
    return true;
}

bool ZaSysVarFileHasFrame(const char* path, int id)
{
    bool found = false;
    scanFrameIds(path, false, [&](int frameId) {
        found = frameId == id;
        return frameId < id;
    });
    return found;
}

bool ZaReadSysVarFileFrameIds(const char* path, ZtArray<int>& ids)
{
    ZtDArray<int> read;
    const bool ok = scanFrameIds(path, true, [&](int frameId) {
        read.append(frameId);
        return true;
    });
    ids = read;
    return ok;
}
