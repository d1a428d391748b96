/*
 * Reads the :root and :bonedata sections word by word into nodes, converting lengths to inches and
 * angles to radians. Each section loop fetches a word, looks it up in a keyword table filtered by
 * file version, checks the rules of repetition and order, and calls the reader for its value. The
 * first failure posts a message and ends the section; the entry points return nothing, so callers
 * learn of it from the status chain. DOF lists and limits find their end by reading one word too
 * far, which is kept and served as the next keyword.
 */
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

// The empty token counts as a line end, so a const or attr line cut off by the end of input closes
// normally and the section loop then meets the empty token itself.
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

// The length test comes first so that the pointer does not step before the text: "x" is shorter
// than ".type" and is refused at once.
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

    // Serves the kept word once before reading on. After "dof rx ry limits" the list reader stops
    // on "limits" and sets pending; this call then leaves token as it is, and the loop handles
    // "limits" as a keyword.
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
        // The message has to be posted before the prefix, which goes onto an error already on the
        // chain.
        ZtError(text);
        tok.prefixLineNumber(0);
    }
    void failFormat(const char* format, const char* value)
    {
        // The format must hold exactly one %s, as value is the single argument.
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
        // Line breaks are skipped before each number, so the three values of a position may stand
        // on separate lines.
        for (int i = 0; i < count; ++i) {
            char word[ZaASFTokenSize];
            tok.nextTokenSkippingNewlines(word, sizeof word);
            float value = 0.0f;
            if (!ZaReadLeadingFloat(word, &value)) {
                failIn((ZtStr("Invalid value for ") + keyword).chars());
                return false;
            }
            // The value is tested again after conversion, since a large finite number can overflow
            // when scaled. A value that is not finite skips convert and fails the test below.
            const float converted = std::isfinite(value) ? convert(value) : value;
            if (!std::isfinite(converted)) {
                fail(ZaNotFiniteMessage(word, place(keyword).chars()));
                return false;
            }
            // Written one by one: a bad third number leaves the first two stored. Readers of three
            // values therefore pass a local array and copy it to the node after success.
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
        // Zero is refused because an id of 0 in a node means that none was given. *id is left
        // alone on failure.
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
    // An axis order; empty after its message (with the line prefix). With unreadable, an
    // error newest on the chain once the value is read fails with that message.
    ZtArray<int> readAxisOrder(const char* what, const char* unreadable = nullptr)
    {
        char word[ZaASFTokenSize];
        tok.nextTokenSkippingNewlines(word, sizeof word);
        // Tested before parsing, so the caller's message appears in place of the one about a
        // malformed order.
        if (unreadable && ZtLastStatusIsError()) {
            fail(unreadable);
            return ZtArray<int>();
        }
        ZtArray<int> order = ZaParseAxisOrder(word, what);
        // ZaParseAxisOrder has posted its own message by now; this only adds the line to it.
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
    // Must hold ZaASFTokenSize characters, because ZaReadASFDofList writes into it up to that
    // size.
    char token[ZaASFTokenSize];
    bool pending;
    // True from version 2.1 on; the sections then add the implicit type constants to a finished
    // node.
    bool version2;
    bool version22;
};

bool NodeReader::readCofmass(ZaASFNode& node)
{
    // Takes the whole rest of the line, as the number of values, one or three, decides what they
    // mean.
    ZtStr rest;
    if (!tok.readRestOfLine(rest, false)) {
        failIn("Unable to read value for cofmass");
        return false;
    }
    // The node's method returns nothing, so the mark tells whether it posted an error. The line
    // prefix is added here, since that method does not know the tokenizer.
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

// Reads pairs of name and value up to the line end, so one line may hold several constants. Quotes
// decide the kind: speed 1.5 makes a float constant, label "a" a string constant. A name already
// present keeps its object and gets the new value, provided the kind fits. Pairs stored before a
// failing one stay in the node.
bool NodeReader::readConstLine(ZaASFNode& node)
{
    char name[ZaASFTokenSize];
    char value[ZaASFTokenSize];
    for (;;) {
        tok.nextToken(name, sizeof name);
        if (isLineEnd(name))
            return true;
        // Does not skip line breaks, so the value must be on the same line as its name.
        tok.nextToken(value, sizeof value);
        if (isLineEnd(value)) {
            failFormat("No value given for constant \"%s\".", name);
            return false;
        }
        ZaASFConst* existing = node.findConst(name);
        ZtStr text;
        if (value[0] == '"') {
            const size_t n = std::strlen(value);
            // The length test catches a lone quote, which would otherwise pass as both the opening
            // and the closing one.
            if (n < 2 || value[n - 1] != '"') {
                fail("Expected closing '\"'.");
                return false;
            }
            // Drops both quotes: "abc" has 5 characters with them, and 3 are taken from the second
            // on. An empty pair gives a text of length 0.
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
                // What remains is a constant that is neither string nor boolean, such as a float;
                // quoted text does not change its kind.
                failFormat("Constant \"%s\" is given two different types of values.", name);
                return false;
            } else if (endsWith(name, ".overridable")) {
                // A new ".overridable" constant is made boolean even from quoted text, because
                // ZaASFNode::isOverridable ignores other kinds.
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

        // The type queries of a node read the text of string constants only, so a bare word or
        // number is refused here.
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
        // A bare number sets an existing boolean constant: 0 is false, any other value true.
        if (existing && existing->isBoolean()) {
            static_cast<ZaASFBooleanConst*>(existing)->value = number != 0.0f;
        } else if (existing && existing->isFloat()) {
            static_cast<ZaASFFloatConst*>(existing)->value = number;
        } else if (existing) {
            // An existing string constant does not take a bare number.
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
        // Looks through all attributes of the node, so a name repeated on a later attr line is
        // refused too.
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
    // ZaReadASFDofList returns nothing; the mark shows whether it posted an error.
    ZtStatusMark mark;
    ZaReadASFDofList(tok, node.dofs, token);
    if (mark.failed()) {
        // Posted without a line prefix; readDofKeyword adds one where the section's texts ask for
        // it.
        ZtError(ZtStr(failure));
        return false;
    }
    // The list ended on a word that is no DOF name, and that word is still in token. Without this
    // flag next() would overwrite it and a keyword would be lost.
    pending = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Keywords of a node section

// The keyword tables of both sections begin with id and name.
const int kIdKey = 0;
const int kNameKey = 1;
// The size of NodeSection::seen; the assertions after the two tables keep both within it.
const int kMaxKeys = 16;

// A keyword: the word, the first version that has it (0: all), the message of a second
// occurrence (null: may repeat), whether it belongs to the data that id and name must
// precede, the message when it comes after that data (id and name only), the message when
// it comes before the name (null: no such rule), and the reader of its value, false after
// its message.
template <class Section>
struct Keyword
{
    const char* word;
    float minVersion;
    const char* duplicate;
    bool afterIdAndName;
    const char* afterData;
    const char* beforeName;
    bool (*read)(Section&);
};

// What the two sections say differently about their DOF list: the message after the
// list's own (with the line prefix or not), when it does not fit the rotorder, and when a
// rotorder follows it.
struct DofListTexts
{
    const char* failure;
    bool failureLine;
    const char* conflict;
    const char* rotorderAfter;
};

// One :root or :bonedata section being read: the value forms, the document's units, the
// keywords the open node has had and whether data that id and name precede came yet.
struct NodeSection : NodeReader
{
    NodeSection(ZtStreamTokenizer& tokenizer, const char* sectionName, const ZaASFDocument& doc)
        : NodeReader(tokenizer, sectionName), document(doc), length(doc.lengthUnitsOrDefault())
    {
        startNode();
    }

    // Has to run for each node: the marks of one bone would otherwise make the next bone's
    // keywords look like duplicates.
    void startNode()
    {
        for (bool& s : seen)
            s = false;
        laterData = false;
    }
    float toInches(float v) const { return length.lengthToInches(v); }
    float toRadians(float v) const { return document.angleToRadians(v); }

    const ZaASFDocument& document;
    // Taken from the document when the section starts, so the length units must be settled by
    // then; angles ask the document at each conversion.
    const ZaASFUnits length;
    // Indexed by a keyword's place in its section's table.
    bool seen[kMaxKeys];
    bool laterData;
};

// The keyword in token among those of the tokenizer's version; -1 after the message
// unexpected, formatted with the token.
template <class Section, int N>
int findKeyword(Section& s, const Keyword<Section> (&table)[N], const char* unexpected)
{
    // A keyword newer than the file is treated as an unknown word: "scale" in a 2.1 :root section
    // gives the unexpected message.
    for (int i = 0; i < N; ++i)
        if (s.tok.version >= table[i].minVersion && sameWord(s.token, table[i].word))
            return i;
    s.failFormat(unexpected, s.token);
    return -1;
}

// The rules of repetition and order, then the value; false after the message.
template <class Section>
bool readKeyword(Section& s, const Keyword<Section>& k, int key)
{
    // The first rule broken gives the message: repetition, then coming too late, then coming
    // before the name. In :root, "axis" sets laterData, so an "id" after it is refused with its
    // afterData text.
    const char* refused = k.duplicate && s.seen[key] ? k.duplicate
                        : k.afterData && s.laterData ? k.afterData
                        : k.beforeName && !s.seen[kNameKey] ? k.beforeName
                        : nullptr;
    if (refused) {
        s.fail(refused);
        return false;
    }
    // Marked before the value is read; this does no harm on failure, because a false result ends
    // the whole section.
    s.seen[key] = true;
    s.laterData = s.laterData || k.afterIdAndName;
    return k.read(s);
}

// The keywords both sections read alike, into the section's node.

template <class Section>
bool readBodymass(Section& s)
{
    return s.readNumbers("bodymass", &s.node->bodymass, 1);
}

template <class Section>
bool readCofmassLine(Section& s)
{
    return s.readCofmass(*s.node);
}

template <class Section>
bool readConsts(Section& s)
{
    return s.readConstLine(*s.node);
}

template <class Section>
bool readAttrs(Section& s)
{
    return s.readAttrLine(*s.node);
}

template <class Section>
bool readRotorder(Section& s)
{
    // The check of the two orders against each other runs when the DOF list is read, so a rotorder
    // coming later would escape it.
    if (s.seen[Section::dofKey]) {
        s.fail(Section::dofTexts.rotorderAfter);
        return false;
    }
    ZtArray<int> order = s.readAxisOrder("rotorder", "Unable to read value for rotorder.");
    if (order.count() != 3)
        return false;
    s.node->rotorder = order;
    return true;
}

template <class Section>
bool readDofKeyword(Section& s)
{
    if (!s.readDofs(*s.node, Section::dofTexts.failure)) {
        // The sections differ here: :bonedata puts the line on this message, :root does not.
        if (Section::dofTexts.failureLine)
            s.tok.prefixLineNumber(0);
        return false;
    }
    ZaASFNode& node = *s.node;
    // Checked only when a rotorder was given. With rotorder 1 2 3 a list rx rz fits, while rz rx
    // is refused.
    if (node.rotorder.count() == 3 && !ZaASFRotationOrderFits(node.dofs.rotationOrder(), node.rotorder)) {
        s.fail(Section::dofTexts.conflict);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// :root

enum RootKey { R_Id, R_Name, R_Axis, R_Bodymass, R_Cofmass, R_Rotorder, R_Order, R_Position,
               R_Orientation, R_Const, R_Attr, R_Scale, R_Count };

// The node belongs to the caller and is only pointed to. BoneSection holds its node in a
// unique_ptr under the same name, which lets the shared templates write s.node for both.
struct RootSection : NodeSection
{
    RootSection(ZtStreamTokenizer& tokenizer, const ZaASFDocument& doc, ZaASFRoot& root)
        : NodeSection(tokenizer, ":root", doc), node(&root)
    {
    }

    // Read by readRotorder and readDofKeyword through the section type, so each section type used
    // with them must define dofKey and dofTexts.
    static constexpr int dofKey = R_Order;
    static constexpr DofListTexts dofTexts = {
        "Unable to read order in :root section.", false,
        "The \"order\" conflicts with \"rotorder\" in :root section.",
        "The \"rotorder\" cannot be specified after \"order\" in :root section."};

    ZaASFRoot* node;
};

bool readRootId(RootSection& s)
{
    if (s.readId(&s.node->id))
        return true;
    s.fail("Invalid value for \"id\" in :root section.");
    return false;
}

bool readRootName(RootSection& s)
{
    s.node->name = s.readName();
    return true;
}

bool readRootAxis(RootSection& s)
{
    ZtArray<int> order = s.readAxisOrder("axis", "Unable to read value for axis.");
    if (order.count() != 3)
        return false;
    s.node->axis = order;
    return true;
}

bool readPosition(RootSection& s)
{
    // A local array, so a bad number leaves the root's position as it was.
    float v[3];
    if (!s.readNumbers("position", v, 3, [&s](float x) { return s.toInches(x); }))
        return false;
    s.node->position = ZtPoint(v[0], v[1], v[2]);
    return true;
}

bool readOrientation(RootSection& s)
{
    float v[3];
    // With angles in degrees, 90 is stored as about 1.5708.
    if (!s.readNumbers("orientation", v, 3, [&s](float x) { return s.toRadians(x); }))
        return false;
    for (int i = 0; i < 3; ++i)
        s.node->orientation[i] = v[i];
    return true;
}

bool readScale(RootSection& s)
{
    float v[3];
    // Scale values are plain factors and are stored without conversion.
    if (!s.readNumbers("scale", v, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        s.node->scale[i] = v[i];
    return true;
}

// The rows must stand in the order of RootKey, as the row number serves as the key in seen. In
// this section bodymass, cofmass, const and attr do not count as later data, so an id or a name
// may still follow them; after position, for instance, both are refused.
const Keyword<RootSection> kRootKeys[] = {
    {"id", 2.1f, "Duplicate id specification in :root section.", false,
     "The id must come before all other data except name in :root section.", nullptr, readRootId},
    {"name", 2.1f, "Duplicate name specification in :root section.", false,
     "Name must come before all other attributes except id in :root section.", nullptr, readRootName},
    {"axis", 0.0f, "Duplicate axis keyword in :root section.", true, nullptr, nullptr, readRootAxis},
    {"bodymass", 0.0f, "Duplicate bodymass specification in :root section.", false, nullptr,
     "Bodymass defined before name in :root section.", readBodymass<RootSection>},
    {"cofmass", 0.0f, "Duplicate cofmass specification in :root section.", false, nullptr,
     "Cofmass defined before name in :root section.", readCofmassLine<RootSection>},
    {"rotorder", 2.1f, "Duplicate rotorder keyword in :root section.", true, nullptr, nullptr,
     readRotorder<RootSection>},
    {"order", 0.0f, "Duplicate order keyword in :root section.", true, nullptr, nullptr,
     readDofKeyword<RootSection>},
    {"position", 0.0f, "Duplicate position keyword in :root section.", true, nullptr, nullptr, readPosition},
    {"orientation", 0.0f, "Duplicate orientation keyword in :root section.", true, nullptr, nullptr,
     readOrientation},
    {"const", 2.1f, nullptr, false, nullptr, nullptr, readConsts<RootSection>},
    {"attr", 2.1f, nullptr, false, nullptr, nullptr, readAttrs<RootSection>},
    {"scale", 2.2f, "Duplicate scale keyword in :root section.", true, nullptr, nullptr, readScale},
};
// Catches a row added without its key or the reverse; it does not notice two rows swapped, except
// that the order of the enum's first two is asserted below.
static_assert(sizeof kRootKeys / sizeof kRootKeys[0] == R_Count && R_Count <= kMaxKeys, "one entry a key");
static_assert(R_Id == kIdKey && R_Name == kNameKey, "id and name first");

// At the section end: the implicit type constants, then the keywords every root needs.
void finishRoot(RootSection& s)
{
    // Constants exist in files from version 2.1 on, so older roots have none to type.
    if (s.version2)
        s.node->addImplicitTypeConsts();
    if (!s.seen[R_Axis]) {
        // Posted without a line prefix, and the return keeps it to one message when both keywords
        // are missing.
        ZtError("No 'axis' specified in :root section.");
        return;
    }
    if (!s.seen[R_Order])
        ZtError("No 'order' specified in :root section.");
}

}  // namespace

// Fills the caller's root in place, so values read before an error stay in it. An error returns
// before finishRoot, which leaves out the implicit type constants.
void ZaReadASFRoot(ZtStreamTokenizer& tokenizer, ZaASFDocument& document, ZaASFRoot& root)
{
    RootSection s(tokenizer, document, root);
    for (;;) {
        s.next();
        // An empty token is the end of input; a root section has to be closed by the section end
        // token.
        if (s.token[0] == '\0') {
            s.fail("Unexpected end of input.");
            return;
        }
        if (isSectionEnd(s.token))
            break;
        const int key = findKeyword(s, kRootKeys, "Unexpected '%s' encountered in :root section.");
        if (key < 0 || !readKeyword(s, kRootKeys[key], key))
            return;
    }
    finishRoot(s);
}

// ---------------------------------------------------------------------------------------
// :bonedata

namespace {

// The order must match the rows of kBoneKeys, because findKeyword returns a row number that is
// used as one of these keys.
enum BoneKey { B_Id, B_Name, B_Direction, B_Length, B_Axis, B_Bodymass, B_Cofmass, B_Rotorder,
               B_Dof, B_Limits, B_Const, B_Attr, B_ParentScale, B_End, B_Count };

// The section with its open bone (null between entries) and the names and ids of the
// bones it has finished.
struct BoneSection : NodeSection
{
    BoneSection(ZtStreamTokenizer& tokenizer, ZtDArray<ZaASFRoot*>& rootsRead, ZtDArray<ZaASFBone*>& bonesRead,
                const ZaASFDocument& doc)
        : NodeSection(tokenizer, ":bonedata", doc), roots(rootsRead), bones(bonesRead)
    {
    }

    static constexpr int dofKey = B_Dof;
    static constexpr DofListTexts dofTexts = {
        "Unable to read dof in :bonedata section.", true,
        "The \"dof\" order conflicts with \"rotorder\" in :bonedata section.",
        "The \"rotorder\" cannot be specified after \"dof\" in :bonedata section."};

    // Used for comparing ids and names with those of the bones; no root is changed or added.
    ZtDArray<ZaASFRoot*>& roots;
    ZtDArray<ZaASFBone*>& bones;
    // Owns the bone between "begin" and "end", so a bone left open by an error is freed with the
    // section.
    std::unique_ptr<ZaASFBone> node;
    // Filled at "end", so the open bone is compared with earlier bones and not with itself.
    std::set<ZtStr> finishedNames;
    std::set<int> finishedIds;
    int finished = 0;
};

// "-inf", "inf" (whole words, any case) or a leading number.
bool readLimitValue(const char* token, float* value, ZtStatusChain& chain)
{
    // The infinite words are stored as the marks for "no limit" and not as real infinities, which
    // the finite checks of readLimits would refuse.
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
    // Entries with a group take their limits from it, so they use up no pair. With own entries rx
    // and rz and a grouped ry between them, the second pair goes to rz.
    auto skipGrouped = [&]() {
        while (next < entries.size() && entries[next]->group)
            ++next;
    };
    skipGrouped();
    char upperToken[ZaASFTokenSize];
    for (;;) {
        r.tok.nextTokenSkippingNewlines(r.token, sizeof r.token);
        float lower = 0.0f;
        // Failing to read a lower limit is the normal end of the list, so its error goes to this
        // local chain and is dropped. The upper limit must follow a lower one, and its error goes
        // to the global chain.
        ZtStatusChain quiet;
        if (!readLimitValue(r.token, &lower, quiet)) {
            // The word that is no number stays in token for next() to serve as a keyword.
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
        // Compared in the file's units, before conversion. Equal limits are allowed.
        if (lower > upper) {
            r.fail("Lower limit greater than upper limit in :bonedata section.");
            return false;
        }
        // Too many pairs are an error, but too few are not: the remaining entries keep the open
        // limits they were created with.
        if (next >= entries.size()) {
            r.fail("Too many limits specified in :bonedata section.");
            return false;
        }
        ZaASFDofEntry* e = entries[next];
        auto convert = [&](float v) {
            // The marks for "no limit" pass unconverted; scaling would turn them into ordinary
            // numbers or overflow them.
            if (v == -FLT_MAX || v == FLT_MAX)
                return v;
            return ZaASFIsRotationDof(e->type) ? document.angleToRadians(v) : length.lengthToInches(v);
        };
        const float min = convert(lower);
        const float max = convert(upper);
        if (!std::isfinite(min) || !std::isfinite(max)) {
            // Names the word whose conversion failed: the lower one if min is not finite,
            // otherwise the upper one.
            r.fail(ZaNotFiniteMessage(std::isfinite(min) ? upperToken : r.token, r.place("limits").chars()));
            return false;
        }
        // Stored once both values have passed, so an entry does not end up with half a pair.
        e->min = min;
        e->max = max;
        ++next;
        skipGrouped();
    }
}

// Reads without skipping line breaks: exactly one value has to follow on the same line, and the
// second read confirms that the line ends there.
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
    // Setting the optional also records that the keyword was given, which a plain false could not
    // show.
    bone.parentScaleCompensate = value;
    return true;
}

bool readBoneId(BoneSection& s)
{
    ZaASFBone& b = *s.node;
    if (!s.readId(&b.id)) {
        s.fail("Invalid value for 'id' in :bonedata section.");
        return false;
    }
    ZtStr text;
    // Compares with bones already ended; the ids of the roots are checked separately below.
    if (s.finishedIds.count(b.id)) {
        text.format("Multiple bones have id %d.", b.id);
        s.fail(text);
        return false;
    }
    // readId gives 1 or more, so a root without an id, which holds 0, cannot match.
    for (int i = 0; i < s.roots.count(); ++i)
        if (s.roots[i]->id == b.id) {
            text.format("A root uses id %d.", b.id);
            s.fail(text);
            return false;
        }
    return true;
}

bool readBoneName(BoneSection& s)
{
    ZtStr name = s.readName();
    s.node->name = name;
    // A new root is named "root" by its constructor, so a bone of that name is refused as long as
    // a root keeps the default.
    for (int i = 0; i < s.roots.count(); ++i)
        if (s.roots[i]->name && *s.roots[i]->name == name) {
            s.failFormat("A bone cannot have the same name, \"%s\", as a root.", name.chars());
            return false;
        }
    if (s.finishedNames.count(name)) {
        s.failFormat("More than one bone is named \"%s\".", name.chars());
        return false;
    }
    return true;
}

bool readDirection(BoneSection& s)
{
    float v[3];
    if (!s.readNumbers("direction", v, 3))
        return false;
    // Kept exactly as read: no unit conversion and no scaling to length 1.
    s.node->direction = ZtPoint(v[0], v[1], v[2]);
    return true;
}

bool readLength(BoneSection& s)
{
    // Can write straight into the bone, because with a single number nothing is stored on failure.
    return s.readNumbers("length", &s.node->length, 1, [&s](float x) { return s.toInches(x); });
}

bool readBoneAxis(BoneSection& s)
{
    float v[3];
    // The three angles come first, in the fixed sequence x y z, and the order word after them. The
    // order changes how they are applied, not which axis an angle belongs to.
    if (!s.readNumbers("axis", v, 3, [&s](float x) { return s.toRadians(x); }))
        return false;
    ZaASFBone& b = *s.node;
    for (int i = 0; i < 3; ++i)
        b.axisAngles[i] = v[i];
    ZtArray<int> order = s.readAxisOrder("axis orient order");
    if (order.count() != 3)
        return false;
    b.axisOrder = order;
    return true;
}

bool readLimitsKeyword(BoneSection& s)
{
    // The pairs are matched to the DOF entries by position, so the list must be there first.
    if (!s.seen[B_Dof]) {
        s.fail("Limits defined without the definition of dof in :bonedata section.");
        return false;
    }
    return readLimits(s, *s.node, s.document);
}

bool readParentScaleKeyword(BoneSection& s)
{
    return readParentScaleCompensate(s, *s.node);
}

// "end": the bone needs a name, a direction, a length and an axis; then it is appended
// and remembered for the checks of the later bones.
bool finishBone(BoneSection& s)
{
    // Reports the first missing keyword only. A dof list is not required, so a bone without
    // degrees of freedom is accepted.
    const char* missing = !s.seen[B_Name] ? "Name undefined in :bonedata section."
                        : !s.seen[B_Direction] ? "Direction undefined in :bonedata section."
                        : !s.seen[B_Length] ? "Length undefined in :bonedata section."
                        : !s.seen[B_Axis] ? "Axis undefined in :bonedata section."
                        : nullptr;
    if (missing) {
        s.fail(missing);
        return false;
    }
    ++s.finished;
    // Cancelling is checked at every tenth bone. The bone in hand is then not appended and is
    // freed with the section.
    if (s.finished % 10 == 0 && ZtCheckCanceled()) {
        s.tok.prefixLineNumber(0);
        return false;
    }
    ZaASFBone& b = *s.node;
    if (s.version2)
        b.addImplicitTypeConsts();
    // Recorded only now that the bone is complete; a name is certain to exist, as it was required
    // above.
    s.finishedNames.insert(b.nameOrNull());
    if (b.id > 0)
        s.finishedIds.insert(b.id);
    // Hands the bone over to the caller's array and leaves node null, which is how the section
    // loop knows that it is between entries again.
    s.bones.append(s.node.release());
    return true;
}

// The rows must stand in the order of BoneKey. Unlike in :root, bodymass and cofmass count as
// later data here, so an id after them is refused. "end" is a row like the others, and its reader
// finishes the bone.
const Keyword<BoneSection> kBoneKeys[] = {
    {"id", 0.0f, "Duplicate id specification in :bonedata section.", false,
     "The id must come before all other data except name in :bonedata section.", nullptr, readBoneId},
    {"name", 0.0f, "Duplicate name specification in :bonedata section.", false,
     "Name must come before all other attributes except id in the :bonedata section.", nullptr, readBoneName},
    {"direction", 0.0f, "Duplicate direction specification in :bonedata section.", true, nullptr,
     "Direction specification defined before name in :bonedata section.", readDirection},
    {"length", 0.0f, "Duplicate length specification in :bonedata section.", true, nullptr,
     "Length specification defined before name in :bonedata section.", readLength},
    {"axis", 0.0f, "Duplicate axis specification in :bonedata section.", true, nullptr,
     "Axis defined before name in :bonedata section.", readBoneAxis},
    {"bodymass", 0.0f, "Duplicate bodymass specification in :bonedata section.", true, nullptr,
     "Bodymass defined before name in :bonedata section.", readBodymass<BoneSection>},
    {"cofmass", 0.0f, "Duplicate cofmass specification in :bonedata section.", true, nullptr,
     "Cofmass defined before name in :bonedata section.", readCofmassLine<BoneSection>},
    {"rotorder", 2.1f, "Duplicate rotorder keyword in :bonedata section.", true, nullptr, nullptr,
     readRotorder<BoneSection>},
    {"dof", 0.0f, "Duplicate dof specification in :bonedata section.", true, nullptr,
     "Dof defined before name in :bonedata section.", readDofKeyword<BoneSection>},
    {"limits", 0.0f, "Duplicate limits specification in :bonedata section.", true, nullptr,
     "Limits defined before name in :bonedata section.", readLimitsKeyword},
    {"const", 2.1f, nullptr, false, nullptr, nullptr, readConsts<BoneSection>},
    {"attr", 2.1f, nullptr, false, nullptr, nullptr, readAttrs<BoneSection>},
    {"parent-scale-compensate", 2.2f, nullptr, false, nullptr, nullptr, readParentScaleKeyword},
    {"end", 0.0f, nullptr, false, nullptr, nullptr, finishBone},
};
static_assert(sizeof kBoneKeys / sizeof kBoneKeys[0] == B_Count && B_Count <= kMaxKeys, "one entry a key");
static_assert(B_Id == kIdKey && B_Name == kNameKey, "id and name first");

// A word between entries: "begin" opens a bone, anything else is refused.
bool openBone(BoneSection& s)
{
    if (sameWord(s.token, "begin")) {
        // The new bone starts with default values and cleared keyword marks, so nothing carries
        // over from the bone before.
        s.node.reset(new ZaASFBone);
        s.startNode();
        return true;
    }
    if (sameWord(s.token, "end"))
        s.fail("Unexpected 'end' encountered in :bonedata section.");
    else
        s.fail("Data specified outside of begin/end pair in :bonedata section.");
    return false;
}

// A word inside an entry.
bool readBoneWord(BoneSection& s)
{
    // A "begin" here means that the open bone was not closed; it is no table row and so is caught
    // before the lookup.
    if (sameWord(s.token, "begin")) {
        s.fail("Expected 'end' keyword in :bonedata section.");
        return false;
    }
    const int key = findKeyword(s, kBoneKeys, "Unexpected '%s' encountered in :bonedata section.");
    if (key < 0)
        return false;
    if (key == B_Dof && s.seen[B_Limits]) {
        s.fail("Limits defined before dof in :bonedata section.");
        return false;
    }
    return readKeyword(s, kBoneKeys[key], key);
}

}  // namespace

// Appends each bone as its "end" is read, so bones finished before an error stay in the caller's
// array. Links between bones are not set here.
void ZaReadASFBoneData(ZtStreamTokenizer& tokenizer, ZtDArray<ZaASFRoot*>& roots,
                       ZtDArray<ZaASFBone*>& bones, const ZaASFDocument& document)
{
    BoneSection s(tokenizer, roots, bones, document);
    for (;;) {
        s.next();
        // There is no separate test for the end of input: its empty token goes to openBone or
        // readBoneWord, and both refuse it with a message.
        if (isSectionEnd(s.token)) {
            if (s.node)
                s.fail("Expected 'end' keyword in :bonedata section.");
            return;
        }
        if (!(s.node ? readBoneWord(s) : openBone(s)))
            return;
    }
}

// ---------------------------------------------------------------------------------------
// Shared forms

void ZaReadASFDofList(ZtStreamTokenizer& tokenizer, ZaASFDofList& list, char* token)
{
    // Before version 2.2 a scale name is not recognised, so it ends the list and is handed on as
    // the next keyword.
    const bool scales = tokenizer.version >= 2.2f;
    for (;;) {
        // Writes up to ZaASFTokenSize characters, so the caller's buffer must be that large. On
        // return it holds the word that ended the list.
        tokenizer.nextTokenSkippingNewlines(token, ZaASFTokenSize);
        const int type = ZaASFDofTypeFromName(token, scales);
        if (type == 0)
            return;
        // A repeated type ends the reading with an error; the entries appended before it stay in
        // the list.
        if (list.indexOf(type) >= 0) {
            ZtError("Dof '%s' specified more than once.", ZaASFDofName(type));
            tokenizer.prefixLineNumber(0);
            return;
        }
        list.append(type);
    }
}

// True when the rotations occur in rotorder in the same sequence, with gaps allowed. For rotorder
// 1 2 3, the list 1 3 is found at places 0 and 2 and fits. The list 3 1 finds 3 at place 2, then
// looks for 1 from there on and fails. An empty list fits, and so does anything when no full
// rotorder is given.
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
        // The search for the next axis starts at this place, which is what enforces the sequence.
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
    // A copy of its own, because takeToken removes each piece from the string it works on.
    ZtStr rest(text.isNull() ? "" : text.chars());
    for (;;) {
        ZtStr piece = rest.takeToken(kCofmassDelimiters);
        if (piece.isNull())
            break;
        float value = 0.0f;
        // Messages here carry no line number; NodeReader::readCofmass adds it for text that comes
        // from a file.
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
        // Values past the third are counted but not stored, so four numbers are refused below
        // without writing beyond the array.
        if (count < 3)
            values[count] = value;
        ++count;
    }
    // One number and three numbers go to different fields, so which one is set tells the form
    // used. Any other count, such as 0 or 2, is an error and changes neither.
    if (count == 1) {
        cofmassValue = values[0];
    } else if (count == 3) {
        cofmass = ZtPoint(values[0], values[1], values[2]);
    } else {
        ZtError("Expecting one or three values for cofmass in %s section.", sectionName.chars());
    }
}
