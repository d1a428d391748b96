// INCLUDE sections: reading the record, loading and merging the included maps, the
// guard against maps that include themselves and the check that a merged map loads
// again.
#include <istream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ZaCharacterMap.h"
#include "ZtFile.h"
#include "ZtLoadNesting.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// The maps being loaded, outermost first, and the bounds of one top-level load.
ZtLoadNesting& loadingMaps()
{
    static ZtLoadNesting maps("Map \"%s\" includes itself.",
                              "Map \"%s\" nests its includes too deeply (more than 100 levels).",
                              "Map \"%s\" includes too many maps (more than 10000).");
    return maps;
}

// Every scalar, vector and rotation name of a variable or group, nested groups included
// (the reader's look-up descends into every nested group).
void collectAllNames(const ZaCMDVarBase& variable, std::vector<const ZtStr*>& out)
{
    if (const ZaCMDVarGroup* group = variable.asGroup()) {
        for (int i = 0; i < group->children.count(); ++i)
            collectAllNames(*group->children[i], out);
    } else if (!variable.name.isNull()) {
        out.push_back(&variable.name);
    }
}

std::string key(const ZtStr& name)
{
    return std::string(name.chars(), static_cast<size_t>(name.length()));
}

// False, after the reader's message, when one of the names is in taken.
bool noneTaken(const std::unordered_set<std::string>& taken, const std::vector<const ZtStr*>& names)
{
    for (const ZtStr* name : names) {
        if (taken.count(key(*name))) {
            ZtError("A variable named \"%s\" occurs more than once.", name->chars());
            return false;
        }
    }
    return true;
}

}  // namespace

bool ZaCharacterMap::enterLoading(const ZtStr& path)
{
    return loadingMaps().enter(path, ZtGlobalStatus());
}

void ZaCharacterMap::leaveLoading()
{
    loadingMaps().leave();
}

void ZaCharacterMap::readInclude(std::istream& in, ZaCMInclude& include)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isLine = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isLine, ZtGlobalStatus()))
            return;
        if (tag.isNull())
            break;
        if (tag.compareNoCase("FILE_NAME") == 0) {
            include.fileName = value.isNull() ? ZtStr("") : value;
            ZtStatusMark expansion;   // only a path too long after expanding stops the record
            include.fileName.expandPathVars();
            if (expansion.failed())
                return;
        } else if (tag.compareNoCase("SUFFIX") == 0) {
            include.suffix = value.isNull() ? ZtStr("") : value;
        } else {
            ZtError("Unrecognized key word \"%s\".", tag.chars());
            return;
        }
    }
    if (include.fileName.isNull())
        ZtError("No FILE_NAME specified.");
}

void ZaCharacterMap::mergeIncluded(const ZaCharacterMap& accumulated, const ZaCharacterMap& included,
                                   const ZtStr& ownSuffix, const ZtStr& includedSuffix, ZtStatusChain& status)
{
    assign(accumulated);
    if (ownSuffix.length() > 0)
        addSourceSuffix(ownSuffix, ownSuffix);
    ZaCharacterMap copy(included);
    if (includedSuffix.length() > 0)
        copy.addSourceSuffix(includedSuffix, includedSuffix);
    merge(copy, status);
}

bool ZaCharacterMap::checkLoadsAgain() const
{
    // Variables, in the order the writer puts them: the global ones first, each checked
    // against the names of the global entries before it; then those of the variable
    // passes, each against every global name.
    std::unordered_set<std::string> globals;
    std::vector<const ZtStr*> names;
    for (int i = 0; i < globalVars.children.count(); ++i) {
        names.clear();
        collectAllNames(*globalVars.children[i], names);
        if (!noneTaken(globals, names))
            return false;
        for (const ZtStr* name : names)
            globals.insert(key(*name));
    }
    {
        for (const ZaCMDPass* p : passes) {
            if (!p->isVarPass())
                continue;
            names.clear();
            collectAllNames(static_cast<const ZaCMDVarPass*>(p)->group, names);
            if (!noneTaken(globals, names))
                return false;
        }
    }

    // Timecode rules that are written (kinds 2, 3 and 4) name each target stream once.
    std::unordered_set<std::string> streams;
    for (ZaCMTimecodeStreamRule& item : timecodeRules) {
        const ZaCMTimecodeStreamRule& rule = item;
        if (rule.kind < ZaCMTimecodeStreamRule::ClearTargetStream ||
            rule.kind > ZaCMTimecodeStreamRule::CalculateTargetStream)
            continue;
        if (!streams.insert(key(rule.targetName)).second) {
            ZtError("Multiple occurences of target timecode stream name \"%s\" in APPLY_TIMECODE section.",
                    rule.targetName.chars());
            return false;
        }
    }
    return true;
}

void ZaCharacterMap::processIncludes()
{
    if (includes.count() == 0)
        return;

    // Load every included map first (each resolves its own includes).
    std::vector<std::unique_ptr<ZaCharacterMap>> loaded;
    std::vector<ZtStr> suffixes;
    {
        for (ZaCMInclude& item : includes) {
            const ZaCMInclude& include = item;
            std::unique_ptr<ZaCharacterMap> map(new ZaCharacterMap);
            map->load(include.fileName, true, ZtCompIFStream::RegularFile);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to include sub-rigplan.");
                return;
            }
            loaded.push_back(std::move(map));
            suffixes.push_back(include.suffix);
        }
    }
    includes.clear();

    // Merging into this map itself gives what merging into successive copies would
    // (mergeIncluded), without holding the copies; the loaded maps are ours to give their
    // suffixes and to move from. A failed merge restores the map as it was before merging.
    const ZaCharacterMap before(*this);
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (suffixes[i].length() > 0)
            loaded[i]->addSourceSuffix(suffixes[i], suffixes[i]);
        mergeFrom(*loaded[i], loaded[i].get(), ZtGlobalStatus());
        loaded[i].reset();
        if (ZtLastStatusIsError() || !checkLoadsAgain()) {
            assign(before);
            return;
        }
    }
}
