// Writing an ASF file: the header, the roots, bones, hierarchy and skins, or the short
// import form of a document whose imports were not merged.
#include "ZaASFDocument.h"
#include "ZaListWalk.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>
#include <set>

#include "ZaASFText.h"
#include "ZaTextFileSave.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtNumberText.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// 180 divided by pi; the document's angles are in radians.
const float kDegreesPerRadian = 57.295776f;

// An end-of-file state alone does not count as a failure.
bool streamFailed(std::ostream& out)
{
    return out.fail() || out.bad();
}

// Node numbers share this one precision of nine places, so limits, positions and angles change
// together if it is altered.
void writeValue(std::ostream& out, float value)
{
    ZtWriteFixed(out, 9, value);
}

// The document keeps lengths in inches. With centimetres and a factor of 1, 2 inches are written
// as 5.08.
float lengthOut(const ZaASFDocument& doc, float inches)
{
    return doc.lengthUnitsOrDefault().inchesToLength(inches);
}

float angleOut(const ZaASFDocument& doc, float radians)
{
    // Without an angle record the header of the full form declares plain degrees, so the values
    // have to be degrees too.
    if (!doc.header.angleUnits)
        return radians * kDegreesPerRadian;
    const ZaASFUnits& units = *doc.header.angleUnits;
    // Takes the file's factor out before changing the unit. With "deg*2" a right angle of 1.5708
    // becomes 0.7854 and is written as 45, which stands for 45 * 2 = 90 degrees.
    float value = radians / units.multiplier();
    if (units.unit == ZaASFUnits::Degrees)
        value *= kDegreesPerRadian;
    return value;
}

// Gives the path as it goes into the file, with the data directory variable put back. The checks
// before writing use this same form, so they test the very text that is written. The result may be
// null, which callers handle.
ZtStr collapsed(const ZtStr& path)
{
    return ZtCollapseEnvVar(path, ZtDataDirVariableName(), nullptr);
}

void writeLimit(std::ostream& out, const ZaASFDocument& doc, int type, float value)
{
    // The two extreme values stand for no limit and are compared before any unit conversion,
    // because a converted extreme would no longer match and would come out as a huge number.
    if (value == -FLT_MAX)
        out << "-inf";
    else if (value == FLT_MAX)
        out << "inf";
    else
        writeValue(out, ZaASFIsRotationDof(type) ? angleOut(doc, value) : lengthOut(doc, value));
}

// The limit pairs of the entries without group: the first after one blank, each further
// one on its own line after eleven blanks.
void writeLimits(std::ostream& out, const ZaASFDocument& doc, const ZaASFDofList& list, const char* keyword)
{
    // A list whose entries all come from groups gets no keyword line at all.
    if (!list.hasOwnEntries())
        return;
    out << keyword;
    bool first = true;
    for (const ZaASFDofEntry* e : list.entries) {
        if (e->group)
            continue;
        // The eleven blanks are the width of "    limits" (ten characters) plus one, so further
        // pairs line up under the first.
        out << (first ? " " : "           ");
        first = false;
        out << "(";
        writeLimit(out, doc, e->type, e->min);
        out << " ";
        writeLimit(out, doc, e->type, e->max);
        out << ")\n";
    }
}

void writeMass(std::ostream& out, const ZaASFNode& node, const char* indent)
{
    // A body mass of 0 or less counts as not given.
    if (node.bodymass > 0.0f) {
        out << indent << "bodymass ";
        writeValue(out, node.bodymass);
        out << "\n";
    }
    // The centre of mass has two forms, three coordinates or a single number. The coordinates win
    // when both are present, and -FLT_MAX marks the single number as not set.
    if (node.cofmass) {
        out << indent << "cofmass ";
        writeValue(out, node.cofmass->x);
        out << " ";
        writeValue(out, node.cofmass->y);
        out << " ";
        writeValue(out, node.cofmass->z);
        out << "\n";
    } else if (node.cofmassValue != -FLT_MAX) {
        out << indent << "cofmass ";
        writeValue(out, node.cofmassValue);
        out << "\n";
    }
}

