// The record-form model file: header, record reader and record writer of ZaModel.
#include <iostream>
#include <memory>
#include <string>

#include "ZaModel.h"
#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtSStream.h"
#include "ZtStatus.h"

// Reads and writes the record form of a model, where a title and version header is followed by
// records that each start with a letter. ZaModel::read checks the header, then sends versions
// below 2.0 to readLegacy and the rest to the keyword reader. readLegacy fetches letters in a loop
// and lets a LegacyReader parse, check and file the records. Errors travel through the global
// status, which is tested after each record. Bodies and materials must come before the elements
// that name them, and writeLegacy keeps to that order.
bool ZaReadModelFileHeader(std::istream& in, float* version)
{
    double number;
    if (!ZtReadDataFileVersion(in, ZaModelFileTitle, number, ZtGlobalStatus()))
        return false;
    if (number > 2.0 || number < 1.0) {
        ZtError("Unsupported model file version %.2f: versions %.2f through %.2f are supported.", number, 1.0, 2.0);
        return false;
    }
    if (version)
        *version = static_cast<float>(number);
    return true;
}

bool ZaReadModelFileHeader(const char* path, float* version)
{
    ZtCompIFStream in;
    in.open(path, ZtGlobalStatus());
    if (!in.good()) {
        ZtError("Unable to open '%s'.", path);
        return false;
    }
    const bool result = ZaReadModelFileHeader(in, version);
    if (in.isCompressed()) {
        // Read the rest so that the decompressing command can finish.
        in.clear();
        char buffer[1024];
        // A short last block sets the fail bit yet delivers data, hence the gcount() test. 2500
        // bytes arrive as 1024, 1024 and 452; the next attempt yields 0 and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        }
    }
    in.close();
    return result;
}

bool ZaModel::readVersion(std::istream& in, float* version)
{
    return ZaReadModelFileHeader(in, version);
}

bool ZaModel::readVersion(const char* path, float* version)
{
    return ZaReadModelFileHeader(path, version);
}

void ZaModel::read(std::istream& in, const ZtStr& directory)
{
    read(in, directory, ZtStr());
}

// Replaces the model's contents. The model is emptied first, so a bad header leaves it empty;
// directory and fileName matter to the keyword form alone.
void ZaModel::read(std::istream& in, const ZtStr& directory, const ZtStr& fileName)
{
    clear();
    float fileVersion = 0.0f;
    if (!ZaReadModelFileHeader(in, &fileVersion)) {
        ZtError("File is not a valid %s.", ZaModelFileTitle);
        return;
    }
    // Stored before any record is read, since the version gates and the material reader take it
    // from the model.
    version = fileVersion;
    // The comparison is made in float, so a header number such as 1.99999999 has already become
    // 2.0f and counts as the keyword form.
    if (version < 2.0f) {
        readLegacy(in);
        // A record error stops the loop but leaves the earlier records in place; they are dropped
        // here so that callers never get half a model.
        if (ZtLastStatusIsError())
            clear();
        return;
    }
    readModelDataForm(in, directory, fileName);
}

// ---------------------------------------------------------------------------------------
// The record reader

namespace {

const int RecordsPerCancelTest = 40;
// First length of the body array, and the spare room added when a body id lies beyond its end.
const int BodyArrayStep = 50;

// The state of one readLegacy call.
struct LegacyReader
{
    explicit LegacyReader(ZaModel& m) : model(m) {}

    ZaModel& model;
    ZaBody* largestBody = nullptr;   // the body with the largest id read so far
    char lastGoodLetter = 0;         // 0: no record read without error yet
    // Set on a cancel and on a flex2 effect with an unknown target; readLegacy then empties the
    // model itself.
    bool aborted = false;

    bool namesBody(int id) const { return model.body(id) != nullptr; }
    bool namesMaterial(int id) const { return model.findMaterial(id) != nullptr; }

