// The character-map document: the in-memory form of one "Zel Character Map File".
//
// An ordered list of passes, the global variables and five lists of map-wide rules. The
// document owns everything it holds; it is copied only deeply (copy constructor, assign).
// Loading and saving have no result: they record their messages in the global status
// chain, and callers report it (ZtReportErrors) to decide.
#ifndef ZACHARACTERMAP_H
#define ZACHARACTERMAP_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMDPass.h"
#include "ZaCMDRules.h"
#include "ZaCMDVarGroup.h"
#include "ZtCheckWord.h"
#include "ZtCompStream.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZaCMDConstChannelVisitor;
class ZaCMDChannelVisitor;
class ZaCMDConstVarVisitor;
class ZaCMDVarVisitor;
class VarVisitor;
class BodyRenameRules;

class ZaCharacterMap
{
public:
    enum : uint64_t { CheckWord = 0x9A8B7C };

    // Empty: no passes, an empty global group, empty rule lists (no default timecode
    // rule; the reader adds it).
    ZaCharacterMap();
    // An empty document assigned from other.
    ZaCharacterMap(const ZaCharacterMap& other);
    ~ZaCharacterMap();

    // Deletes every pass, clears the global group and empties every rule list.
    void clear();
    // This document becomes a deep copy of other (nothing for itself).
    void assign(const ZaCharacterMap& other);
    // Combines other into this document (global variables appended, passes matched by
    // kind, name and disabled flag, timecode rules added unless present). When both hold
    // frame-tag rules, "Cannot merge two rigplans that have frame tag transfer maps." is
    // added to status; other's includes, root-scaling rules, frame-tag rules and
    // constant maps are never taken over.
    void merge(const ZaCharacterMap& other, ZtStatusChain& status);

    // Deletes the pass at index (0 .. passCount() - 1). An index outside the list prints
    // the list's not-found message and changes nothing.
    void removePass(int index);
    // Exchanges the passes at two valid positions.
    void swapPasses(int first, int second);
    // Removes every pass whose isEmpty is true, searching again from the front each time.
    void removeEmptyPasses();

    int passCount() const { return passes.count(); }
    // The pass at index, or null (with the list's not-found message).
    ZaCMDPass* pass(int index) const;
    // Takes ownership of a pass and appends it; returns it.
    ZaCMDPass* addPass(ZaCMDPass* pass);

    // Check words of passes, global group, includes and rules, and the passes' and the
    // group's own validity.
    bool isValid() const;
    bool hasTimecodeRule(const ZaCMTimecodeStreamRule& rule) const;
    bool hasRootScalingRule(const ZaCMRootScalingRule& rule) const;
    bool hasFrameTagRule(const ZaCMFrameTagRule& rule) const;
    // No include, no pass, and a global group with null name and description and no
    // children (the rule lists are not looked at).
    bool isEmpty() const;
    bool isEmptyExceptIncludes() const;
    // Global groups, passes, timecode, root-scaling and frame-tag rules and includes
    // equal (constant maps are not compared).
    bool operator==(const ZaCharacterMap& other) const;
    bool operator!=(const ZaCharacterMap& other) const { return !(*this == other); }
    // A variable of that name in the global group or in a variable-definition pass.
    bool hasVariable(const ZtStr& name) const;

    // Variables (ZaCMDVarPassIO.cpp). The add operations append a copy to globalVars
    // and return it.
    ZaCMDScalarVar* addGlobalScalar(const ZtStr& name, const ZaCMDChannelValue& value);
    ZaCMDScalarVar* addGlobalScalar(const ZaCMDScalarVar& variable);
    ZaCMDVectorVar* addGlobalVector(const ZaCMDVectorVar& variable);
    ZaCMDVectorVar* addGlobalVector(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                                    const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                    const ZaCMDChannelValue& z);
    ZaCMDRotVar* addGlobalRotation(const ZaCMDRotVar& variable);
    ZaCMDRotVar* addGlobalRotation(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                                   const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                   const ZaCMDChannelValue& z);
    ZaCMDVarGroup* addGlobalGroup(const ZaCMDVarGroup& group);
    // Empties out, then collects globalVars and the group of every variable pass in list
    // order (ZaCMDVarGroup::collectVariables: unnamed nested groups only).
    void collectVariables(ZtDArray<ZaCMDVarBase*>& out) const;
    // Appends the explicit variables of globalVars, then of every variable pass.
    void collectExplicitVars(ZtList<ZaCMDVarBase*>& out) const;
    // globalVars, then every variable pass's group, to ZaCMDVarGroup::visitVars.
    void visitVars(ZaCMDConstVarVisitor& visitor) const;
    void visitVars(ZaCMDVarVisitor& visitor);
    // Every variable pass's group in list order, then globalVars, by kind.
    void visitVarKinds(VarVisitor& visitor);
    // Every channel: the passes in list order (a motion expression's channels, then its
    // percent; an IK goal's channels; a variable pass's group), then globalVars.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const;
    void visitChannels(ZaCMDChannelVisitor& visitor);

