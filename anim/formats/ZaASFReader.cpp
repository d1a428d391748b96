// Reading an ASF file: the version, the sections, the ids of nodes without one and the
// imports of other ASF files.
#include "ZaASFDocument.h"

#include <cstring>
#include <istream>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ZaASFNodeReader.h"
#include "ZaASFNumbers.h"
#include "ZaASFText.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtLoadNesting.h"
#include "ZtNameIndex.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"
#include "ZtSystemEnv.h"

namespace {

// Limits the list of names in checkAttached's message, not the whole message.
const int kMaxUnattachedText = 900;

bool isSectionEnd(const char* token)
{
    return ZtStreamTokenizer::endOfSectionToken == token;
}

bool isLineBreak(const char* token)
{
    return ZtStreamTokenizer::lineBreakToken == token;
}

bool sameWord(const char* token, const char* word)
{
    return ZtStr(token).compareNoCase(word) == 0;
}

// A value longer than two characters quoted at both ends loses its quotes.
ZtStr unquoted(const char* token)
{
    // The two characters "" stay as they are, because taking the quotes off would leave nothing;
    // "arm" in quotes gives arm.
    const size_t n = std::strlen(token);
    if (n > 2 && token[0] == '"' && token[n - 1] == '"')
        return ZtStr(token + 1, static_cast<int>(n - 2));
    return ZtStr(token);
}

// The ASF files being read right now: a file among its own ancestors is refused, and
// nesting and the number of files of one top-level read are bounded.
ZtLoadNesting& importedFiles()
{
    // One object serves every reader in the process. A nested readFile enters its path here too,
    // and that is how a file meets its own ancestors.
    static ZtLoadNesting files("ASF file \"%s\" imports itself.",
                               "ASF file \"%s\" nests its imports too deeply (more than 100 levels).",
                               "ASF file \"%s\" imports too many ASF files (more than 10000).");
    return files;
}

// Reads one document from one stream. All methods share the token buffer: each read overwrites it,
// and the messages quote what it holds, so a method must report or copy a token before it reads
// the next one. Most section readers start with the keyword still in token and consume everything
// up to the end-of-section token.
class ASFReader
{
public:
    ASFReader(ZaASFDocument& document, std::istream& in, const ZtStr& baseDirectory)
        : doc(document), tok(in), base(baseDirectory)
    {
        // fail() looks at token, so it must be a valid string before the first read.
        token[0] = '\0';
    }

    void read();

private:
    // The error with the line prefix; a value missing at a line break belongs to the line
    // before it.
    void fail(const ZtStr& text)
    {
        // The message is added first, because the prefix call below takes only a line offset and
        // no text.
        ZtError(text);
        tok.prefixLineNumber(isLineBreak(token) ? -1 : 0);
    }
    void failFormat(const char* format, const char* value)
    {
        ZtStr text;
        text.format(format, value);
        fail(text);
    }
    // Skips line breaks, so whatever is read through here may stand on a later line than its
    // keyword. nextOnLine() hands the line break over as a token, which valueOnLine() and the
    // child lists of the hierarchy depend on.
    void next() { tok.nextTokenSkippingNewlines(token, sizeof token); }
    void nextOnLine() { tok.nextToken(token, sizeof token); }
    // A value on the current line: false when the line or the input ends first.
    bool valueOnLine()
    {
        // The token is consumed even when the answer is false. Callers therefore give up rather
        // than try to read it again.
        nextOnLine();
        return token[0] != '\0' && !isLineBreak(token) && !isSectionEnd(token);
    }
    // The path expanded, made absolute against the base directory, with its time.
    ZtPath absolutePath(const ZtStr& text) const
    {
        ZtStr expanded = ZtExpandPathVars(text);
        // Without a base directory the one-argument form decides what a relative path is relative
        // to.
        ZtPath path(base.isNull() ? ZtAbsolutePath(expanded.chars()) : ZtAbsolutePath(expanded.chars(), base.chars()));
        path.updateTime(true);
        return path;
    }

