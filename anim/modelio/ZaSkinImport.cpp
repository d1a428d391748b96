// Skin files onto a model: the skin-file record, the OBJ skin document, the group-to-body
// import and the ZaModel and ZaModelData entry points.
#include <set>
#include <vector>

#include "ZaASFDocument.h"
#include "ZaModelDataReader.h"
#include "ZaSkinImport.h"
#include "ZtFatal.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// The messages a step added to a chain: the chain only grows at its newest end, so the
// newest (length now - length before) messages are the step's own. Errors demoted to
// warnings stay counted as messages, so a demoted step no longer counts as failed.
class ZaImportMark
{
public:
    // Remembers the chain's length at construction, so a mark has to be made directly before the
    // step it is to judge.
    explicit ZaImportMark(const ZtStatusChain& chain) : chain_(chain), before_(length(chain)) {}

    // Looks through all the step's messages, not just the newest, so an error followed by a
    // warning still counts as a failure.
    bool failed() const
    {
        bool error = false;
        visitNew([&error](ZtStatus& s) { error = error || s.isError(); });
        return error;
    }
    // Turns the step's own errors into warnings and leaves older messages alone. Afterwards
    // failed() gives false until a new error arrives.
    void demote() const
    {
        visitNew([](ZtStatus& s) {
            if (s.isError())
                s.setWarning();
        });
    }

private:
    static size_t length(const ZtStatusChain& chain)
    {
        size_t n = 0;
        for (const ZtStatus* s = chain.latest(); s; s = s->older())
            ++n;
        return n;
    }
    template <class F>
    void visitNew(F f) const
    {
        // With 3 messages before and 5 now, the newest two are visited. A chain that has become
        // shorter than at the mark yields none.
        const size_t now = length(chain_);
        size_t pending = now > before_ ? now - before_ : 0;
        for (ZtStatus* s = chain_.latest(); s && pending != 0; s = s->older(), --pending)
            f(*s);
    }

    // Held by reference, so the chain has to outlive the mark.
    const ZtStatusChain& chain_;
    size_t before_;
};

// Adds a line to the newest message when it is a warning, else a new warning.
void warnOrDetail(const char* text)
{
    ZtStatusChain& chain = ZtGlobalStatus();
    if (chain.isWarning())
        chain.addDetail("%s", text);
    else
        chain.warning("%s", text);
}

// Settles the target's materials before any geometry is imported. An empty library leads to the
// default material without a warning; a library from which the skin uses nothing leads to the
// default and a warning.
void materialPrePass(ZaSkinImportTarget& target, const ZaWFSkin& skin)
{
    const ZaWFMaterialLibrary& library = skin.library;
    if (library.materials.count() == 0) {
        target.defaultMaterialId(nullptr);
        return;
    }
    bool warn = false;
    if (skin.materialNames.count() == 0) {
        target.defaultMaterialId(nullptr);
        warn = true;
    } else {
        int createdCount = 0;
        bool anyMissing = false;
        for (int i = 0; i < skin.materialNames.count(); ++i) {
            const ZtStr& name = skin.materialNames[i];
            bool created = false;
            // Example: for the names a, x, y with only a in the library, a is requested from the
            // library, x brings in the default material, and y does nothing more because the
            // default has been requested once.
            if (!name.isNull() && library.find(name.chars())) {
                target.materialId(library, name, &created);
            } else if (!anyMissing) {
                anyMissing = true;
                target.defaultMaterialId(&created);
            }
            if (created)
                ++createdCount;
        }
        // A default made for a missing name counts as created too, so this branch is reached only
        // when the whole loop added nothing new.
        if (createdCount == 0) {
            if (!anyMissing)
                target.defaultMaterialId(nullptr);
            warn = true;
        }
    }
    if (warn) {
        warnOrDetail("Skin file does not specify any materials to be used.");
        // addDetail extends the newest message, which is the one warnOrDetail has just written or
        // extended, so the two calls must stay in this order.
        ZtGlobalStatus().addDetail("Default material 'default_material' created for use with all elements.");
    }
}

bool hasUngroupedGroup(const ZaWFElement& element)
{
    for (const ZaWFGroup* g : element.groups)
        if (g && g->name == ZaWFDefaultGroupName)
            return true;
    return false;
}

