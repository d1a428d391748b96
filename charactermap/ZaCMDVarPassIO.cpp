// The document's variables: global adds, collections and walks, the VARIABLE,
// VARIABLE_GROUP and DEFINE_VARIABLES readers, and the save-time check of quoted texts.
#include <istream>
#include <ostream>
#include <string>
#include <unordered_set>

#include "ZaCMDChannelValue.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCMDVisitor.h"
#include "ZaCMDWriter.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

// Nested VARIABLE_GROUP blocks are read recursively: the depth is bounded so that no
// file can exhaust the stack.
const int MaxGroupDepth = 100;
// Number of readVariableGroup calls now running. It is one plain counter for all maps, without
// locking, so groups must be read on one thread at a time.
int groupDepth = 0;

// Counts through its lifetime, so that each early return of readVariableGroup lowers the depth
// again and a failed read does not use up levels for the next one.
struct GroupDepthGuard
{
    GroupDepthGuard() { ++groupDepth; }
    ~GroupDepthGuard() { --groupDepth; }
};

// Gives null for other kinds of pass, which lets callers test and cast in one condition. The pass
// pointer itself must not be null.
const ZaCMDVarPass* asVarPass(const ZaCMDPass* pass)
{
    return pass->isVarPass() ? static_cast<const ZaCMDVarPass*>(pass) : nullptr;
}

// The VALUE block of a vector or rotation variable.
struct TripleValue
{
    // A VALUE block without a TYPE entry therefore reads as interactive.
    int32_t valueType = ZaCMDVectorVar::Interactive;
    ZtStr expression;
    ZaCMDChannelValue x;
    ZaCMDChannelValue y;
    ZaCMDChannelValue z;
};

// The refusals inside the loop post a ZtError first, because readVariable drops the returned bool
// and looks at the last status instead.
bool readTripleValue(std::istream& in, TripleValue& triple)
{
    // Only the expression and the type are reset. A channel that the block leaves out keeps what
    // triple held before, which is the default value on the first VALUE block of a variable.
    triple.expression = ZtStr();
    triple.valueType = ZaCMDVectorVar::Interactive;
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TYPE")) {
            if (value == "INTERACTIVE") {
                triple.valueType = ZaCMDVectorVar::Interactive;
            } else if (value == "EXPLICIT") {
                triple.valueType = ZaCMDVectorVar::Explicit;
            } else {
                ZtError("Unexpected vector value type \"%s\".", value.chars());
                return false;
            }
        } else if (cmdTagIs(tag, "EXPRESSION")) {
            // Newline escapes are resolved first, so the check that follows judges the very text
            // that is stored.
            ZtStr text = unescapeNewlines(value);
            if (!isUnquoted(text)) {
                ZtError("Invalid value for EXPRESSION '%s'.", text.chars());
                return false;
            }
            triple.expression = text;
        } else if (cmdTagIs(tag, "X") || cmdTagIs(tag, "Y") || cmdTagIs(tag, "Z")) {
            // Read into a local and copied after the status test, so a failed read leaves the
            // channel in triple untouched. The copy below tests for X and Y and takes z otherwise,
            // which is enough because the enclosing condition admits just these three tags.
            ZaCMDChannelValue channel;
            cmdReadChannelText(value.chars(), channel, isLine, true);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read %s channel for vector.", tag.chars());
                return false;
            }
            (cmdTagIs(tag, "X") ? triple.x : cmdTagIs(tag, "Y") ? triple.y : triple.z) = channel;
        } else {
            ZtError("Unknown keyword '%s' in VALUE section.", tag.chars());
            return false;
        }
    }
    return r == ZtEntryResult::End;   // not a malformed entry
}