    bool readVersion();
    bool readSection();
    bool readName();
    bool readUnits();
    bool readImport();
    bool readRoot();
    bool readHierarchy();
    bool readHierarchyLines();
    bool readVersion1Skins();
    bool readSkins();
    bool readSkinEntry(ZaASFSkin& skin);
    bool skinEntryComplete(const bool* seen);
    bool skinValueOnLine(const char* what);
    bool readSkinName(ZaASFSkin& skin);
    bool readSkinLink(ZaASFSkin& skin);
    bool readSkinUnits(ZaASFSkin& skin);
    bool readSkinPath(ZaASFSkin& skin);
    bool readSkinPrefix(ZaASFSkin& skin);
    bool readSkinSuffix(ZaASFSkin& skin);
    bool readQuotedPair(const char* what, ZtStr& from, ZtStr& to);
    void linkRoots();
    bool checkAttached();
    void assignIds();
    void readImports();

    // A word of a skin entry: the message of a second occurrence and the reader of its
    // value, false after its message.
    enum SkinWordIndex { SkinName, SkinLink, SkinUnits, SkinPath, SkinPrefix, SkinSuffix, SkinWordCount };
    struct SkinWord
    {
        const char* word;
        const char* repeated;
        bool (ASFReader::*read)(ZaASFSkin&);
    };
    // Indexed by SkinWordIndex, like the seen flags in readSkinEntry, so a new word needs its enum
    // value and its row at the same position.
    static const SkinWord skinWords[SkinWordCount];