// Tallies the elements that end up in the stray body, for the two warnings at the end of
// importStrayElements. The counts are of elements, while names holds each group name once, in the
// order first met.
struct StrayReport
{
    int ungrouped = 0;
    int grouped = 0;
    std::vector<ZtStr> names;

    void classify(const ZaWFElement& element)
    {
        // An element that is in the default group counts as ungrouped even if it also belongs to
        // named groups, and those names are then not recorded.
        if (hasUngroupedGroup(element)) {
            ++ungrouped;
            return;
        }
        // Counted once per element: one that lies in two groups adds 1 here but may add two names.
        ++grouped;
        for (const ZaWFGroup* g : element.groups) {
            if (!g)
                continue;
            bool known = false;
            for (const ZtStr& n : names)
                known = known || n == g->name;
            if (!known)
                names.push_back(g->name);
        }
    }

    ZtStr groupText() const
    {
        // Keeps the warning to a bounded length: 22 names give the first 21 and the truncation
        // mark.
        const size_t shown = 21;
        ZtStr text("");
        for (size_t i = 0; i < names.size() && i < shown; ++i) {
            if (i != 0)
                text.append(", ");
            text.append(names[i].isNull() ? "" : names[i].chars());
        }
        if (names.size() > shown)
            text.append(" [TRUNCATED]");
        return text;
    }
};

void importStrayElements(ZaModel& model, ZaModelData& modelData, const ZaWFSkin& skin, float scale,
                         bool intoBodyFrames, const ZtArray<bool>& usedFaces, const ZtArray<bool>& usedSurfaces,
                         const ZtArray<bool>& usedCurves, bool removeRepeatedVertices, bool reportRemovals)
{
    // An existing stray body is reused, so repeated imports gather in one body. A new one takes
    // the body count as its id and sits under body 0 with an identity transform.
    ZaBody* stray = model.findBody(ZaStrayElementBodyName);
    if (!stray) {
        stray = model.createBody(model.bodies.count(), 0, ZaStrayElementBodyName, ZtIdentityCoordSystem);
        if (!stray)
            return;
        // The document needs a section for the new body as well, because the builder is given the
        // document and the body's name, and the model may be rebuilt from that document.
        modelData.addBodySection(*stray);
    }
    ZaBodyGeometryBuilder builder(modelData, stray->name());
    ZaSkinElementContext context(builder, intoBodyFrames, scale);
    if (intoBodyFrames) {
        ZtCoordSystem world;
        ZaBodyWorldTransform(world, *stray);
        // The inverse of the body's world transform takes skin coordinates into the body's frame.
        // Without intoBodyFrames the context keeps the transform it was built with.
        context.transform.setOrthogonalInverse(world);
    }
    StrayReport report;
    for (size_t i = 0; i < skin.elements.size(); ++i) {
        const ZaWFElement* e = skin.elements[i];
        // The used flags are indexed by position in skin.elements, so null and skipped entries
        // still take up an index.
        if (!e || e->kind == 1 || usedFaces[static_cast<int>(i)])
            continue;
        ZaAddFaceToBodyGeometry(model, context, skin, skin.library, *e, removeRepeatedVertices, reportRemovals);
        report.classify(*e);
    }
    for (size_t i = 0; i < skin.bsplineSurfaces.size(); ++i) {
        const ZaWFSurface* s = skin.bsplineSurfaces[i];
        if (!s || usedSurfaces[static_cast<int>(i)])
            continue;
        ZaAddSurfaceToBodyGeometry(model, context, skin, skin.library, *s);
        report.classify(s->element);
    }
    for (size_t i = 0; i < skin.bsplineCurves.size(); ++i) {
        const ZaWFCurve* c = skin.bsplineCurves[i];
        if (!c || usedCurves[static_cast<int>(i)])
            continue;
        ZaAddCurveToBodyGeometry(model, context, skin, skin.library, *c);
        report.classify(c->element);
    }
    if (report.ungrouped != 0)
        ZtWarning("Added %d ungrouped elements to body '%s'.", report.ungrouped, ZaStrayElementBodyName);
    if (!report.names.empty())
        ZtWarning("Added %d elements from group(s) %s to body '%s'.", report.grouped, report.groupText().chars(),
                  ZaStrayElementBodyName);
    builder.finish();
}

