// The scaling file: the header, the body records, the correction section and the INCLUDE
// blocks; loading with includes and the checked replacing save.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "ZaBody.h"
#include "ZaScaling.h"
#include "ZtCharClass.h"
#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtLoadNesting.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtSystemEnv.h"
#include "ZtTaggedBlock.h"

namespace {

const char* const ScalingTitle = "Zel Graphic Scaling File";
const float ScalingVersion = 1.0f;
// Slots the set grows by while reading.
const int SlotStep = 50;
const int FieldWidth = 15;

// The scaling files being loaded, outermost first, with the bounds of one top-level load.
ZtLoadNesting& loadingScalings()
{
    static ZtLoadNesting files("Scaling file \"%s\" includes itself.",
                               "Scaling file \"%s\" nests its includes too deeply (more than 100 levels).",
                               "Scaling file \"%s\" includes too many scaling files (more than 10000).");
    return files;
}

void skipRestOfLine(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// Up to three leading integers of a line, as a scanf of "%d %d %d" finds them; values
// beyond the range of a long long saturate.
int scanIntegers(const char* text, long long values[3])
{
    int n = 0;
    while (n < 3) {
        const char* p = text;
        while (ZtIsLocaleSpace(*p))
            ++p;
        const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
        if (!ZtIsDigitByte(static_cast<unsigned char>(*digits)))
            break;
        char* end = nullptr;
        values[n++] = std::strtoll(p, &end, 10);
        text = end;
    }
    return n;
}

// Three numbers read as double precision and stored as floats; a value beyond the float
// range fails like a number that does not read.
bool readDoubleRow(std::istream& in, ZtPoint& row, double& lengthSquared)
{
    double v[3];
    if (!(in >> v[0] >> v[1] >> v[2]))
        return false;
    for (double x : v)
        if (!(std::fabs(x) <= FLT_MAX))
            return false;
    lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    row = ZtPoint(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    return true;
}

// The single-precision square root of a sum of squares (a sum beyond the float range
// through double precision, so that it stays finite).
float rowLength(double lengthSquared)
{
    if (lengthSquared <= FLT_MAX)
        return std::sqrt(static_cast<float>(lengthSquared));
    const double length = std::sqrt(lengthSquared);
    return length <= FLT_MAX ? static_cast<float>(length) : FLT_MAX;
}

bool readPoint(std::istream& in, ZtPoint& p)
{
    float x, y, z;
    if (!(in >> x >> y >> z))
        return false;
    p = ZtPoint(x, y, z);
    return true;
}

// Writes a number in its field; a number that fills the field gets a blank before it,
// so that it never runs into the one before.
void writeField(std::ostream& out, const char* text)
{
    if (text[0] != ' ')
        out << ' ';
    out << text;
}

void writeInt(std::ostream& out, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*d", FieldWidth, value);
    writeField(out, text);
}

void writeFloat(std::ostream& out, float value)
{
    char text[64];
    ZtClassicFormat(text, sizeof text, "%*.6f", FieldWidth, static_cast<double>(value));
    writeField(out, text);
}

void writePoint(std::ostream& out, const ZtPoint& p)
{
    writeFloat(out, p.x);
    writeFloat(out, p.y);
    writeFloat(out, p.z);
    out << '\n';
}

bool isFinite(const ZtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A value written after "KEY: " inside a block that reads back as written.
bool isWritableValue(const ZtStr& value)
{
    if (value.isNull())
        return false;
    const char* text = value.chars();
    const int n = value.length();
    if (static_cast<int>(std::strlen(text)) != n || std::strpbrk(text, "\r\n{}"))
        return false;
    if (n > 0 && (ZtIsLocaleSpace(text[0]) ||
                  ZtIsLocaleSpace(text[n - 1]) || text[n - 1] == '\\'))
        return false;
    return true;
}

ZtStr writtenFileName(const ZtStr& fileName)
{
    return ZtCollapseEnvVar(fileName, ZtDataDirVariableName(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Header

bool ZaScaling::readHeader(std::istream& in, float* version)
{
    ZtStr line;
    if (!line.readLine(in)) {
        ZtError("Unable to read from file.");
        return false;
    }
    if (line.compare(ScalingTitle, static_cast<int>(std::strlen(ScalingTitle))) != 0) {
        ZtError("Invalid datafile header id.");
        return false;
    }
    char v = 0;
    if (!(in >> v)) {
        ZtError("Unable to read version identifier.");
        return false;
    }
    if (v != 'v') {
        ZtError("Version identifier not found.");
        return false;
    }
    float number = 0.0f;
    if (!(in >> number)) {
        ZtError("Unable to read datafile version number.");
        return false;
    }
    if (number > ScalingVersion || std::floor(number) != std::floor(ScalingVersion)) {
        ZtError("Unsupported datafile version %.2f. Application uses version %.2f.", static_cast<double>(number),
                static_cast<double>(ScalingVersion));
        return false;
    }
    skipRestOfLine(in);
    if (version)
        *version = number;
    return true;
}

bool ZaScaling::checkHeader(const char* path, float* version)
{
    // Only a file that is there but no regular file adds its own message.
    ZtStatusChain quiet;
    ZtCompIFStream in;
    if (path && ZtCheckReadable(path, quiet))
        in.openPlain(path, ZtGlobalStatus());
    if (!in.is_open()) {
        ZtError("Unable to open file \"%s\".", path ? path : "");
        return false;
    }
    return readHeader(in, version);
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

// Hands each entry of in to take(tag, value) up to the end of the input; false after a
// malformed entry or when take refuses one.
template <class Take>
bool readEntries(std::istream& in, Take take)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        const ZtEntryResult result = ZtNextEntry(in, tag, value, isValue);
        if (result == ZtEntryResult::Malformed)
            return false;
        if (result == ZtEntryResult::End)
            return true;
        if (!take(tag, value))
            return false;
    }
}

// One INCLUDE block's entries into the set; false after an error.
bool readIncludeBlock(ZaScaling& scaling, const ZtStr& text)
{
    ZtISStream in(text.isNull() ? "" : text.chars());
    ZtStr fileName;
    int offset = 0;
    const bool read = readEntries(in, [&](const ZtStr& tag, const ZtStr& value) {
        if (tag.compareNoCase("FILE_NAME") == 0) {
            fileName = ZtExpandPathVars(value.isNull() ? ZtStr("") : value);
            return true;
        }
        if (tag.compareNoCase("BODY_ID_OFFSET") == 0) {
            ZtStr number = value.isNull() ? ZtStr("") : value;
            if (number.readInt(&offset))
                return true;
            ZtError("Invalid value for %s.", tag.chars());
            return false;
        }
        ZtError(ZtStr("Unexpected key word \"") + tag + "\".");
        return false;
    });
    if (!read)
        return false;
    if (fileName.isNull()) {
        ZtError("No FILE_NAME specified.");
        return false;
    }
    scaling.addInclude(fileName, offset);
    return true;
}

// The INCLUDE blocks up to the end of the input; false when reading stopped.
bool readIncludeBlocks(ZaScaling& scaling, std::istream& in)
{
    return readEntries(in, [&scaling](const ZtStr& tag, const ZtStr& value) {
        if (tag.compareNoCase("INCLUDE") != 0) {
            ZtError(ZtStr("Unexpected key word ") + tag + ".");
            return false;
        }
        if (!readIncludeBlock(scaling, value)) {
            ZtError("Unable to read %s section.", tag.chars());
            return false;
        }
        return true;
    });
}

// The body records and the correction section into a set whose first slots are made.
// Each step returns false when reading stops (its messages in the chain).
class BodyRecordReader
{
public:
    BodyRecordReader(ZaScaling& scaling, std::istream& in) : set_(scaling), in_(in) {}

    // The record lines up to the correction section, then that section.
    bool read()
    {
        in_ >> std::ws;
        if (!ZtIsDigitByte(in_.peek()))
            return noRecords();
        for (;;) {
            ZtStr line;
            if (!line.readLine(in_)) {
                if (records_ == 0)
                    return noRecords();
                ZtError("Unexpected end of file.");
                set_.clear();
                return false;
            }
            long long numbers[3];
            const int n = scanIntegers(line.chars(), numbers);
            if (n == 2)
                return readCorrections(numbers[1]);
            if (n < 2) {
                ZtError("Unable to read the body id of a scaling record.");
                return false;
            }
            if (!readRecord(numbers[2]))
                return false;
        }
    }

private:
    bool noRecords()
    {
        set_.bodyScalings.resize(0);
        set_.bodyCount = 0;
        return true;
    }

    // The lines after a record's id line, up to its child bodies.
    bool readRecord(long long id)
    {
        std::unique_ptr<ZaBodyScaling> record(new ZaBodyScaling);
        if (!(in_ >> record->weightedBodyId)) {
            ZtError("Error reading file.");
            ZtError("Could not read other body id.");
            return false;
        }
        if (id < 1 || id > ZaMaxBodyId) {
            set_.clear();
            ZtError("Invalid body id %lld or number of bodies does not match number in mapping.", id);
            return false;
        }
        record->bodyId = static_cast<int>(id);
        if (!readRotation(*record) || !readScalingFactors(*record))
            return false;
        ZaBodyScaling& stored = store(std::move(record));
        if (!readChildBodies(stored))
            return false;
        skipRestOfLine(in_);
        ++records_;
        return true;
    }

    // Three rows, each normalized with a warning when its length is not 1.
    bool readRotation(ZaBodyScaling& record)
    {
        static const char* const rowNames[3] = {"first", "second", "third"};
        for (int r = 0; r < 3; ++r) {
            double lengthSquared = 0.0;
            ZtPoint row;
            if (!readDoubleRow(in_, row, lengthSquared)) {
                ZtError("Unable to read the %s row of the rotation matrix for body %d", rowNames[r], record.bodyId);
                return false;
            }
            const float length = rowLength(lengthSquared);
            if (std::fabs(length - 1.0f) >= 0.0001f) {
                ZtWarning("The scaling rotation matrix for body %d was not normalized in the scaling file.",
                          record.bodyId);
                // A zero row has no direction and stays as it is.
                if (length > 0.0f)
                    row = ZtPoint(row.x / length, row.y / length, row.z / length);
            }
            record.rotation[r] = row;
        }
        return true;
    }

    // A factor of a magnitude below 0.001 becomes 0.001.
    bool readScalingFactors(ZaBodyScaling& record)
    {
        if (!readPoint(in_, record.scaling)) {
            ZtError("Unable to read scaling vector for body %d.", record.bodyId);
            return false;
        }
        for (int k = 0; k < 3; ++k)
            if (std::fabs(record.scaling[k]) < 0.001f)
                record.scaling[k] = 0.001f;
        return true;
    }

    // Into the slot of its id, replacing a record there; the slots grow in steps.
    ZaBodyScaling& store(std::unique_ptr<ZaBodyScaling> record)
    {
        ZtDArray<ZaBodyScaling*>& slots = set_.bodyScalings;
        const int id = record->bodyId;
        if (id >= slots.count()) {
            const int grown = slots.count() + SlotStep;
            slots.resize(id < grown ? grown : id + SlotStep, nullptr);
        }
        delete slots[id];
        slots[id] = record.release();
        if (id > highest_)
            highest_ = id;
        return *slots[id];
    }

    bool readChildBodies(ZaBodyScaling& stored)
    {
        const int id = stored.bodyId;
        int childCount = 0;
        if (!(in_ >> childCount)) {
            ZtError("Unable to read number of child bodies for body %d.", id);
            return false;
        }
        // Gathered first: the count read never sizes anything.
        std::vector<int> children;
        for (int c = 0; c < childCount; ++c) {
            int child = 0;
            if (!(in_ >> child)) {
                ZtError("Unable to read child body id for scaling of body %d.", id);
                return false;
            }
            children.push_back(child);
        }
        stored.childBodies.resize(static_cast<int>(children.size()));
        for (size_t c = 0; c < children.size(); ++c)
            stored.childBodies[static_cast<int>(c)] = children[c];
        return true;
    }

    // One correction per record read, the first for body id, each next id read after
    // the one before.
    bool readCorrections(long long id)
    {
        set_.bodyScalings.resize(highest_ + 1, nullptr);
        set_.bodyCount = records_;
        for (int k = 0; k < set_.bodyCount; ++k) {
            if (id < 0 || id > ZaMaxBodyId || !set_.hasBodyScaling(static_cast<int>(id))) {
                set_.clear();
                ZtError("Unable to locate body id %lld for origin to origin correction vector.", id);
                return false;
            }
            if (!readPoint(in_, set_.bodyScalings[static_cast<int>(id)]->correction)) {
                ZtError("Unable to read origin to origin correction vector.");
                return false;
            }
            if (k + 1 < set_.bodyCount) {
                int ignored = 0;
                int next = 0;
                if (!(in_ >> ignored >> next)) {
                    ZtError("Expected %d origin to origin correction vectors but there are only %d.",
                            set_.bodyCount, k + 1);
                    ZtError("Unexpected end of file.");
                    return false;
                }
                id = next;
            }
        }
        return true;
    }

    ZaScaling& set_;
    std::istream& in_;
    int highest_ = -1;   // the highest body id stored
    int records_ = 0;    // records read, repeated ids counting
};

}  // namespace

void ZaScaling::read(std::istream& in, bool withIncludes)
{
    if (!readHeader(in, nullptr)) {
        ZtError("Unable to validate datafile header.");
        ZtError("Invalid datafile.");
        return;
    }
    clear();
    bodyScalings.resize(SlotStep, nullptr);
    BodyRecordReader records(*this, in);
    if (!records.read() || !readIncludeBlocks(*this, in))
        return;
    if (withIncludes)
        processIncludes();
}

void ZaScaling::load(const char* path, bool withIncludes)
{
    if (!path)
        return;
    ZtCompIFStream in;
    in.openPlain(path, ZtGlobalStatus());   // "Unable to open \"%s\"." when it cannot
    if (!in.is_open())
        return;
    {
        // A top-level load; an included file was entered by processIncludes.
        const auto topLevel = loadingScalings().enterTopLevel(ZtStr(path), ZtGlobalStatus());
        read(in, withIncludes);
    }
    if (ZtLastStatusIsError())
        ZtError("Unable to read \"%s\".", path);
}

void ZaScaling::processIncludes()
{
    if (includes.count() == 0)
        return;
    // Processing on its own (the set was read without it) starts a top-level load.
    const auto topLevel = loadingScalings().enterTopLevel(ZtStr(), ZtGlobalStatus());

    std::vector<std::unique_ptr<ZaScaling>> loaded;
    std::vector<int> offsets;
    for (const ZaScalingInclude* include : includes) {
        std::unique_ptr<ZaScaling> sub(new ZaScaling);
        {
            ZtLoadNesting::Scope scope(loadingScalings(), include->fileName, ZtGlobalStatus());
            if (scope.entered())
                sub->load(include->fileName.chars(), true);
        }
        if (ZtLastStatusIsError()) {
            ZtError("Unable to include sub-scaling.");
            return;
        }
        loaded.push_back(std::move(sub));
        offsets.push_back(include->bodyIdOffset);
    }

    ZaScaling working(*this);
    working.clearIncludes();
    for (size_t i = 0; i < loaded.size(); ++i) {
        ZtStatusMark mark;
        working.combine(working, *loaded[i], offsets[i]);
        if (mark.failed()) {
            ZtError("Unable to include sub-scaling.");
            return;
        }
    }
    clear();
    bodyScalings.resize(working.bodyScalings.count(), nullptr);
    for (int i = 0; i < working.bodyScalings.count(); ++i) {
        bodyScalings[i] = working.bodyScalings[i];
        working.bodyScalings[i] = nullptr;
    }
    bodyCount = working.bodyCount;
}

// ---------------------------------------------------------------------------------------
// Writing

void ZaScaling::write(std::ostream& out) const
{
    ZtWriteDataFileHeader(out, ScalingTitle, ScalingVersion);
    out.flush();
    for (int i = 0; i < bodyScalings.count(); ++i) {
        const ZaBodyScaling* s = bodyScalings[i];
        if (!s)
            continue;
        writeInt(out, 0);
        writeInt(out, 0);
        writeInt(out, s->bodyId);
        out << '\n';
        writeInt(out, s->weightedBodyId);
        out << '\n';
        for (int r = 0; r < 3; ++r)
            writePoint(out, s->rotation[r]);
        writePoint(out, s->scaling);
        writeInt(out, 0);
        out << '\n';
    }
    for (int i = 0; i < bodyScalings.count(); ++i) {
        const ZaBodyScaling* s = bodyScalings[i];
        if (!s)
            continue;
        writeInt(out, 0);
        writeInt(out, s->bodyId);
        out << '\n';
        writePoint(out, s->correction);
    }
    for (const ZaScalingInclude* include : includes) {
        out << "INCLUDE {\n"
            << "  FILE_NAME: " << writtenFileName(include->fileName).chars() << '\n'
            << "  BODY_ID_OFFSET: " << include->bodyIdOffset << '\n'
            << "}\n";
    }
    out.flush();
}

bool ZaScaling::checkWritable() const
{
    for (int i = 0; i < bodyScalings.count(); ++i) {
        const ZaBodyScaling* s = bodyScalings[i];
        if (!s)
            continue;
        if (!isFinite(s->rotation[0]) || !isFinite(s->rotation[1]) || !isFinite(s->rotation[2]) ||
            !isFinite(s->scaling) || !isFinite(s->correction)) {
            ZtError("The body scaling for body %d holds a number that cannot be written in the scaling file.",
                    s->bodyId);
            return false;
        }
    }
    for (const ZaScalingInclude* include : includes) {
        const ZtStr written = writtenFileName(include->fileName);
        if (!isWritableValue(written) || !ZtPathReadsBackAs(written, include->fileName)) {
            ZtError("The include file name \"%s\" cannot be written in the scaling file.",
                    include->fileName.chars());
            return false;
        }
    }
    return true;
}

bool ZaScaling::save(const char* path) const
{
    if (!path || !ZtCheckWritable(path, ZtGlobalStatus()))
        return false;
    // An error already newest: nothing is made and the file stays as it was.
    bool saved = !ZtLastStatusIsError() && checkWritable();
    if (saved)
        saved = ZtReplaceFile(ZtStr(path), [this](const char* file) {
            return ZtWriteCheckedFile(file, [this](std::ostream& out) { write(out); }, true);
        });
    if (!saved)
        ZtError("Unable to save \"%s\".", path);
    return saved;
}