    // Held by reference and filled in place; the document must outlive the reader.
    ZaASFDocument& doc;
    ZtStreamTokenizer tok;
    ZtStr base;
    char token[ZaASFTokenSize];
    // The roots read so far by name (the first of a name) and their positive ids, and the
    // bones by name (the last of a name) up to bonesByNameCount: the sections look nodes
    // up through these, as nodes are only appended while the sections are read.
    ZtNameIndex<ZaASFRoot*> rootsByName;
    std::unordered_set<int> rootIds;
    std::unordered_map<std::string, ZaASFBone*> bonesByName;
    // The number of bones already entered in bonesByName. A second :hierarchy section enters just
    // the bones appended since the first one.
    int bonesByNameCount = 0;
};

// The order matters: sections fill the nodes, linkRoots settles the roots, checkAttached tests
// them, assignIds numbers the nodes, and the imports come last. A failure up to the end of the
// sections empties the document. A bone without a root stops the read later, with the nodes kept
// but no ids given and no imports read.
void ASFReader::read()
{
    doc.clear();
    if (!readVersion()) {
        doc.clear();
        return;
    }
    const float v = tok.version;
    // An exact comparison is enough, since the token and the literal are both rounded to float:
    // 2.1 matches 2.1f, and 2.15 matches nothing and is refused. Text after the number is ignored
    // by the conversion, so 2.1b also counts as 2.1.
    if (v == 1.1f)
        doc.header.version = ZaASFVersion11;
    else if (v == 2.1f)
        doc.header.version = ZaASFVersion21;
    else if (v == 2.2f)
        doc.header.version = ZaASFVersion22;
    else {
        ZtError("ASF version %.2f is not supported.", static_cast<double>(v));
        doc.clear();
        return;
    }

    for (;;) {
        next();
        if (token[0] == '\0')
            break;
        // In version 1.1 this word does not end the data; it goes on to readSection and is refused
        // there as an unknown keyword.
        if (doc.header.version != ZaASFVersion11 && sameWord(token, ":asf-reference-end"))
            break;
        if (!readSection()) {
            doc.clear();
            return;
        }
    }

    // Needed again after the sections, because bones may have been added after the last
    // :hierarchy, or there may be no such section. Repeating it changes nothing for bones already
    // linked, as a topmost bone keeps its own root.
    linkRoots();
    if (!checkAttached())
        return;
    // Runs before the imports, so this file's own nodes all have positive ids when combine is
    // called.
    assignIds();
    readImports();
}

// Accepts the keyword, one number and the end of the section, in that order and with nothing
// between them. The result goes into the tokenizer only when all of it is right.
bool ASFReader::readVersion()
{
    next();
    if (!sameWord(token, ":version")) {
        ZtError("Does not contain the ':version' keyword.");
        ZtError("Does not contain ASF data.");
        return false;
    }
    next();
    if (token[0] == '\0') {
        ZtError("Unexpected end of file.");
        return false;
    }
    float version = 0.0f;
    // On failure the chain already holds "Invalid number." and the message below adds the token to
    // it.
    if (!ZaReadLeadingFloat(token, &version)) {
        failFormat("Invalid value \"%s\" for :version.", token);
        return false;
    }
    next();
    if (token[0] == '\0') {
        ZtError("Unexpected end of file.");
        return false;
    }
    if (!isSectionEnd(token)) {
        ZtError("Unexpected value for :version section.");
        return false;
    }
    // Later readers take the version from the tokenizer; ZaReadDocumentation, for one, demands
    // leading white space from 2.1 on.
    tok.version = version;
    return true;
}

// One section after its keyword (in token); false after its messages.
// The section readers that report only to the chain are judged by its newest message.
bool ASFReader::readSection()
{
    // Keywords are compared without regard to case. Each branch adds a message naming the section
    // after the more exact one of its reader, so the chain goes from the detail to the whole.
    if (sameWord(token, ":import-asf")) {
        if (readImport())
            return true;
        ZtError("Unable to read :import_asf section.");
        return false;
    }
    if (sameWord(token, ":name")) {
        if (readName())
            return true;
        ZtError("Unable to read :name section.");
        return false;
    }
    if (sameWord(token, ":units")) {
        if (readUnits())
            return true;
        ZtError("Unable to read :units section.");
        return false;
    }
    if (sameWord(token, ":documentation")) {
        ZtStr text;
        ZaReadDocumentation(tok, text);
        if (!ZtLastStatusIsError()) {
            doc.header.documentation = text;
            return true;
        }
        ZtError("Unable to read :documentation section.");
        return false;
    }
    // Has no message of its own here, since readRoot reports each of its failures itself.
    if (sameWord(token, ":root"))
        return readRoot();
    if (sameWord(token, ":bonedata")) {
        ZaReadASFBoneData(tok, doc.roots, doc.bones, doc);
        if (!ZtLastStatusIsError())
            return true;
        ZtError("Unable to read :bonedata section.");
        return false;
    }
    if (sameWord(token, ":hierarchy")) {
        if (readHierarchy())
            return true;
        ZtError("Unable to read :hierarchy section.");
        return false;
    }
    if (sameWord(token, ":skin")) {
        // The two layouts share nothing but the keyword: version 1.1 has a plain list of paths,
        // the later versions have entries between "begin" and "end".
        const bool ok = doc.header.version == ZaASFVersion11 ? readVersion1Skins() : readSkins();
        if (ok)
            return true;
        ZtError("Unable to read :skin section.");
        return false;
    }
    failFormat("Unknown keyword '%s' encountered.", token);
    return false;
}

bool ASFReader::readName()
{
    next();
    doc.header.name = ZtStr(token);
    doc.header.noBoneTranslations = false;
    // A long name is only warned about: it is kept whole and the section still succeeds. Later
    // versions have no limit here.
    if (doc.header.version == ZaASFVersion11 && std::strlen(token) > 50) {
        ZtWarning(":name data exceeds limit of 50 characters.");
        tok.prefixLineNumber(0);
    }
    next();
    if (token[0] != '\0' && !isSectionEnd(token)) {
        failFormat("Unexpected data '%s' encountered for :name section.", token);
        return false;
    }
    return true;
}

bool ASFReader::readUnits()
{
    // Version 1.1 units go straight into the header. Later versions use locals that are copied
    // only when all three units were given, so a refused section leaves the header's units as they
    // were.
    if (doc.header.version == ZaASFVersion11) {
        ZaReadVersion1UnitsSection(tok, doc.header.massUnits, doc.header.lengthUnits, doc.header.angleUnits);
        return !ZtLastStatusIsError();
    }
    // Unit 0 marks a unit that was not given; the tests below look for exactly this value, so the
    // starting value and the tests must change together.
    ZaASFUnits mass(1.0f, true, 0), length(1.0f, true, 0), angle(1.0f, true, 0);
    ZaReadUnitsSection(tok, mass, length, angle);
    if (ZtLastStatusIsError())
        return false;
    if (mass.unit == 0) {
        fail("No mass units specified.");
        return false;
    }
    if (length.unit == 0) {
        fail("No length units specified.");
        return false;
    }
    if (angle.unit == 0) {
        fail("No angle units specified.");
        return false;
    }
    doc.header.massUnits = mass;
    doc.header.lengthUnits = length;
    doc.header.angleUnits = angle;
    return true;
}

// Takes its words in any order. A path is required and may appear once, while a repeated prefix or
// suffix replaces the earlier one.
bool ASFReader::readImport()
{
    ZaASFImport import;
    bool havePath = false;
    for (;;) {
        next();
        if (token[0] == '\0' || isSectionEnd(token))
            break;
        if (sameWord(token, "path")) {
            if (havePath) {
                fail("Multiple paths specified in :import-asf section.");
                return false;
            }
            // The value must follow on the keyword's own line; a path on the next line counts as
            // no value.
            if (!valueOnLine()) {
                fail("No value specified for path in :import-asf section.");
                return false;
            }
            import.path = absolutePath(unquoted(token));
            havePath = true;
        } else if (sameWord(token, "node-name-prefix")) {
            if (!valueOnLine()) {
                fail("No value specified for node-name-prefix in :import-asf section.");
                return false;
            }
            import.nodeNamePrefix = ZtStr(token);
        } else if (sameWord(token, "node-name-suffix")) {
            if (!valueOnLine()) {
                fail("No value specified for node-name-suffix in :import-asf section.");
                return false;
            }
            import.nodeNameSuffix = ZtStr(token);
        } else {
            failFormat("Unknown keyword '%s' encountered.", token);
            return false;
        }
    }
    if (!havePath) {
        fail("No path specified in :import-asf section.");
        return false;
    }
    // Only noted here. The file itself is read by readImports once all sections are done, so an
    // import may stand before the nodes of this file.
    doc.header.imports.push_back(import);
    return true;
}

bool ASFReader::readRoot()
{
    // Version 1.1 allows a single root; later versions allow several, as long as their names and
    // positive ids differ.
    if (doc.header.version == ZaASFVersion11 && doc.roots.count() > 0) {
        ZtError("Multiple roots are specified.");
        return false;
    }
    // Owned here until it is accepted, so each refusal below frees it.
    std::unique_ptr<ZaASFRoot> root(new ZaASFRoot);
    ZaReadASFRoot(tok, doc, *root);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read :root section.");
        return false;
    }
    // A root without a name skips the duplicate test, so several unnamed roots can stand side by
    // side.
    const ZtStr name = root->nameOrNull();
    if (!name.isNull() && rootsByName.find(name)) {
        ZtError("Duplicate root name \"%s\".", name.chars());
        return false;
    }
    // An id of zero or less means that none was given. Such roots never clash here and get their
    // number in assignIds.
    if (root->id > 0 && rootIds.count(root->id)) {
        ZtError("Duplicate root id \"%d\".", root->id);
        return false;
    }
    // The index keeps the bare pointer. It stays valid after release() below, because ownership
    // moves to the document and the object stays where it is.
    rootsByName.addFirst(name, root.get());
    if (root->id > 0)
        rootIds.insert(root->id);
    doc.roots.append(root.release());
    return true;
}