// Passes over null elements and those of kind 1 just as importStrayElements does; otherwise such
// entries alone would bring a stray body into being.
bool anyUnassigned(const ZaWFSkin& skin, const ZtArray<bool>& faces, const ZtArray<bool>& surfaces,
                   const ZtArray<bool>& curves)
{
    for (size_t i = 0; i < skin.elements.size(); ++i)
        if (skin.elements[i] && skin.elements[i]->kind != 1 && !faces[static_cast<int>(i)])
            return true;
    for (int i = 0; i < surfaces.count(); ++i)
        if (!surfaces[i])
            return true;
    for (int i = 0; i < curves.count(); ++i)
        if (!curves[i])
            return true;
    return false;
}

// The OBJ import on the model's own data; the model is rebuilt from it afterwards.
template <class Import>
void onModelData(ZaModel& model, Import import)
{
    ZaModelData data;
    // The import adds its geometry to this document and uses the model for look-ups, so the model
    // must stay intact until the import has returned.
    data.fromModel(model, true);
    import(data);
    // Cleared first, since toModel puts the whole content back, old and new. Body pointers taken
    // before this point must not be used afterwards.
    model.clear();
    data.toModel(model);
}

// The document import with a model made from it for the look-ups.
template <class Import>
void onLookupModel(ZaModelData& data, Import import)
{
    // This model lives only for the call. Whatever the import is to leave behind has to be written
    // to data, not just to the look-up model.
    ZaModel lookup;
    data.toModelWithoutGeometry(lookup);
    import(lookup);
}

}  // namespace

// --- Filter

ZtStr ZaFilterSkinGroupName(const ZtStr& name, const ZtStr& replacePrefix, const ZtStr& withPrefix,
                            const ZtStr& replaceSuffix, const ZtStr& withSuffix)
{
    const ZtStr empty("");
    const ZtStr& prefixText = withPrefix.isNull() ? empty : withPrefix;
    const ZtStr& suffixText = withSuffix.isNull() ? empty : withSuffix;
    ZtStr result = name.isNull() ? empty : name;
    // Without a prefix to replace, withPrefix goes in front of every name. With one, only names
    // that start with it change: replacing "L_" by "left_" turns "L_arm" into "left_arm" and
    // leaves "arm" alone.
    if (replacePrefix.isNull() || replacePrefix.length() == 0)
        result = prefixText + result;
    else if (result.comparePrefix(replacePrefix.chars()) == 0)
        result = prefixText + result.from(replacePrefix.length());
    // Works on the result of the prefix step, by the same rule. The length is compared first so
    // that right() is not asked for more characters than there are.
    if (replaceSuffix.isNull() || replaceSuffix.length() == 0)
        result = result + suffixText;
    else if (result.length() >= replaceSuffix.length() && result.right(replaceSuffix.length()) == replaceSuffix)
        result = result.dropRight(replaceSuffix.length()) + suffixText;
    return result;
}

// --- The record

bool ZaSkinFileParams::isModelDataFile() const
{
    if (path.isNull())
        return false;
    // Expanded in the same way as in importSkinFile, so the test and the later read look at the
    // same file.
    const ZtStr expanded = ZtExpandPathVars(path);
    // The probe writes to a chain of its own, so a file of the other kind leaves no message on the
    // global status and does not disturb an import mark.
    ZtStatusChain discarded;
    float version = 0.0f;
    return ZaIsModelDataFile(expanded.chars(), &version, discarded);
}

void ZaSkinFileParams::setFromASFSkin(const ZaASFSkin& skin)
{
    path = skin.path.path();
    link = skin.link;
    // Each pair is taken over together. Without a text to replace, the pair already in the record
    // stays, and the skin's replacement text is not used.
    if (!skin.prefixFrom.isNull()) {
        replacePrefix = skin.prefixFrom;
        withPrefix = skin.prefixTo;
    }
    if (!skin.suffixFrom.isNull()) {
        replaceSuffix = skin.suffixFrom;
        withSuffix = skin.suffixTo;
    }
    scale = skin.units.lengthToInches(1.0f);
}

// --- The skin document

bool ZaWFSkin::read(const char* path, ZtStatusChain& status, bool skipNormals)
{
    ZaWFObject::read(path, status, skipNormals);
    // Returns true on failure, not on success. An error that was already newest before the call
    // gives the same result, and the material library is then not read.
    if (status.lastIsError())
        return true;
    readMaterialLibraryFor(path, status);
    // A material library that cannot be read does not by itself make this true, because
    // readMaterialLibrary turns its errors into warnings.
    return status.lastIsError();
}