    void readBody(std::istream& in);
    void readMaterial(std::istream& in);
    void readLightingModel(std::istream& in);
    void readLight(std::istream& in);
    void readBone(std::istream& in);
    void readPolygon(std::istream& in);
    void readTexturedPolygon(std::istream& in, bool prefixed);
    void readTMesh(std::istream& in);
    void readTexturedTMesh(std::istream& in);
    void readFlexiblePolygon(std::istream& in);
    void readMuscle(std::istream& in);
    // Whether an element's body and material ids name read records; otherwise the message
    // names the element's kind.
    template <class T>
    bool idsKnown(const T& e, const char* kind) const;
    // Whether the file's version has the record kind; otherwise an error saying since when.
    bool supports(double since, const char* kind, const char* supportFor, const char* sinceText) const;
    // An element with a body and a material read, checked and kept, or dropped with its
    // message.
    template <class T, class Setup = void (*)(T&)>
    void readElement(std::istream& in, const char* readFailed, const char* kind, std::vector<T*>& list,
                     void (ZaBody::*addToBody)(T*), Setup setup = [](T&) {});
    // Hands a checked element to the model's list and its body's.
    template <class T>
    void keepElement(std::unique_ptr<T> e, std::vector<T*>& list, void (ZaBody::*addToBody)(T*));
    void handle(char letter, bool prefixed, std::istream& in);
    void reportFailure();
    void writeLastGood(std::ostream& out) const;
};

// A new record read from the stream after setup prepared it; null when the newest message
// is then an error, which readFailed follows.
template <class T, class Setup>
std::unique_ptr<T> readRecord(std::istream& in, const char* readFailed, Setup setup)
{
    std::unique_ptr<T> record(new T);
    setup(*record);
    record->read(in);
    // Tests the newest status, not the stream, so an error that was already newest before the call
    // fails the record as well.
    if (ZtLastStatusIsError()) {
        ZtError("%s", readFailed);
        return nullptr;
    }
    return record;
}

template <class T>
std::unique_ptr<T> readRecord(std::istream& in, const char* readFailed)
{
    return readRecord<T>(in, readFailed, [](T&) {});
}

template <class T>
bool LegacyReader::idsKnown(const T& e, const char* kind) const
{
    if (!namesBody(e.bodyId)) {
        ZtError("%s has an undefined body id (%d).", kind, e.bodyId);
        return false;
    }
    if (!namesMaterial(e.materialId)) {
        ZtError("%s has an undefined material id (%d).", kind, e.materialId);
        return false;
    }
    return true;
}

// Files one object twice, in the model's list and with its body. bodyId indexes the array without
// a test, so callers must have checked it.
template <class T>
void LegacyReader::keepElement(std::unique_ptr<T> e, std::vector<T*>& list,
                               void (ZaBody::*addToBody)(T*))
{
    T* element = e.release();
    list.push_back(element);
    (model.bodies[element->bodyId]->*addToBody)(element);
}

bool LegacyReader::supports(double since, const char* kind, const char* supportFor, const char* sinceText) const
{
    // Version 1.1f widens to about 1.10000002, which is not below 1.1, so a 1.10 file is let
    // through.
    if (!(static_cast<double>(model.version) < since))   // as written: a NaN version passes
        return true;
    ZtError("The datafile version (%.2f) does not support%s.  Support for %s beganwith version %s.",
            static_cast<double>(model.version), kind, supportFor, sinceText);
    return false;
}

// Common path of the elements that need no check beyond their two ids. A rejected record is freed
// and leaves an error, which ends the loop in readLegacy.
template <class T, class Setup>
void LegacyReader::readElement(std::istream& in, const char* readFailed, const char* kind,
                               std::vector<T*>& list, void (ZaBody::*addToBody)(T*), Setup setup)
{
    std::unique_ptr<T> e = readRecord<T>(in, readFailed, setup);
    if (e && idsKnown(*e, kind))
        keepElement(std::move(e), list, addToBody);
}

void LegacyReader::readBody(std::istream& in)
{
    // The setup skips the rest of the line that holds the letter, at most 80 characters, before
    // the body reads its own data.
    std::unique_ptr<ZaBody> b =
        readRecord<ZaBody>(in, "Unable to read body data.", [&in](ZaBody&) { in.ignore(80, '\n'); });
    if (!b)
        return;
    const int id = b->id();
    if (id < 0 || id > ZaMaxBodyId) {
        ZtError("Invalid body id %d: body ids run from 0 to %d.", id, ZaMaxBodyId);
        return;
    }
    ZtDArray<ZaBody*>& bodies = model.bodies;
    if (id >= bodies.count()) {
        // Grows past the id with spare slots, so that rising ids do not resize each time: with 50
        // slots, id 60 gives max(100, 110) = 110. New slots are null, meaning no body.
        int length = bodies.count() + BodyArrayStep;
        if (id + BodyArrayStep > length)
            length = id + BodyArrayStep;
        bodies.resize(length, nullptr);
    }
    if (bodies[id]) {
        ZtError("Duplicate body id %d.", id);
        return;
    }
    // Just the range is tested. The parent is not looked up here, so a child may precede it.
    if (b->parentId() < 0 || b->parentId() > ZaMaxBodyId) {
        ZtError("Body %d has an invalid parent id.", id);
        return;
    }
    b->m_name.replaceAll(" ", "_");
    bodies[id] = b.release();
    // Tracked because the array is cut to this body's id plus one at the end.
    if (!largestBody || id > largestBody->id())
        largestBody = bodies[id];
}

void LegacyReader::readMaterial(std::istream& in)
{
    // readRecord runs the setup before read(), so the version is in place while the material is
    // parsed.
    std::unique_ptr<ZaMaterial> m = readRecord<ZaMaterial>(
        in, "Unable to read material data.", [this](ZaMaterial& r) { r.fileVersion = model.version; });
    if (!m)
        return;
    if (namesMaterial(m->id)) {
        ZtError("Duplicate material id %d.", m->id);
        return;
    }
    model.materials.append(m.release());
}

void LegacyReader::readLightingModel(std::istream& in)
{
    if (std::unique_ptr<ZaLightingModel> g = readRecord<ZaLightingModel>(in, "Unable to read lighting model data."))
        model.lightingModels.append(g.release());
}

void LegacyReader::readLight(std::istream& in)
{
    if (std::unique_ptr<ZaLight> l = readRecord<ZaLight>(in, "Unable to read light data."))
        model.lights.append(l.release());
}

void LegacyReader::readBone(std::istream& in)
{
    std::unique_ptr<ZaBone> b = readRecord<ZaBone>(in, "Unable to read bone data.");
    if (!b)
        return;
    if (!namesBody(b->bodyId)) {
        ZtError("Bone has an unspecified body id (%d).", b->bodyId);
    } else if (!namesMaterial(b->materialId)) {
        ZtError("Bone of body id (%d) uses an unspecified material id (%d).", b->bodyId, b->materialId);
    } else {
        ZaBone* bone = b.release();
        model.bones.push_back(bone);
        model.bodies[bone->bodyId]->addBone(bone);
    }
}

void LegacyReader::readPolygon(std::istream& in)
{
    // readElement does not fit here, because the flex2 targets are checked between the id test and
    // the filing.
    std::unique_ptr<ZaPolygon> p = readRecord<ZaPolygon>(in, "Unable to read polygon data.");
    if (!p || !idsKnown(*p, "Polygon"))
        return;
    for (int i = 0; i < p->vertices.count(); ++i) {
        const ZaVertexEffects& effects = p->vertices[i].effects;
        for (int e = 0; e < effects.count(); ++e) {
            const Za_VertexEffect* effect = effects[e];
            if (!effect || effect->type != Za_VertexEffect::Flex2)
                continue;
            const int target = static_cast<const ZaVertexFlex2Effect*>(effect)->bodyId;
            if (!namesBody(target)) {
                ZtError("Polygon has a flex2 vertex effect that references an undefined body. (%d)", target);
                aborted = true;
                return;
            }
        }
    }
    keepElement(std::move(p), model.polygons, &ZaBody::addPolygon);
}

// An S before the letter makes recordFlag 1, otherwise it is 0, and it is set before the record is
// read. A version below 1.10 raises an error without consuming the record.
void LegacyReader::readTexturedPolygon(std::istream& in, bool prefixed)
{
    if (supports(1.1, "textured polygons", "textured polygons", "1.10"))
        readElement<ZaTexturedPolygon>(in, "Unable to read textured polygon data.", "Textured Polygon",
                                       model.texturedPolygons, &ZaBody::addTexturedPolygon,
                                       [prefixed](ZaTexturedPolygon& r) { r.recordFlag = prefixed ? 1 : 0; });
}

void LegacyReader::readTMesh(std::istream& in)
{
    if (supports(1.2, "triangle meshes", "triangle meshes", "1.20"))
        readElement<ZaTMesh>(in, "Unable to read triangle mesh data.", "Triangle mesh", model.tMeshes,
                             &ZaBody::addTMesh);
}

void LegacyReader::readTexturedTMesh(std::istream& in)
{
    if (supports(1.2, "textured triangle meshes", "triangle meshes", "1.20"))
        readElement<ZaTexturedTMesh>(in, "Unable to read textured triangle mesh data.", "Textured triangle mesh",
                                     model.texturedTMeshes, &ZaBody::addTexturedTMesh);
}

void LegacyReader::readFlexiblePolygon(std::istream& in)
{
    readElement<ZaFlexiblePolygon>(in, "Unable to read flexible polygon data.", "Flexible Polygon",
                                   model.flexiblePolygons, &ZaBody::addFlexiblePolygon);
}

void LegacyReader::readMuscle(std::istream& in)
{
    if (std::unique_ptr<ZaMuscle> m = readRecord<ZaMuscle>(in, "Unable to read muscle data."))
        model.muscles.push_back(m.release());
}

// Sends the record to the reader for its letter. Case matters: T is a plain mesh and t a textured
// one, M a material and m a muscle. The outcome is found in the global status.
void LegacyReader::handle(char letter, bool prefixed, std::istream& in)
{
    switch (letter) {
    case '#': in.ignore(80, '\n'); break;
    case 'X': readBody(in); break;
    case 'M': readMaterial(in); break;
    case 'G': readLightingModel(in); break;
    case 'I': readLight(in); break;
    case 'B': readBone(in); break;
    case 'F': readPolygon(in); break;
    case 'P': readTexturedPolygon(in, prefixed); break;
    case 'T': readTMesh(in); break;
    case 't': readTexturedTMesh(in); break;
    case 'f': readFlexiblePolygon(in); break;
    case 'm': readMuscle(in); break;
    case 'V':
        // This sets no status, so the loop goes on with the next letter.
        std::cerr << "Unsupported Obj type 'V'" << std::endl;
        break;
    // Reached for a doubled prefix. In "S S P" the first S sets the prefix, the second does
    // nothing here, and P is then read without one.
    case 'S': break;
    default:
        // An unknown letter ends the reading, since there is no telling where such a record stops.
        ZtError("Unknown object type '%c'.", letter);
        break;
    }
}

template <class T>
void writeLast(const std::vector<T*>& elements, std::ostream& out)
{
    if (!elements.empty() && elements.back())
        elements.back()->write(out);
}

template <class T>
void writeLast(const ZtList<T*>& list, std::ostream& out)
{
    if (list.count() == 0)
        return;
    // A node's data points at the stored pointer, not at the element, hence the extra dereference.
    // The count test comes first because the last node is used without a null test.
    const T* e = *static_cast<T**>(list.lastNode()->data);
    if (e)
        e->write(out);
}

void LegacyReader::writeLastGood(std::ostream& out) const
{
    switch (lastGoodLetter) {
    case 'X': if (largestBody) largestBody->write(out); break;
    case 'M': writeLast(model.materials, out); break;
    case 'G': writeLast(model.lightingModels, out); break;
    case 'I': writeLast(model.lights, out); break;
    case 'B': writeLast(model.bones, out); break;
    case 'F': writeLast(model.polygons, out); break;
    case 'P': writeLast(model.texturedPolygons, out); break;
    case 'T': writeLast(model.tMeshes, out); break;
    case 't': writeLast(model.texturedTMeshes, out); break;
    case 'f': writeLast(model.flexiblePolygons, out); break;
    case 'm': writeLast(model.muscles, out); break;
    default: break;   // comments, V and S records leave nothing to show
    }
}

// Attaches a printed object to the newest error, to help find the place in the file. The ordinary
// record writers print it into a string.
void LegacyReader::reportFailure()
{
    if (lastGoodLetter == 0) {
        ZtError("Unable to read first object from file.");
        return;
    }
    // The writers use the same global status, so the pending messages are copied aside and
    // restored afterwards; otherwise printing could cover the error being reported.
    ZtStatusChain saved(ZtGlobalStatus());
    ZtGlobalStatus().clear();
    ZtStr text;
    {
        ZtOSStream out;
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(6);
        ZaBlendEffectScope blends;   // the writer's own warnings are not wanted here
        writeLastGood(out);
        text = out.text();
    }
    ZtGlobalStatus() = saved;
    int fifth;
    // At most five lines are kept. Eight lines are cut after the fifth newline and get the note;
    // exactly five lines ending in a newline have fifth + 1 equal to the length and stay whole.
    if (text.findNth('\n', 5, &fifth) && fifth + 1 < text.length()) {
        text = text.left(fifth + 1);
        text.append("(subsequent lines omitted)\n");
    }
    // Must follow the restore, so that the detail joins the original error. Passing the text as an
    // argument keeps a percent sign in a name from acting as a format.
    ZtGlobalStatus().addDetail("\nThe last successfully read object was:\n%s", text.chars());
}

}  // namespace