bool ASFReader::readHierarchy()
{
    // A later bone of the same name replaces an earlier one.
    for (; bonesByNameCount < doc.bones.count(); ++bonesByNameCount)
        if (ZaASFBone* bone = doc.bones[bonesByNameCount]; bone->name)
            bonesByName[bone->name->chars()] = bone;

    next();
    if (!sameWord(token, "begin")) {
        failFormat("Expected 'begin' keyword in :hierarchy section, got '%s'.", token);
        return false;
    }
    // On success "end" has been consumed, so only the end of the section or of the input may
    // follow.
    if (!readHierarchyLines())
        return false;
    next();
    if (token[0] != '\0' && !isSectionEnd(token)) {
        failFormat("Unexpected '%s' encountered after :hierarchy section.", token);
        return false;
    }
    // Done after each section, so a bone hung under a root here passes that root to descendants
    // linked by an earlier :hierarchy.
    linkRoots();
    return true;
}

// Each line names a parent and then its children. With "root hips" and "hips lthigh rthigh", hips
// gets the root directly, while both thighs get hips as their parent and no root yet; linkRoots
// carries the root down to them afterwards.
bool ASFReader::readHierarchyLines()
{
    auto findBone = [&](const char* name) -> ZaASFBone* {
        auto it = bonesByName.find(name);
        return it == bonesByName.end() ? nullptr : it->second;
    };
    // Counts over all lines of the section, so cancelling is looked for at child 10, 20, 30 and so
    // on, however the children are spread over the lines.
    int children = 0;
    for (;;) {
        next();
        if (token[0] == '\0' || isSectionEnd(token)) {
            fail("Unexpected end of input.");
            return false;
        }
        // Recognised only as the first word of a line. After a parent name, "end" is looked up as
        // a bone.
        if (sameWord(token, "end"))
            return true;

        // Roots are searched first, so where a root and a bone share a name, the line speaks of
        // the root.
        ZaASFRoot* const* named = rootsByName.find(token);
        ZaASFRoot* lineRoot = named ? *named : nullptr;
        ZaASFBone* parent = lineRoot ? nullptr : findBone(token);
        if (!lineRoot && !parent) {
            failFormat(doc.header.version == ZaASFVersion11 ? "Unable to find bone named \"%s\"."
                                                           : "Unable to find bone or root named \"%s\".",
                       token);
            return false;
        }
        bool first = true;
        for (;;) {
            nextOnLine();
            if (isLineBreak(token))
                break;
            // The last line of children needs its line break, since "end" still has to follow on a
            // line of its own.
            if (token[0] == '\0' || isSectionEnd(token)) {
                fail("Unexpected end of input.");
                return false;
            }
            ZaASFBone* child = findBone(token);
            if (!child) {
                failFormat("Unable to find bone named \"%s\".", token);
                return false;
            }
            // Catches a second mention on the same line, on another line or in an earlier
            // :hierarchy section. A bone listed under itself passes this test, but it then forms a
            // cycle, gets no root from linkRoots and is refused by checkAttached.
            if (child->root || child->parent) {
                failFormat("Bone \"%s\" has been assigned multiple parents.", token);
                return false;
            }
            // A bone's root is its topmost ancestor's (linkRoots), whatever the line order.
            child->parent = parent;
            // Exactly one of lineRoot and parent is set at this point, so a bone hangs either
            // under a root or under another bone.
            child->root = lineRoot;
            // Under a root there is no parent bone, so no firstChild is set for that line.
            if (parent && first)
                parent->firstChild = child;
            first = false;
            if (++children % 10 == 0) {
                ZtStatusMark mark;
                if (ZtCheckCanceled() || mark.failed()) {
                    tok.prefixLineNumber(0);
                    return false;
                }
            }
        }
    }
}

