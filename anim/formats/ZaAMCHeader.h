// The header of a motion-capture sample document: version, names, rates, frame range,
// units, timecode streams, scale factors, offsets, :asf-scale groups and constants, with
// the comparison of two headers and the edits of their default entries.
#ifndef ZAAMCHEADER_H
#define ZAAMCHEADER_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "ZaAMCConstant.h"
#include "ZaAMCValues.h"
#include "ZaASFUnits.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZaASFDocument;
class ZaASFNode;
class ZaBodyConstant;
class ZtNameRewriter;
class ZtStatusChain;

// A :scale entry; a null body is the default entry.
struct ZaAMCScaleFactor
{
    ZaAMCScaleFactor() : factor(1.0f) {}
    float factor;
    ZtStr body;
};

// A :translate-offset entry, in the file's length unit.
struct ZaAMCTranslateOffset
{
    ZtPoint offset;
    ZtStr body;
};

// A :rotate-offset entry, in the file's angle unit, with its axis order.
struct ZaAMCRotateOffset
{
    ZaAMCRotateOffset();
    ZtPoint angles;
    ZtStr body;
    ZtArray<int> order;   // 1 x, 2 y, 3 z
};

// The units in force after the document was matched with its skeleton.
struct ZaAMCResolvedUnits
{
    ZaASFUnits length;
    ZaASFUnits angle;
    ZaASFUnits mass;
};

// The frame range as it travels to and from the rest of the system.
struct ZaAMCFrameRange
{
    ZtStr documentation;
    bool startUnknown = true;
    float start = 0.0f;
    bool endUnknown = true;
    float end = 0.0f;
    float framesPerSecond = 0.0f;
};

class ZaAMCHeader
{
public:
    // Kinds of difference between two headers, in comparison order.
    enum Difference : int32_t {
        CommentDiffers = 0, VersionDiffers, NameDiffers, DocumentationDiffers, ASFPathDiffers,
        ASFReferenceTextDiffers, SamplesPerSecondDiffers, SampleOffsetDiffers, FrameRangeDiffers,
        UnitsDiffer, DataModeDiffers, TimecodeSpecsDiffer, ASFDocumentDiffers, ReferenceASFDiffers,
        ReferenceBasePathDiffers, ASFScaleDiffers, TranslateOffsetsDiffer,
        TranslateOffsetDefaultsDiffer, RotateOffsetsDiffer, RotateOffsetDefaultsDiffer,
        ScaleFactorsDiffer, ScaleFactorDefaultsDiffer, ConstantsDiffer, ConstantOverridesDiffer
    };

    ZaAMCHeader();
    ZaAMCHeader(const ZaAMCHeader& other);
    ZaAMCHeader& operator=(const ZaAMCHeader& other);   // deep copy
    virtual ~ZaAMCHeader();

    // Back to the reset values; referenceWriteMode stays.
    void clear();

    // Reads the header part of a motion file (after clear()). baseDirectory makes a
    // relative :asf path absolute (null: such a path fails). Unless skipASF, the skeletons
    // it names are loaded once the header is complete. Errors to the global chain.
    void read(std::istream& in, const ZtStr& baseDirectory, bool skipASF);
    // The header part as text, up to ":samples" (from version 2.1) or the angle line
    // (version 1.1). Messages to status; those of the reference skeleton's writer to the
    // global chain. Nothing is written when checkWritableTexts refuses.
    void write(std::ostream& out, ZtStatusChain& status) const;
    // False after reporting a text the header would write but not read back: a constant
    // name or node that would not read back as the same word, a text constant holding '#'
    // or a line break, a float constant that is not finite, a name or :asf path holding
    // '#' or a line break.
    bool checkWritableTexts(ZtStatusChain& status) const;

    void getFrameRange(ZaAMCFrameRange& range) const;
    void setFrameRange(const ZaAMCFrameRange& range);

    ZaAMCTimecodeSpec* findTimecodeSpec(const ZtStr& name, int* index);
    bool removeTimecodeSpec(const ZtStr& name);
    ZaAMCScaleFactor* findScaleFactor(const ZtStr& body) const;
    ZaAMCTranslateOffset* findTranslateOffset(const ZtStr& body) const;
    ZaAMCRotateOffset* findRotateOffset(const ZtStr& body) const;
    bool removeScaleFactor(const ZtStr& body);
    bool removeTranslateOffset(const ZtStr& body);
    bool removeRotateOffset(const ZtStr& body);

    void deleteASFDocument();
    void deleteReferenceASF();
    void setASFDocument(const ZaASFDocument& asf);
    void setReferenceASF(const ZaASFDocument& asf);
    // Reads the skeleton of asfPath and parses asfReferenceText (from version 2.1). Errors
    // to the global chain; a skeleton that fails is dropped.
    void loadASFReferences();

    // Constants (:const entries unless said otherwise).
    ZaAMCConstant* findConstant(const ZtStr& name, const ZtStr& node) const;
    // True when it reported an error.
    bool checkConstantTypes() const;
    ZtStr declaredConstantType(const ZtStr& name, const ZtStr& node) const;
    // The entry must exist.
    ZtStr constantType(const ZtStr& name, const ZtStr& node) const;
    bool removeConstant(const ZtStr& name, const ZtStr& node);
    bool removeConstantAndAttribute(const ZtStr& name, const ZtStr& node);
    bool removeNodeConstants(const ZtStr& node);
    bool replaceNodeConstants(const ZaAMCConstantList& list, const ZtStr& node);
    bool mergeConstants(const ZaAMCConstantList& list, bool replace);
    bool removeConstantOverride(const ZtStr& name, const ZtStr& node);
    bool removeNodeOverrides();
    void overrideNodes(std::vector<ZtStr>& out) const;
    bool deleteConstants();
    bool deleteConstantOverrides();