// Reads records until the input ends, an error occurs or the user cancels. After an error the
// model may be partly filled, and read() clears it.
void ZaModel::readLegacy(std::istream& in)
{
    clear();
    addReferenceBody();
    bodies.resize(BodyArrayStep, nullptr);
    LegacyReader reader(*this);
    reader.largestBody = bodies[0];
    int records = 0;
    for (;;) {
        bool prefixed = false;
        char letter = readRecordLetter(in);
        if (letter == 'S') {
            prefixed = true;
            letter = readRecordLetter(in);
        }
        // Tested before fail(), because running out of input normally sets both bits and is the
        // regular end of the file.
        if (in.eof())
            break;
        if (in.fail()) {
            ZtError("Error reading file.");
            return;
        }
        reader.handle(letter, prefixed, in);
        if (ZtLastStatusIsError()) {
            reader.reportFailure();
            break;
        }
        if (++records % RecordsPerCancelTest == 0 && ZtCheckCanceled()) {
            reader.aborted = true;
            break;
        }
        // Set last, so that when a record fails this still names the one before it.
        reader.lastGoodLetter = letter;
    }
    const int length = reader.largestBody ? reader.largestBody->id() + 1 : 1;
    // A largest id of 7 leaves 8 slots, 0 to 7; ids without a record stay null.
    bodies.resize(length, nullptr);
    finishLoading();
    // Covers a cancel too, for which read() may see no error.
    if (reader.aborted)
        clear();
}