// Every bone gets the root of its topmost ancestor; the bones of a parent cycle, and those
// whose topmost ancestor hangs under no root, get none.
void ASFReader::linkRoots()
{
    const int n = doc.bones.count();
    // Turns a parent pointer into a position in doc.bones, so that state can be looked up for it.
    std::unordered_map<const ZaASFBone*, int> index;
    for (int i = 0; i < n; ++i)
        index[doc.bones[i]] = i;
    // 0 open, 1 on the current walk, 2 done
    std::vector<char> state(n, 0);
    std::vector<int> walk;
    for (int i = 0; i < n; ++i) {
        if (state[i] == 2)
            continue;
        walk.clear();
        int at = i;
        ZaASFRoot* root = nullptr;
        for (;;) {
            // This bone's root is already final, so it holds for everything on the walk below it
            // as well.
            if (state[at] == 2) {
                root = doc.bones[at]->root;
                break;
            }
            // The walk has met itself. The bones that merely lead into the cycle are on the same
            // walk and lose their root too.
            if (state[at] == 1) {   // a cycle
                root = nullptr;
                break;
            }
            state[at] = 1;
            walk.push_back(at);
            const ZaASFBone* parent = doc.bones[at]->parent;
            auto it = parent ? index.find(parent) : index.end();
            if (it == index.end()) {
                // Without a parent this is the topmost bone and its own root counts. A parent that
                // is not among the document's bones gives no root.
                root = parent ? nullptr : doc.bones[at]->root;
                break;
            }
            at = it->second;
        }
        // The roots are written only now, once the end of the walk is known; state 2 lets later
        // walks stop here.
        for (int w : walk) {
            doc.bones[w]->root = root;
            state[w] = 2;
        }
    }
}

// Gathers the bones without a root into one message instead of stopping at the first. It relies on
// linkRoots having run, because before that a child of another bone has no root of its own.
bool ASFReader::checkAttached()
{
    ZtStr names("");
    for (int i = 0; i < doc.bones.count(); ++i) {
        if (doc.bones[i]->root)
            continue;
        if (names.length() > 0)
            names.append(", ");
        names.append(doc.bones[i]->name ? doc.bones[i]->name->chars() : "");
        // Ends the gathering as soon as the text is too long; the cut to 900 characters and the
        // "[...]" follow below.
        if (names.length() > kMaxUnattachedText)
            break;
    }
    if (names.length() == 0)
        return true;
    if (names.length() > kMaxUnattachedText) {
        names = names.left(kMaxUnattachedText);
        names.append("[...]");
    }
    ZtStr text("The following bones are not specified in the :hierarchy section: ");
    text.append(names.chars());
    ZtError(text);
    return false;
}

