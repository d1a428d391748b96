// Fuzz target of the ASF section readers: the text goes through the tokenizer, and each
// section keyword hands it to its reader (":version" sets the version, ":units" the
// version 2 or 1.1 form, ":documentation", ":root", ":bonedata"), as the file reader does.
// Checks: a section that reports no error leaves sound nodes (axis codes, DOF entries
// without repeats, names, every number finite), units and documentation written out read
// back the same, and the document copies with its bones relinked.
#include <stddef.h>
#include <stdint.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "ZaASFConst.h"
#include "ZaASFDocument.h"
#include "ZaASFNodeReader.h"
#include "ZaASFText.h"
#include "ZaASFUnits.h"
#include "ZaListWalk.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"
#include "fuzz_support.h"

namespace {

// Passes only a permutation of 1, 2 and 3: {3, 1, 2} is sound, while {1, 1, 2} stops at its second
// entry because used[1] is already set. Slot 0 of used stays unset.
void checkAxisOrder(const ZtArray<int>& order, const char* what)
{
    fuzzCheck(order.count() == 3, what);
    bool used[4] = {false, false, false, false};
    for (int i = 0; i < 3; ++i) {
        // The range tests stand before used[order[i]], so a wild value fails the check without
        // being used as an index.
        fuzzCheck(order[i] >= 1 && order[i] <= 3 && !used[order[i]], what);
        used[order[i]] = true;
    }
}

void checkFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        fuzzCheck(std::isfinite(values[i]), "a number that is not finite after a good read");
}

void checkFinite(const ZtPoint& p)
{
    const float values[3] = {p.x, p.y, p.z};
    checkFinite(values, 3);
}

// Goes element by element, so an empty array passes without the address of a first element being
// taken.
void checkFinite(const ZtArray<float>& values)
{
    for (int i = 0; i < values.count(); ++i)
        checkFinite(&values[i], 1);
}

// The checks that roots and bones share, run after a section was read. The version is the
// tokenizer's, since it decides which DOF types may occur.
void checkNode(const ZaASFNode& node, float version)
{
    fuzzCheck(node.isValid(), "a node without its check word");
    const float masses[2] = {node.bodymass, node.cofmassValue};
    checkFinite(masses, 2);
    if (node.cofmass)
        checkFinite(*node.cofmass);
    for (const ZaASFDofEntry* e : node.dofs.entries) {
        const float limits[2] = {e->min, e->max};
        checkFinite(limits, 2);
    }
    ZaForEachCell(node.consts, [](ZaASFConst* c) {
        if (c->isFloat())
            checkFinite(&static_cast<ZaASFFloatConst*>(c)->value, 1);
    });
    std::set<int> types;
    for (const ZaASFDofEntry* e : node.dofs.entries) {
        // Types 8 to 10 need version 2.2: type 8 passes there and fails at 2.1 or 1.1.
        fuzzCheck(e->type >= 1 && e->type <= (version >= 2.2f ? 10 : 7), "a DOF type out of range");
        // insert() gives false in second when the type is already in the set, which is how a
        // repeat shows.
        fuzzCheck(types.insert(e->type).second, "a DOF type twice in one list");
        fuzzCheck(!e->group, "a DOF entry read with a group");
        // Equal limits pass. A NaN would pass this comparison too, but checkFinite has run over
        // both limits before.
        fuzzCheck(!(e->min > e->max), "a lower limit above the upper one");
    }
    // An empty rotorder means that the node has none, so there is no order to check or to fit the
    // DOFs to.
    if (node.rotorder.count() != 0) {
        checkAxisOrder(node.rotorder, "a bad rotorder");
        fuzzCheck(ZaASFRotationOrderFits(node.dofs.rotationOrder(), node.rotorder),
                  "DOFs that do not fit the rotorder");
    }
}

