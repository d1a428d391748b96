// The keyword model file reader: header test, section loop, order rules, the closing
// tests, loading by path and the model-data cache.
#include "ZaModelDataReader.h"

#include <istream>
#include <memory>
#include <string>
#include <unordered_set>

#include "ZaMDEntryReader.h"
#include "ZaModel.h"
#include "ZaModelDataCache.h"
#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtNameIndex.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

const char* const ZaModelDataFileTitle = "Zel Graphic Model File";

namespace {

// A heap copy of a value text that the text-form readers may scan.
class MutableText
{
public:
    // newCString hands over an array allocated with new[], which this object owns and frees with
    // delete[].
    explicit MutableText(const ZtStr& value) : text_(value.newCString()) {}
    ~MutableText() { delete[] text_; }
    char* text() { return text_; }

private:
    // Two copies would free the same buffer, so copying is ruled out.
    MutableText(const MutableText&) = delete;
    MutableText& operator=(const MutableText&) = delete;
    char* text_;
};

} // namespace

bool ZaReadModelDataHeader(std::istream& in, float* version, ZtStatusChain& status)
{
    double number = 0.0;
    if (!ZtReadDataFileVersion(in, ZaModelDataFileTitle, number, status))
        return false;
    // Not above 2.0 with integer part 2, that is 2.0 itself; compared without converting
    // to int, which a huge or negative number would overflow.
    if (!(number >= 2.0 && number <= ZaModelDataFileVersion)) {
        // A NaN also ends up here: both comparisons are false for it, and the negated range then
        // refuses it.
        status.error("Unsupported datafile version %.2f. Application supports version %.2f.",
                     number, static_cast<double>(ZaModelDataFileVersion));
        return false;
    }
    // Written on success alone, so the caller's variable keeps its old value when the header is
    // refused. Null means the caller does not want the number.
    if (version)
        *version = static_cast<float>(number);
    return true;
}

bool ZaIsModelDataFile(const char* path, float* version, ZtStatusChain& status)
{
    ZtCompIFStream in;
    in.open(path, status);
    if (in.fail())
        return false;
    bool ok = ZaReadModelDataHeader(in, version, status);
    // Done even when the header was refused, so the result is kept in ok until the stream is
    // closed.
    if (in.isCompressed()) {
        // Let the decompressing program finish.
        in.clear();
        // Reads to the end and throws the bytes away. The last short read fails but still delivers
        // bytes, hence the gcount test: 2500 remaining bytes arrive as 1024, 1024 and 452, and the
        // next read delivers 0 and ends the loop.
        char piece[1024];
        while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        }
    }
    in.close();
    return ok;
}

ZaMDBody* ZaModelData::findBody(const ZtStr& name) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->name == name)
            return bodies[i];
    return nullptr;
}

void ZaModelData::checkGeometry(ZtStatusChain& status) const
{
    // Names are indexed once up front, so each geometry costs a lookup instead of a scan over all
    // bodies and sections.
    ZtNameIndex<bool> bodyNames;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodyNames.set(bodies[i]->name, true);
    ZtNameIndex<const ZaMDVertices*> sets;   // the first set of each name
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i])
            sets.addFirst(vertices[i]->name, vertices[i]);
    for (int i = 0; i < geometries.count(); ++i) {
        const ZaMDGeometry* geometry = geometries[i];
        if (!geometry)
            continue;
        // With "BODIES: EXTERNAL" the bodies are not expected in this document, so an unknown name
        // is no error here.
        if (!bodiesExternal && !bodyNames.find(geometry->bodyName)) {
            status.error("A GEOMETRY section specifies an undefined body name (%s).",
                         geometry->bodyName.chars());
            return;
        }
        // A missing section is passed on as null, leaving it to ZaMDCheckGeometryVertices to judge
        // the geometry without one. The first geometry that leaves an error ends the check.
        const ZaMDVertices* const* set = sets.find(geometry->verticesName);
        ZaMDCheckGeometryVertices(*geometry, set ? *set : nullptr, status);
        if (status.lastIsError())
            return;
    }
}

