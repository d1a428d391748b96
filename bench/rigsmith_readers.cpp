// rigsmith-readers: the file readers and writers of the motion-capture and model formats on
// their own, for the reader benchmark (scripts/bench-readers.sh) and the old-against-new
// identity check (scripts/compare-readers.sh). Not part of the tool.
//
//   rigsmith-readers dump <format> <file>         read; the messages, then every value read
//   rigsmith-readers copy <format> <file> <out>   read, then save to out; the messages
//   rigsmith-readers check <format> <file> <out>  dump, then save to out and its messages
//   rigsmith-readers load <format> <file>         read only (for the peak memory)
//   rigsmith-readers time read|rw|floor <format> <file> <scratch-dir>
//                                                 the seconds of a read, of a read and a save
//                                                 into the directory, or of the parse floor
//                                                 (the whole file in memory, every number
//                                                 converted with std::from_chars); a failed
//                                                 read: its time, and status 1
//   rigsmith-readers export <bvh> <asf> <amc> <htr>
//                                                 the BVH as a model, mapping and motion, saved
//                                                 back as ASF with AMC and as HTR
//
// Formats: bvh, obj, mtl, asf, amc, htr. Messages go to standard output, oldest first, each
// "E: " or "W: " and its text; the exit status is 1 when the newest message is an error.
// Any other call prints the usage to standard error, with status 2.
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaAMCExport.h"
#include "ZaASFDocument.h"
#include "ZaASFModel.h"
#include "ZaBVHConvert.h"
#include "ZaBVHDocument.h"
#include "ZaHTRConvert.h"
#include "ZaHTRDocument.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZaWFMaterialLibrary.h"
#include "ZaWFObject.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtTimecodeStream.h"
#include "DocumentDump.h"

