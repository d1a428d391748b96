// The animation set-up from a description, the road through the animation data object,
// and the tear-down.
#include "ZagAnimSetUp.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "ZaAMCDocument.h"
#include "ZaAMCHeader.h"
#include "ZaAMCMotion.h"
#include "ZaASFDocument.h"
#include "ZaASFModel.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaBVHConvert.h"
#include "ZaBVHDocument.h"
#include "ZaBodyConstant.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRConvert.h"
#include "ZaHTRDocument.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZaSkinImport.h"
#include "ZaTagList.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

const char* const CameraPath = "[camera]";

bool isSet(const ZtPath& p)
{
    return !p.path().isNull();
}

bool isCamera(const ZtPath& p)
{
    return isSet(p) && p.path() == CameraPath;
}

// The end of a step whose failure only costs its part (the motion, the scalings): true
// when the set-up goes on. The step's own error, newest, becomes a warning; an error that
// was already newest before the step (pending) is not the step's to demote and fails the
// set-up.
bool endOptionalStep(bool pending)
{
    if (!ZtLastStatusIsError())
        return true;
    if (pending)
        return false;
    ZtGlobalStatus().latest()->setWarning();
    return true;
}

bool hasNoBodyScaling(const ZaScaling& s)
{
    for (int id = 0; id < s.slotCount(); ++id)
        if (s.hasBodyScaling(id))
            return false;
    return true;
}

// The factor that turns the WAVEFRONT_OBJ_UNITS unit into inches.
float objUnitScale(const ZaAnimData& d)
{
    const ZtStr u = d.wavefrontObjUnits();
    if (u.isNull())
        return 1.0f;
    static const struct { const char* name; float factor; } units[] = {
        {"in", 1.0f}, {"ft", 12.0f}, {"mm", 0.03937008f}, {"cm", 0.39370078f}, {"m", 39.37008f}};
    for (const auto& e : units)
        if (std::strcmp(u.chars(), e.name) == 0)
            return e.factor;
    return 1.0f;
}

// The skin factor of an HTR or BVH description for a skeleton scale of 0; a skin in the
// skeleton's units is taken as it stands.
float skeletonSkinFactor(const ZaAnimData& d)
{
    if (!d.skinUnitsSet || d.skinUnits == SkeletonUnits)
        return 1.0f;
    const float f = d.skinScaleFactor(0.0f);
    return std::isfinite(f) ? f : 1.0f;
}

std::unique_ptr<ZaFixedVarMapping> newMapping()
{
    std::unique_ptr<ZaFixedVarMapping> m(new ZaFixedVarMapping);
    m->fixedSet.enabled = true;
    m->fixedSet.ids.clear();
    return m;
}

// The pieces of a set-up until they are handed over.
struct Built
{
    std::unique_ptr<ZagModel> model;
    std::unique_ptr<ZaFixedVarMapping> mapping;
    std::unique_ptr<ZaMotion> motion;
    std::unique_ptr<ZaScaling> scaling;
};

// The mapping has more variables than the motion: the motion is dropped with the warning.
bool dropShortMotion(Built& b, const char* format)
{
    if (!b.motion || !b.mapping || b.motion->numSysVars >= b.mapping->numSysVars())
        return false;
    ZtWarning(format, b.mapping->numSysVars(), static_cast<int>(b.motion->numSysVars));
    b.motion.reset();
    return true;
}


const char* const ShortMotion = "There are more variables in the mapping (%d) than in the motion (%d).  Motion was not loaded.";
const char* const ShortOwnMotion =
    "There are more variables in the mapping (%d) than in the motion (%d).  The Motion was not loaded.";

