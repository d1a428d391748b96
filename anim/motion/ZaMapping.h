// The mapping document: for the bodies of one character model, which system variables
// (ids from 1) drive which degrees of freedom. It owns one body map per body (in a list,
// and in an index by body id that owns nothing), keeps the number of system variables in
// use, the slider groups of the model's blend sliders, the material texture index maps and
// the INCLUDE entries of the file it came from.
//
// The file form ("Zel Graphic Mapping File") is read and written in ZaMappingFile.cpp.
// Errors go to the global status chain; operations that can fail answer false or 0.
#ifndef ZAMAPPING_H
#define ZAMAPPING_H

#include <iosfwd>
#include <vector>

#include "ZaUnlockedBodyMap.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaASFDocument;
class ZaBVHDocument;
class ZaModel;
struct ZaHTRSegMotion;

struct ZaMappingSlider
{
    ZtStr name;
    int sysVarId = 0;
};

struct ZaMappingSliderGroup
{
    ZtStr name;
    std::vector<ZaMappingSlider> sliders;   // in file order
};

struct ZaMaterialTextureIndexMap
{
    int materialId = 0;
    int sysVarId = 0;
};

struct ZaMappingInclude
{
    ZtStr fileName;           // "$NAME" references expanded when read
    int bodyIdOffset = 0;
    int sysVarIdOffset = -1;  // -1: after the variables of the including mapping
};

class ZaMapping
{
public:
    ZaMapping();
    // The number of distinct ids the listed body maps' transforms use, then a plain copy of
    // each body map.
    explicit ZaMapping(const ZtList<ZaUnlockedBodyMap*>& bodyMaps);
    ZaMapping(const ZaMapping& other);
    // Everything copied (body maps as plain ZaUnlockedBodyMap copies, the number of system
    // variables as it stands). The mapping must not be assigned to itself.
    ZaMapping& operator=(const ZaMapping& other);
    virtual ~ZaMapping();

    // Deletes the body maps (the index keeps its size, all null), slider groups, material
    // maps and INCLUDE entries; the number of system variables becomes 0.
    void clear();
    void clearIncludes();

    // --- Body maps
    // Takes ownership and enters it in the index at its body id (overwriting an entry).
    // A body id outside 0..ZaMaxBodyId is refused: the body map is deleted, false.
    bool adoptBodyMap(ZaUnlockedBodyMap* bodyMap);
    bool addBodyMapCopy(const ZaUnlockedBodyMap& bodyMap);
    // addBodyMapCopy, then updateNumSysVars; the new number.
    int addBodyMap(const ZaUnlockedBodyMap& bodyMap);
    // The body map of a body id, or null.
    ZaUnlockedBodyMap* bodyMap(int bodyId) const;
    int bodyMapCount() const { return bodyMaps.count(); }
    void removeBodyMap(int bodyId);
    // Deletes every body map that drives neither a rotation nor a translation.
    void removeUndrivenBodyMaps();
    // Re-enters the body map of from at to (its body id becomes to). Nothing when from
    // equals to or holds no body map; a target outside 0..ZaMaxBodyId is refused.
    bool moveBodyMap(int from, int to);
    void bodyIds(ZtDArray<int>& ids) const;   // in list order
    // Appends a body map for every root and every bone with DOFs or attributes of the
    // skeleton, numbering their system variables from 1 (each root, then its bones), then
    // updateNumSysVars. Numeric attributes get variables only withAttributes. Defined with
    // the skeleton formats (anim/formats).
    void addASFBodyMaps(const ZaASFDocument& asf, bool withAttributes);

    // --- Body maps of motion-capture skeletons (defined in anim/assembly)
    // The map of one HTR segment for bodyId, ids drawn from nextSysVar (left one past the
    // last given): X, Y, Z translations when any translation channel is used, then a
    // rotation per used channel in rotationOrder (axis numbers 1..3; another aborts); the
    // rest locked. No map when no channel, scale included, is used.
    void addHTRBodyMap(int& nextSysVar, int bodyId, const ZtArray<int>& rotationOrder,
                       const ZaHTRSegMotion& segment);
    // One map per joint in pre-order (body ids and system variables from 1, a variable per
    // channel): rotations in degrees, positions times scale, less the offset times scale
    // when positionsIncludeOffset.
    void addBVHBodyMaps(const ZaBVHDocument& bvh, bool positionsIncludeOffset, float scale);

