/*
 * Builds a mirroring character map from an animation and saves it. makeMirror reads the
 * description and sets up the animation, then mirrorAndSave pairs the bodies, checks their rest
 * pose and has addMirrorMotionPass fill the map. Errors of these stages collect in the global
 * status chain, which is reported before the next stage may start. The pairs point into the
 * animation's model, so all work on them ends before the tear-down.
 */
#include "MakeMirror.h"

#include <cmath>
#include <ostream>

#include "MakeMirrorDetails.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCharacterMap.h"
#include "ZaFixedVarMapping.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtStatus.h"

namespace MakeMirrorDetails {

namespace {

// An explicit expression of the text reading the named source body.
void makeExplicit(ZaCMDMotionExpr& expr, ZaCMDSourceBody& source, const ZtStr& text, const ZtStr& sourceName)
{
    // The source is stored by name even when a body is paired with itself, so sameAsTarget is
    // false for centre bodies too.
    expr.isExplicit = true;
    expr.explicitText = text;
    source.kind = ZaCMDSourceBody::Named;
    source.name = sourceName;
    source.sameAsTarget = false;
}

const char* textOf(const ZtStr& s)
{
    return s.isNull() ? "" : s.chars();
}

// The offset's terms stand in the rotation text and, without -pos, in the translation
// text: none of them may be NaN or infinite.
bool checkOffset(const MirrorChannels& channels, const Options& options, const ZagBody& mirror)
{
    // With -pos, a pair that drives only translations passes whatever its offset holds, since no
    // text would contain it.
    if (!channels.rotations && !(channels.translations && !options.pos))
        return true;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const float v = channels.offset[row][column];
            if (!std::isfinite(v)) {
                // NaN is tested first because v > 0 is false for it and would label it "-inf".
                // Only the first bad element, row by row, is reported.
                ZtError("Unable to build the mirror expressions of body \"%s\": its rotation offset to body "
                        "\"%s\" holds %s.",
                        textOf(channels.sourceName), textOf(mirror.name()),
                        std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf");
                return false;
            }
        }
    return true;
}

}  // namespace

bool addMirrorMotionPass(ZaCharacterMap& map, const ZtDArray<MirrorBodyPair>& pairs, const ZaMapping& mapping,
                         const Options& options)
{
    // The pass joins the map before its sets are filled, so after a false return the caller must
    // discard the map.
    ZaCMDMotionPass* pass = static_cast<ZaCMDMotionPass*>(map.addPass(new ZaCMDMotionPass));
    ZagAccumulatedCoordSystems systems;
    for (int i = 0; i < pairs.count(); ++i) {
        const ZagBody& body = *pairs[i].body;
        const ZagBody& mirror = *pairs[i].mirrorBody;
        ZaCMDBodyExprs set;
        // The roles cross here: a pair from l_arm to r_arm gives a set that targets r_arm and
        // reads l_arm. The opposite direction needs its own pair.
        set.targetName = mirror.name();
        const MirrorChannels channels = mirrorChannels(body, mirror, mapping, systems);
        // Has to come before the texts are built, or a non-finite number would be written into an
        // expression.
        if (!checkOffset(channels, options, mirror))
            return false;
        const MirrorExpressionTexts texts = mirrorExpressionTexts(channels, options);
        if (!texts.pos.isNull()) {
            ZaCMDPos* pos = set.addPos();
            makeExplicit(*pos, pos->source, texts.pos, body.name());
        }
        if (!texts.trans.isNull()) {
            ZaCMDTrans* trans = set.addTrans();
            makeExplicit(*trans, trans->source, texts.trans, body.name());
        }
        if (!texts.rot.isNull()) {
            ZaCMDRot* rot = set.addRot();
            makeExplicit(*rot, rot->source, texts.rot, body.name());
        }
        pass->bodySets.append(set);
    }
    return true;
}

}  // namespace MakeMirrorDetails

namespace {

// Everything after a set-up that went well: pairs, error, the map and its save.
int mirrorAndSave(const ZagAnim& anim, const ZtStr& outputPath, const MakeMirrorDetails::Options& options,
                  std::ostream& out)
{
    const ZagModel* model = anim.model();
    if (!model) {
        out << "The animation has no model.\n";
        return 1;
    }
    const ZaMapping* mapping = anim.mapping();
    if (!mapping) {
        out << "The animation has no mapping.\n";
        return 1;
    }

    // The built map goes once the output is a copy of it.
    ZaCharacterMap output;
    {
        ZaCharacterMap built;
        const ZtDArray<MakeMirrorDetails::MirrorBodyPair> pairs =
            MakeMirrorDetails::findMirrorBodyPairs(*model, *mapping, out);
        const MakeMirrorDetails::MirrorError error = MakeMirrorDetails::computeMirrorError(pairs);
        // Comes before the printing and the pass, so a non-finite rest pose ends with an error
        // naming its pair. A finite error, however large, is only printed and stops nothing.
        if (!MakeMirrorDetails::checkMirrorError(error, pairs)) {
            ZtGlobalStatus().report(out);
            return 1;
        }
        MakeMirrorDetails::printMirrorError(out, error, pairs);
        if (!MakeMirrorDetails::addMirrorMotionPass(built, pairs, *mapping, options)) {
            ZtGlobalStatus().report(out);
            return 1;
        }
        // Reached only after every pair succeeded, so a partly filled pass is never saved.
        output.assign(built);
    }

    out << "Saving " << outputPath << "\n";
    output.save(outputPath);
    return ZtReportErrors() ? 1 : 0;
}

}  // namespace

int makeMirror(const ZtStr& animationPath, const ZtStr& outputPath, const MakeMirrorOptions& options,
               std::ostream& out)
{
    // Copied field by field because the mirror code has an options type of its own and does not
    // depend on the command-line header.
    MakeMirrorDetails::Options mirrorOptions;
    mirrorOptions.pos = options.usePos;
    mirrorOptions.globalZ = options.globalZ;

    out << "Reading " << animationPath << "\n";
    ZaAnimData description;
    description.load(animationPath.chars());
    // The outcome of the load is read from the status chain; reporting also clears it, so the
    // report after the set-up shows only new entries.
    if (ZtGlobalStatus().report(out))
        return 1;

    // Only the skeleton formats read additional skins: none of them is loaded.
    if (description.kind != ZaAnimData::KindOwnFiles) {
        // Taken before the list is emptied, so that the description is marked as modified only
        // when skins were really dropped.
        const bool hadSkins = description.enabledSkins.count() > 0;
        description.enabledSkins.setSize(0);
        description.enabledSkinsGiven = true;
        if (hadSkins)
            description.setModified(true);
    }

    // Stays 1 unless the set-up succeeds and mirrorAndSave replaces it.
    int result = 1;
    ZagAnim anim;
    ZaAnimSourceData source;
    const bool setUp = anim.setUp(description, source);
    // The report stands first in the condition so that its messages are printed even when setUp is
    // false. Either an error in the chain or a false setUp prevents the mirroring.
    if (!ZtGlobalStatus().report(out) && setUp)
        result = mirrorAndSave(anim, outputPath, mirrorOptions, out);
    // Success and failure both pass through here, and the animation is torn down before the source
    // data it was set up with is cleared.
    anim.tearDown();
    source.clear();
    return result;
}