// Writes the three units as a section, reads that text with a fresh tokenizer and compares pair by
// pair. The caller makes sure that all three have a unit.
void checkUnitsRoundTrip(const ZaASFUnits& mass, const ZaASFUnits& length, const ZaASFUnits& angle)
{
    std::ostringstream out;
    fuzzCheck(ZaWriteUnitsSection(out, false, &mass, &length, &angle), "writing units failed");
    std::istringstream in(out.str());
    ZtStreamTokenizer tok(in);
    tok.version = 2.1f;
    char keyword[ZaASFTokenSize];
    // Takes the section keyword off the text first, as the main loop does, because the reader
    // starts behind it.
    tok.nextTokenSkippingNewlines(keyword, sizeof keyword);
    ZaASFUnits m, l, a;
    ZtStatusMark mark;
    ZaReadUnitsSection(tok, m, l, a);
    if (mark.failed())
        fuzzFail("written units do not read back", out.str(), "");
    const ZaASFUnits* pairs[3][2] = {{&mass, &m}, {&length, &l}, {&angle, &a}};
    for (auto& p : pairs) {
        // "/1" is written as no factor at all: the multipliers agree, not the operators.
        const float m0 = p[0]->multiplier(), m1 = p[1]->multiplier();
        // The equality test comes first for multipliers that are both infinite, whose difference
        // is NaN and would fail the tolerance. Otherwise the tolerance is relative: a multiplier
        // of 2.54 may come back about 0.0000254 off.
        bool same = p[0]->unit == p[1]->unit && (m0 == m1 || std::fabs(m0 - m1) <= 1e-5f * std::fabs(m0));
        if (!same)
            fuzzFail("written units read back different", out.str(), "");
    }
}

void checkDocumentationRoundTrip(const ZtStr& text)
{
    // A line that ends in a carriage return only comes from a line cut at a zero byte;
    // reading drops a final carriage return, so such text cannot come back the same.
    if (text.find('\r'))
        return;
    std::ostringstream out;
    ZaWriteDocumentation(out, text);
    // The added ":root" line puts another section behind the documentation, as in a file, so the
    // text read back has a keyword to stop at.
    std::istringstream in(out.str() + ":root\n");
    ZtStreamTokenizer tok(in);
    tok.version = 2.1f;
    char keyword[ZaASFTokenSize];
    tok.nextTokenSkippingNewlines(keyword, sizeof keyword);
    ZtStr again;
    ZtStatusMark mark;
    ZaReadDocumentation(tok, again);
    if (mark.failed())
        fuzzFail("written documentation does not read back", out.str(), "");
    fuzzCheckEqual(text.chars(), again.chars(), "documentation changes on a round trip");
}