// where: the owner named in the message, e.g. pass "a" or body "b" in pass "a".
void reportUnwritable(bool& ok, const ZtStr& text, bool newlinePairs, const char* what, const ZtStr& where)
{
    ZtError("Unable to write the %s \"%s\" of %s: %s.", what, text.chars(), where.chars(),
            newlinePairs ? "a backslash before an n would be read as a line feed"
                         : "it would not read back unchanged");
    // The flag is only ever lowered, and the check loops stop on it, so one pass over the document
    // reports the first bad text and no more.
    ok = false;
}

void checkQuoted(bool& ok, const ZtStr& text, bool newlinePairs, const char* what, const ZtStr& where)
{
    // A null text passes, as there is nothing to read back. An earlier failure also returns here,
    // which keeps the first message as the last status.
    if (!ok || text.isNull() || quotedTextReadsBack(text, newlinePairs))
        return;
    reportUnwritable(ok, text, newlinePairs, what, where);
}

// The description of the group passed in is not checked, only those of the groups below it. The
// place stays the same at all depths: a group two levels down in pass "a" is still reported as of
// pass "a".
void checkDescriptions(bool& ok, const ZaCMDVarGroup& group, const ZtStr& where)
{
    for (int i = 0; ok && i < group.children.count(); ++i) {
        const ZaCMDVarGroup* nested = group.children[i]->asGroup();
        if (!nested)
            continue;
        checkQuoted(ok, nested->description, false, "group description", where);
        checkDescriptions(ok, *nested, where);
    }
}

ZtStr passWhere(const ZaCMDPass& pass)
{
    ZtStr where;
    where.format("pass \"%s\"", pass.name.chars());
    return where;
}

ZtStr bodyWhere(const ZaCMDPass& pass, const ZtStr& body)
{
    ZtStr where;
    where.format("body \"%s\" in pass \"%s\"", body.chars(), pass.name.chars());
    return where;
}

// The explicit texts of a motion or IK pass's expressions (Body holds a list of Expr*).
// The place is only worded for a text that fails.
template <class Body, class Expr>
void checkExplicitTexts(bool& ok, const ZaCMDPass& pass, const ZtList<Body>& bodySets)
{
    typename ZtList<Body>::ReadRange s(bodySets);
    // Both loops test ok, so a failure in the inner one ends the outer one as well.
    for (; ok && s.begin != s.end; s.begin.next()) {
        const Body& body = ZtList<Body>::cell(s.begin);
        typename ZtList<Expr*>::ReadRange e(body.exprs);
        for (; ok && e.begin != e.end; e.begin.next()) {
            const Expr* expr = ZtList<Expr*>::cell(e.begin);
            // The text of an expression that is not explicit is ignored and cannot make the check
            // fail.
            if (expr->isExplicit && !quotedTextReadsBack(expr->explicitText, true))
                reportUnwritable(ok, expr->explicitText, true, "explicit expression",
                                 bodyWhere(pass, body.targetName));
        }
    }
}

}  // namespace

// Adds

ZaCMDScalarVar* ZaCharacterMap::addGlobalScalar(const ZtStr& name, const ZaCMDChannelValue& value)
{
    // The global adds neither test for a repeated name nor call noteGlobalNames. Names added this
    // way while a ReadNamesScope is active are not in its sets, so nameTaken will not see them.
    return globalVars.addScalar(ZaCMDScalarVar(name, value));
}

ZaCMDScalarVar* ZaCharacterMap::addGlobalScalar(const ZaCMDScalarVar& variable)
{
    return globalVars.addScalar(variable);
}

ZaCMDVectorVar* ZaCharacterMap::addGlobalVector(const ZaCMDVectorVar& variable)
{
    return globalVars.addVector(variable);
}

ZaCMDVectorVar* ZaCharacterMap::addGlobalVector(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                                                const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                                const ZaCMDChannelValue& z)
{
    return globalVars.addVector(name, expression, valueType, x, y, z);
}

ZaCMDRotVar* ZaCharacterMap::addGlobalRotation(const ZaCMDRotVar& variable)
{
    return globalVars.addRotation(variable);
}