    // VARIABLE and VARIABLE_GROUP entries (tag, value text) into group; false for any
    // other tag. True for those two also when reading failed (the chain tells). inPass:
    // the group belongs to a DEFINE_VARIABLES pass being read. A variable whose name a
    // variable of the other side (top level, or any pass read so far) already holds is
    // refused with "A variable named \"%s\" occurs more than once.". Other messages:
    // "NAME must be specified before VALUE.", "TYPE must be specified before VALUE.",
    // "Unrecognized type \"%s\" for variable \"%s\".", "Unexpected vector value type
    // \"%s\".", "Invalid value for EXPRESSION '%s'.", "Unable to read X channel for
    // vector." (Y, Z), "Unknown keyword '%s' in VALUE section.", "Unable to read value
    // for %s." / "Unable to read %s section." (VALUE), "Unknown keyword '%s' in VARIABLE
    // section.", "No NAME specified for variable.", "No TYPE specified for variable.",
    // "Unable to read value for DESCRIPTION.", "Unknown keyword '%s' in VARIABLE_GROUP.",
    // "No DESCRIPTION specified for VARIABLE_GROUP.", "VARIABLE_GROUP is nested too deeply
    // (more than %d levels)." (100).
    bool readVariableEntry(const ZtStr& tag, const ZtStr& value, ZaCMDVarGroup& group, bool inPass = false);
    // The inner text of a DEFINE_VARIABLES section: PASS_NAME ("Unable to read value for
    // PASS_NAME."), VARIABLE and VARIABLE_GROUP; another key "Unexpected key word
    // \"%s\"."; stops at the first error.
    void readVarPass(std::istream& in, ZaCMDVarPass& pass);
    // True when every PASS_NAME, DESCRIPTION and explicit VALUE text reads back unchanged
    // from its written form and every value the writer emits reads back from its line
    // (ZtLineCarriesValue); otherwise false after an error naming the value, its entry and
    // owner. The document is written (write(out, 0)) to text when given, else discarded.
    bool checkWritableTexts(std::ostream* text = nullptr) const;

    // Appends sourceSuffix to every source-body name and targetSuffix to every
    // target-body name the document holds (ZaCMDSuffixVisitors.cpp): channel, variable and
    // explicit expression texts (source references and the names of the gathered
    // variables get sourceSuffix, target references T:name targetSuffix; driver
    // expressions stay), body-set targets, named sources, relative source bodies, curve
    // variables and coordinate systems other than "Global", relative target bodies,
    // transform-weight bodies, unaffected bodies, timecode target streams and bodies, the
    // source stream of a COPY_SOURCE_STREAM rule unless it is "master", the variables'
    // names and the DESCRIPTION of direct sub-groups. Variables inside a named sub-group
    // are left alone. Records no messages.
    void addSourceSuffix(const ZtStr& sourceSuffix, const ZtStr& targetSuffix);
    void addSourceSuffix(const ZtStr& suffix);