    // :asf-scale groups.
    ZaAMCASFScaleSection* findASFScaleSection(const ZtStr& root);
    ZaAMCASFScaleSection* defaultASFScaleSection() { return findASFScaleSection(ZtStr()); }
    ZaAMCASFScaleSection* findASFScaleSectionFor(const ZtStr& name);
    bool hasASFScaling() const;
    bool hasASFScaleEntries() const;
    bool removeASFScaleSection(const ZtStr& root);
    // Appends a group read from a file unless one of its root (or a second one without
    // root) is there; false after the message.
    bool addASFScaleSection(const ZaAMCASFScaleSection& section);
    // True after reporting a bone named in two entries.
    bool checkASFScaleNames() const;
    // From every group, the first entry of each name; true when any was removed.
    bool removeASFScaleEntries(const ZtArray<ZtStr>& names);
    // Each entry into the group of its node's root (else the group without root, made
    // when missing), replacing an entry of its name; true when anything changed.
    bool setASFScales(const ZaASFDocument& asf, const std::vector<ZaAMCASFScale>& entries);

    // Per-body :const-override entries and body constants (ZaBodyConstant.cpp).
    // The per-body entries become those of the list that name an overridable constant of
    // a skeleton node with a fitting kind; true when the header changed.
    bool setBodyOverrides(const ZaASFDocument& asf, const ZtList<ZaBodyConstant*>& list);
    // Takes over other's overrides of the skeleton's overridable constants: missing
    // entries are added, texts replaced (replaceTexts) or joined with "|", numbers kept.
    // Nothing (false) unless both headers and the skeleton are of version 2.1 or later.
    bool mergeOverridesFrom(const ZaAMCHeader& other, const ZaASFDocument& asf, bool replaceTexts);
    bool mergeNodeOverrides(const ZaAMCHeader& other, const ZaASFNode& node, bool replaceTexts);

    // Comparison.
    void differences(const ZaAMCHeader& other, ZtDArray<Difference>& out) const;
    bool operator==(const ZaAMCHeader& other) const;
    bool equalsIgnoringDefaults(const ZaAMCHeader& other) const;
    static void allDifferences(ZtDArray<Difference>& out);

    // Default (body-less) entries from values in the system's units (inches, radians);
    // true when the header changed. Before version 2.1, and for the offsets without
    // resolvedUnits, nothing changes and the result is false.
    bool setDefaultScale(float factor);
    bool setDefaultTranslateOffset(const ZtPoint& inches);
    bool setDefaultRotateOffset(const ZtPoint& radians, const ZtArray<int>& order);
    void renameBodies(const ZtNameRewriter& rule);

    ZtCheckWord<0x91AC23ULL> checkWord;
    ZaOptionalText comment;
    float version;
    ZaOptionalText name;
    ZaOptionalText documentation;
    ZaOptionalText asfPath;
    ZaOptionalText asfReferenceText;
    float samplesPerSecond;
    int sampleOffset;
    bool startUnknown;
    float start;
    float end;
    bool endUnknown;
    float framesPerSecond;
    ZaASFUnits massUnits;
    ZaASFUnits lengthUnits;
    ZaASFUnits angleUnits;
    std::unique_ptr<ZaAMCResolvedUnits> resolvedUnits;
    int dataMode;
    std::vector<ZaAMCTimecodeSpec> timecodeSpecs;
    std::unique_ptr<ZaASFDocument> asfDocument;
    std::unique_ptr<ZaASFDocument> referenceASF;
    int referenceWriteMode;
    ZaOptionalText referenceBasePath;
    ZtList<ZaAMCScaleFactor> scaleFactors;
    ZtList<ZaAMCASFScaleSection> asfScaleSections;
    ZtList<ZaAMCTranslateOffset> translateOffsets;
    ZtList<ZaAMCRotateOffset> rotateOffsets;
    ZaAMCConstantList constants;
    ZaAMCConstantList constantOverrides;
};

// Deletes each operation and empties the vector.
void ZaDeleteScaleOperations(std::vector<ZaAMCASFScale::ScaleOperation*>& operations);

// Reads a header into header, or into a scratch header when it is null (see
// ZaAMCHeader::read); true when the read added no error.
bool ZaReadAMCHeader(std::istream& in, ZaAMCHeader* header, const ZtStr& baseDirectory, bool skipASF);
// The same from a file (possibly compressed; read to its end), the file named in the
// last message of a failure; a relative :asf path is taken against the file's directory.
bool ZaReadAMCHeaderFile(const char* path, ZaAMCHeader* header, bool skipASF);

// The units in force: each quantity from the header when given there, else from the
// skeleton when it states it, else the defaults (inches, degrees, unit 3 mass).
void ZaAMCResolveUnits(ZaAMCResolvedUnits& out, const ZaASFDocument& asf, const ZaAMCHeader& header);

#endif