ZaCMDRotVar* ZaCharacterMap::addGlobalRotation(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                                               const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                               const ZaCMDChannelValue& z)
{
    return globalVars.addRotation(name, expression, valueType, x, y, z);
}

ZaCMDVarGroup* ZaCharacterMap::addGlobalGroup(const ZaCMDVarGroup& group)
{
    return globalVars.addGroup(group);
}

// Collections and walks

void ZaCharacterMap::collectVariables(ZtDArray<ZaCMDVarBase*>& out) const
{
    // Empties out first, unlike collectExplicitVars, which appends to what the list already holds.
    // The pointers refer to the stored variables and stay good only as long as those exist.
    out.setSize(0);
    globalVars.collectVariables(out);
    for (ZaCMDPass* item : passes)
        if (const ZaCMDVarPass* p = asVarPass(item))
            p->group.collectVariables(out);
}

void ZaCharacterMap::collectExplicitVars(ZtList<ZaCMDVarBase*>& out) const
{
    globalVars.collectExplicitVariables(out);
    for (ZaCMDPass* item : passes)
        if (const ZaCMDVarPass* p = asVarPass(item))
            p->group.collectExplicitVariables(out);
}

void ZaCharacterMap::visitVars(ZaCMDConstVarVisitor& visitor) const
{
    globalVars.visitVars(visitor);
    for (ZaCMDPass* item : passes)
        if (const ZaCMDVarPass* p = asVarPass(item))
            p->group.visitVars(visitor);
}

void ZaCharacterMap::visitVars(ZaCMDVarVisitor& visitor)
{
    ZaCMDUnconstVarVisitor adapter(visitor);
    // The adapter lets both overloads share the one const walk. This map is not const here, so
    // handing its variables to a changing visitor is legitimate.
    static_cast<const ZaCharacterMap*>(this)->visitVars(adapter);
}

// The variable passes come before the global variables here, the reverse of visitVars; a visitor
// that depends on order must allow for this.
void ZaCharacterMap::visitVarKinds(VarVisitor& visitor)
{
    for (ZaCMDPass* p : passes) {
        if (p->isVarPass())
            static_cast<ZaCMDVarPass*>(p)->group.visitVarKinds(visitor);
    }
    globalVars.visitVarKinds(visitor);
}

void ZaCharacterMap::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    for (const ZaCMDPass* p : passes) {
        if (p->isMotionPass()) {
            for (ZaCMDBodyExprs& body : static_cast<const ZaCMDMotionPass*>(p)->bodySets) {
                for (const ZaCMDMotionExpr* expr : body.exprs) {
                    expr->visitChannels(visitor);
                    // The percent channel gets a call of its own after the expression's channels;
                    // the IK branch has no such extra call.
                    visitor.visit(expr->percent);
                }
            }
        } else if (p->isIKPass()) {
            for (ZaCMDBodyIKExprs& item : static_cast<const ZaCMDIKPass*>(p)->bodySets) {
                for (ZaCMDIKExpr* item2 : item.exprs)
                    item2->visitChannels(visitor);
            }
        } else if (const ZaCMDVarPass* v = asVarPass(p)) {
            v->group.visitChannels(visitor);
        }
    }
    globalVars.visitChannels(visitor);
}

void ZaCharacterMap::visitChannels(ZaCMDChannelVisitor& visitor)
{
    ZaCMDUnconstChannelVisitor adapter(visitor);
    static_cast<const ZaCharacterMap*>(this)->visitChannels(adapter);
}

// Reading