    // --- System variables
    // The largest id of any transform, attribute or scale of a body map; 0 when none.
    int maxBodyMapSysVarId() const;
    // The larger of maxBodyMapSysVarId and the largest slider id, stored and returned.
    int updateNumSysVars();
    int numSysVars() const { return numSysVars_; }
    void setNumSysVars(int n) { numSysVars_ = n; }
    // The distinct ids the transforms use, ascending.
    void usedSysVarIds(ZtDArray<int>& ids) const;
    // Renumbers the transforms to 1..n in the order of their old ids (sliders follow, or
    // get 0 when no transform uses their variable); returns the old ids.
    ZtDArray<int> compactSysVarIds();
    // Transform and slider id n in 1..table.count() becomes table[n - 1]; others stay.
    void renumberSysVars(const ZtArray<int>& table);
    static int countDistinctSysVars(const ZtList<ZaUnlockedBodyMap*>& bodyMaps);
    void bodiesUsingSysVar(ZtDArray<int>& bodyIds, int id) const;
    void transformsUsingSysVar(ZtList<ZaUnlockedTransform*>& out, int id) const;
    bool sharesSysVar(const ZaUnlockedTransform* transform) const;
    void bodiesSharingSysVars(ZtDArray<int>& bodyIds, const ZaUnlockedTransform* transform) const;

    // --- Slider groups, INCLUDE entries
    ZaMappingSliderGroup* findSliderGroup(const ZtStr& name);
    const ZaMappingSliderGroup* findSliderGroup(const ZtStr& name) const;
    // The first such slider in a group of that name; 0 when there is none.
    int sliderSysVarId(const ZtStr& slider, const char* group) const;
    void removeSliderGroup(const ZtStr& name);
    void addInclude(const ZtStr& fileName, int bodyIdOffset, int sysVarIdOffset);

    // --- Comparison and merging
    // Body maps matched by body id both ways, then slider groups, material maps and
    // INCLUDE entries in order; the numbers of system variables are not compared.
    bool operator==(const ZaMapping& other) const;
    bool operator!=(const ZaMapping& other) const { return !(*this == other); }
    // This is the target: true when every source body map equals a target one of its id;
    // reports the first difference (body names from the model when given).
    bool compareTransforms(const ZaMapping& source, const ZaModel* model) const;
    // Adds copies of other's body maps with body ids moved by bodyIdOffset and variables
    // renumbered to start after sysVarIdOffset (negative: after this mapping's). The new
    // number of system variables; 0 on failure (body maps merged before it stay).
    int merge(const ZaMapping& other, int bodyIdOffset, int sysVarIdOffset);
    int assignAndMerge(const ZaMapping& first, const ZaMapping& second, int bodyIdOffset,
                       int sysVarIdOffset);

    // --- The file (ZaMappingFile.cpp)
    // The file text. A body map that is not in six-DOF form, or a name the file cannot
    // carry, is refused with an error before anything is written.
    void write(std::ostream& out) const;
    // Replaces the file at path only with a complete, checked new one (compressed for a
    // ".gz" or ".Z" name); errors go to the global chain. With an error already newest
    // there, nothing is written and the file stays as it was.
    void save(const char* path) const;
    // Replaces this mapping with the one read; true when no error is newest on the global
    // chain afterwards. An error already newest fails the read at its first section or at
    // its end, and load at once, without a message and without reading.
    bool read(std::istream& in, bool processIncludes);
    bool load(const ZtStr& path, bool processIncludes);
    // Loads, merges and drops every INCLUDE entry; false when an error is newest after a
    // load or a merge (an older one too), leaving the entries in place.
    bool processIncludes();
    void readMaterialTextureIndexMaps(std::istream& in);
    void readBlendEffectMap(std::istream& in);
    void readInclude(std::istream& in);

    ZtCheckWord<0x971823aULL> checkWord;
    ZtList<ZaUnlockedBodyMap*> bodyMaps;       // owned, in insertion order
    ZtDArray<ZaUnlockedBodyMap*> bodyMapIndex; // by body id, null where none; owns nothing
    std::vector<ZaMappingSliderGroup> sliderGroups;
    ZtList<ZaMaterialTextureIndexMap> materialTextureIndexMaps;
    ZtList<ZaMappingInclude*> includes;        // owned

private:
    bool checkWritable() const;

    int numSysVars_;
};

std::ostream& operator<<(std::ostream& out, const ZaMapping& mapping);

// Reads and checks the title and version lines; true when valid (errors on the global chain).
bool ZaReadMappingHeader(std::istream& in);
// Checks the header of the file at path; true when valid.
bool ZaIsMappingFile(const char* path);

#endif
