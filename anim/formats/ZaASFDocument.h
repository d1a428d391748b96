// An ASF skeleton in memory: header (version, imports, name, documentation, units), the
// roots and bones, the skin paths of a version 1.1 file and the skins of a version 2 file.
//
// Every length is in inches and every angle in radians; the readers convert with the
// document's units and the writers convert back. The document owns its nodes and skins.
// Names compare exactly; an unset node name acts as a null string.
#ifndef ZAASFDOCUMENT_H
#define ZAASFDOCUMENT_H

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "ZaASFNode.h"
#include "ZaASFUnits.h"
#include "ZtArray.h"
#include "ZtFile.h"
#include "ZtList.h"
#include "ZtStr.h"

// One :import-asf section.
struct ZaASFImport
{
    ZtPath path;             // absolute, with its modification time
    ZtStr nodeNamePrefix;    // null when not given
    ZtStr nodeNameSuffix;    // null when not given
};

// One skin that dresses the skeleton.
struct ZaASFSkin
{
    ZaASFSkin() : units(1.0f, true, ZaASFUnits::Centimetres), fromImportingFile(false) {}

    ZtStr name;
    ZtStr link;              // the node the skin belongs to; null when none
    ZaASFUnits units;        // the skin file's length unit
    ZtStr prefixFrom, prefixTo;
    ZtStr suffixFrom, suffixTo;
    ZtPath path;
    bool fromImportingFile;  // read from a file that has :import-asf sections

    // The skin's "begin" .. "end" block, lines indented by two and four blanks.
    void write(std::ostream& out) const;
};

// Version codes of a document.
enum ZaASFVersion { ZaASFVersionUnset = 0, ZaASFVersion11 = 1, ZaASFVersion21 = 2, ZaASFVersion22 = 3 };

struct ZaASFHeader
{
    ZaASFHeader() : version(0), importsCombined(false), noBoneTranslations(false),
                    massInherited(false), lengthInherited(false), angleInherited(false) {}

    int version;                          // a ZaASFVersion
    std::vector<ZaASFImport> imports;
    bool importsCombined;                 // every import read and merged
    ZtStr name;                           // null when none
    ZtStr documentation;                  // null when none
    bool noBoneTranslations;
    std::optional<ZaASFUnits> massUnits;      // unset: kilograms, factor 1
    std::optional<ZaASFUnits> lengthUnits;    // unset: inches, factor 1
    std::optional<ZaASFUnits> angleUnits;     // unset: degrees, factor 1
    bool massInherited, lengthInherited, angleInherited;   // taken over from an import
};

class ZaASFDocument
{
public:
    ZaASFDocument();
    ZaASFDocument(const ZaASFDocument& other);
    // A deep copy; the copied bones are linked to the copies by name.
    ZaASFDocument& operator=(const ZaASFDocument& other);
    ~ZaASFDocument();

    // Reads an ASF file (possibly compressed). Errors go to the global status chain; the
    // caller tests it afterwards and discards the document on error. Imports are read and
    // merged; a file that imports itself, directly or through others, is refused. An
    // error newest on the chain once the file is open, one left before included, clears
    // the document and reads nothing.
    void readFile(const char* path);
    // The same from a stream; relative paths are taken against baseDirectory (null: the
    // current directory).
    void read(std::istream& in, const ZtStr& baseDirectory);
    // Writes the document, or only its header, imports and imported skins when the
    // imports were not merged. Problems go to the global status chain.
    void write(std::ostream& out) const;
    // The same in the chosen form: importForm writes only the header, the imports and
    // the skins read from this file.
    void write(std::ostream& out, bool importForm) const;
    // Saves through a checked replacing save; an existing file is replaced only by a
    // complete new one. An error newest on the chain, one left before the call included,
    // fails it; a save stopped that way creates nothing.
    void writeFile(const char* path) const;
    // Merges an imported skeleton: units checked or taken over, names given prefix and
    // suffix, ids shifted above this document's, links rebuilt here. An error newest on
    // the chain after a root or bone is appended ends it there.
    void combine(const ZaASFDocument& sub, const ZtStr& prefix, const ZtStr& suffix, bool mergeName,
                 bool mergeDocumentation);

    // Deletes the nodes and skins, empties skin paths and imports, sets name and
    // documentation null; version, units, inherited flags and noBoneTranslations stay.
    void clear();