namespace {

// A name as ZtStr's == compares it: its characters up to the first zero byte.
std::string nameKey(const ZtStr& name)
{
    // The characters must not be null, since std::string cannot be built from a null pointer.
    // collectNameKeys tests for that, and readVariable refuses a null name before it asks
    // nameTaken.
    return std::string(name.chars());
}

// Every variable name of the entry, nested groups (named or not) included, as
// ZaCMDVarGroup::findVariable finds them.
void collectNameKeys(const ZaCMDVarBase& variable, std::unordered_set<std::string>& out)
{
    // A group gives the names inside it but not its own, so a variable may bear the same name as a
    // group.
    if (const ZaCMDVarGroup* group = variable.asGroup()) {
        for (int i = 0; i < group->children.count(); ++i)
            collectNameKeys(*group->children[i], out);
    } else if (!variable.name.isNull()) {
        out.insert(nameKey(variable.name));
    }
}

}  // namespace

// Names known during a read, so that nameTaken needs a hash lookup and not a walk over the trees.
// Reading 1000 distinct ungrouped globals into an empty map by walking would take 0 + 1 + ... +
// 999 = 499500 name comparisons. Global and pass names are kept apart because nameTaken ignores
// the latter for a variable inside a pass.
struct ZaCharacterMap::ReadNames
{
    std::unordered_set<std::string> global;
    std::unordered_set<std::string> passes;
};

ZaCharacterMap::ReadNamesScope::ReadNamesScope(ZaCharacterMap& map) : map_(map), names_(new ZaCharacterMap::ReadNames)
{
    // The sets start with what the map already holds, so variables from before the read count as
    // taken too.
    collectNameKeys(map.globalVars, names_->global);
    for (ZaCMDPass* item : map.passes)
        if (const ZaCMDVarPass* p = asVarPass(item))
            collectNameKeys(p->group, names_->passes);
    // The set in force before is kept and put back by end, so scopes may be nested but must end in
    // reverse order of their creation.
    previous_ = map.readNames_;
    map.readNames_ = names_;
}

ZaCharacterMap::ReadNamesScope::~ReadNamesScope()
{
    end();
}

void ZaCharacterMap::ReadNamesScope::end()
{
    // end may be called ahead of the destructor, which calls it again; the null pointer makes that
    // second call do nothing.
    if (!names_)
        return;
    // Switched back before the delete, so the map never points at freed sets.
    map_.readNames_ = previous_;
    delete names_;
    names_ = nullptr;
}

void ZaCharacterMap::noteGlobalNames(const ZaCMDVarBase& added)
{
    // Without an active scope there is nothing to keep up to date, as nameTaken then walks the
    // groups themselves.
    if (readNames_)
        collectNameKeys(added, readNames_->global);
}

void ZaCharacterMap::notePassNames(const ZaCMDVarPass& added)
{
    if (readNames_)
        collectNameKeys(added.group, readNames_->passes);
}

// Global names are taken everywhere, pass names only for a new global. If pass "p" holds a
// variable a, then reading a global a fails, while an a in another pass is accepted. The sets and
// the walk below follow the same rule, provided the sets were kept up to date.
bool ZaCharacterMap::nameTaken(const ZtStr& name, bool inPass) const
{
    if (readNames_) {
        const std::string key = nameKey(name);
        if (readNames_->global.count(key))
            return true;
        return !inPass && readNames_->passes.count(key) > 0;
    }
    if (globalVars.hasVariable(name))
        return true;
    if (inPass)
        return false;   // other passes may repeat a pass variable's name
    for (ZaCMDPass* item : passes)
        if (const ZaCMDVarPass* p = asVarPass(item))
            if (p->group.hasVariable(name))
                return true;
    return false;
}