    // Renaming (ZaCMDRename.cpp, ZaCMDRename.h). renameBodies rewrites every source and
    // target body name of the document by the rules: references inside expression texts
    // only when the rewritten name is in sourceList / targetList, all other places
    // always; with rules.renameVariables the variables and their uses too. collect, when
    // given, receives the variable names that the texts use and the curve variables, in
    // the order met.
    void renameBodies(const BodyRenameRules& rules, const ZtList<ZtStr>& sourceList,
                      const ZtList<ZtStr>& targetList, ZtDArray<ZtStr>* collect);
    void renameBodies(const BodyRenameRules& rules, const ZtList<ZtStr>& sourceList,
                      const ZtList<ZtStr>& targetList);
    // Renames the variable oldName and every use of it. When a variable newName exists,
    // reports "A variable named \"%s\" already exists." to status and changes nothing.
    void renameVariable(const ZtStr& oldName, const ZtStr& newName, ZtStatusChain& status);
    // The variable names that expression texts and curve variables use, with repeats,
    // in visiting order; the document is not changed.
    ZtDArray<ZtStr> referencedVariableNames() const;
    // Deletes every variable that nothing uses, except those whose name ends with
    // keepSuffix (an empty suffix keeps every variable).
    void removeUnusedVariables(const ZtStr& keepSuffix);
    // Removes the common suffix of the target names (without "stray_element_body" and
    // "root") from every body name: the target names, and the source names that end
    // with it.
    void stripCommonSuffix(const ZtList<ZtStr>& targetList, const ZtList<ZtStr>& sourceList);

    // Clears the document and reads the file (possibly compressed). Messages:
    // "Unable to open file '%s'.", the header's messages followed by "Unable to validate
    // datafile header." and "Not a valid Zel Character Map File.", the sections'
    // messages, and last "Unable to read file '%s'." after any error. includes: whether
    // INCLUDE entries are to be loaded and merged. source: what the path may name (an
    // included map must be a regular file; the command line's input may be any file).
    // An error newest on the chain after the opening (also one left there before the call)
    // ends the load with the map cleared and nothing read: start with a reported chain.
    void load(const ZtStr& path, bool processIncludes,
              ZtCompIFStream::Source source = ZtCompIFStream::AnyFile);
    // The header, then the sections.
    void readFromStream(std::istream& in, bool processIncludes);
    // The sections after the header, to the end of the input; then trailing empty passes
    // are deleted and, when no APPLY_TIMECODE section was read, the default rule for
    // "master" is added; with processIncludes the includes are then processed. A section
    // after an INCLUDE section is refused with "%s cannot be specified after INCLUDE.".
    // A VARIABLE, VARIABLE_GROUP or section after which the newest message is an error
    // ends the reading (a failed section with "Unable to read %s section." and its pass
    // destroyed), whichever step left the error there.
    void read(std::istream& in, bool processIncludes);
    // Includes (ZaCharacterMapIncludes.cpp). Loads every INCLUDE entry in order (their
    // own includes first) and merges the loaded maps into this one, each given its SUFFIX
    // on all its names first when that is not empty; the include list is then empty.
    // A load that leaves an error newest adds "Unable to include sub-rigplan." and leaves
    // this map as it is, includes kept. A file being loaded already (a map including itself,
    // directly or through others) reports "Map \"%s\" includes itself." when it is
    // opened again; so are includes nested more than 100 levels deep or more than 10,000
    // maps for one top-level load. A failed merge ("Cannot merge two rigplans that have frame tag
    // transfer maps.") or a merged map that would not load again (two variables or two
    // timecode target streams that the reader refuses, with the reader's message) leaves
    // this map as it was before merging, without include entries.
    void processIncludes();
    // This map becomes a copy of accumulated (given ownSuffix when not empty) merged with a
    // copy of included (given includedSuffix on all names when not empty); the merge
    // reports to status.
    void mergeIncluded(const ZaCharacterMap& accumulated, const ZaCharacterMap& included, const ZtStr& ownSuffix,
                       const ZtStr& includedSuffix, ZtStatusChain& status);
    // The inner text of an INCLUDE section: FILE_NAME (environment references expanded)
    // and SUFFIX, keywords in any case. "Unrecognized key word \"%s\"." stops reading;
    // "No FILE_NAME specified." at the end without one.
    static void readInclude(std::istream& in, ZaCMInclude& include);
    // The inner text of an APPLY_IK section into the pass (ZaCMDIKPassIO.cpp): its
    // bodies replace the pass's only when the whole text was read; weights and unaffected
    // bodies are stored as they are met. Reports to the global status chain.
    static void readIKPass(std::istream& in, ZaCMDIKPass& pass);
    // The inner text of a COPY_MOTION section into the pass (ZaCMDMotionPassIO.cpp): its
    // bodies replace the pass's only when the whole text was read. Reports to the global
    // status chain.
    static void readMotionPass(std::istream& in, ZaCMDMotionPass& pass);

