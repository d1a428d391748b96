#include "ZaASFNodeReader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "ZaASFNumbers.h"
#include "ZaASFText.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"

namespace {

const char* const kCofmassDelimiters = " \t\r\n";

bool isLineEnd(const char* token)
{
    return token[0] == '\0' || ZtStreamTokenizer::lineBreakToken == token;
}

bool isSectionEnd(const char* token)
{
    return ZtStreamTokenizer::endOfSectionToken == token;
}

bool sameWord(const char* token, const char* word)
{
    return ZtStr(token).compareNoCase(word) == 0;
}

bool endsWith(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// The reading state shared by the value forms: the tokenizer, the current token and
// whether it is already the next keyword (a DOF list or limits ended on it).
class NodeReader
{
public:
    NodeReader(ZtStreamTokenizer& tokenizer, const char* section)
        : tok(tokenizer), section(section), pending(false),
          version2(tokenizer.version >= 2.1f), version22(tokenizer.version >= 2.2f)
    {
        token[0] = '\0';
    }

    void next()
    {
        if (pending)
            pending = false;
        else
            tok.nextTokenSkippingNewlines(token, sizeof token);
    }

    // The error with the line prefix.
    void fail(const ZtStr& text)
    {
        ZtError(text);
        tok.prefixLineNumber(0);
    }
    void failFormat(const char* format, const char* value)
    {
        ZtStr text;
        text.format(format, value);
        fail(text);
    }
    // "<what> in <section> section." with the line prefix.
    void failIn(const char* what)
    {
        ZtStr text;
        text.format("%s in %s section.", what, section);
        fail(text);
    }

    // "<what> in <section> section" as a message names a value.
    ZtStr place(const char* what) const
    {
        ZtStr text;
        text.format("%s in %s section", what, section);
        return text;
    }

    // count numbers of the keyword, each through convert. No number gives "Invalid number."
    // and "Invalid value for <keyword> in <section> section."; a NaN or an infinity, as
    // read or converted, the not-finite message.
    template <typename Convert>
    bool readNumbers(const char* keyword, float* out, int count, Convert convert)
    {
        for (int i = 0; i < count; ++i) {
            char word[ZaASFTokenSize];
            tok.nextTokenSkippingNewlines(word, sizeof word);
            float value = 0.0f;
            if (!ZaReadLeadingFloat(word, &value)) {
                failIn((ZtStr("Invalid value for ") + keyword).chars());
                return false;
            }
            const float converted = std::isfinite(value) ? convert(value) : value;
            if (!std::isfinite(converted)) {
                fail(ZaNotFiniteMessage(word, place(keyword).chars()));
                return false;
            }
            out[i] = converted;
        }
        return true;
    }
    bool readNumbers(const char* keyword, float* out, int count)
    {
        return readNumbers(keyword, out, count, [](float v) { return v; });
    }
    // An id of 1 or more.
    bool readId(int* id)
    {
        char word[ZaASFTokenSize];
        tok.nextTokenSkippingNewlines(word, sizeof word);
        int value = 0;
        if (!ZaReadLeadingInt(word, &value) || value < 1)
            return false;
        *id = value;
        return true;
    }
    ZtStr readName()
    {
        char word[ZaASFTokenSize];
        tok.nextTokenSkippingNewlines(word, sizeof word);
        return ZtStr(word);
    }
    // An axis order; empty after its message (with the line prefix).
    ZtArray<int> readAxisOrder(const char* what)
    {
        char word[ZaASFTokenSize];
        tok.nextTokenSkippingNewlines(word, sizeof word);
        ZtArray<int> order = ZaParseAxisOrder(word, what);
        if (order.count() != 3)
            tok.prefixLineNumber(0);
        return order;
    }

    bool readCofmass(ZaASFNode& node);
    bool readConstLine(ZaASFNode& node);
    bool readAttrLine(ZaASFNode& node);
    bool readDofs(ZaASFNode& node, const char* failure);

    ZtStreamTokenizer& tok;
    const char* section;
    char token[ZaASFTokenSize];
    bool pending;
    bool version2;
    bool version22;
};

bool NodeReader::readCofmass(ZaASFNode& node)
{
    ZtStr rest;
    if (!tok.readRestOfLine(rest, false)) {
        failIn("Unable to read value for cofmass");
        return false;
    }
    ZtStatusMark mark;
    node.readCofmass(section, rest);
    if (mark.failed()) {
        tok.prefixLineNumber(0);
        return false;
    }
    return true;
}

// Quoted boolean texts: exact lower case.
bool booleanWord(const ZtStr& text, bool* value)
{
    if (text == "true" || text == "yes" || text == "on") {
        *value = true;
        return true;
    }
    if (text == "false" || text == "no" || text == "off") {
        *value = false;
        return true;
    }
    return false;
}

bool NodeReader::readConstLine(ZaASFNode& node)
{
    char name[ZaASFTokenSize];
    char value[ZaASFTokenSize];
    for (;;) {
        tok.nextToken(name, sizeof name);
        if (isLineEnd(name))
            return true;
        tok.nextToken(value, sizeof value);
        if (isLineEnd(value)) {
            failFormat("No value given for constant \"%s\".", name);
            return false;
        }
        ZaASFConst* existing = node.findConst(name);
        ZtStr text;
        if (value[0] == '"') {
            const size_t n = std::strlen(value);
            if (n < 2 || value[n - 1] != '"') {
                fail("Expected closing '\"'.");
                return false;
            }
            ZtStr quoted(value + 1, static_cast<int>(n - 2));
            bool flag = false;
            if (existing && existing->isString()) {
                static_cast<ZaASFStrConst*>(existing)->value = quoted;
            } else if (existing && existing->isBoolean()) {
                if (!booleanWord(quoted, &flag)) {
                    text.format("Invalid boolean value \"%s\" for \"%s\".", quoted.chars(), name);
                    fail(text);
                    return false;
                }
                static_cast<ZaASFBooleanConst*>(existing)->value = flag;
            } else if (existing) {
                failFormat("Constant \"%s\" is given two different types of values.", name);
                return false;
            } else if (endsWith(name, ".overridable")) {
                if (!booleanWord(quoted, &flag)) {
                    text.format("Invalid boolean value \"%s\" for \"%s\".", quoted.chars(), name);
                    fail(text);
                    return false;
                }
                node.consts.append(new ZaASFBooleanConst(name, flag));
            } else {
                node.consts.append(new ZaASFStrConst(name, quoted));
            }
            continue;
        }

        if (endsWith(name, ".type")) {
            failFormat("Expected double quoted string value for constant \"%s\".", name);
            return false;
        }
        float number = 0.0f;
        if (!ZtStr(value).toFloat(&number, true)) {
            failFormat("Invalid floating point value given for constant \"%s\".", name);
            return false;
        }
        if (!std::isfinite(number)) {
            ZtStr what;
            what.format("constant \"%s\"", name);
            fail(ZaNotFiniteMessage(value, what.chars()));
            return false;
        }
        if (existing && existing->isBoolean()) {
            static_cast<ZaASFBooleanConst*>(existing)->value = number != 0.0f;
        } else if (existing && existing->isFloat()) {
            static_cast<ZaASFFloatConst*>(existing)->value = number;
        } else if (existing) {
            failFormat("Constant \"%s\" is given two different types of values.", name);
            return false;
        } else if (endsWith(name, ".overridable")) {
            node.consts.append(new ZaASFBooleanConst(name, number != 0.0f));
        } else {
            node.consts.append(new ZaASFFloatConst(name, number));
        }
    }
}

bool NodeReader::readAttrLine(ZaASFNode& node)
{
    char name[ZaASFTokenSize];
    for (;;) {
        tok.nextToken(name, sizeof name);
        if (isLineEnd(name))
            return true;
        if (node.findAttr(name)) {
            failFormat("Duplicate attribute name \"%s\".", name);
            return false;
        }
        node.attrs.append(new ZaASFAttr(name));
    }
}

// The DOF list into the node; the word that ended it is the next keyword. failure is the
// keyword's message after the list's own.
bool NodeReader::readDofs(ZaASFNode& node, const char* failure)
{
    ZtStatusMark mark;
    ZaReadASFDofList(tok, node.dofs, token);
    if (mark.failed()) {
        ZtError(ZtStr(failure));
        return false;
    }
    pending = true;
    return true;
}

// Keyword descriptions: the word, the first version that has it (0: all), the message of
// a second occurrence (null: may repeat), whether it belongs to the data that id and name
// must precede, and the message when it comes before the name (null: no such rule).
struct Keyword
{
    const char* word;
    float minVersion;
    const char* duplicate;
    bool afterIdAndName;
    const char* beforeName;
};

int findKeyword(const Keyword* table, int count, const char* token, float version)
{
    for (int i = 0; i < count; ++i)
        if (version >= table[i].minVersion && sameWord(token, table[i].word))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
// :root

enum RootKey { R_Id, R_Name, R_Axis, R_Bodymass, R_Cofmass, R_Rotorder, R_Order, R_Position,
               R_Orientation, R_Const, R_Attr, R_Scale, R_Count };

const Keyword kRootKeys[R_Count] = {
    {"id", 2.1f, "Duplicate id specification in :root section.", false, nullptr},
    {"name", 2.1f, "Duplicate name specification in :root section.", false, nullptr},
    {"axis", 0.0f, "Duplicate axis keyword in :root section.", true, nullptr},
    {"bodymass", 0.0f, "Duplicate bodymass specification in :root section.", false,
     "Bodymass defined before name in :root section."},
    {"cofmass", 0.0f, "Duplicate cofmass specification in :root section.", false,
     "Cofmass defined before name in :root section."},
    {"rotorder", 2.1f, "Duplicate rotorder keyword in :root section.", true, nullptr},
    {"order", 0.0f, "Duplicate order keyword in :root section.", true, nullptr},
    {"position", 0.0f, "Duplicate position keyword in :root section.", true, nullptr},
    {"orientation", 0.0f, "Duplicate orientation keyword in :root section.", true, nullptr},
    {"const", 2.1f, nullptr, false, nullptr},
    {"attr", 2.1f, nullptr, false, nullptr},
    {"scale", 2.2f, "Duplicate scale keyword in :root section.", true, nullptr},
};

}  // namespace

void ZaReadASFRoot(ZtStreamTokenizer& tokenizer, ZaASFDocument& document, ZaASFRoot& root)
{
    NodeReader r(tokenizer, ":root");
    bool seen[R_Count] = {};
    bool laterData = false;
    const ZaASFUnits length = document.lengthUnitsOrDefault();
    auto toInches = [&](float v) { return length.lengthToInches(v); };
    auto toRadians = [&](float v) { return document.angleToRadians(v); };
    for (;;) {
        r.next();
        if (r.token[0] == '\0') {
            r.fail("Unexpected end of input.");
            return;
        }
        if (isSectionEnd(r.token))
            break;
        const int key = findKeyword(kRootKeys, R_Count, r.token, tokenizer.version);
        if (key < 0) {
            r.failFormat("Unexpected '%s' encountered in :root section.", r.token);
            return;
        }
        const Keyword& k = kRootKeys[key];
        if (k.duplicate && seen[key]) {
            r.fail(k.duplicate);
            return;
        }
        if (key == R_Id && laterData) {
            r.fail("The id must come before all other data except name in :root section.");
            return;
        }
        if (key == R_Name && laterData) {
            r.fail("Name must come before all other attributes except id in :root section.");
            return;
        }
        if (k.beforeName && !seen[R_Name]) {
            r.fail(k.beforeName);
            return;
        }
        seen[key] = true;
        laterData = laterData || k.afterIdAndName;

        float v[3];
        switch (key) {
        case R_Id:
            if (!r.readId(&root.id)) {
                r.fail("Invalid value for \"id\" in :root section.");
                return;
            }
            break;
        case R_Name:
            root.name = r.readName();
            break;
        case R_Axis: {
            ZtArray<int> order = r.readAxisOrder("axis");
            if (order.count() != 3)
                return;
            root.axis = order;
            break;
        }
        case R_Bodymass:
            if (!r.readNumbers("bodymass", &root.bodymass, 1))
                return;
            break;
        case R_Cofmass:
            if (!r.readCofmass(root))
                return;
            break;
        case R_Rotorder: {
            if (seen[R_Order]) {
                r.fail("The \"rotorder\" cannot be specified after \"order\" in :root section.");
                return;
            }
            ZtArray<int> order = r.readAxisOrder("rotorder");
            if (order.count() != 3)
                return;
            root.rotorder = order;
            break;
        }
        case R_Order:
            if (!r.readDofs(root, "Unable to read order in :root section."))
                return;
            if (root.rotorder.count() == 3 &&
                !ZaASFRotationOrderFits(root.dofs.rotationOrder(), root.rotorder)) {
                r.fail("The \"order\" conflicts with \"rotorder\" in :root section.");
                return;
            }
            break;
        case R_Position:
            if (!r.readNumbers("position", v, 3, toInches))
                return;
            root.position = ZtPoint(v[0], v[1], v[2]);
            break;
        case R_Orientation:
            if (!r.readNumbers("orientation", v, 3, toRadians))
                return;
            for (int i = 0; i < 3; ++i)
                root.orientation[i] = v[i];
            break;
        case R_Const:
            if (!r.readConstLine(root))
                return;
            break;
        case R_Attr:
            if (!r.readAttrLine(root))
                return;
            break;
        case R_Scale:
            if (!r.readNumbers("scale", v, 3))
                return;
            for (int i = 0; i < 3; ++i)
                root.scale[i] = v[i];
            break;
        }
    }

    if (r.version2)
        root.addImplicitTypeConsts();
    if (!seen[R_Axis]) {
        ZtError("No 'axis' specified in :root section.");
        return;
    }
    if (!seen[R_Order])
        ZtError("No 'order' specified in :root section.");
}

// ---------------------------------------------------------------------------------------
// :bonedata

namespace {

enum BoneKey { B_Id, B_Name, B_Direction, B_Length, B_Axis, B_Bodymass, B_Cofmass, B_Rotorder,
               B_Dof, B_Limits, B_Const, B_Attr, B_ParentScale, B_End, B_Count };

const Keyword kBoneKeys[B_Count] = {
    {"id", 0.0f, "Duplicate id specification in :bonedata section.", false, nullptr},
    {"name", 0.0f, "Duplicate name specification in :bonedata section.", false, nullptr},
    {"direction", 0.0f, "Duplicate direction specification in :bonedata section.", true,
     "Direction specification defined before name in :bonedata section."},
    {"length", 0.0f, "Duplicate length specification in :bonedata section.", true,
     "Length specification defined before name in :bonedata section."},
    {"axis", 0.0f, "Duplicate axis specification in :bonedata section.", true,
     "Axis defined before name in :bonedata section."},
    {"bodymass", 0.0f, "Duplicate bodymass specification in :bonedata section.", true,
     "Bodymass defined before name in :bonedata section."},
    {"cofmass", 0.0f, "Duplicate cofmass specification in :bonedata section.", true,
     "Cofmass defined before name in :bonedata section."},
    {"rotorder", 2.1f, "Duplicate rotorder keyword in :bonedata section.", true, nullptr},
    {"dof", 0.0f, "Duplicate dof specification in :bonedata section.", true,
     "Dof defined before name in :bonedata section."},
    {"limits", 0.0f, "Duplicate limits specification in :bonedata section.", true,
     "Limits defined before name in :bonedata section."},
    {"const", 2.1f, nullptr, false, nullptr},
    {"attr", 2.1f, nullptr, false, nullptr},
    {"parent-scale-compensate", 2.2f, nullptr, false, nullptr},
    {"end", 0.0f, nullptr, false, nullptr},
};

// "-inf", "inf" (whole words, any case) or a leading number.
bool readLimitValue(const char* token, float* value, ZtStatusChain& chain)
{
    if (sameWord(token, "-inf")) {
        *value = -FLT_MAX;
        return true;
    }
    if (sameWord(token, "inf")) {
        *value = FLT_MAX;
        return true;
    }
    return ZaReadLeadingFloat(token, value, chain);
}

// Limit pairs for the entries without group, in order. A token that is no limit value
// ends them and is left as the next keyword.
bool readLimits(NodeReader& r, ZaASFBone& bone, const ZaASFDocument& document)
{
    const ZaASFUnits length = document.lengthUnitsOrDefault();
    std::vector<ZaASFDofEntry*>& entries = bone.dofs.entries;
    size_t next = 0;
    auto skipGrouped = [&]() {
        while (next < entries.size() && entries[next]->group)
            ++next;
    };
    skipGrouped();
    char upperToken[ZaASFTokenSize];
    for (;;) {
        r.tok.nextTokenSkippingNewlines(r.token, sizeof r.token);
        float lower = 0.0f;
        ZtStatusChain quiet;
        if (!readLimitValue(r.token, &lower, quiet)) {
            r.pending = true;
            return true;
        }
        if (!std::isfinite(lower)) {
            r.fail(ZaNotFiniteMessage(r.token, r.place("limits").chars()));
            return false;
        }
        r.tok.nextTokenSkippingNewlines(upperToken, sizeof upperToken);
        float upper = 0.0f;
        if (!readLimitValue(upperToken, &upper, ZtGlobalStatus())) {
            r.fail("Invalid value for upper limit in :bonedata section.");
            return false;
        }
        if (!std::isfinite(upper)) {
            r.fail(ZaNotFiniteMessage(upperToken, r.place("limits").chars()));
            return false;
        }
        if (lower > upper) {
            r.fail("Lower limit greater than upper limit in :bonedata section.");
            return false;
        }
        if (next >= entries.size()) {
            r.fail("Too many limits specified in :bonedata section.");
            return false;
        }
        ZaASFDofEntry* e = entries[next];
        auto convert = [&](float v) {
            if (v == -FLT_MAX || v == FLT_MAX)
                return v;
            return ZaASFIsRotationDof(e->type) ? document.angleToRadians(v) : length.lengthToInches(v);
        };
        const float min = convert(lower);
        const float max = convert(upper);
        if (!std::isfinite(min) || !std::isfinite(max)) {
            r.fail(ZaNotFiniteMessage(std::isfinite(min) ? upperToken : r.token, r.place("limits").chars()));
            return false;
        }
        e->min = min;
        e->max = max;
        ++next;
        skipGrouped();
    }
}

bool readParentScaleCompensate(NodeReader& r, ZaASFBone& bone)
{
    char word[ZaASFTokenSize];
    r.tok.nextToken(word, sizeof word);
    if (isLineEnd(word)) {
        r.fail("No value given for parent-scale-compensate.");
        return false;
    }
    bool value = false;
    if (!ZtStr(word).toBool(&value)) {
        r.failFormat("Invalid value '%s' for parent-scale-compensate.", word);
        return false;
    }
    r.tok.nextToken(word, sizeof word);
    if (!isLineEnd(word)) {
        r.failFormat("Unexpected '%s' after value for parent-scale-compensate.", word);
        return false;
    }
    bone.parentScaleCompensate = value;
    return true;
}

}  // namespace

void ZaReadASFBoneData(ZtStreamTokenizer& tokenizer, ZtDArray<ZaASFRoot*>& roots,
                       ZtDArray<ZaASFBone*>& bones, const ZaASFDocument& document)
{
    NodeReader r(tokenizer, ":bonedata");
    const ZaASFUnits length = document.lengthUnitsOrDefault();
    auto toInches = [&](float v) { return length.lengthToInches(v); };
    auto toRadians = [&](float v) { return document.angleToRadians(v); };
    std::set<ZtStr> finishedNames;
    std::set<int> finishedIds;
    int finished = 0;

    std::unique_ptr<ZaASFBone> bone;
    bool seen[B_Count] = {};
    bool laterData = false;
    for (;;) {
        r.next();
        if (isSectionEnd(r.token)) {
            if (bone)
                r.fail("Expected 'end' keyword in :bonedata section.");
            return;
        }
        if (!bone) {
            if (sameWord(r.token, "begin")) {
                bone.reset(new ZaASFBone);
                for (bool& s : seen)
                    s = false;
                laterData = false;
            } else if (sameWord(r.token, "end")) {
                r.fail("Unexpected 'end' encountered in :bonedata section.");
                return;
            } else {
                r.fail("Data specified outside of begin/end pair in :bonedata section.");
                return;
            }
            continue;
        }
        if (sameWord(r.token, "begin")) {
            r.fail("Expected 'end' keyword in :bonedata section.");
            return;
        }
        const int key = findKeyword(kBoneKeys, B_Count, r.token, tokenizer.version);
        if (key < 0) {
            r.failFormat("Unexpected '%s' encountered in :bonedata section.", r.token);
            return;
        }
        const Keyword& k = kBoneKeys[key];
        if (key == B_Dof && seen[B_Limits]) {
            r.fail("Limits defined before dof in :bonedata section.");
            return;
        }
        if (k.duplicate && seen[key]) {
            r.fail(k.duplicate);
            return;
        }
        if (key == B_Id && laterData) {
            r.fail("The id must come before all other data except name in :bonedata section.");
            return;
        }
        if (key == B_Name && laterData) {
            r.fail("Name must come before all other attributes except id in the :bonedata section.");
            return;
        }
        if (k.beforeName && !seen[B_Name]) {
            r.fail(k.beforeName);
            return;
        }
        seen[key] = true;
        laterData = laterData || k.afterIdAndName;

        ZaASFBone& b = *bone;
        float v[3];
        ZtStr text;
        switch (key) {
        case B_Id:
            if (!r.readId(&b.id)) {
                r.fail("Invalid value for 'id' in :bonedata section.");
                return;
            }
            if (finishedIds.count(b.id)) {
                text.format("Multiple bones have id %d.", b.id);
                r.fail(text);
                return;
            }
            for (int i = 0; i < roots.count(); ++i)
                if (roots[i]->id == b.id) {
                    text.format("A root uses id %d.", b.id);
                    r.fail(text);
                    return;
                }
            break;
        case B_Name: {
            ZtStr name = r.readName();
            b.name = name;
            for (int i = 0; i < roots.count(); ++i)
                if (roots[i]->name && *roots[i]->name == name) {
                    r.failFormat("A bone cannot have the same name, \"%s\", as a root.", name.chars());
                    return;
                }
            if (finishedNames.count(name)) {
                r.failFormat("More than one bone is named \"%s\".", name.chars());
                return;
            }
            break;
        }
        case B_Direction:
            if (!r.readNumbers("direction", v, 3))
                return;
            b.direction = ZtPoint(v[0], v[1], v[2]);
            break;
        case B_Length:
            if (!r.readNumbers("length", &b.length, 1, toInches))
                return;
            break;
        case B_Axis: {
            if (!r.readNumbers("axis", v, 3, toRadians))
                return;
            for (int i = 0; i < 3; ++i)
                b.axisAngles[i] = v[i];
            ZtArray<int> order = r.readAxisOrder("axis orient order");
            if (order.count() != 3)
                return;
            b.axisOrder = order;
            break;
        }
        case B_Bodymass:
            if (!r.readNumbers("bodymass", &b.bodymass, 1))
                return;
            break;
        case B_Cofmass:
            if (!r.readCofmass(b))
                return;
            break;
        case B_Rotorder: {
            if (seen[B_Dof]) {
                r.fail("The \"rotorder\" cannot be specified after \"dof\" in :bonedata section.");
                return;
            }
            ZtArray<int> order = r.readAxisOrder("rotorder");
            if (order.count() != 3)
                return;
            b.rotorder = order;
            break;
        }
        case B_Dof:
            if (!r.readDofs(b, "Unable to read dof in :bonedata section.")) {
                tokenizer.prefixLineNumber(0);
                return;
            }
            if (b.rotorder.count() == 3 && !ZaASFRotationOrderFits(b.dofs.rotationOrder(), b.rotorder)) {
                r.fail("The \"dof\" order conflicts with \"rotorder\" in :bonedata section.");
                return;
            }
            break;
        case B_Limits:
            if (!seen[B_Dof]) {
                r.fail("Limits defined without the definition of dof in :bonedata section.");
                return;
            }
            if (!readLimits(r, b, document))
                return;
            break;
        case B_Const:
            if (!r.readConstLine(b))
                return;
            break;
        case B_Attr:
            if (!r.readAttrLine(b))
                return;
            break;
        case B_ParentScale:
            if (!readParentScaleCompensate(r, b))
                return;
            break;
        case B_End: {
            const char* missing = !seen[B_Name] ? "Name undefined in :bonedata section."
                                : !seen[B_Direction] ? "Direction undefined in :bonedata section."
                                : !seen[B_Length] ? "Length undefined in :bonedata section."
                                : !seen[B_Axis] ? "Axis undefined in :bonedata section."
                                : nullptr;
            if (missing) {
                r.fail(missing);
                return;
            }
            ++finished;
            if (finished % 10 == 0 && ZtCheckCanceled()) {
                tokenizer.prefixLineNumber(0);
                return;
            }
            if (r.version2)
                b.addImplicitTypeConsts();
            finishedNames.insert(b.nameOrNull());
            if (b.id > 0)
                finishedIds.insert(b.id);
            bones.append(bone.release());
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Shared forms

void ZaReadASFDofList(ZtStreamTokenizer& tokenizer, ZaASFDofList& list, char* token)
{
    const bool scales = tokenizer.version >= 2.2f;
    for (;;) {
        tokenizer.nextTokenSkippingNewlines(token, ZaASFTokenSize);
        const int type = ZaASFDofTypeFromName(token, scales);
        if (type == 0)
            return;
        if (list.indexOf(type) >= 0) {
            ZtError("Dof '%s' specified more than once.", ZaASFDofName(type));
            tokenizer.prefixLineNumber(0);
            return;
        }
        list.append(type);
    }
}

bool ZaASFRotationOrderFits(const ZtDArray<int>& rotationOrder, const ZtDArray<int>& rotorder)
{
    if (rotorder.count() != 3)
        return true;
    int from = 0;
    for (int i = 0; i < rotationOrder.count(); ++i) {
        int found = -1;
        for (int p = from; p < 3; ++p)
            if (rotorder[p] == rotationOrder[i]) {
                found = p;
                break;
            }
        if (found < 0)
            return false;
        from = found;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Centre of mass

void ZaASFNode::readCofmass(const ZtStr& sectionName, const ZtStr& text)
{
    float values[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    ZtStr rest(text.isNull() ? "" : text.chars());
    for (;;) {
        ZtStr piece = rest.takeToken(kCofmassDelimiters);
        if (piece.isNull())
            break;
        float value = 0.0f;
        if (!piece.toFloat(&value, true)) {
            ZtError("Unable to read value for cofmass in %s section.", sectionName.chars());
            return;
        }
        if (!std::isfinite(value)) {
            ZtStr what;
            what.format("cofmass in %s section", sectionName.chars());
            ZtError(ZaNotFiniteMessage(piece.chars(), what.chars()));
            return;
        }
        if (count < 3)
            values[count] = value;
        ++count;
    }
    if (count == 1) {
        cofmassValue = values[0];
    } else if (count == 3) {
        cofmass = ZtPoint(values[0], values[1], values[2]);
    } else {
        ZtError("Expecting one or three values for cofmass in %s section.", sectionName.chars());
    }
}