void ZaModelData::checkVertexEffects(ZtStatusChain& status) const
{
    for (int i = 0; i < vertices.count(); ++i) {
        const ZaMDVertices* set = vertices[i];
        if (!set)
            continue;
        // Effect indices count from 1 like those of elements, so with 8 coordinates 1 to 8 pass.
        // They are tested after all sections are read, not while the effects are parsed.
        const int count = set->coordinates.count();
        for (const ZaMDFlexVEffects* flex : set->effects.flexEffects) {
            // The null test sits in the loop condition, so an empty slot runs the loop zero times.
            // The blend loop below does the same.
            for (int k = 0; flex && k < flex->weights.count(); ++k) {
                int index = flex->weights[k].vertexIndex;
                if (index < 1 || index > count) {
                    status.error("A FLEX effect of VERTICES section \"%s\" references a vertex "
                                 "(%d) that does not exist.", set->name.chars(), index);
                    return;
                }
            }
        }
        for (int b = 0; b < set->effects.blendEffects.count(); ++b) {
            const ZaMDBlendVEffects* blend = set->effects.blendEffects[b];
            for (int k = 0; blend && k < blend->vectors.count(); ++k) {
                int index = blend->vectors[k].vertexIndex;
                if (index < 1 || index > count) {
                    status.error("A BLEND effect of VERTICES section \"%s\" references a vertex "
                                 "(%d) that does not exist.", set->name.chars(), index);
                    return;
                }
            }
        }
    }
}

namespace {

// The names and ids the sections read so far have taken, so that each new section is
// checked against them without walking the document's lists.
struct TakenNames
{
    // Starts from what the document already holds, because readSections does not clear it: new
    // sections must not clash with earlier content either.
    explicit TakenNames(const ZaModelData& data)
    {
        for (int i = 0; i < data.bodies.count(); ++i)
            if (data.bodies[i])
                addBody(*data.bodies[i]);
        for (int i = 0; i < data.materials.count(); ++i)
            if (data.materials[i])
                materials.set(data.materials[i]->name, true);
    }
    void addBody(const ZaMDBody& body)
    {
        bodies.set(body.name, true);
        // Bodies without an id take none, so any number of them can coexist.
        if (body.id.present)
            bodyIds.insert(body.id.value);
    }

    ZtNameIndex<bool> bodies;
    std::unordered_set<int32_t> bodyIds;
    ZtNameIndex<bool> materials;
};

// Declared ahead because readBody calls it, while its definition follows the reader table.
bool acceptBody(ZaModelData& data, TakenNames& taken, ZaMDBody* body);

// One section as the loop hands it over.
struct Section
{
    // The members are references to objects of the calling loop, so a Section is valid just for
    // the duration of one reader call.
    ZaModelData& data;
    TakenNames& taken;
    const ZtStr& keyword;
    const ZtStr& value;
    bool isLine;
    const ZtStr& directory;
};

// The section readers, one per keyword: each reads the section into the document and
// returns false when it failed (its messages in the chain). A section whose reader leaves
// an error as the newest message fails, also one pending before the section.

bool readComment(const Section&) { return true; }

// "BODIES: EXTERNAL" or "MATERIALS: EXTERNAL": a keyword line of exactly that value.
bool readExternal(const Section& s, bool& flag, const char* invalid)
{
    // The block form is refused through isLine even when its text is the right word.
    if (!s.isLine || s.value != "EXTERNAL") {
        ZtError("%s", invalid);
        return false;
    }
    flag = true;
    return true;
}

bool readBodies(const Section& s)
{
    return readExternal(s, s.data.bodiesExternal, "Invalid value for BODIES section.");
}

bool readMaterials(const Section& s)
{
    return readExternal(s, s.data.materialsExternal, "Invalid value for MATERIALS section.");
}

// The detail from readBool goes into the chain first and the section message after it, so the
// newest message names the section. The other readers keep this order too.
bool readCombineVertexNormals(const Section& s)
{
    ZtStr text(s.value);
    int flag = 0;
    if (!text.readBool(&flag, ZtGlobalStatus())) {
        ZtError("Invalid value for COMBINE_VERTEX_NORMALS.");
        return false;
    }
    s.data.combineVertexNormals = flag != 0;
    return true;
}

bool readUnits(const Section& s)
{
    ZtISStream block(s.value.chars());
    s.data.readUnits(block);
    // readUnits returns nothing that is used here; its outcome is judged by the newest message in
    // the global chain.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read UNITS section.");
        return false;
    }
    return true;
}