// Returns a new variable that the caller must delete, or null after a failure.
ZaCMDVarBase* ZaCharacterMap::readVariable(std::istream& in, bool inPass)
{
    ZtStr name;
    ZtStr type;
    ZaCMDChannelValue scalar;
    TripleValue triple;

    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "NAME")) {
            name = value;
        } else if (cmdTagIs(tag, "TYPE")) {
            type = value;
        } else if (cmdTagIs(tag, "VALUE")) {
            // The type decides how the VALUE text is parsed and the name goes into the messages,
            // so both must already be known here.
            if (name.isNull()) {
                ZtError("NAME must be specified before VALUE.");
                return nullptr;
            }
            if (type.isNull()) {
                ZtError("TYPE must be specified before VALUE.");
                return nullptr;
            }
            ZaCMDTextStream body(value.chars());
            if (type == "SCALAR") {
                readChannelValue(body, scalar, isLine, true);
            } else if (type == "VECTOR" || type == "ROTATION") {
                readTripleValue(body, triple);
            } else {
                ZtError("Unrecognized type \"%s\" for variable \"%s\".", type.chars(), name.chars());
                return nullptr;
            }
            // The results of the two readers are not used; the last status tells whether either
            // failed. The message then depends on whether the value stood on one line or in a
            // block.
            if (ZtLastStatusIsError()) {
                if (isLine)
                    ZtError("Unable to read value for %s.", tag.chars());
                else
                    ZtError("Unable to read %s section.", tag.chars());
                return nullptr;
            }
        } else {
            ZtError("Unknown keyword '%s' in VARIABLE section.", tag.chars());
            return nullptr;
        }
    }
    if (r == ZtEntryResult::Malformed)
        return nullptr;
    if (name.isNull()) {
        ZtError("No NAME specified for variable.");
        return nullptr;
    }
    if (type.isNull()) {
        ZtError("No TYPE specified for variable.");
        return nullptr;
    }
    // Needed although the VALUE branch tests the type as well: VALUE may be absent, and then the
    // type has not been compared yet. Without this test an unknown type would fall through to the
    // rotation at the end. An accepted variable without VALUE gets default channels.
    if (type != "SCALAR" && type != "VECTOR" && type != "ROTATION") {
        ZtError("Unrecognized type \"%s\" for variable \"%s\".", type.chars(), name.chars());
        return nullptr;
    }
    if (nameTaken(name, inPass)) {
        ZtError("A variable named \"%s\" occurs more than once.", name.chars());
        return nullptr;
    }
    if (type == "SCALAR")
        return new ZaCMDScalarVar(name, scalar);
    if (type == "VECTOR")
        return new ZaCMDVectorVar(name, triple.expression, triple.valueType, triple.x, triple.y, triple.z);
    return new ZaCMDRotVar(name, triple.expression, triple.valueType, triple.x, triple.y, triple.z);
}

bool ZaCharacterMap::readVariableGroup(std::istream& in, ZaCMDVarGroup& group, bool inPass)
{
    GroupDepthGuard guard;
    // The guard has already counted this call, so the outermost group is level 1, level 100 is
    // still read and level 101 is refused.
    if (groupDepth > MaxGroupDepth) {
        ZtError("VARIABLE_GROUP is nested too deeply (more than %d levels).", MaxGroupDepth);
        return false;
    }
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "DESCRIPTION")) {
            ZtStr text;
            if (!readQuotedText(value, text)) {
                ZtError("Unable to read value for DESCRIPTION.");
                return false;
            }
            group.description = text;
        } else if (cmdTagIs(tag, "NAME")) {
            group.name = value;
        } else if (cmdTagIs(tag, "VARIABLE") || cmdTagIs(tag, "VARIABLE_GROUP")) {
            // The returned bool can be ignored, as the tag is known to be one of the two accepted;
            // a failed read shows in the last status. A nested group comes back to
            // readVariableGroup through this call.
            readVariableEntry(tag, value, group, inPass);
            if (ZtLastStatusIsError())
                return false;
        } else {
            ZtError("Unknown keyword '%s' in VARIABLE_GROUP.", tag.chars());
            return false;
        }
    }
    if (r == ZtEntryResult::Malformed)
        return false;
    // NAME may be missing but DESCRIPTION may not, which matches ZaCMDVarGroup::write, where a
    // null description is an error.
    if (group.description.isNull()) {
        ZtError("No DESCRIPTION specified for VARIABLE_GROUP.");
        return false;
    }
    return true;
}