namespace {

// ---------------------------------------------------------------------------------------
// Messages as text

void printMessages(const ZtStatusChain& chain, FILE* out)
{
    std::vector<const ZtStatus*> list;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        list.push_back(s);
    for (auto s = list.rbegin(); s != list.rend(); ++s)
        std::fprintf(out, "%s: %s\n", (*s)->isError() ? "E" : "W", (*s)->message().chars());
}

// ---------------------------------------------------------------------------------------
// The formats: read a file into a document of its kind, dump it, save it.

class Document
{
public:
    virtual ~Document() {}
    virtual void read(const char* path) = 0;
    virtual std::string dump() = 0;
    virtual void save(const char* path) = 0;
    // The chain the format's messages go to.
    ZtStatusChain& chain() { return own_ ? status_ : ZtGlobalStatus(); }

protected:
    explicit Document(bool own) : own_(own) {}
    bool own_;
    ZtStatusChain status_;
};

class BVHFile : public Document
{
public:
    BVHFile() : Document(false) {}
    void read(const char* path) override { doc.readFile(path); }
    std::string dump() override { return dump::dumpBVH(doc); }
    void save(const char* path) override { doc.writeFile(path); }
    ZaBVHDocument doc;
};

class OBJFile : public Document
{
public:
    OBJFile() : Document(true) {}
    void read(const char* path) override { doc.read(path, status_, false); }
    std::string dump() override { return dump::dumpOBJ(doc); }
    void save(const char* path) override { doc.write(ZtStr(path), status_); }
    ZaWFObject doc;
};

class MTLFile : public Document
{
public:
    MTLFile() : Document(true) {}
    void read(const char* path) override { doc.read(path, status_); }
    std::string dump() override { return dump::dumpMTL(doc); }
    void save(const char* path) override { doc.write(path, status_); }
    ZaWFMaterialLibrary doc;
};

// The formats without a value dump of their own show their values through their writer.
class ASFFile : public Document
{
public:
    ASFFile() : Document(false) {}
    void read(const char* path) override { doc.readFile(path); }
    std::string dump() override
    {
        std::ostringstream out;
        doc.write(out);
        return out.str();
    }
    void save(const char* path) override { doc.writeFile(path); }
    ZaASFDocument doc;
};

class AMCFile : public Document
{
public:
    AMCFile() : Document(false) {}
    void read(const char* path) override { doc.readFile(path); }
    std::string dump() override
    {
        std::ostringstream out;
        doc.write(out, ZtGlobalStatus());
        return out.str();
    }
    void save(const char* path) override { doc.writeFile(path, ZtGlobalStatus()); }
    ZaAMCDocument doc;
};

class HTRFile : public Document
{
public:
    HTRFile() : Document(false) {}
    void read(const char* path) override { doc.readFile(path); }
    // The written document, then every number read with all its bits.
    std::string dump() override
    {
        std::ostringstream out;
        doc.write(out);
        std::string text = out.str();
        const ZaHTRHeader& h = doc.header;
        text += "values";
        for (float v : {h.fileVersion, h.dataFrameRate, h.scaleFactor})
            dump::number(text, v);
        dump::integer(text, h.numSegments);
        dump::integer(text, h.numFrames);
        text += '\n';
        ZtList<ZaHTRBasePosition>::ReadRange r(doc.basePositions);
        for (; r.begin != r.end; r.begin.next()) {
            const ZaHTRBasePosition& b = ZtList<ZaHTRBasePosition>::cell(r.begin);
            for (float v : {b.tx, b.ty, b.tz, b.rx, b.ry, b.rz, b.boneLength})
                dump::number(text, v);
            text += '\n';
        }
        for (int i = 0; i < doc.segMotions.count(); ++i) {
            const ZaHTRSegMotion& m = doc.segMotions[i];
            text += m.name.isNull() ? "(none)" : m.name.chars();
            dump::integer(text, m.frames.count());
            text += '\n';
            for (int f = 0; f < m.frames.count(); ++f) {
                const ZaHTRFrame& fr = m.frames[f];
                dump::integer(text, fr.frame);
                for (float v : {fr.tx, fr.ty, fr.tz, fr.rx, fr.ry, fr.rz, fr.sf})
                    dump::number(text, v);
                text += '\n';
            }
        }
        return text;
    }
    void save(const char* path) override { doc.writeFile(path, "rigsmith-readers"); }
    ZaHTRDocument doc;
};

Document* newDocument(const std::string& format)
{
    if (format == "bvh")
        return new BVHFile;
    if (format == "obj")
        return new OBJFile;
    if (format == "mtl")
        return new MTLFile;
    if (format == "asf")
        return new ASFFile;
    if (format == "amc")
        return new AMCFile;
    if (format == "htr")
        return new HTRFile;
    return nullptr;
}

// Messages of the document's chain and of the global one, oldest first (the document's
// own first), then emptied; true when an error is newest in either.
bool report(Document& doc, FILE* out)
{
    bool failed = false;
    for (ZtStatusChain* chain : {&doc.chain(), &ZtGlobalStatus()}) {
        printMessages(*chain, out);
        failed |= chain->lastIsError();
        chain->clear();
        if (chain == &ZtGlobalStatus())
            break;
    }
    return failed;
}

// ---------------------------------------------------------------------------------------
// Timing

double seconds(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The parse floor: the whole file read into memory, then every number in it converted
// with std::from_chars (wherever a sign, point or digit starts one; a leading '+' is
// skipped); nothing else. The sum keeps the conversions from being optimised away.
bool parseFloor(const char* path, double* sum)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        std::fclose(file);
        return false;
    }
    // Left uninitialised: the read is the only pass over the bytes before the conversions.
    const size_t capacity = static_cast<size_t>(info.st_size);
    std::unique_ptr<char[]> bytes(new char[capacity]);
    const size_t size = std::fread(bytes.get(), 1, capacity, file);
    std::fclose(file);
    const char* p = bytes.get();
    const char* end = p + size;
    double total = 0;
    while (p < end) {
        const char c = *p;
        if (ZtIsDigitByte(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            const char* start = c == '+' ? p + 1 : p;
            double value = 0;
            const std::from_chars_result r = std::from_chars(start, end, value);
            if (r.ec == std::errc())
                total += value;
            // Out of range still ends after the number; no number at all moves on one byte.
            p = r.ptr > start ? r.ptr : p + 1;
        } else {
            ++p;
        }
    }
    *sum = total;
    return true;
}

const char* const usageLines[] = {
    "usage: rigsmith-readers dump <format> <file>",
    "       rigsmith-readers copy <format> <file> <out>",
    "       rigsmith-readers check <format> <file> <out>",
    "       rigsmith-readers load <format> <file>",
    "       rigsmith-readers time read|rw|floor <format> <file> <scratch-dir>",
    "       rigsmith-readers export <bvh> <asf> <amc> <htr>",
    "formats: bvh, obj, mtl, asf, amc, htr",
};

int usage()
{
    for (const char* line : usageLines)
        std::fprintf(stderr, "%s\n", line);
    return 2;
}

// One measurement in seconds: a read, a read and save, or the parse floor.
int timeFormat(const std::string& what, const std::string& format, const char* path, const std::string& scratch)
{
    double elapsed = 0;
    if (what == "floor") {
        double sum = 0;
        elapsed = seconds([&] { parseFloor(path, &sum); });
        if (sum == 1.5e300)
            std::printf("?");
    } else if (what == "read" || what == "rw") {
        const std::string out = scratch + "/out." + format;
        Document* doc = newDocument(format);
        elapsed = seconds([&] {
            doc->read(path);
            if (what == "rw")
                doc->save(out.c_str());
        });
        // A read that fails is still timed (a refusal's cost): the time, then status 1.
        const bool failed = report(*doc, stderr);
        delete doc;
        if (failed) {
            std::printf("%.6f\n", elapsed);
            return 1;
        }
    } else {
        return usage();
    }
    std::printf("%.6f\n", elapsed);
    return 0;
}

// ---------------------------------------------------------------------------------------
// The export of a BVH file as ASF with AMC and as HTR

int exportBVH(const char* bvhPath, const char* asfPath, const char* amcPath, const char* htrPath)
{
    ZaBVHDocument bvh;
    bvh.readFile(bvhPath);
    ZaModel model;
    ZaMapping mapping;
    ZaMotion motion;
    ZaImportBVH(model, mapping, motion, bvh, false, 1.0f);

    ZtDArray<ZaASFDocument> skeletons;
    ZtDArray<int> rootIds;
    ZaBuildASFFromModel(model, mapping, ZtStr("rigsmith"), ZtStr(), ZaASFVersion21, skeletons, &rootIds);
    if (skeletons.count() == 0) {
        ZtError("No skeleton was built.");
    } else {
        ZaASFDocument& asf = skeletons[0];
        asf.writeFile(asfPath);
        ZaAMCDocument amc;
        ZaAMCHeader header;
        header.version = 2.1f;
        header.samplesPerSecond = bvh.frameTime > 0 ? 1.0f / bvh.frameTime : 120.0f;
        ZtArray<ZtTimecodeStream> streams;
        ZaAMCExportJob job(amc, asf, header, streams, mapping, motion, ZtGlobalStatus());
        job.writeHeader();
        job.writeSamples();
        amc.writeFile(amcPath, ZtGlobalStatus());
    }

    ZaHTRHeader header;
    header.fileType = "htr";
    header.dataType = "HTRS";
    header.fileVersion = 1.0f;
    header.dataFrameRate = bvh.frameTime > 0 ? 1.0f / bvh.frameTime : 120.0f;
    header.eulerRotationOrder = "ZYX";
    header.calibrationUnits = "in";
    header.rotationUnits = "Degrees";
    header.globalAxisOfGravity = 'Y';
    header.boneLengthAxis = 'Y';
    ZaTagList hierarchy;
    for (int i = 1; i < model.bodies.count(); ++i) {
        const ZaBody* body = model.body(i);
        if (!body)
            continue;
        const ZaBody* parent = body->parentId() > 0 ? model.body(body->parentId()) : nullptr;
        hierarchy.appendPair(ZaTagPair(body->name(), parent ? parent->name() : ZtStr("GLOBAL")));
    }
    // The counts the tool's own export states: a segment a hierarchy line, the motion's frames.
    header.numSegments = hierarchy.count();
    header.numFrames = motion.frameCount();
    ZaHTRDocument htr;
    ZaBuildHTRDocument(htr, header, hierarchy, model, mapping, motion, &ZtGlobalStatus());
    htr.writeFile(htrPath, "exported by rigsmith-readers");
    printMessages(ZtGlobalStatus(), stdout);
    return ZtGlobalStatus().lastIsError() ? 1 : 0;
}


}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    if (mode == "export")
        return argc == 6 ? exportBVH(argv[2], argv[3], argv[4], argv[5]) : usage();
    if (mode == "time") {
        std::unique_ptr<Document> known(argc == 6 ? newDocument(argv[3]) : nullptr);
        return known ? timeFormat(argv[2], argv[3], argv[4], argv[5]) : usage();
    }
    if (argc < 4)
        return usage();
    const std::string format = argv[2];
    const char* path = argv[3];
    Document* doc = newDocument(format);
    if (!doc)
        return usage();
    doc->read(path);
    int status = 0;
    if (mode == "dump") {
        // The values go out with the messages the dump itself may leave.
        const std::string values = doc->dump();
        status = report(*doc, stdout) ? 1 : 0;
        std::fwrite(values.data(), 1, values.size(), stdout);
    } else if (mode == "check" && argc == 5) {
        const std::string values = doc->dump();
        bool failed = report(*doc, stdout);
        std::fwrite(values.data(), 1, values.size(), stdout);
        std::printf("-- save\n");
        doc->save(argv[4]);
        failed = report(*doc, stdout) || failed;
        status = failed ? 1 : 0;
    } else if (mode == "copy" && argc == 5) {
        bool failed = report(*doc, stdout);
        doc->save(argv[4]);
        failed = report(*doc, stdout) || failed;
        status = failed ? 1 : 0;
    } else if (mode == "load") {
        status = report(*doc, stdout) ? 1 : 0;
    } else {
        status = usage();
    }
    delete doc;
    return status;
}