    // The units in effect: the given record or the default of its kind.
    ZaASFUnits massUnitsOrDefault() const;
    ZaASFUnits lengthUnitsOrDefault() const;
    ZaASFUnits angleUnitsOrDefault() const;
    // An angle in the document's angle units to radians.
    float angleToRadians(float angle) const;

    // Lookups by name give the last match, by id the first node whose positive id matches.
    // While a LookupScope of the document lives they answer through an index.
    ZaASFRoot* findRoot(const char* name) const;
    ZaASFBone* findBone(const char* name) const;
    ZaASFNode* findNode(const char* name) const;
    ZaASFRoot* findRootById(int id) const;
    ZaASFBone* findBoneById(int id) const;
    // Roots first, then bones; the node's position in its array through the pointer.
    ZaASFNode* findNodeById(int id, int* position = nullptr) const;
    int maxRootId() const;   // 0 when none
    int maxBoneId() const;
    int countBonesWithDofs() const;
    int countRootsWithDofs() const;
    int countBonesWithOwnDofs() const;
    int countRootsWithOwnDofs() const;
    // Whether the version's level (1.1: 1, 2.1: 2, 2.2: 3) is at least level; a document
    // without a version aborts. Defined with the animation assembly (anim/assembly).
    bool supportsLevel(int level) const;
    void collectNodes(ZtList<ZaASFNode*>& nodes) const;            // roots, then bones
    void collectNodesWithAttrs(ZtList<ZaASFNode*>& nodes) const;
    // Bones without a parent bone whose root is named rootName, in bone order.
    void bonesUnderRoot(const ZtStr& rootName, ZtList<ZaASFBone*>& out) const;
    void childBones(ZtList<ZaASFBone*>& out, const char* parentName) const;
    void childBonesById(ZtList<ZaASFBone*>& out, int parentId) const;
    // Whether the named node is the bone's parent or root or further up its chain. A name
    // that names no bone, or a chain that leaves the bones without reaching a root, gives
    // false; the walk takes at most as many steps as there are bones.
    bool isBelow(const ZtStr& boneName, const ZtStr& ancestorName) const;
    ZaASFSkin* findSkin(const ZtStr& name) const;
    // The first skin whose link is set and equals nodeName (null counts as "root"); -1.
    int skinIndexForLink(const ZtStr& nodeName) const;
    // The node's own skin, else the first found down its bones (each name searched once).
    int skinIndexOf(const ZaASFNode& node) const;
    // One skin position per root, sorted ascending (see the version rules in the source).
    std::vector<int> usedSkinIndices() const;
    // Whether any skin file now differs on disk from its stored time (version 1.1 skin
    // paths, version 2 skins); false for a document without a version.
    bool skinFilesChanged() const;
    void dumpBones(std::ostream& out) const;

    // Stores the current modification times of the skin files (nothing without a version).
    void refreshSkinTimes();
    // The version 1.1 skin paths become the given ones, each with its current time.
    void setSkinPaths(const ZtArray<ZtStr>& paths);
    // Appends a copy of a bone of another document; its links still name the source's
    // nodes and are the caller's to set.
    void appendBoneCopy(const ZaASFBone& bone);
    void appendSkinCopy(const ZaASFSkin& skin);

    // A run of look-ups: while it lives the document's look-ups by name and id answer
    // from an index of the nodes as they were when the first scope began. The one who
    // opens it changes no node, name, id or node list of the document until it ends; the
    // document must outlive it. Scopes of one document nest.
    class LookupScope
    {
    public:
        explicit LookupScope(const ZaASFDocument& doc);
        ~LookupScope();

    private:
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;

        const ZaASFDocument& doc_;
    };

    ZaASFHeader header;
    ZtDArray<ZaASFRoot*> roots;    // owned, file order
    ZtDArray<ZaASFBone*> bones;    // owned, file order
    ZtDArray<ZtPath> skinPaths;    // version 1.1 skins
    ZtList<ZaASFSkin*> skins;      // owned; version 2 skins

private:
    struct Lookups;
    mutable std::unique_ptr<Lookups> lookups_;   // while a LookupScope lives
    mutable int lookupScopes_ = 0;
};

// Reads only the ":version" section; true with the version when it is there.
bool ZaReadASFVersion(std::istream& in, float* version);
// The same from a file; false after "Unable to open '%s'." or "Unable to read \"%s\".".
bool ZaReadASFVersion(const char* path, float* version);
// The header sections; the import form leaves out inherited units and adds the imports.
// False after a stream failure (its message on the global chain).
bool ZaWriteASFHeader(std::ostream& out, const ZaASFDocument& doc, bool importForm);

#endif