// The result says whether the tag was recognised, not whether the entry was read: a broken
// VARIABLE still returns true. Callers must test ZtLastStatusIsError after a true result.
bool ZaCharacterMap::readVariableEntry(const ZtStr& tag, const ZtStr& value, ZaCMDVarGroup& group, bool inPass)
{
    if (cmdTagIs(tag, "VARIABLE")) {
        ZaCMDTextStream body(value.chars());
        ZaCMDVarBase* variable = readVariable(body, inPass);
        if (variable) {
            // add stores a copy, so the variable that was read is deleted here, and the names are
            // taken from the stored one.
            ZaCMDVarBase* added = group.add(*variable);
            delete variable;
            // Compares addresses, so only direct additions to the document's globals are noted.
            // While a nested group is being read, group is a local one; its names are noted
            // together once the outermost group has been added.
            if (added && &group == &globalVars)
                noteGlobalNames(*added);
        }
        return true;
    }
    if (cmdTagIs(tag, "VARIABLE_GROUP")) {
        ZaCMDTextStream body(value.chars());
        // Read into a local and attached when complete, so a group that fails halfway leaves the
        // target group unchanged.
        ZaCMDVarGroup read;
        if (readVariableGroup(body, read, inPass)) {
            ZaCMDVarGroup* added = group.addGroup(read);
            if (&group == &globalVars)
                noteGlobalNames(*added);
        }
        return true;
    }
    return false;
}

// Returns nothing, so a caller has to look at the last status. Entries read before an error stay
// in the pass.
void ZaCharacterMap::readVarPass(std::istream& in, ZaCMDVarPass& pass)
{
    ZtStr tag, value;
    bool isLine;
    while (ZtNextEntry(in, tag, value, isLine) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "PASS_NAME")) {
            ZtStr text;
            if (!readQuotedText(value, text)) {
                ZtError("Unable to read value for PASS_NAME.");
                return;
            }
            pass.name = text;
            // Without this the tag would go on to readVariableEntry, which does not know it, and
            // be reported as unexpected.
            continue;
        }
        // The true marks a variable inside a pass, so its name is tested against the globals
        // alone. The names are not noted here; notePassNames takes them from a whole pass.
        if (readVariableEntry(tag, value, pass.group, true)) {
            if (ZtLastStatusIsError())
                return;
        } else {
            ZtError("Unexpected key word \"%s\".", tag.chars());
            return;
        }
    }
}

// The save check of quoted texts

bool ZaCharacterMap::checkQuotedTexts() const
{
    // Goes through the globals and then the passes in order, and stops at the first text that
    // fails.
    bool ok = true;
    checkDescriptions(ok, globalVars, ZtStr("the top-level variables"));
    ZtList<ZaCMDPass*>::ReadRange r(passes);
    for (; ok && r.begin != r.end; r.begin.next()) {
        const ZaCMDPass* p = ZtList<ZaCMDPass*>::cell(r.begin);
        // The name is checked for all kinds of pass; a pass of none of the three kinds below has
        // nothing else checked. After a failure here the calls below return without doing
        // anything, because ok is already false.
        checkQuoted(ok, p->name, false, "name", passWhere(*p));
        if (p->isMotionPass()) {
            checkExplicitTexts<ZaCMDBodyExprs, ZaCMDMotionExpr>(
                ok, *p, static_cast<const ZaCMDMotionPass*>(p)->bodySets);
        } else if (p->isIKPass()) {
            checkExplicitTexts<ZaCMDBodyIKExprs, ZaCMDIKExpr>(ok, *p, static_cast<const ZaCMDIKPass*>(p)->bodySets);
        } else if (const ZaCMDVarPass* v = asVarPass(p)) {
            checkDescriptions(ok, v->group, passWhere(*p));
        }
    }
    return ok;
}