// ---------------------------------------------------------------------------------------
// The record writer

namespace {

// Writes the elements in list order, skips null ones and gives up at the first error. message is
// added after the element's own.
template <class T>
bool writeAll(const std::vector<T*>& elements, std::ostream& out, const char* message)
{
    for (const T* e : elements) {
        if (!e)
            continue;
        e->write(out);
        if (ZtLastStatusIsError()) {
            ZtError("%s", message);
            return false;
        }
    }
    return true;
}

template <class T>
bool writeAll(const ZtList<T*>& list, std::ostream& out, const char* message)
{
    typename ZtList<T*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next()) {
        const T* e = ZtList<T*>::cell(r.begin);
        if (!e)
            continue;
        e->write(out);
        if (ZtLastStatusIsError()) {
            ZtError("%s", message);
            return false;
        }
    }
    return true;
}

}  // namespace

void ZaModel::writeLegacy(std::ostream& out) const
{
    out << ZaModelFileTitle << "\n";
    if (out.fail()) {
        ZtError("Unable to write header id.");
        return;
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    // Two digits apply to the version alone: 1.3f is about 1.29999995 and comes out as v1.30. That
    // lies above 1.2, so the reader's version gates accept the meshes and textured polygons
    // written below.
    const std::streamsize old = out.precision(2);
    out << "v" << static_cast<double>(1.3f);
    out.precision(old);
    out << "\n";
    if (out.fail()) {
        ZtError("Unable to write header version.");
        return;
    }
    out.precision(6);
    ZaBlendEffectScope blends;
    writeBodies(out);
    // Bodies and materials come first because the reader rejects an element whose ids it has not
    // met. The && chain stops at the first kind that fails and leaves the later kinds unwritten.
    const bool written = writeAll(materials, out, "Unable to write material.") &&
                         writeAll(lightingModels, out, "Unable to write lighting model.") &&
                         writeAll(lights, out, "Unable to write light.") &&
                         writeAll(bones, out, "Unable to write bone data.") &&
                         writeAll(tMeshes, out, "Unable to write triangle mesh.") &&
                         writeAll(texturedTMeshes, out, "Unable to write textured triangle mesh.") &&
                         writeAll(polygons, out, "Unable to write polygon.") &&
                         writeAll(texturedPolygons, out, "Unable to write textured polygon.") &&
                         writeAll(flexiblePolygons, out, "Unable to write flexible polygon.") &&
                         writeAll(muscles, out, "Unable to write muscle.");
    // A warning after an error would hide the error from the caller.
    if (written && !ZtLastStatusIsError())
        blends.report();
}

void ZaModel::writeLegacyFile(const char* path) const
{
    ZaWriteModelFile(path, [this](std::ostream& out) { writeLegacy(out); });
}