void writeRotorder(std::ostream& out, const ZaASFNode& node, const char* indent)
{
    // A rotation order is written when it has exactly three axes; otherwise the line is left out.
    if (node.rotorder.count() != 3)
        return;
    out << indent << "rotorder ";
    // Copied into the integer array that is handed to ZaWriteAxisOrder.
    ZtArray<int> order;
    order.setSize(3);
    for (int i = 0; i < 3; ++i)
        order[i] = node.rotorder[i];
    ZaWriteAxisOrder(out, order);
    out << "\n";
}

void writeAttrs(std::ostream& out, const ZaASFNode& node, const char* indent)
{
    if (node.attrs.count() > 0) {
        out << indent << "attr";
        ZaForEachCell(node.attrs, [&](ZaASFAttr* a) { out << " " << a->name.chars(); });
        out << "\n";
    }
}

void writeConsts(std::ostream& out, const ZaASFNode& node, const char* indent)
{
    // All constants share one line as name and value pairs, which is why constantsCanBeWritten
    // insists on names that are a single word.
    if (node.consts.count() > 0) {
        out << indent << "const";
        ZaForEachCell(node.consts, [&](ZaASFConst* c) {
            out << " " << c->name.chars() << " ";
            // The kind has to be tested before the cast, since the list holds base class pointers.
            if (c->isString()) {
                const ZtStr& text = static_cast<ZaASFStrConst*>(c)->value;
                // A null text is written as an empty pair of quotes, so the pairs on the line stay
                // in step.
                out << "\"" << (text.isNull() ? "" : text.chars()) << "\"";
            } else if (c->isBoolean()) {
                out << (static_cast<ZaASFBooleanConst*>(c)->value ? "\"true\"" : "\"false\"");
            } else if (c->isFloat()) {
                writeValue(out, static_cast<ZaASFFloatConst*>(c)->value);
            }
        });
        out << "\n";
    }
}

bool chainFailed()
{
    return ZtLastStatusIsError();
}

// Whether the text reads back as one plain token: not empty, at most a token's length and
// free of blanks, control characters, quotes and the characters that end a word.
bool isPlainToken(const ZtStr& text)
{
    if (text.isNull() || text.length() == 0 || text.length() > 1024)
        return false;
    for (const char* c = text.chars(); *c; ++c) {
        // Through unsigned char, bytes from 0x80 up compare as large values and pass. As a signed
        // char they would be negative and be refused as control characters.
        const unsigned char u = static_cast<unsigned char>(*c);
        // strchr also finds the terminating zero of its set; the loop condition keeps that
        // character from getting here.
        if (u < 0x20 || u == 0x7f || std::strchr(" (),<>#\"", *c))
            return false;
    }
    return true;
}

// Whether the text reads back from between double quotes: a quote ends the token unless a
// backslash stands before it, and a line break ends it too.
bool isQuotable(const ZtStr& text)
{
    // 1022 characters plus the two quotes make 1024, the same bound as for a plain token. An empty
    // text passes, a null one does not.
    if (text.isNull() || text.length() > 1022)
        return false;
    const char* t = text.chars();
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        if (t[i] == '\n' || t[i] == '\r')
            return false;
        // So a"b is refused, while the same text with a backslash before the quote passes.
        if (t[i] == '"' && (i == 0 || t[i - 1] != '\\'))
            return false;
    }
    // A backslash at the end would stand before the closing quote and keep it from ending the
    // token.
    return n == 0 || t[n - 1] != '\\';
}

// A skin name is written plain when it reads back so, else in double quotes.
bool skinNameNeedsQuotes(const ZtStr& name)
{
    return !isPlainToken(name);
}