void ZaWFSkin::readMaterialLibraryFor(const char* path, ZtStatusChain& status)
{
    ZtStr directory = ZtDirName(path);
    // A bare file name has no directory part, so the library is then sought in the current
    // directory.
    if (directory.isNull())
        directory = ".";
    readMaterialLibrary(directory, status);
}

void ZaWFSkin::readMaterialLibrary(const ZtStr& directory, ZtStatusChain& status)
{
    // With an error left newest the read fails and its errors stay errors.
    const bool pending = status.lastIsError();
    // Cleared before anything else, so that no way out of this method leaves materials from an
    // earlier read.
    library.clear();
    const ZtStr absoluteDirectory = ZtAbsolutePath(directory.chars());
    ZtStr chosen;
    // The skin names no library, so the default one is tried. Its absence is no error: the library
    // simply stays empty, which materialPrePass answers with the default material.
    if (materialLibrary.isNull()) {
        chosen = ZaWFDefaultMaterialLibraryPath();
        if (chosen.isNull() || !ZtFileExists(chosen.chars()))
            return;
    } else {
        const ZtStr resolved = absoluteDirectory.isNull()
                                   ? materialLibrary
                                   : ZtAbsolutePath(materialLibrary.chars(), absoluteDirectory.chars());
        // A name relative to the skin's directory is preferred. The name as written is the second
        // choice, taken when only that exists; if neither does, the resolved path is kept and
        // appears in the error message.
        if ((resolved.isNull() || !ZtFileExists(resolved.chars())) && ZtFileExists(materialLibrary.chars()))
            chosen = materialLibrary;
        else
            chosen = resolved.isNull() ? materialLibrary : resolved;
    }
    const ZaImportMark mark(status);
    library.read(chosen.chars(), status);
    if (pending || mark.failed()) {
        // Added before demote() so that this message becomes a warning together with the reader's
        // own errors.
        status.error("Unable to read material library '%s'.", chosen.chars());
        if (!pending)
            mark.demote();
        // A failed read may have left some materials behind; they are dropped so that the skin
        // sees no half-read library.
        library.clear();
        return;
    }
    library.directory = absoluteDirectory;
}

// --- The imports

void ZaImportSkinGroups(ZaModel& model, ZaModelData& modelData, const ZaWFSkin& skin, const ZtStr& link,
                        const ZtStr& replacePrefix, const ZtStr& withPrefix, const ZtStr& replaceSuffix,
                        const ZtStr& withSuffix, float scale, bool intoBodyFrames, bool removeRepeatedVertices,
                        bool reportRemovals, bool forceStrayBody)
{
    // Only bodies named here can receive groups. A link narrows the choice to the names collected
    // from the linked body.
    std::set<ZtStr> candidates;
    if (link.isNull()) {
        model.collectBodyNames(candidates);
    } else {
        const ZaBody* linked = model.findBody(link.chars());
        // An unknown link ends the import before any material or geometry has been touched.
        if (!linked) {
            ZtWarning("The skin specifies link \"%s\" that has no corresponding body name in the model.",
                      link.chars());
            return;
        }
        ZaModel::collectBodyNames(*linked, candidates);
    }

    ZaSkinImportTarget target(model, modelData);
    // Runs ahead of the groups so that the materials are settled before elements refer to them.
    materialPrePass(target, skin);

    // One flag per element, surface and curve. The group imports below are handed these arrays,
    // and what is still false after the last group goes to the stray body.
    ZtArray<bool> usedFaces, usedSurfaces, usedCurves;
    usedFaces.setSize(static_cast<int>(skin.elements.size()), false);
    usedSurfaces.setSize(static_cast<int>(skin.bsplineSurfaces.size()), false);
    usedCurves.setSize(static_cast<int>(skin.bsplineCurves.size()), false);

    for (const ZaWFGroup* group : skin.groups) {
        if (!group)
            continue;
        const ZtStr name = ZaFilterSkinGroupName(group->name, replacePrefix, withPrefix, replaceSuffix, withSuffix);
        // The filtered name must equal a body name. Elements of a group without a match stay
        // unmarked and so fall to the stray body.
        if (candidates.count(name) == 0)
            continue;
        const ZaBody* body = model.findBody(name.chars());
        if (!body)
            continue;
        ZaBodyGeometryBuilder builder(modelData, body->name());
        ZaImportElementsIntoBody(model, builder, skin, skin.library, body->id(), group, intoBodyFrames, scale,
                                 &usedFaces, &usedSurfaces, &usedCurves, removeRepeatedVertices, reportRemovals);
        builder.finish();
    }

    // forceStrayBody asks for the stray body even when every element has found a place.
    if (forceStrayBody || anyUnassigned(skin, usedFaces, usedSurfaces, usedCurves))
        importStrayElements(model, modelData, skin, scale, intoBodyFrames, usedFaces, usedSurfaces, usedCurves,
                            removeRepeatedVertices, reportRemovals);
    ZaReportMissingSkinMaterials(skin.library);
}