bool readBody(const Section& s)
{
    ZaMDBody* body = new ZaMDBody;
    ZtISStream block(s.value.chars());
    ZaMDReadBody(*body, block);
    // On success acceptBody has put the pointer into the document, which then owns it. On refusal
    // it has not been stored anywhere, so it is deleted here.
    const bool accepted = acceptBody(s.data, s.taken, body);
    if (!accepted)
        delete body;
    return accepted;
}

// A new record filled by read(record), appended to records when the newest message is then
// no error; otherwise refused(record) adds the section's message and the record is deleted.
template <class T, class Read, class Refused>
bool readRecord(ZtDArray<T*>& records, Read read, Refused refused)
{
    std::unique_ptr<T> record(new T);
    read(*record);
    // The unique_ptr owns the record until it is appended, so a refusal frees it on return. The
    // refused callback runs before that and may still read what was filled in, such as a name for
    // its message.
    if (ZtLastStatusIsError()) {
        refused(*record);
        return false;
    }
    records.append(record.release());
    return true;
}

bool readSliderGroup(const Section& s)
{
    return readRecord(
        s.data.sliderGroups,
        [&s](ZaMDSliderGroup& group) {
            // The copy lives until the lambda returns, long enough for the reader to scan it, and
            // leaves the section's value untouched.
            MutableText text(s.value);
            ZaMDReadSliderGroup(group, text.text(), ZtGlobalStatus());
        },
        [](const ZaMDSliderGroup&) { ZtError("Unable to read SLIDER_GROUP section."); });
}

bool readMaterial(const Section& s)
{
    ZaMDMaterial* material = new ZaMDMaterial;
    ZtISStream block(s.value.chars());
    ZaMDReadMaterial(*material, block, s.directory);
    bool accepted = false;
    // The read error is tested first because the name of a half-read material cannot be relied on
    // for the duplicate test.
    if (ZtLastStatusIsError())
        ZtError("Unable to read MATERIAL section.");
    else if (s.taken.materials.find(material->name))
        ZtError("Multiple materials have name \"%s\".", material->name.chars());
    else
        accepted = true;
    if (!accepted) {
        delete material;
        return false;
    }
    // Recorded after acceptance alone, so that a refused material does not occupy its name. The
    // index and the document's list must be updated together, or later duplicates would go
    // unnoticed.
    s.taken.materials.set(material->name, true);
    s.data.materials.append(material);
    return true;
}

// With the SLIDER_GROUP sections read so far.
bool readVertices(const Section& s)
{
    return readRecord(
        s.data.vertices,
        [&s](ZaMDVertices& set) {
            MutableText text(s.value);
            ZaMDReadVertices(set, text.text(), s.data.sliderGroups, ZtGlobalStatus());
        },
        [](const ZaMDVertices& set) {
            // Reading may fail before the name is known, so the message has a form without it.
            if (set.name.isNull())
                ZtError("Unable to read VERTICES section.");
            else
                ZtError("Unable to read \"%s\" VERTICES section.", set.name.chars());
        });
}

// With the MATERIAL sections read so far, or none when they are external.
bool readGeometry(const Section& s)
{
    return readRecord(
        s.data.geometries,
        [&s](ZaMDGeometry& geometry) {
            MutableText text(s.value);
            ZaMDReadGeometry(geometry, text.text(), s.data.materialsExternal ? nullptr : &s.data.materials,
                             ZtGlobalStatus());
        },
        [](const ZaMDGeometry& geometry) {
            if (geometry.bodyName.isNull())
                ZtError("Unable to read GEOMETRY section.");
            else
                ZtError("Unable to read GEOMETRY section \"%s\".", geometry.bodyName.chars());
        });
}