    // Writes the file. After ZtCheckWritable on the path, a new path or an existing
    // regular file (through symbolic links: their target) is written to a temporary
    // file beside it, with the same compression ending, and renamed over it only after
    // a complete, checked write and close; the text is formed once, straight into the
    // temporary, and a value that fails its check discards it. An existing file keeps
    // its mode (and owner where permitted), a new one gets 0666 less the umask; where no
    // temporary can be made, nothing is saved. An existing device or pipe is written in
    // place, only after the whole text has been formed and checked. Any failure records
    // "Unable to save file \"%s\"." above the lower messages and leaves an existing
    // output as it was (in-place writes excepted). A compressed output is not begun
    // while an error is newest on the chain; a plain one is saved whatever the chain holds.
    void save(const ZtStr& path) const;
    // The body sections, in their fixed order, at the current indentation. level is 0
    // in this system; a positive level adds level / 2 indentation steps around them.
    void write(std::ostream& out, int level) const;
    // The header and the body to a stream the caller owns.
    void writeWithHeader(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    ZtList<ZaCMDPass*> passes;                            // owned, in file order
    ZaCMDVarGroup globalVars;                             // name and description null
    ZtList<ZaCMInclude> includes;
    ZtList<ZaCMTimecodeStreamRule> timecodeRules;
    ZtList<ZaCMRootScalingRule> rootScalingRules;
    ZtList<ZaCMFrameTagRule> frameTagRules;
    ZtList<ZaCMConstantOverrideMap> constantOverrideMaps;
    // The last read took an APPLY_TIMECODE section: an empty rule list then means "no
    // timecode rules" and is written back as an empty section.
    bool timecodeSectionRead;

private:
    ZaCharacterMap& operator=(const ZaCharacterMap&) = delete;

    // The quoted-text part of checkWritableTexts.
    bool checkQuotedTexts() const;

    void deletePasses();
    void endOfInput();
    // merge; with owned (the map other itself, about to be discarded) the passes and
    // body sets are moved out of it instead of copied, with the same result.
    void mergeFrom(const ZaCharacterMap& other, ZaCharacterMap* owned, ZtStatusChain& status);
    void mergePass(const ZaCMDPass& pass, int& position, ZaCMDPass** owned);
    void writeBody(std::ostream& out) const;
    ZaCMDVarBase* readVariable(std::istream& in, bool inPass);
    bool readVariableGroup(std::istream& in, ZaCMDVarGroup& group, bool inPass);
    bool nameTaken(const ZtStr& name, bool inPass) const;
    // The names nameTaken looks at, hashed, while read() runs (null otherwise): those of
    // the top-level variables and those of the variable passes, kept up to date as the
    // reader adds to them.
    struct ReadNames;
    class ReadNamesScope
    {
    public:
        explicit ReadNamesScope(ZaCharacterMap& map);   // indexes what the map holds
        ~ReadNamesScope();
        void end();   // the map goes back to the linear look-ups

    private:
        ZaCharacterMap& map_;
        ReadNames* names_;
        ReadNames* previous_;
    };
    ReadNames* readNames_ = nullptr;
    void noteGlobalNames(const ZaCMDVarBase& added);
    void notePassNames(const ZaCMDVarPass& added);
    // The loader's refusals that a merged map could meet on reading its written form: a
    // repeated variable name and a repeated timecode target stream. False after the
    // reader's message.
    bool checkLoadsAgain() const;
    // The stack of files being loaded (ZaCharacterMapIncludes.cpp, ZtLoadNesting): false,
    // after its message, when the file is on it already, would be nested more than 100
    // levels deep or would be the 10,001st file of one top-level load; otherwise pushed.
    static bool enterLoading(const ZtStr& path);
    static void leaveLoading();
};

// The title line "Zel Character Map File" and "v1.00". Adds "Unable to write data file
// version." to the global chain when the stream has failed afterwards.
void writeCharacterMapHeader(std::ostream& out);
// Reads and checks the two header lines: the first line (at most 80 characters) must
// begin with the title; the version (after one skipped character) must lie in
// [1.00, 2.00). Stores the version when the pointer is not null. Messages: "Error reading
// file.", "Invalid datafile header id.", "Unable to read datafile version number.",
// "Unsupported datafile version %.2f.  Application uses version %.2f.".
bool readCharacterMapHeader(std::istream& in, float* version);

// "Zel Character Map File"
extern const char* const ZaCharacterMapTitle;

#endif