// A node name reads back unless it is empty, holds a control character (read as white
// space) or would start a :hierarchy line as a section keyword.
bool isWritableNodeName(const ZtStr& name)
{
    // The length is tested first, so the first character is looked at in a name that has one.
    if (name.length() == 0 || name.chars()[0] == ':')
        return false;
    for (int i = 0; i < name.length(); ++i) {
        const unsigned char u = static_cast<unsigned char>(name.chars()[i]);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

// Node names that would not read back and constant names that would not read back as one
// word (or whose type constant would not) are refused before anything is written; false
// after the message.
bool constantsCanBeWritten(const ZaASFNode& node)
{
    // A node without a name passes; the test applies to names that are present.
    if (node.name && !isWritableNodeName(*node.name)) {
        ZtError("Node name \"%s\" cannot be written in an ASF file.", node.name->chars());
        return false;
    }
    // The walk is not broken off at a failure, so this flag keeps later constants from adding
    // further messages.
    bool ok = true;
    ZaForEachCell(node.consts, [&](ZaASFConst* c) {
        if (ok && !isPlainToken(c->name)) {
            ZtError("Constant name \"%s\" cannot be written in an ASF file.", c->name.isNull() ? "" : c->name.chars());
            ok = false;
        } else if (ok && c->isString() && !static_cast<ZaASFStrConst*>(c)->value.isNull() &&
                   !isQuotable(static_cast<ZaASFStrConst*>(c)->value)) {
            ZtError("The text of constant \"%s\" cannot be written in an ASF file.", c->name.chars());
            ok = false;
        }
    });
    return ok;
}

// Skin names and paths the reader could not read back are refused before anything is
// written; false after the message.
bool skinsCanBeWritten(const ZaASFDocument& doc, bool importForm)
{
    // The import form writes no skin path lines, so their paths cannot spoil it. These paths go
    // out without quotes and have to be plain tokens, whereas the path of a skin record is quoted
    // and may hold blanks.
    if (!importForm) {
        for (int i = 0; i < doc.skinPaths.count(); ++i) {
            const ZtStr p = collapsed(doc.skinPaths[i].path());
            if (!isPlainToken(p)) {
                ZtError("Skin path \"%s\" cannot be written in an ASF file.", p.isNull() ? "" : p.chars());
                return false;
            }
        }
    }
    bool ok = true;
    ZaForEachCell(doc.skins, [&](ZaASFSkin* s) {
        // Skips the skins that the import form leaves out, so that one of them cannot block the
        // save.
        if (!ok || (importForm && !s->fromImportingFile))
            return;
        const ZtStr p = collapsed(s->path.path());
        if (!isQuotable(p)) {
            ZtError("Skin path \"%s\" cannot be written in an ASF file.", p.isNull() ? "" : p.chars());
            ok = false;
        } else if (!isQuotable(s->name) || s->name.length() == 0) {
            ZtError("Skin name \"%s\" cannot be written in an ASF file.", s->name.isNull() ? "" : s->name.chars());
            ok = false;
        }
    });
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DOF names

void ZaASFDofEntry::writeName(std::ostream& out) const
{
    // For an entry from a group the group's name stands in for the DOF name.
    if (group) {
        out << (group->name.isNull() ? "" : group->name.chars());
        return;
    }
    const char* name = ZaASFDofName(type);
    if (name)
        out << name;
    else
        out << "Invalid dof value \"" << type << "\".";
}

// Writes the names with a blank before each. Neighbouring entries of the same group are gathered
// into one run: with a group arm of rx, ry and rz, the full run gives " arm", while rx and rz
// alone give " arm<rx rz>".
void ZaASFDofList::writeNames(std::ostream& out) const
{
    const int n = count();
    for (int i = 0; i < n;) {
        const ZaASFDofEntry* e = entries[i];
        if (!e->group) {
            out << " ";
            e->writeName(out);
            ++i;
            continue;
        }
        const ZaASFDofList* g = e->group;
        // The entry at i belongs to the group itself, so the run has at least one entry and the
        // outer loop moves on.
        int end = i;
        while (end < n && entries[end]->group == g)
            ++end;
        // The short form needs the same number of entries and the same types in the same order,
        // because the name alone says nothing about a subset or another order.
        bool whole = end - i == g->count();
        for (int k = i; whole && k < end; ++k)
            whole = entries[k]->type == g->entries[k - i]->type;
        out << " " << (g->name.isNull() ? "" : g->name.chars());
        if (!whole) {
            out << "<";
            for (int k = i; k < end; ++k) {
                if (k > i)
                    out << " ";
                const char* name = ZaASFDofName(entries[k]->type);
                out << (name ? name : "");
            }
            out << ">";
        }
        i = end;
    }
}

void ZaASFDofList::writeGroup(std::ostream& out, const ZaASFDocument& doc) const
{
    out << "  begin\n";
    out << "    name " << (name.isNull() ? "" : name.chars()) << "\n";
    out << "    dof";
    writeNames(out);
    out << "\n";
    // The limit pairs carry no names and follow the order of the list, so both lines have to be
    // written from the same list.
    writeLimits(out, doc, *this, "    limits");
    out << "  end\n";
}

// ---------------------------------------------------------------------------------------
// Nodes and skins

void ZaASFRoot::write(std::ostream& out, const ZaASFDocument& doc) const
{
    out << ":root\n";
    // The version 1.1 form has neither an id nor a name for the root.
    if (doc.header.version != ZaASFVersion11) {
        if (id > 0)
            out << "  id " << id << "\n";
        const ZtStr n = nameOrNull();
        if (!n.isNull())
            out << "  name " << n.chars() << "\n";
    }
    writeMass(out, *this, "  ");
    out << "  axis ";
    ZaWriteAxisOrder(out, axis);
    out << "\n";
    writeRotorder(out, *this, "  ");
    // The reader needs the order line, so a root without DOFs writes it empty.
    out << "  order";
    dofs.writeNames(out);
    out << "\n";
    out << "  position ";
    // The position is converted from inches to the file's unit, one coordinate at a time.
    writeValue(out, lengthOut(doc, position.x));
    out << " ";
    writeValue(out, lengthOut(doc, position.y));
    out << " ";
    writeValue(out, lengthOut(doc, position.z));
    out << "\n";
    out << "  orientation ";
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out << " ";
        // Missing orientation angles are written as 0, so the line has three numbers whatever the
        // array holds.
        writeValue(out, angleOut(doc, orientation.count() > i ? orientation[i] : 0.0f));
    }
    out << "\n";
    writeAttrs(out, *this, "  ");
    // Scale goes into version 2.2 files, and then only if some component is more than 0.0001 away
    // from 1. A scale of 1, 1, 1.00005 is left out; 1, 1, 1.01 writes all three numbers.
    if (doc.header.version == ZaASFVersion22 && scale.count() == 3 &&
        (std::fabs(scale[0] - 1.0f) > 0.0001f || std::fabs(scale[1] - 1.0f) > 0.0001f ||
         std::fabs(scale[2] - 1.0f) > 0.0001f)) {
        out << "  scale ";
        writeValue(out, scale[0]);
        out << " ";
        writeValue(out, scale[1]);
        out << " ";
        writeValue(out, scale[2]);
        out << "\n";
    }
    writeConsts(out, *this, "  ");
    // The method returns nothing, so the newest status on the chain is what tells the caller of a
    // failure.
    if (chainFailed())
        ZtError("Unable to write root.");
}

// Writes one begin/end block of a :bonedata section; the heading comes from writeBoneSections.
// Length, axis angles and limits are converted to the file's units, while the direction is written
// as it is stored.
void ZaASFBone::write(std::ostream& out, const ZaASFDocument& doc) const
{
    out << "  begin\n";
    if (id > 0)
        out << "    id " << id << "\n";
    const ZtStr n = nameOrNull();
    out << "    name " << (n.isNull() ? "" : n.chars()) << "\n";
    out << "    direction ";
    writeValue(out, direction.x);
    out << " ";
    writeValue(out, direction.y);
    out << " ";
    writeValue(out, direction.z);
    out << "\n";
    out << "    length ";
    writeValue(out, lengthOut(doc, length));
    out << "\n";
    out << "    axis ";
    for (int i = 0; i < 3; ++i) {
        // Each angle is followed by a blank because the axis order comes after the three numbers
        // on the same line. Missing angles are written as 0.
        writeValue(out, angleOut(doc, axisAngles.count() > i ? axisAngles[i] : 0.0f));
        out << " ";
    }
    ZaWriteAxisOrder(out, axisOrder);
    out << "\n";
    writeMass(out, *this, "    ");
    writeRotorder(out, *this, "    ");
    // Without a stored value nothing is written, and neither is a value equal to the default,
    // which is true for a bone with a parent and false for one without. A bone with a parent thus
    // gets a line when the value is false.
    if (parentScaleCompensate && *parentScaleCompensate != (parent != nullptr))
        out << "    parent-scale-compensate " << (*parentScaleCompensate ? "true\n" : "false\n");
    // A bone without DOFs has no dof line, in contrast to the root and its order line.
    if (!dofs.isEmpty()) {
        out << "    dof";
        dofs.writeNames(out);
        out << "\n";
        writeLimits(out, doc, dofs, "    limits");
    }
    writeAttrs(out, *this, "    ");
    writeConsts(out, *this, "    ");
    out << "  end\n";
}

void ZaASFSkin::write(std::ostream& out) const
{
    out << "  begin\n";
    // A plain name is written bare. The null test matters in this branch alone, since a null name
    // is not a plain token and so comes here.
    if (skinNameNeedsQuotes(name))
        out << "    name \"" << (name.isNull() ? "" : name.chars()) << "\"\n";
    else
        out << "    name " << name.chars() << "\n";
    if (!link.isNull())
        out << "    link " << link.chars() << "\n";
    out << "    ";
    // The units writer serves here with another keyword, giving for example "units cm*2".
    units.writeLength(out, "units");
    out << "\n";
    // Prefix and suffix are pairs of an old and a new text. A null old text means that there is no
    // replacement; a null new text is written as empty quotes, so both parts are present.
    if (!prefixFrom.isNull())
        out << "    prefix \"" << prefixFrom.chars() << "\" \"" << (prefixTo.isNull() ? "" : prefixTo.chars())
            << "\"\n";
    if (!suffixFrom.isNull())
        out << "    suffix \"" << suffixFrom.chars() << "\" \"" << (suffixTo.isNull() ? "" : suffixTo.chars())
            << "\"\n";
    const ZtStr p = collapsed(path.path());
    out << "    path \"" << (p.isNull() ? "" : p.chars()) << "\"\n";
    out << "  end\n";
}

// ---------------------------------------------------------------------------------------
// Header and document

bool ZaWriteASFHeader(std::ostream& out, const ZaASFDocument& doc, bool importForm)
{
    // Writes the version, name, units, documentation and, in the import form, the imports, in that
    // order. Each return of false has put an error on the chain, which ZaASFDocument::write relies
    // on when it tests the status and not the result.
    const ZaASFHeader& h = doc.header;
    out << ":version ";
    switch (h.version) {
    case ZaASFVersion11: ZtWriteFixed(out, 2, 1.1f); break;
    case ZaASFVersion21: ZtWriteFixed(out, 2, 2.1f); break;
    case ZaASFVersion22: ZtWriteFixed(out, 2, 2.2f); break;
    default: ZtWriteFixed(out, 2, 0.0f); break;
    }
    out << "\n";
    if (streamFailed(out)) {
        ZtError("Unable to write version.");
        return false;
    }
    if (!h.name.isNull()) {
        out << ":name " << h.name.chars();
        if (streamFailed(out)) {
            ZtError("Unable to write skeleton name.");
            return false;
        }
        out << "\n";
    }

    // Used in the full form for quantities without a record. The pointers below may refer to these
    // locals, so they have to live until the units section is written.
    const ZaASFUnits defaultMass(1.0f, true, ZaASFUnits::Kilograms);
    const ZaASFUnits defaultLength(1.0f, true, ZaASFUnits::Inches);
    const ZaASFUnits defaultAngle(1.0f, true, ZaASFUnits::Degrees);
    const ZaASFUnits *mass = nullptr, *length = nullptr, *angle = nullptr;
    if (!importForm) {
        // The full form names all three units, so the numbers that follow do not depend on a
        // reader's defaults.
        mass = h.massUnits ? &*h.massUnits : &defaultMass;
        length = h.lengthUnits ? &*h.lengthUnits : &defaultLength;
        angle = h.angleUnits ? &*h.angleUnits : &defaultAngle;
    } else {
        // Units taken over from an imported file are left out, since the import that supplies them
        // is itself written below.
        if (h.massUnits && !h.massInherited)
            mass = &*h.massUnits;
        if (h.lengthUnits && !h.lengthInherited)
            length = &*h.lengthUnits;
        if (h.angleUnits && !h.angleInherited)
            angle = &*h.angleUnits;
    }
    // With no record to write, even the ":units" line is left out.
    if ((mass || length || angle) &&
        !ZaWriteUnitsSection(out, h.version == ZaASFVersion11, mass, length, angle))
        return false;

    if (!h.documentation.isNull()) {
        ZaWriteDocumentation(out, h.documentation);
        if (streamFailed(out)) {
            ZtError("Unable to write documentation section.");
            return false;
        }
    }

    if (importForm) {
        for (const ZaASFImport& import : h.imports) {
            const ZtStr p = collapsed(import.path.path());
            out << ":import-asf\n  path \"" << (p.isNull() ? "" : p.chars()) << "\"\n";
            // The affixes are optional and a null one gets no line.
            if (!import.nodeNamePrefix.isNull())
                out << "  node-name-prefix " << import.nodeNamePrefix.chars() << "\n";
            if (!import.nodeNameSuffix.isNull())
                out << "  node-name-suffix " << import.nodeNameSuffix.chars() << "\n";
        }
    }
    return true;
}

namespace {

// The bones in :bonedata sections; false after "Unable to write bone.". A section refuses a
// name or id that a bone before it in the section has, so bones read from separate sections
// that repeat one go to a section of their own again.
bool writeBoneSections(std::ostream& out, const ZaASFDocument& doc)
{
    // Names and ids of the section being written; both are emptied whenever a new section starts.
    std::set<ZtStr> sectionNames;
    std::set<int> sectionIds;
    for (int i = 0; i < doc.bones.count(); ++i) {
        const ZaASFBone& b = *doc.bones[i];
        const ZtStr name = b.nameOrNull();
        // The bones A, B, A give one section with A and B and a second one with A. Ids of 0 or
        // less mean no id, so they may repeat within a section.
        if (i == 0 || sectionNames.count(name) || (b.id > 0 && sectionIds.count(b.id))) {
            out << ":bonedata\n";
            sectionNames.clear();
            sectionIds.clear();
        }
        sectionNames.insert(name);
        if (b.id > 0)
            sectionIds.insert(b.id);
        b.write(out, doc);
        // The status is tested after each bone, so writing stops at the first one that fails.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write bone.");
            return false;
        }
    }
    return true;
}

// The :hierarchy section: each root with its top bones, then each bone with its children.
void writeHierarchy(std::ostream& out, const ZaASFDocument& doc)
{
    const auto& roots = doc.roots;
    const auto& bones = doc.bones;
    // All roots share this one begin/end block.
    out << ":hierarchy\n  begin\n";
    for (int r = 0; r < roots.count(); ++r) {
        const ZaASFRoot* root = roots[r];
        const ZtStr rootName = root->nameOrNull();
        out << "    " << (rootName.isNull() ? "" : rootName.chars());
        for (int i = 0; i < bones.count(); ++i) {
            const ZaASFBone* b = bones[i];
            // Picks the bones directly below this root: no parent bone, and a root of the same
            // name.
            if (!b->parent && b->root && b->root->nameOrNull() == rootName)
                out << " " << b->nameOrNull().chars();
        }
        out << "\n";
        for (int i = 0; i < bones.count(); ++i) {
            const ZaASFBone* parent = bones[i];
            // Tells whether the parent's line has been started. The name is written with the first
            // child, so a bone without children gets no line. A root with hip, whose child is
            // knee, gives "root hip" and then "hip knee".
            bool any = false;
            for (int k = 0; k < bones.count(); ++k) {
                const ZaASFBone* child = bones[k];
                // Children are searched among all bones for each bone of each root, so the work
                // grows with the square of the bone count.
                if (child->parent != parent || child->root != root)
                    continue;
                if (!any)
                    out << "    " << parent->nameOrNull().chars();
                any = true;
                out << " " << child->nameOrNull().chars();
            }
            if (any)
                out << "\n";
        }
    }
    out << "  end\n";
}

}  // namespace

void ZaASFDocument::write(std::ostream& out) const
{
    // The import form is chosen when the document has imports that were not merged into it;
    // writing the full form needs them combined or absent.
    write(out, !header.imports.empty() && !header.importsCombined);
}

// Runs the checks first, so a refused name, path or constant leaves the stream untouched.
// Afterwards the parts go out in file order and the first error on the chain ends the writing.
// There is no result; callers have to look at the status chain.
void ZaASFDocument::write(std::ostream& out, bool importForm) const
{
    // A null name passes, as the header then leaves out its line; an empty one is refused.
    if (!header.name.isNull() && (header.name.length() == 0 || header.name.find('\n') || header.name.find('\r'))) {
        ZtError("Skeleton name \"%s\" cannot be written in an ASF file.", header.name.chars());
        return;
    }
    if (!skinsCanBeWritten(*this, importForm))
        return;
    // Roots and bones are not written in the import form, so they are not checked for it.
    if (!importForm) {
        for (int i = 0; i < roots.count(); ++i)
            if (!constantsCanBeWritten(*roots[i]))
                return;
        for (int i = 0; i < bones.count(); ++i)
            if (!constantsCanBeWritten(*bones[i]))
                return;
    }
    if (importForm) {
        ZaWriteASFHeader(out, *this, true);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write header info.");
            return;
        }
        // The skins are gathered first so that the ":skin" heading appears only when at least one
        // of them comes from the importing file.
        ZtOSStream gathered;
        ZaForEachCell(skins, [&](ZaASFSkin* s) {
            if (s->fromImportingFile)
                s->write(gathered);
        });
        const std::string text = gathered.text();
        if (!text.empty())
            out << ":skin\n" << text;
        return;
    }

    ZaWriteASFHeader(out, *this, false);
    // A failed header has left an error as the newest status, which is tested here in place of the
    // result.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write header info.");
        return;
    }
    for (int i = 0; i < roots.count(); ++i) {
        roots[i]->write(out, *this);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write root.");
            return;
        }
    }
    if (!writeBoneSections(out, *this))
        return;
    writeHierarchy(out, *this);

    // Plain skin paths get a ":skin" line each with the path on it; the skin records below share a
    // single heading and use begin/end blocks.
    for (int i = 0; i < skinPaths.count(); ++i) {
        const ZtStr p = collapsed(skinPaths[i].path());
        out << ":skin " << (p.isNull() ? "" : p.chars()) << "\n";
    }
    if (skins.count() > 0) {
        out << ":skin\n";
        ZaForEachCell(skins, [&](ZaASFSkin* s) { s->write(out); });
    }
}

void ZaASFDocument::writeFile(const char* path) const
{
    // The two texts are the messages for a failed open and a failed write. The callback uses the
    // overload that picks the form itself, so a document with unmerged imports is saved in the
    // short form.
    ZaSaveTextFile(path, "Unable to open '%s'.", "Unable to write '%s'.",
                   [&](std::ostream& out) { write(out); });
}