// Records the reference without opening the file; the sub-model is loaded later by
// includeSubModels, if the caller asked for includes to be processed.
bool readInclude(const Section& s)
{
    return readRecord(
        s.data.includes,
        [&s](ZaMDInclude& include) {
            ZtISStream block(s.value.chars());
            ZaMDReadInclude(include, block);
        },
        [&s](const ZaMDInclude&) { ZtError("Unable to read %s section.", s.keyword.chars()); });
}

// The section keywords (compared without regard to case) and their readers.
struct SectionReader
{
    const char* keyword;
    bool (*read)(const Section&);
};

// Whole keywords are compared, so BODY and BODIES do not get in each other's way and the order of
// the rows is free. END is missing because readSections handles it before it gets here. A new
// section kind needs a reader function and a row.
const SectionReader sectionReaders[] = {
    {"COMMENT", readComment},
    {"BODIES", readBodies},
    {"MATERIALS", readMaterials},
    {"COMBINE_VERTEX_NORMALS", readCombineVertexNormals},
    {"UNITS", readUnits},
    {"BODY", readBody},
    {"SLIDER_GROUP", readSliderGroup},
    {"MATERIAL", readMaterial},
    {"VERTICES", readVertices},
    {"GEOMETRY", readGeometry},
    {"INCLUDE", readInclude},
};

// Reads one section into the document; false when it failed (its messages in the chain).
bool readSection(ZaModelData& data, TakenNames& taken, const ZtStr& keyword, const ZtStr& value,
                 bool isLine, const ZtStr& directory)
{
    const Section section{data, taken, keyword, value, isLine, directory};
    for (const SectionReader& reader : sectionReaders)
        if (keyword.compareNoCase(reader.keyword) == 0)
            return reader.read(section);
    // An unknown keyword fails the section, which ends the reading instead of skipping ahead.
    ZtError("Unrecognized key word \"%s\".", keyword.chars());
    return false;
}

// The tests that tie a BODY to the bodies read before; appends it when it passes.
bool acceptBody(ZaModelData& data, TakenNames& taken, ZaMDBody* body)
{
    // Comes first so that the tests below do not judge the fields of a body that was not read
    // properly.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read BODY section.");
        return false;
    }
    if (body->parentName.isNull()) {
        ZtError("No parent specified for body %s.", body->name.chars());
        return false;
    }
    // Parents must come before their children in the file, with GLOBAL as the root in any case.
    // Since a body is recorded after all tests, one that names itself as parent is refused as
    // undefined, and no cycle can form.
    if (body->parentName.compareNoCase("GLOBAL") != 0 && !taken.bodies.find(body->parentName)) {
        ZtError("Body \"%s\" specifies an undefined parent body \"%s\".", body->name.chars(),
                body->parentName.chars());
        return false;
    }
    if (taken.bodies.find(body->name)) {
        ZtError("Multiple bodies have name \"%s\".", body->name.chars());
        return false;
    }
    if (body->id.present && taken.bodyIds.count(body->id.value)) {
        ZtError("Multiple bodies have id %d.", static_cast<int>(body->id.value));
        return false;
    }
    // Name and id are taken in the same step as the body enters the document, keeping the index
    // and the list in agreement.
    taken.addBody(*body);
    data.bodies.append(body);
    return true;
}

// The closing tests, run at the end of the input or at END.
void finishSections(const ZaModelData& data)
{
    ZtStatusChain& status = ZtGlobalStatus();
    data.checkGeometry(status);
    // Skipped once the geometry check has failed, so the first problem stays the newest message.
    if (!status.lastIsError())
        data.checkVertexEffects(status);
}

} // namespace