// Gives each node without a positive id the lowest number still free, roots before bones. With one
// root without an id and bones with ids 2, 0 and 0, the root gets 1, the first bone keeps 2 and
// the others get 3 and 4.
void ASFReader::assignIds()
{
    // Filled from bones and roots before any number is given, since both share one range of ids
    // and a given number must not clash with one that comes later in the file.
    std::set<int> used;
    for (int i = 0; i < doc.bones.count(); ++i)
        if (doc.bones[i]->id > 0)
            used.insert(doc.bones[i]->id);
    for (int i = 0; i < doc.roots.count(); ++i)
        if (doc.roots[i]->id > 0)
            used.insert(doc.roots[i]->id);
    int candidate = 1;
    auto give = [&](ZaASFNode& node) {
        if (node.id > 0)
            return;
        while (used.count(candidate))
            ++candidate;
        // The new id need not go into used, because candidate only grows and so cannot come back
        // to it.
        node.id = candidate++;
    };
    for (int i = 0; i < doc.roots.count(); ++i)
        give(*doc.roots[i]);
    for (int i = 0; i < doc.bones.count(); ++i)
        give(*doc.bones[i]);
}

// Each word of the section is a path of its own, whether the paths stand on one line or on
// several. An empty section is accepted.
bool ASFReader::readVersion1Skins()
{
    ZtDArray<ZtPath> read;
    for (;;) {
        next();
        if (token[0] == '\0' || isSectionEnd(token))
            break;
        read.append(absolutePath(ZtStr(token)));
    }
    for (int i = 0; i < read.count(); ++i)
        doc.skinPaths.append(read[i]);
    return true;
}

bool ASFReader::readSkins()
{
    for (;;) {
        next();
        if (token[0] == '\0' || isSectionEnd(token))
            return true;
        if (!sameWord(token, "begin")) {
            failFormat("Unexpected '%s' in :skin section.", token);
            return false;
        }
        // Handed to the document only after its "end", so a refused entry is freed and never
        // appears among the skins.
        std::unique_ptr<ZaASFSkin> skin(new ZaASFSkin);
        if (!readSkinEntry(*skin))
            return false;
        // True when an :import-asf section came earlier in the file. One that follows later does
        // not change the entries already read.
        skin->fromImportingFile = !doc.header.imports.empty();
        doc.skins.append(skin.release());
    }
}

// The words of a version 2 skin entry between "begin" and "end", in SkinWordIndex order.
const ASFReader::SkinWord ASFReader::skinWords[SkinWordCount] = {
    {"name", "Multiple names specified in :skin section.", &ASFReader::readSkinName},
    {"link", "Multiple links specified in :skin section.", &ASFReader::readSkinLink},
    {"units", "Multiple units specified in :skin section.", &ASFReader::readSkinUnits},
    {"path", "Multiple paths specified in :skin section.", &ASFReader::readSkinPath},
    {"prefix", "Multiple prefixes specified in :skin section.", &ASFReader::readSkinPrefix},
    {"suffix", "Multiple suffixes specified in :skin section.", &ASFReader::readSkinSuffix},
};

// Takes the words in any order, each at most once, until "end". The table supplies both the reader
// of a word and its message for a repeat, so this loop knows nothing of the single words.
bool ASFReader::readSkinEntry(ZaASFSkin& skin)
{
    bool seen[SkinWordCount] = {};
    for (;;) {
        next();
        // The end of the section or of the input inside an entry is an error, whereas between
        // entries readSkins takes it as the normal end.
        if (token[0] == '\0' || isSectionEnd(token)) {
            ZtError("Missing \"end\" of skin definition.");
            return false;
        }
        if (sameWord(token, "begin")) {
            fail("Unexpected \"begin\" in :skin section.");
            return false;
        }
        if (sameWord(token, "end"))
            return skinEntryComplete(seen);
        int w = 0;
        while (w < SkinWordCount && !sameWord(token, skinWords[w].word))
            ++w;
        // The search ran past the table, so the word is unknown. This must be tested before w is
        // used as an index.
        if (w == SkinWordCount) {
            failFormat("Unexpected '%s' in :skin section.", token);
            return false;
        }
        // Taken once: indexing inside the member call trips GCC 12's bounds sanitizer.
        const SkinWord& word = skinWords[w];
        if (seen[w]) {
            fail(word.repeated);
            return false;
        }
        // Calls the reader on this object through the member pointer; the reader has already
        // reported when it returns false.
        if (!(this->*word.read)(skin))
            return false;
        seen[w] = true;
    }
}