int ZaImportWavefrontGroup(ZaModel& model, ZaModelData& modelData, const ZaWFSkin& skin, int bodyId,
                           const ZaWFGroup* group, bool intoBodyFrame, float scale, bool removeRepeatedVertices,
                           bool reportRemovals)
{
    const ZaBody* body = model.body(bodyId);
    // The body is dereferenced right after this, so the code relies on ZtFatal not returning.
    if (!body)
        ZtFatal("Skin import into body %d, which does not exist.", bodyId);
    ZaBodyGeometryBuilder builder(modelData, body->name());
    // Null in place of the used arrays: a single-group import keeps no record of leftovers and
    // makes no stray body.
    const int count = ZaImportElementsIntoBody(model, builder, skin, skin.library, bodyId, group, intoBodyFrame,
                                               scale, nullptr, nullptr, nullptr, removeRepeatedVertices,
                                               reportRemovals);
    builder.finish();
    ZaReportMissingSkinMaterials(skin.library);
    return count;
}

void ZaImportWavefrontObject(ZaModel& model, ZaModelData& modelData, int bodyId, const ZaWFSkin& skin,
                             bool removeRepeatedVertices, bool reportRemovals, float scale)
{
    // Passes no group and leaves the body frame out of it; the element count that comes back is
    // dropped.
    ZaImportWavefrontGroup(model, modelData, skin, bodyId, nullptr, false, scale, removeRepeatedVertices,
                           reportRemovals);
}

// --- ZaModelData entry points

void ZaModelData::importSkinGroups(const ZaWFSkin& skin, const ZtStr& link, const ZtStr& replacePrefix,
                                   const ZtStr& withPrefix, const ZtStr& replaceSuffix, const ZtStr& withSuffix,
                                   float scale, bool intoBodyFrames, bool removeRepeatedVertices, bool reportRemovals,
                                   bool forceStrayBody)
{
    // The look-up model stands in for a real one, so the document shares the import code with
    // ZaModel.
    onLookupModel(*this, [&](ZaModel& model) {
        ZaImportSkinGroups(model, *this, skin, link, replacePrefix, withPrefix, replaceSuffix, withSuffix, scale,
                           intoBodyFrames, removeRepeatedVertices, reportRemovals, forceStrayBody);
    });
}

void ZaModelData::importWavefrontObject(int bodyId, const ZaWFSkin& skin, bool removeRepeatedVertices,
                                        bool reportRemovals, float scale)
{
    onLookupModel(*this, [&](ZaModel& model) {
        ZaImportWavefrontObject(model, *this, bodyId, skin, removeRepeatedVertices, reportRemovals, scale);
    });
}

int ZaModelData::importWavefrontGroup(const ZaWFSkin& skin, int bodyId, const ZaWFGroup* group, bool intoBodyFrame,
                                      float scale, bool removeRepeatedVertices, bool reportRemovals)
{
    int count = 0;
    // The helper returns nothing, so the count comes out through the captured variable.
    onLookupModel(*this, [&](ZaModel& model) {
        count = ZaImportWavefrontGroup(model, *this, skin, bodyId, group, intoBodyFrame, scale,
                                       removeRepeatedVertices, reportRemovals);
    });
    return count;
}

// --- ZaModel entry points