// Reads entry by entry until END, the end of the input or a failure. Success is not returned;
// callers look at the newest status message. Sections read before a failure stay in the document.
void ZaModelData::readSections(std::istream& in, const ZtStr& directory)
{
    bool includeRead = false;
    int entries = 0;
    TakenNames taken(*this);
    for (;;) {
        ZtStr keyword, value;
        bool isLine = false;
        ZtEntryResult next = ZtNextEntry(in, keyword, value, isLine);
        // A result that is neither an entry nor the end of the input returns without the closing
        // tests, which assume a complete document.
        if (next != ZtEntryResult::Entry) {
            // The end of the input is found after the last entry was processed, also one
            // without a final line break.
            if (next == ZtEntryResult::End)
                finishSections(*this);
            return;
        }
        // Nothing behind END is read.
        if (keyword.compareNoCase("END") == 0) {
            finishSections(*this);
            return;
        }
        if (!readSection(*this, taken, keyword, value, isLine, directory))
            return;
        // Cancellation is asked for after the 40th, 80th, 120th section and so on, not after each
        // one.
        if (++entries % 40 == 0 && ZtCheckCanceled())
            return;
        // INCLUDE, COMMENT, INCLUDE passes; INCLUDE, BODY fails. The offending section is already
        // in the document when the rule is tested, but the error keeps read from caching it.
        const bool isInclude = keyword.compareNoCase("INCLUDE") == 0;
        if (includeRead && !isInclude && keyword.compareNoCase("COMMENT") != 0) {
            ZtError("%s cannot occur after an INCLUDE section.", keyword.chars());
            return;
        }
        includeRead = includeRead || isInclude;
    }
}

void ZaModelData::read(std::istream& in, const ZtStr& directory, bool processIncludes)
{
    // The null name turns the cache off for this call, both for the lookup and for storing.
    read(in, directory, processIncludes, ZtStr());
}

void ZaModelData::read(std::istream& in, const ZtStr& directory, bool processIncludes,
                       const ZtStr& fileName)
{
    ZaModelDataCache* cache = ZaGetModelDataCache();
    const ZaModelData* cached =
        (!fileName.isNull() && cache) ? cache->lookup(fileName.chars()) : nullptr;
    // On a hit the sections in the stream are not parsed at all; the cached document replaces the
    // current content. The pointer is used at once because a later store or lookup may change or
    // erase the entry.
    if (cached) {
        if (cached != this)
            *this = *cached;
    } else {
        readSections(in, directory);
        // Leaving here keeps a partly read document out of the cache and its includes unprocessed.
        if (ZtLastStatusIsError())
            return;
        // Stored before includes are resolved, so the cached document still has its INCLUDE
        // sections and a later hit loads the sub-models anew. A change in a sub-model is thus
        // noticed although the stamp of the including file stays the same.
        if (!fileName.isNull())
            ZaStoreInModelDataCache(fileName, *this);
    }
    if (processIncludes)
        includeSubModels(ZtGlobalStatus());
}

void ZaModelData::readWithHeader(std::istream& in, const ZtStr& directory, bool processIncludes)
{
    readWithHeader(in, directory, processIncludes, ZtStr());
}

void ZaModelData::readWithHeader(std::istream& in, const ZtStr& directory, bool processIncludes,
                                 const ZtStr& fileName)
{
    // The version is checked but not needed afterwards, hence the null pointer.
    if (!ZaReadModelDataHeader(in, nullptr, ZtGlobalStatus())) {
        ZtError("File is not a valid %s.", ZaModelDataFileTitle);
        return;
    }
    read(in, directory, processIncludes, fileName);
}

// Messages build up from detail to context: a bad material leaves its own message, then "Unable to
// read MATERIAL section.", then "Unable to read '<path>'.". Includes come back through this method
// for each sub-model.
void ZaModelData::readFile(const char* path, bool processIncludes)
{
    ZtCompIFStream in;
    ZtStr directory;
    if (!ZaOpenModelFile(in, path, "Unable to open '%s'.", directory))
        return;
    // The path doubles as the cache key, so the same file reached by two spellings of its path
    // gets two entries.
    readWithHeader(in, directory, processIncludes, ZtStr(path));
    if (ZtLastStatusIsError())
        ZtError("Unable to read '%s'.", path);
    in.close();
}