// Only a name and a path are required. An entry without link, units, prefix or suffix keeps what a
// new ZaASFSkin holds for them.
bool ASFReader::skinEntryComplete(const bool* seen)
{
    if (!seen[SkinName]) {
        fail("No 'name' specified for entry in :skin section.");
        return false;
    }
    if (!seen[SkinPath]) {
        fail("No 'path' specified for entry in :skin section.");
        return false;
    }
    return true;
}

bool ASFReader::skinValueOnLine(const char* what)
{
    if (valueOnLine())
        return true;
    failFormat("No value specified for %s in :skin section.", what);
    return false;
}

bool ASFReader::readSkinName(ZaASFSkin& skin)
{
    if (!skinValueOnLine("name"))
        return false;
    skin.name = unquoted(token);
    return true;
}

bool ASFReader::readSkinLink(ZaASFSkin& skin)
{
    if (!skinValueOnLine("link"))
        return false;
    skin.link = ZtStr(token);
    return true;
}

bool ASFReader::readSkinUnits(ZaASFSkin& skin)
{
    // Reads from the tokenizer itself, so token still holds the word "units" afterwards. It
    // returns no result, so the newest message tells whether it worked.
    ZaReadLengthUnits(tok, skin.units);
    if (!ZtLastStatusIsError())
        return true;
    ZtError("Unable to read units from :skin section.");
    return false;
}

bool ASFReader::readSkinPath(ZaASFSkin& skin)
{
    if (!skinValueOnLine("path"))
        return false;
    skin.path = absolutePath(unquoted(token));
    return true;
}

bool ASFReader::readSkinPrefix(ZaASFSkin& skin)
{
    return readQuotedPair("prefix", skin.prefixFrom, skin.prefixTo);
}

bool ASFReader::readSkinSuffix(ZaASFSkin& skin)
{
    return readQuotedPair("suffix", skin.suffixFrom, skin.suffixTo);
}

// Two double-quoted values on the line of a prefix or suffix: the text in the skin file
// and its replacement.
bool ASFReader::readQuotedPair(const char* what, ZtStr& from, ZtStr& to)
{
    // The first value goes to from and the second to to; names follows the same order, so a
    // message tells which of the two is absent.
    ZtStr* targets[2] = {&from, &to};
    const char* names[2] = {"source", "target"};
    for (int i = 0; i < 2; ++i) {
        ZtStr text;
        if (!valueOnLine()) {
            text.format("No value specified for %s %s in :skin section.", names[i], what);
            fail(text);
            return false;
        }
        const size_t n = std::strlen(token);
        // The length test refuses a single quote character, which would otherwise count as both
        // the opening and the closing one. Unlike in unquoted(), an empty pair of quotes is
        // accepted and gives an empty text.
        if (n < 2 || token[0] != '"' || token[n - 1] != '"') {
            text.format("Expecting double quoted value for %s.", what);
            fail(text);
            return false;
        }
        *targets[i] = ZtStr(token + 1, static_cast<int>(n - 2));
    }
    return true;
}