void ZaModel::importSkinGroups(const ZaWFSkin& skin, const ZtStr& link, const ZtStr& replacePrefix,
                               const ZtStr& withPrefix, const ZtStr& replaceSuffix, const ZtStr& withSuffix,
                               float scale, bool intoBodyFrames, bool removeRepeatedVertices, bool reportRemovals,
                               bool forceStrayBody)
{
    // The model itself answers the look-ups while data collects the geometry; onModelData then
    // rebuilds the model from data.
    onModelData(*this, [&](ZaModelData& data) {
        ZaImportSkinGroups(*this, data, skin, link, replacePrefix, withPrefix, replaceSuffix, withSuffix, scale,
                           intoBodyFrames, removeRepeatedVertices, reportRemovals, forceStrayBody);
    });
}

void ZaModel::importWavefrontObject(int bodyId, const ZaWFSkin& skin, bool removeRepeatedVertices,
                                    bool reportRemovals, float scale)
{
    onModelData(*this, [&](ZaModelData& data) {
        ZaImportWavefrontObject(*this, data, bodyId, skin, removeRepeatedVertices, reportRemovals, scale);
    });
}

int ZaModel::importWavefrontGroup(const ZaWFSkin& skin, int bodyId, const ZaWFGroup* group, bool intoBodyFrame,
                                  float scale, bool removeRepeatedVertices, bool reportRemovals)
{
    int count = 0;
    onModelData(*this, [&](ZaModelData& data) {
        count = ZaImportWavefrontGroup(*this, data, skin, bodyId, group, intoBodyFrame, scale,
                                       removeRepeatedVertices, reportRemovals);
    });
    return count;
}

void ZaModel::importSkinFile(const ZaSkinFileParams& skin, ZtPath* libraryOut, bool removeRepeatedVertices,
                             bool reportRemovals, bool forceStrayBody)
{
    ZtStatusChain& chain = ZtGlobalStatus();
    const ZtStr path = skin.path.isNull() ? ZtStr("") : ZtExpandPathVars(skin.path);
    // An error left newest before the call makes the read fail; the import stops there and
    // demotes nothing, so the error stays newest for the callers.
    const bool pending = chain.lastIsError();
    // Covers the whole import from here on, so the checks below see the errors of reading and of
    // adding alike.
    const ZaImportMark mark(chain);

    if (skin.isModelDataFile()) {
        ZaModelData data;
        data.readFile(path.chars(), true);
        if (pending)
            return;
        // Nothing has been added to the model yet, so the import can stop here; the reader's
        // messages remain as warnings.
        if (mark.failed()) {
            mark.demote();
            return;
        }
        if (data.materialsExternal) {
            ZaWFMaterialLibrary library;
            const ZtStr libraryPath = ZaWFDefaultMaterialLibraryPath();
            if (!libraryPath.isNull() && ZtFileExists(libraryPath.chars())) {
                // A mark of its own for the library. Its errors are demoted at once, so the outer
                // mark does not take a bad library for a failed skin.
                const ZaImportMark libraryMark(chain);
                library.read(libraryPath.chars(), chain);
                if (libraryMark.failed()) {
                    libraryMark.demote();
                    library.clear();
                }
            }
            if (libraryOut)
                *libraryOut = library.path;
            ZtList<ZtStr> used;
            // The names are gathered into a separate list before the loop, so renaming materials
            // in data does not disturb the walk.
            data.usedMaterialNames(used);
            bool needDefault = false;
            ZtDLListReadCursor c(used);
            for (int i = 0; i < used.count(); ++i) {
                const ZtStr name = *static_cast<const ZtStr*>(c.data());
                c.next();
                const ZaWFMaterial* source = name.isNull() ? nullptr : library.find(name.chars());
                if (source) {
                    ZaMaterial m;
                    // The id is worked out anew for each material, after the previous one was
                    // added, so no two of them share one.
                    ZaMaterialFromWFMaterial(m, *source, maxMaterialId() + 1, ZtStr());
                    addMaterial(m);
                } else {
                    // A name the library lacks is redirected to the default material. If skin and
                    // cloth are used and the library has only skin, skin is added and cloth is
                    // renamed.
                    data.renameMaterial(name.isNull() ? "" : name.chars(), "default_material");
                    needDefault = true;
                }
            }
            // One default serves all the renamed materials. A default already in the model is
            // kept; failing that, the library's own is preferred to the built-in one.
            if (needDefault && !findMaterial("default_material")) {
                if (const ZaWFMaterial* source = library.find("default_material")) {
                    ZaMaterial m;
                    ZaMaterialFromWFMaterial(m, *source, maxMaterialId() + 1, ZtStr());
                    addMaterial(m);
                } else {
                    addDefaultMaterial(maxMaterialId() + 1);
                }
            }
        } else {
            data.addMaterialsToModel(*this, false, false);
        }
        // Follows the materials, so that those the geometry uses are in the model first.
        data.addGeometryToModel(*this, true, nullptr);
        if (mark.failed()) {
            // Demoted so that one bad skin does not stop a caller that loops over several; the
            // closing warning names the file.
            mark.demote();
            ZtWarning("Unable to import skin file '%s' into model.", path.chars());
        }
        return;
    }

    ZaWFSkin document;
    document.read(path.chars(), chain, false);
    if (pending)
        return;
    // Skipped after a failed read. The check below then handles a failure of either step in the
    // same way.
    if (!mark.failed())
        importSkinGroups(document, skin.link, skin.replacePrefix, skin.withPrefix, skin.replaceSuffix,
                         skin.withSuffix, skin.scale, false, removeRepeatedVertices, reportRemovals, forceStrayBody);
    if (mark.failed()) {
        mark.demote();
        ZtWarning("Unable to import skin file '%s' into model.", path.chars());
        return;
    }
    // Reached only on success, so after a failure the caller's path keeps its earlier value.
    if (libraryOut)
        *libraryOut = document.library.path;
}