// The skin import of an HTR or BVH model and the drawable model built from it. The import
// ends its failures as warnings; the set-up that stops on them adds its own error.
bool buildSkeletonModel(const ZaAnimData& d, ZaModel& legacy, Built& b)
{
    const ZtStatusMark mark;
    if (isSet(d.skin))
        legacy.importSkin(d.skin.path(), ZtStr(), "", "", "", "", skeletonSkinFactor(d), nullptr, false, true);
    if (ZtLastStatusIsError())
        return false;
    if (mark.failed()) {
        ZtError(ZtStr("Unable to set up the animation with skin file '") + d.skin.path() + "'.");
        return false;
    }
    b.model.reset(new ZagModel);
    b.model->setFromLegacyModel(legacy);
    // An unreadable texture image ends as a warning ("Could not read texture."), not an error.
    return !ZtLastStatusIsError();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Skeleton models

bool ZagBuildASFModel(const ZaAnimData& d, const ZaASFDocument& asf, ZagModel*& model)
{
    model = nullptr;
    const ZtStatusMark mark;
    const float s = asf.lengthUnitsOrDefault().inchesToLength(1.0f);
    float f = 1.0f;
    if (d.skinUnitsSet)
        f = ZaSkinUnitsFactor(d.skinUnits, s);

    const bool oldVersion = asf.header.version == ZaASFVersion11;
    const int n = oldVersion ? asf.skinPaths.count() : asf.skins.count() + d.additionalSkins.count();
    ZtDArray<bool> mask;
    for (int i = 0; i < n; ++i)
        mask.append(false);
    if (d.enabledSkinsGiven) {
        for (int i = 0; i < d.enabledSkins.count(); ++i)
            if (d.enabledSkins[i] >= 0 && d.enabledSkins[i] < n)
                mask[d.enabledSkins[i]] = true;
    } else if (n > 0) {
        mask[0] = true;
    }

    ZtDArray<ZaSkinFileParams> skinFiles;
    ZaCollectASFSkinFiles(skinFiles, asf, nullptr, &d.additionalSkins, &mask, f);

    ZaModel legacy;
    ZaBuildModelFromASF(legacy, asf, nullptr, &d.additionalSkins, &mask, d.skinScaleFactor(s), false);
    if (ZtLastStatusIsError())
        return false;
    if (mark.failed()) {
        // Skins that did not import leave warnings only.
        ZtError("Unable to set up the animation with the skin files of its skeleton.");
        return false;
    }
    std::unique_ptr<ZagModel> built(new ZagModel);
    built->setFromLegacyModel(legacy);
    if (ZtLastStatusIsError())
        return false;
    model = built.release();
    return true;
}

// ---------------------------------------------------------------------------------------
// Set-up

bool ZagAnim::setUp(const ZaAnimData& description, ZaAnimSourceData& source)
{
    return buildFromDescription(description, source);
}

namespace {

// What a set-up from the system's own files builds, with the files kept as read.
struct OwnFiles
{
    Built b;
    std::unique_ptr<ZaModelData> modelAsRead;
    std::unique_ptr<ZaMapping> mappingAsRead;
    std::unique_ptr<ZaScaling> scalingAsRead;
    bool fromObjSkin = false;
};

// The model file without its includes, kept as read when it holds nothing but INCLUDE
// sections, then merged with them and built.
bool readModelFile(const ZtPath& file, OwnFiles& own)
{
    const ZtStr path = ZtResolveCompressedPath(file.path().chars());
    ZaModelData data;
    data.readFile(path.chars(), false);
    if (ZtLastStatusIsError())
        return false;
    if (data.isEmpty() && data.includes.count() > 0)
        own.modelAsRead.reset(new ZaModelData(data));
    data.includeSubModels(ZtGlobalStatus());
    if (ZtLastStatusIsError())
        return false;
    own.b.model->setFromModelData(data);
    return !ZtLastStatusIsError();
}

bool readOwnModel(const ZaAnimData& d, OwnFiles& own)
{
    if (!isSet(d.model))
        return true;
    own.b.model.reset(new ZagModel);
    if (!isCamera(d.model))
        return readModelFile(d.model, own);
    own.b.model->makeCameraModel();
    return !ZtLastStatusIsError();
}

bool readOwnMapping(const ZaAnimData& d, OwnFiles& own)
{
    if (!isSet(d.mapping))
        return true;
    std::unique_ptr<ZaFixedVarMapping>& mapping = own.b.mapping;
    mapping = newMapping();
    if (isCamera(d.mapping)) {
        ZaMakeCameraMapping(*mapping, 5);
    } else {
        mapping->load(d.mapping.path(), false);
        if (!ZtLastStatusIsError()) {
            if (mapping->bodyMapCount() == 0 && mapping->includes.count() > 0)
                own.mappingAsRead.reset(new ZaMapping(*mapping));
            mapping->processIncludes();
        }
    }
    return !ZtLastStatusIsError();
}

// A motion that does not read leaves a warning and no motion; false when an error was
// already newest before (the set-up fails).
bool readOwnMotion(const ZaAnimData& d, OwnFiles& own)
{
    if (!isSet(d.motion))
        return true;
    const bool pending = ZtLastStatusIsError();
    own.b.motion.reset(new ZaMotion);
    own.b.motion->load(ZtResolveCompressedPath(d.motion.path().chars()).chars());
    if (!ZtLastStatusIsError())
        return true;
    own.b.motion.reset();
    return endOptionalStep(pending);
}

// Body scalings that do not read leave a warning and no scalings; false when an error was
// already newest before (the set-up fails).
bool readOwnScaling(const ZaAnimData& d, OwnFiles& own)
{
    if (!isSet(d.scaling))
        return true;
    const bool pending = ZtLastStatusIsError();
    std::unique_ptr<ZaScaling>& scaling = own.b.scaling;
    scaling.reset(new ZaScaling);
    scaling->load(d.scaling.path().chars(), false);
    if (!ZtLastStatusIsError()) {
        if (hasNoBodyScaling(*scaling) && scaling->includes.count() > 0) {
            own.scalingAsRead.reset(new ZaScaling);
            *own.scalingAsRead = *scaling;
        }
        scaling->processIncludes();
    }
    if (!ZtLastStatusIsError())
        return true;
    scaling.reset();
    own.scalingAsRead.reset();
    return endOptionalStep(pending);
}

// Without a model file: the model of the Wavefront OBJ skin, one body under the reference
// body named after the skin file.
bool buildObjSkinModel(const ZaAnimData& d, OwnFiles& own)
{
    if (own.b.model || !isSet(d.wavefrontObj))
        return true;
    const ZtStr path = d.wavefrontObj.path();
    own.b.model.reset(new ZagModel);
    ZaWFSkin skin;
    skin.read(path.chars(), ZtGlobalStatus(), false);
    if (!ZtLastStatusIsError()) {
        const float scale = objUnitScale(d);
        ZaModel legacy;
        legacy.addReferenceBody();
        legacy.createBody(1, 0, ZtBaseName(path.chars()).chars(), ZtCoordSystem());
        legacy.importWavefrontObject(1, skin, true, false, scale);
        if (!ZtLastStatusIsError())
            own.b.model->setFromLegacyModel(legacy);
    }
    if (ZtLastStatusIsError())
        return false;
    own.fromObjSkin = true;
    return true;
}

// A motion short of the mapping's variables: an older camera motion under the camera
// mapping is upgraded, any other is dropped.
void checkOwnVariables(const ZaAnimData& d, Built& b)
{
    if (!b.motion || !b.mapping || b.motion->numSysVars >= b.mapping->numSysVars())
        return;
    if (isCamera(d.mapping) && ZaIsCameraMotion(b.motion.get()))
        ZaInitCameraMotion(*b.motion);
    else
        dropShortMotion(b, ShortOwnMotion);
}

void handOverOwnFiles(ZagAnim& anim, OwnFiles& own, ZaAnimSourceData& source)
{
    anim.setModel(own.b.model.release());
    anim.setMapping(own.b.mapping.release());
    anim.setMotion(own.b.motion.release());
    anim.setScaling(own.b.scaling.release());
    if (anim.model() && anim.scaling())
        anim.model()->applyScalings(*anim.scaling());
    anim.updateFrameRate();
    source.builtFromObjSkin = own.fromObjSkin;
    source.modelDataAsRead = own.modelAsRead.release();
    source.mappingAsRead = own.mappingAsRead.release();
    source.scalingAsRead = own.scalingAsRead.release();
}

bool setUpOwnFiles(ZagAnim& anim, const ZaAnimData& d, ZaAnimSourceData& source)
{
    OwnFiles own;
    if (!readOwnModel(d, own) || !readOwnMapping(d, own) || !readOwnMotion(d, own) ||
        !readOwnScaling(d, own))
        return false;
    if (!buildObjSkinModel(d, own))
        return false;
    checkOwnVariables(d, own.b);
    handOverOwnFiles(anim, own, source);
    return true;
}

// The skeleton an AMC file brings: the ASF its header names, else the embedded one.
const ZaASFDocument* amcSkeleton(const ZaAMCDocument& amc)
{
    if (amc.asfDocument)
        return amc.asfDocument.get();
    return amc.referenceASF.get();
}

// What a set-up from an ASF skeleton and an AMC motion builds and reads. Nothing changes
// the skeletons once read: their nodes are looked up by index while the set-up lives.
struct ASFFiles
{
    Built b;
    std::unique_ptr<ZaASFDocument> asf;
    std::optional<ZaASFDocument::LookupScope> asfLookups;
    ZaAMCDocument amc;
    std::optional<ZaASFDocument::LookupScope> amcAsfLookups;
    std::optional<ZaASFDocument::LookupScope> referenceLookups;
    std::unique_ptr<ZaAMCHeader> header;
    ZtDArray<ZtTimecodeStream> streams;
    const ZaASFDocument* amcAsf = nullptr;   // the skeleton the AMC file brings
};

// The drawable model of a skeleton and a mapping with its body maps.
bool buildASFModelAndMapping(const ZaAnimData& d, const ZaASFDocument& skeleton, Built& b)
{
    ZagModel* model = nullptr;
    if (!ZagBuildASFModel(d, skeleton, model))
        return false;
    b.model.reset(model);
    b.mapping = newMapping();
    b.mapping->addASFBodyMaps(skeleton, true);
    return !ZtLastStatusIsError();
}

bool readASFSkeleton(const ZaAnimData& d, ASFFiles& f)
{
    if (!isSet(d.asf))
        return true;
    f.asf.reset(new ZaASFDocument);
    f.asf->readFile(d.asf.path().chars());
    if (ZtLastStatusIsError())
        return false;
    f.asfLookups.emplace(*f.asf);
    return buildASFModelAndMapping(d, *f.asf, f.b);
}

bool readAMC(const ZaAnimData& d, ASFFiles& f)
{
    if (!isSet(d.amc))
        return true;
    // Only applied onto the skeleton: values no skeleton node takes are not kept.
    f.amc.keepOnlyValuesFor(f.asf.get());
    f.amc.readFile(d.amc.path().chars(), 0.0f);
    if (ZtLastStatusIsError())
        return false;
    if (f.amc.asfDocument)
        f.amcAsfLookups.emplace(*f.amc.asfDocument);
    if (f.amc.referenceASF)
        f.referenceLookups.emplace(*f.amc.referenceASF);
    return true;
}

// The motion of the AMC samples on the skeleton, after its :asf-scale sections have
// scaled the model, and a copy of the AMC header with its timecode streams.
bool motionFromAMC(ASFFiles& f)
{
    const ZaASFDocument* amcAsf = f.amcAsf;
    if (!f.asf && !amcAsf) {
        ZtError("Animation contains an amc but no asf.");
        return false;
    }
    const ZaASFDocument& skeleton = f.asf ? *f.asf : *amcAsf;
    if (f.b.model) {
        f.b.model->applyASFScaleFactors(f.amc.asfScaleSections);
        f.b.model->applyASFScaleScalings(f.amc.asfScaleSections, skeleton);
    }
    f.b.motion.reset(new ZaMotion);
    f.b.motion->setFromAMC(f.asf.get(), f.amc, true);
    if (ZtLastStatusIsError())
        return false;
    f.header.reset(new ZaAMCHeader);
    f.header->clear();
    *f.header = f.amc;
    ZaAddAMCTimecodeStreams(f.streams, f.amc);
    return true;
}

// A motion short of the mapping's variables is dropped with its header.
void handOverASF(ZagAnim& anim, ASFFiles& f)
{
    if (f.b.model)
        anim.setModel(f.b.model.release());
    if (f.b.mapping) {
        if (dropShortMotion(f.b, ShortMotion))
            f.header.reset();
        anim.setMapping(f.b.mapping.release());
    }
    if (f.b.motion)
        anim.setMotion(f.b.motion.release());
    anim.updateFrameRate();
}

void keepASFSource(ASFFiles& f, ZaAnimSourceData& source)
{
    if (f.asf)
        source.asfDocument = f.asf.release();
    else if (f.amcAsf)
        source.asfDocument = new ZaASFDocument(*f.amcAsf);
    source.amcHeader = f.header.release();
    source.timecodeStreams = f.streams;
}

void takeAMCFrameRate(ZagAnim& anim, const ZaAMCHeader& h)
{
    if (h.samplesPerSecond > 0.0f)
        anim.frameRate = h.samplesPerSecond;
    if (h.version >= 2.1f)
        h.getFrameRange(anim.amcFrameRange);
}

bool setUpASF(ZagAnim& anim, const ZaAnimData& d, ZaAnimSourceData& source)
{
    ASFFiles f;
    if (!readASFSkeleton(d, f) || !readAMC(d, f))
        return false;
    f.amcAsf = amcSkeleton(f.amc);
    if (!f.b.model && !f.asf && f.amcAsf && !buildASFModelAndMapping(d, *f.amcAsf, f.b))
        return false;
    if (f.amc.samples.count() > 0 && !motionFromAMC(f))
        return false;
    if (ZtLastStatusIsError())
        return false;

    handOverASF(anim, f);
    keepASFSource(f, source);
    if (source.amcHeader)
        takeAMCFrameRate(anim, *source.amcHeader);
    if (source.asfDocument)
        anim.addSourceBodyConstants(*source.asfDocument, source.amcHeader);
    return true;
}

// Hands an imported HTR or BVH skeleton, its mapping and motion to the animation.
bool installSkeleton(ZagAnim& anim, const ZaAnimData& d, ZaModel& legacy, Built& b)
{
    if (!buildSkeletonModel(d, legacy, b))
        return false;
    anim.setModel(b.model.release());
    dropShortMotion(b, ShortMotion);
    anim.setMapping(b.mapping.release());
    if (b.motion)
        anim.setMotion(b.motion.release());
    anim.updateFrameRate();
    return true;
}

// A skeleton file of the description read as Document, imported into a legacy model, a
// mapping and a motion, and installed; keep then takes what the source data keeps of it.
template <class Document, class Import, class Keep>
bool setUpSkeletonFile(ZagAnim& anim, const ZaAnimData& d, const ZtPath& file, Import import, Keep keep)
{
    if (!isSet(file))
        return true;
    Document document;
    document.readFile(file.path().chars());
    if (ZtLastStatusIsError())
        return false;
    Built b;
    ZaModel legacy;
    b.mapping = newMapping();
    b.motion.reset(new ZaMotion);
    import(legacy, *b.mapping, *b.motion, document);
    if (ZtLastStatusIsError())
        return false;
    if (!installSkeleton(anim, d, legacy, b))
        return false;
    keep(document);
    return true;
}

bool setUpHTR(ZagAnim& anim, const ZaAnimData& d, ZaAnimSourceData& source)
{
    return setUpSkeletonFile<ZaHTRDocument>(
        anim, d, d.htr,
        [](ZaModel& legacy, ZaFixedVarMapping& mapping, ZaMotion& motion, ZaHTRDocument& htr) {
            ZaImportHTR(legacy, mapping, motion, htr);
        },
        [&source](const ZaHTRDocument& htr) {
            source.htrHeader = new ZaHTRHeader(htr.header);
            source.htrTags = new ZaTagList;
            source.htrTags->appendCopies(htr.hierarchy);
        });
}

bool setUpBVH(ZagAnim& anim, const ZaAnimData& d, ZaAnimSourceData& source)
{
    return setUpSkeletonFile<ZaBVHDocument>(
        anim, d, d.bvh,
        [](ZaModel& legacy, ZaFixedVarMapping& mapping, ZaMotion& motion, ZaBVHDocument& bvh) {
            ZaImportBVH(legacy, mapping, motion, bvh, true, 1.0f);
        },
        [&source](const ZaBVHDocument& bvh) { source.bvhFrameTime = bvh.frameTime; });
}

}  // namespace

bool ZagAnim::buildFromDescription(const ZaAnimData& d, ZaAnimSourceData& source)
{
    bool ok = true;
    switch (d.kind) {
    case ZaAnimData::KindOwnFiles: ok = setUpOwnFiles(*this, d, source); break;
    case ZaAnimData::KindASF: ok = setUpASF(*this, d, source); break;
    case ZaAnimData::KindHTR: ok = setUpHTR(*this, d, source); break;
    case ZaAnimData::KindBVH: ok = setUpBVH(*this, d, source); break;
    default: break;
    }
    if (!ok)
        return false;
    applyFrameRateOverride(d);
    return true;
}

void ZagAnim::applyFrameRateOverride(const ZaAnimData& d)
{
    updateFrameRate();
    if (!motion() || !d.hasFrameRateOverride())
        return;
    const float rate = d.frameRateOverride(nullptr);
    frameRate = rate > 0.0f ? rate : -1.0f;
}

void ZagAnim::addSourceBodyConstants(const ZaASFDocument& asf, const ZaAMCHeader* header)
{
    if (asf.header.version == ZaASFVersion11)
        return;
    for (ZaBodyConstant* c : asfBodyConstants)
        delete c;
    asfBodyConstants.clear();
    ZaAddASFBodyConstants(asfBodyConstants, asf);
    if (header && header->version >= 2.1f) {
        for (ZaBodyConstant* c : amcBodyConstants)
            delete c;
        amcBodyConstants.clear();
        ZaAddAMCBodyConstants(amcBodyConstants, *header);
    }
}

// ---------------------------------------------------------------------------------------
// The road through the animation data object

bool ZagAnim::setUpFromAnimation(ZaAnimation& z)
{
    if (z.model) {
        std::unique_ptr<ZagModel> m(new ZagModel);
        m->setFromLegacyModel(*z.model);
        setModel(m.release());
    }
    setMapping(z.mapping);
    z.mapping = nullptr;
    setMotion(z.motion);
    z.motion = nullptr;
    setScaling(z.scaling);
    z.scaling = nullptr;
    const float scale[3] = {z.scale.x, z.scale.y, z.scale.z};
    setPlacementEuler(z.translation, z.rotation, scale);
    for (ZaAnimation* childData : z.children) {
        std::unique_ptr<ZagAnim> child(new ZagAnim);
        child->setUpFromAnimation(*childData);
        const int bodyId = childData->parentBody ? childData->parentBody->id() : -1;
        if (bodyId >= 0 && bodyData(bodyId))
            addChildToBody(bodyId, child.release());
        else
            addChild(child.release());
    }
    delete z.model;
    z.model = nullptr;
    return true;
}

bool ZagAnim::setUpFromAnimData(const ZaAnimData& d, int passThrough)
{
    ZaAnimation z;
    if (!z.setUp(d, true, passThrough, nullptr, nullptr)) {
        z.clear();
        return false;
    }
    setUpFromAnimation(z);
    return true;
}

ZagAnim* ZagAnim::create(const ZaAnimData& d, int passThrough)
{
    std::unique_ptr<ZagAnim> anim(new ZagAnim);
    if (!anim->setUpFromAnimData(d, passThrough)) {
        anim->tearDown();
        return nullptr;
    }
    return anim.release();
}

bool ZagAnim::load(const char* path, int passThrough)
{
    ZaAnimData d;
    d.load(path);
    if (ZtLastStatusIsError())
        return false;
    return setUpFromAnimData(d, passThrough);
}

ZagAnim* ZagAnim::createFromFile(const char* path, int passThrough)
{
    ZaAnimData d;
    d.load(path);
    if (ZtLastStatusIsError())
        return nullptr;
    return create(d, passThrough);
}

// ---------------------------------------------------------------------------------------
// Tear-down

void ZagAnim::tearDown()
{
    while (!children.empty()) {
        ZagAnim* child = children.back();
        child->tearDown();
        removeChild(child);
        delete child;
    }
    ZaScaling* s = scaling();
    setScaling(nullptr);
    delete s;
    ZaMotion* m = motion();
    setMotion(nullptr);
    delete m;
    ZaFixedVarMapping* map = mapping();
    setMapping(nullptr);
    delete map;
    ZagModel* model = this->model();
    setModel(nullptr);
    delete model;
}