// Looks for pointers that still lead into the source after copying. Names cannot show this, as
// source and copy have the same ones, so the addresses are compared.
void checkCopy(const ZaASFDocument& doc)
{
    ZaASFDocument copy(doc);
    fuzzCheck(copy.roots.count() == doc.roots.count() && copy.bones.count() == doc.bones.count(),
              "a copy with other node counts");
    for (int i = 0; i < copy.bones.count(); ++i) {
        const ZaASFBone* b = copy.bones[i];
        // A bone without a parent has no link to check. For the others, looking up the parent's
        // name in the copy must give the very object that the bone points to.
        if (b->parent)
            fuzzCheck(copy.findBone(b->parent->nameOrNull().chars()) == b->parent,
                      "a copied bone linked outside the copy");
        for (int j = 0; j < doc.roots.count(); ++j)
            fuzzCheck(b->root != doc.roots[j], "a copied bone linked to the source's root");
    }
    copy.usedSkinIndices();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in(fuzzText(data, size));
    ZtStreamTokenizer tok(in);
    ZaASFDocument doc;
    // The document keeps this version for the whole run; a ":version" section changes only
    // tok.version, which picks the units reader and the DOF range.
    doc.header.version = ZaASFVersion21;
    char token[ZaASFTokenSize];
    // One token per round. A word that is no known keyword matches no branch and is dropped, so
    // after a failed section the loop goes on to the next keyword. The document is kept between
    // rounds, so later sections are read against the roots and bones of earlier ones.
    for (;;) {
        tok.nextTokenSkippingNewlines(token, sizeof token);
        if (token[0] == '\0')
            break;
        // Cleared before the mark is made, so that the checks at the end of the round see only
        // what this section reported.
        ZtGlobalStatus().clear();
        ZtStatusMark mark;
        ZtStr word(token);
        if (word.compareNoCase(":version") == 0) {
            tok.nextTokenSkippingNewlines(token, sizeof token);
            float v = 0.0f;
            // sscanf rounds "2.1" to the same float as the literal 2.1f, so exact comparison
            // works. Text that is no number, or another version such as 2.0, leaves tok.version as
            // it was.
            if (std::sscanf(token, "%f", &v) == 1 && (v == 1.1f || v == 2.1f || v == 2.2f))
                tok.version = v;
        } else if (word.compareNoCase(":units") == 0) {
            if (tok.version >= 2.1f) {
                ZaASFUnits mass, length, angle;
                ZaReadUnitsSection(tok, mass, length, angle);
                if (!mark.failed()) {
                    const float factors[3] = {mass.factor, length.factor, angle.factor};
                    checkFinite(factors, 3);
                }
                // A section may read without error and still lack a unit. The round trip writes
                // all three, so it needs them all, and the header keeps its former units
                // otherwise.
                if (!mark.failed() && mass.unit && length.unit && angle.unit) {
                    checkUnitsRoundTrip(mass, length, angle);
                    doc.header.massUnits = mass;
                    doc.header.lengthUnits = length;
                    doc.header.angleUnits = angle;
                }
            } else {
                ZaReadVersion1UnitsSection(tok, doc.header.massUnits, doc.header.lengthUnits,
                                           doc.header.angleUnits);
                // The header may still hold units from an earlier section, so this tests what the
                // document would now convert with, not just what this section set.
                if (doc.header.lengthUnits)
                    fuzzCheck(std::isfinite(doc.lengthUnitsOrDefault().lengthToInches(1.0f)),
                              "version 1.1 length units that give no finite length");
                if (doc.header.massUnits)
                    fuzzCheck(std::isfinite(doc.header.massUnits->massToKilograms(1.0f)),
                              "version 1.1 mass units that give no finite mass");
            }
        } else if (word.compareNoCase(":documentation") == 0) {
            ZtStr text;
            ZaReadDocumentation(tok, text);
            if (!mark.failed())
                checkDocumentationRoundTrip(text);
        } else if (word.compareNoCase(":root") == 0) {
            // The pointer owns the root until it has passed every check. After a failed read the
            // root is deleted at the end of the branch and never enters doc.roots.
            std::unique_ptr<ZaASFRoot> root(new ZaASFRoot);
            ZaReadASFRoot(tok, doc, *root);
            if (!mark.failed()) {
                // A root must have its axis order, unlike the rotorder in checkNode, which may be
                // empty.
                checkAxisOrder(root->axis, "a root without a sound axis");
                checkNode(*root, tok.version);
                checkFinite(root->position);
                checkFinite(root->orientation);
                checkFinite(root->scale);
                doc.roots.append(root.release());
            }
        } else if (word.compareNoCase(":bonedata") == 0) {
            // Only the bones this section adds are checked: with 4 bones before and 6 after, those
            // at 4 and 5. The mark is not asked, so bones added ahead of an error must be sound as
            // well.
            const int before = doc.bones.count();
            ZaReadASFBoneData(tok, doc.roots, doc.bones, doc);
            std::set<ZtStr> names;
            for (int i = before; i < doc.bones.count(); ++i) {
                const ZaASFBone& b = *doc.bones[i];
                // Has to come before the name is dereferenced in the checks below.
                fuzzCheck(b.name.has_value(), "a finished bone without a name");
                fuzzCheck(names.insert(*b.name).second, "two bones of one name in a section");
                fuzzCheck(!doc.findRoot(b.name->chars()), "a bone named as a root");
                checkAxisOrder(b.axisOrder, "a bone without a sound axis order");
                checkNode(b, tok.version);
                checkFinite(b.direction);
                checkFinite(&b.length, 1);
                checkFinite(b.axisAngles);
            }
        }
        // Runs after every token. A reader that failed must also leave an error as the last
        // status, not follow it with a lesser message.
        if (mark.failed())
            fuzzCheck(ZtLastStatusIsError(), "a failed section without an error");
    }
    // Copied once at the end, when the document holds the nodes of every section that was kept.
    checkCopy(doc);
    // Without bones, count() - 1 would be -1. The results of both calls are dropped; they only
    // have to run on whatever links the input produced.
    if (doc.bones.count() > 0) {
        const ZaASFBone& last = *doc.bones[doc.bones.count() - 1];
        doc.isBelow(last.nameOrNull(), ZtStr("root"));
        doc.skinIndexOf(last);
    }
    return 0;
}