void ZaModel::importSkin(const ZtStr& path, const ZtStr& link, const ZtStr& replacePrefix, const ZtStr& withPrefix,
                         const ZtStr& replaceSuffix, const ZtStr& withSuffix, float scale, ZtPath* libraryOut,
                         bool removeRepeatedVertices, bool reportRemovals)
{
    ZaSkinFileParams skin;
    skin.path = path;
    skin.link = link;
    skin.replacePrefix = replacePrefix;
    skin.withPrefix = withPrefix;
    skin.replaceSuffix = replaceSuffix;
    skin.withSuffix = withSuffix;
    skin.scale = scale;
    // The stray body is always asked for here, unlike in importSkinFile, where the caller decides.
    importSkinFile(skin, libraryOut, removeRepeatedVertices, reportRemovals, true);
    // The vertices of an OBJ skin are imported without conversion to body frames, so it is done
    // here. Model data files are left out of this step.
    if (!ZtLastStatusIsError() && !skin.isModelDataFile())
        localizeVertices();
}

void ZaModel::importSkinFiles(const ZtArray<ZaSkinFileParams>& skins, ZtArray<ZtPath>* libraryPaths, bool cleanUp,
                              bool reportRemovals, bool forceStrayBody)
{
    // The kind of each file is settled once, so both loops below sort the files alike and none is
    // imported twice or missed.
    std::vector<bool> keyword(static_cast<size_t>(skins.count()));
    for (int i = 0; i < skins.count(); ++i)
        keyword[static_cast<size_t>(i)] = skins[i].isModelDataFile();
    // Gives null when there is no array or it is shorter than the list of skins; importSkinFile
    // then reports no path for that skin.
    auto libraryOut = [libraryPaths](int i) {
        return libraryPaths && i < libraryPaths->count() ? &(*libraryPaths)[i] : nullptr;
    };
    // OBJ skins come first because localizeVertices works on the whole model: geometry from model
    // data files has to be added after it, or it would be converted too.
    for (int i = 0; i < skins.count(); ++i) {
        if (keyword[static_cast<size_t>(i)])
            continue;
        // Repeated vertices are not removed file by file here; with cleanUp set, one pass over the
        // model does so after the vertices are localized.
        importSkinFile(skins[i], libraryOut(i), false, reportRemovals, forceStrayBody);
        // importSkinFile demotes its own failures, so this mainly catches an error that was newest
        // before the call. Returning here also skips the localizing.
        if (ZtLastStatusIsError())
            return;
    }
    localizeVertices();
    if (cleanUp && removeDuplicateVertices())
        ZtWarning("Degenerate polygon removed.");
    for (int i = 0; i < skins.count(); ++i) {
        if (!keyword[static_cast<size_t>(i)])
            continue;
        // The pass over the whole model is already done, so for these files cleanUp is handed on
        // as the request to remove repeated vertices.
        importSkinFile(skins[i], libraryOut(i), cleanUp, reportRemovals, forceStrayBody);
        if (ZtLastStatusIsError())
            return;
    }
}