// Reads each imported file as a document of its own and combines it into this one. Its readFile
// comes back to this method for imports of its own, so the deepest files are combined first. The
// first failure stops the loop: files combined before it stay in, and importsCombined is not set.
void ASFReader::readImports()
{
    if (doc.header.imports.empty())
        return;
    // A stream read has no name of its own; its imports still count from one level.
    const auto topLevel = importedFiles().enterTopLevel(ZtStr(), ZtGlobalStatus());

    // A copy, because combine works on doc itself and a change to its import list would upset the
    // loop.
    const std::vector<ZaASFImport> imports = doc.header.imports;
    for (const ZaASFImport& import : imports) {
        const ZtStr path = import.path.path();
        std::unique_ptr<ZaASFDocument> sub(new ZaASFDocument);
        sub->readFile(path.chars());
        if (ZtLastStatusIsError()) {
            ZtError("Unable to import sub-ASF \"%s\".", path.chars());
            ZtError("Unable to import asfs.");
            return;
        }
        // A prefix or suffix that was not given is null; combine gets an empty text instead.
        const ZtStr prefix = import.nodeNamePrefix.isNull() ? ZtStr("") : import.nodeNamePrefix;
        const ZtStr suffix = import.nodeNameSuffix.isNull() ? ZtStr("") : import.nodeNameSuffix;
        doc.combine(*sub, prefix, suffix, false, false);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to combine sub-ASF \"%s\".", path.chars());
            ZtError("Unable to import asfs.");
            return;
        }
    }
    // Reached only when each import has been read and combined. A document without imports returns
    // above and leaves the flag alone.
    doc.header.importsCombined = true;
}

}  // namespace

void ZaASFDocument::read(std::istream& in, const ZtStr& baseDirectory)
{
    ASFReader reader(*this, in, baseDirectory);
    reader.read();
}

// Reads from a path, with relative imports and skins resolved against the file's own directory.
// The result shows only in the status chain, so callers test the newest message, as readImports
// does.
void ZaASFDocument::readFile(const char* path)
{
    const char* shown = path ? path : "";
    // Must live until the end of the method: the path has to stay entered while the imports are
    // read inside read() for a cycle to be noticed.
    ZtLoadNesting::Scope scope(importedFiles(), ZtStr(shown), ZtGlobalStatus());
    if (!scope.entered()) {
        clear();
        return;
    }
    ZtCompIFStream in;
    in.open(shown, ZtGlobalStatus());
    // An error newest after the open, its own or one left before the call, ends the read.
    if (in.fail() || ZtLastStatusIsError()) {
        clear();
        in.close();
        return;
    }
    ZtStr directory = ZtDirName(shown);
    // A bare file name has no directory part, so the current directory serves as the base. For
    // "rigs/arm.asf" an import of "hand.asf" is looked for in rigs.
    ZtStr base = directory.isNull() ? ZtCurrentDirectory(&ZtGlobalStatus()) : ZtAbsolutePath(directory.chars());
    read(in, base);
    in.close();
    // Added last, after the exact cause; for nested imports each level adds its own file name in
    // the same way.
    if (ZtLastStatusIsError())
        ZtError("Unable to read '%s'.", shown);
}

// Looks only at the :version section and adds no message of its own. It does not ask whether the
// version is supported, so 3.7 gives true as well. The result is stored only on success, and
// version may be null.
bool ZaReadASFVersion(std::istream& in, float* version)
{
    ZtStreamTokenizer tok(in);
    char token[ZaASFTokenSize];
    tok.nextTokenSkippingNewlines(token, sizeof token);
    if (!sameWord(token, ":version"))
        return false;
    tok.nextTokenSkippingNewlines(token, sizeof token);
    float value = 0.0f;
    // Takes the "Invalid number." message, so that a mere probe leaves no error on the global
    // chain.
    ZtStatusChain quiet;
    if (token[0] == '\0' || !ZaReadLeadingFloat(token, &value, quiet))
        return false;
    tok.nextTokenSkippingNewlines(token, sizeof token);
    if (!isSectionEnd(token))
        return false;
    if (version)
        *version = value;
    return true;
}

bool ZaReadASFVersion(const char* path, float* version)
{
    const char* shown = path ? path : "";
    ZtCompIFStream in;
    // A chain of its own keeps an older error on the global one from being taken for a failed
    // open.
    ZtStatusChain openStatus;
    in.open(shown, openStatus);
    if (in.fail() || openStatus.lastIsError()) {
        ZtError("Unable to open '%s'.", shown);
        return false;
    }
    const bool ok = ZaReadASFVersion(in, version);
    // A compressed stream is read to its end before it is closed. The last short block makes
    // read() fail, but gcount() is still above zero; only the following pass gets nothing and ends
    // the loop.
    if (in.isCompressed()) {
        char block[1024];
        while (in.read(block, sizeof block) || in.gcount() > 0) {
        }
    }
    in.close();
    if (!ok)
        ZtError("Unable to read \"%s\".", shown);
    return ok;
}
