// Reading the "Zel Animation File": the header, the entries of a description, its audio,
// timecode-stream and skin blocks, inline sub-animations, and loading the sub-animations
// given by path.
#include <cstring>
#include <istream>
#include <memory>

#include "ZaAnimData.h"
#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtLoadNesting.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
#include "ZtTaggedBlock.h"

namespace {

const char kTitle[] = "Zel Animation File";
// readHeader accepts exactly this version, neither older nor newer ones.
const float kVersion = 1.0f;
// The deepest nesting of inline ANIMATION blocks.
const int kMaxInlineDepth = 100;

// Inline sub-animations being read right now, around the current one.
int inlineDepth = 0;

// The animation files being loaded, outermost first, with the bounds of one top-level load.
ZtLoadNesting& loadingAnimations()
{
    // Built on first use and kept from then on, so every nested loadSubAnimationsOf sees the same
    // list of open files.
    static ZtLoadNesting files("Animation file \"%s\" includes itself.",
                               "Animation file \"%s\" nests its sub-animations too deeply (more than 100 levels).",
                               "Animation file \"%s\" includes too many animation files (more than 10000).");
    return files;
}

// A path as read: variable references expanded.
ZtStr expanded(const ZtStr& value)
{
    return ZtExpandPathVars(value);
}

// A source path that loses a compression ending and counts a compressed variant.
void readCompressedPath(ZtPath& target, const ZtStr& value)
{
    // The ending is cut from the text as written, before variables are expanded, so an ending that
    // comes from a variable's value stays. The time is looked up last because expandPath builds a
    // new path from the text alone and would drop it.
    target = ZtPath(ZtStripCompressionSuffix(value.chars(), nullptr));
    ZaAnimData::expandPath(target);
    target.updateTime(true);
}

// A compression ending stays in the path here. resolveCompressed affects only the time lookup,
// which for HTR and BVH counts a compressed variant.
void readPlainPath(ZtPath& target, const ZtStr& value, bool resolveCompressed)
{
    target = ZtPath(value);
    ZaAnimData::expandPath(target);
    target.updateTime(resolveCompressed);
}

// The tokens of a value cut at white space.
ZtDArray<ZtStr> tokensOf(const ZtStr& value)
{
    // Two passes over the same text: the first counts tokens on a copy, the second fills an array
    // sized once. For "0 2 5" the first pass ends with n = 3.
    ZtDArray<ZtStr> tokens;
    ZtStr rest = value;
    int n = 0;
    for (ZtStr probe = rest; !probe.isNull();) {
        ZtStr token = probe.takeToken(" \t\r\n\f\v");
        // Trailing white space leaves a remainder that is not null but holds no token; it must not
        // be counted.
        if (token.isNull())
            break;
        ++n;
    }
    tokens.setSize(n);
    for (int i = 0; i < n; ++i)
        tokens[i] = rest.takeToken(" \t\r\n\f\v");
    return tokens;
}

// The UNITS block of a skin; the skin's units change only when it reads without error.
void readSkinUnits(const ZtStr& text, ZaASFSkin& skin)
{
    ZtStatusMark mark;
    // Values are gathered in a local that starts with factor 1, multiplying and unit 0, so an
    // absent FACTOR means 1 and an absent OPERATION means multiply. Tags other than the three
    // below are passed over.
    ZaASFUnits units(1.0f, true, 0);
    ZtISStream in(text.chars());
    ZtStr tag, value;
    bool isValue = false;
    while (!mark.failed() && ZtNextEntry(in, tag, value, isValue) == ZtEntryResult::Entry) {
        if (tag == "TYPE") {
            // The name lookup answers 0 for a text it does not know, which is why 0 is treated as
            // the error.
            units.unit = ZaASFUnits::lengthUnitFromName(value);
            if (units.unit == 0)
                ZtError("Invalid value for TYPE.");
        } else if (tag == "OPERATION") {
            if (value == "MULTIPLY_BY")
                units.multiply = true;
            else if (value == "DIVIDE_BY")
                units.multiply = false;
            else
                ZtError("Invalid value for %s.", tag.chars());
        } else if (tag == "FACTOR") {
            ZtStr rest = value;
            float factor = 0.0f;
            // Besides unreadable text this refuses zero, negative and very small factors: 0.00005
            // is an error, 0.5 is stored.
            if (!rest.readFloat(&factor))
                ZtError("Unable to read value for %s.", tag.chars());
            else if (factor < 0.0001f)
                ZtError("Invalid value for %s.", tag.chars());
            else
                units.factor = factor;
        }
    }
    // The section message is added after the detailed one, so the chain leads from the cause to
    // its place. Returning here keeps the units the skin had before.
    if (mark.failed()) {
        ZtError("Unable to read UNITS section.");
        return;
    }
    skin.units = units;
}

// The NAME_FILTER block of a skin; absent texts become null.
void readNameFilter(const ZtStr& blockTag, const ZtStr& text, ZaASFSkin& skin)
{
    ZtStatusMark mark;
    // texts runs parallel to tags, and the four assignments at the end rely on that order. A tag
    // given twice keeps its last text.
    ZtStr texts[4];
    static const char* const tags[4] = {"REPLACE_PREFIX", "WITH_PREFIX", "REPLACE_SUFFIX", "WITH_SUFFIX"};
    ZtISStream in(text.chars());
    ZtStr tag, value;
    bool isValue = false;
    while (!mark.failed() && ZtNextEntry(in, tag, value, isValue) == ZtEntryResult::Entry) {
        for (int i = 0; i < 4; ++i) {
            if (tag != tags[i])
                continue;
            ZtStr rest = value;
            ZtStr quoted;
            // The value must be a quoted text; the copy in rest is what readQuoted works on, so
            // the entry's value stays whole.
            if (rest.readQuoted(quoted, ZtGlobalStatus()))
                texts[i] = quoted;
            else
                ZtError("Unable to read value for %s.", tag.chars());
        }
    }
    // As with the units, a failure leaves the skin's filters untouched, even if some of the texts
    // were read.
    if (mark.failed()) {
        ZtError("Unable to read %s section.", blockTag.chars());
        return;
    }
    skin.prefixFrom = texts[0];
    skin.prefixTo = texts[1];
    skin.suffixFrom = texts[2];
    skin.suffixTo = texts[3];
}

// One SKIN block of ADDITIONAL_SKINS; false after its messages.
bool readSkin(const ZtStr& text, ZaASFSkin& skin)
{
    ZtStatusMark mark;
    ZtISStream in(text.chars());
    ZtStr tag, value;
    bool isValue = false;
    // PATH is judged by whether the tag appeared, while NAME and LINK are judged by their text
    // being present.
    bool havePath = false;
    while (!mark.failed() && ZtNextEntry(in, tag, value, isValue) == ZtEntryResult::Entry) {
        if (tag == "PATH") {
            // Variables are expanded, but unlike the SKIN entry a compression ending is kept and
            // no time is looked up.
            skin.path = ZtPath(expanded(value));
            havePath = true;
        } else if (tag == "NAME") {
            skin.name = value;
        } else if (tag == "LINK") {
            skin.link = value;
        } else if (tag == "UNITS" && !isValue) {
            // The block reader reports its own errors; the mark of this function sees them, so the
            // loop ends and the whole skin is refused.
            readSkinUnits(value, skin);
        } else if (tag == "NAME_FILTER" && !isValue) {
            readNameFilter(tag, value, skin);
        }
    }
    // Completeness is tested only when the entries were read without error, and only the first
    // missing item is named.
    if (!mark.failed()) {
        if (!havePath)
            ZtError("No PATH specified.");
        else if (skin.name.isNull())
            ZtError("No NAME specified.");
        else if (skin.link.isNull())
            ZtError("No LINK specified.");
    }
    if (mark.failed()) {
        ZtError("Unable to read SKIN section.");
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Loading

void ZaAnimData::expandPath(ZtPath& p)
{
    // The result is a new path made from the text, so a time recorded earlier is not carried over.
    // Callers look up the time after this step.
    p = ZtPath(expanded(p.path()));
}

void ZaAnimData::load(const char* file)
{
    // If this test or the opening fails, the function returns before read, and the description
    // keeps its former content.
    if (!ZtCheckReadable(file, ZtGlobalStatus()))
        return;
    ZtCompIFStream in;
    in.open(file, ZtGlobalStatus());
    if (in.fail()) {
        ZtError("Unable to open '%s'.", file);
        return;
    }
    // From here on the old content is gone, path included. An error on the way leaves the entries
    // read before it, so callers must look at the status chain to tell a complete description from
    // a partial one.
    read(in);
    in.close();
    // Reading can set both flags, the audio one through AUDIO entries and the other through a new
    // timecode stream. They are reset here because the content came from the file and is not an
    // edit.
    setModified(false);
}

void ZaAnimData::read(std::istream& in)
{
    // Clearing first matters beyond tidiness: checkMixing looks at the stored paths, and old ones
    // would cause entries of the new file to be refused.
    clear();
    if (readHeader(in, nullptr))
        readBody(in);
    else
        ZtError("File is not a valid animation file.");
}

bool ZaAnimData::readHeader(std::istream& in, float* version)
{
    float number = 0.0f;
    if (!ZtReadDataFileVersion(in, kTitle, number, ZtGlobalStatus()))
        return false;
    // Skips what is left of the version line, at most 80 characters, so that the first entry
    // starts on a line of its own.
    in.ignore(80, '\n');
    if (number != kVersion) {
        ZtError("Unsupported datafile version %.2f. Application supports version %.2f.",
                static_cast<double>(number), static_cast<double>(kVersion));
        return false;
    }
    // The caller may pass null when the number is of no interest, as read does.
    if (version)
        *version = number;
    return true;
}

// Reading stops after the first entry that leaves an error newest, an earlier one too.
void ZaAnimData::readBody(std::istream& in)
{
    // The constructor and clear leave KindOwnFiles, under which checkMixing would refuse every ASF
    // and AMC entry. KindUnset lets the first entry that has a kind decide.
    kind = KindUnset;
    for (;;) {
        ZtStr tag, value;
        bool isValue = false;
        ZtEntryResult next = ZtNextEntry(in, tag, value, isValue);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        readEntry(tag.chars(), value.isNull() ? "" : value.chars(), isValue);
        if (ZtLastStatusIsError())
            break;
    }
    // A description without any entry that fixes a kind, for instance one with only user data,
    // counts as the system's own.
    if (kind == KindUnset)
        kind = KindOwnFiles;
    ZtPoint p;
    // The point is thrown away. The three calls are made for their errors, so that a bad
    // translation, rotation or scale in the user data shows up while reading and not at first use.
    translation(p);
    if (ZtLastStatusIsError())
        return;
    rotation(p);
    if (ZtLastStatusIsError())
        return;
    scale(p);
    if (ZtLastStatusIsError())
        return;
    ZtStr joined = name();
    // A line feed inside the name can only come from joined lines, so it is reported as a warning
    // and the name is kept.
    if (!joined.isNull() && joined.find('\n'))
        ZtWarning(ZtStr("The value for NAME is the result of joining multiple lines due to a trailing \"\\\" "
                        "character. This may have caused a loss of data.\n  The resulting value of NAME is: \"") +
                  ZtMessageQuote(joined) + "\"");
    // Done after all entries, so the position of the AUDIO block in the file does not matter.
    if (audioOffsetSet)
        setFrameOffset(audioOffset);
}

// ---------------------------------------------------------------------------------------
// Entries

// The keyword readers of a description's entries. Each returns false when the entry ends
// there, without the closing step; otherwise it sets the entry's kind when it has one.
struct ZaAnimData::EntryReaders
{
    struct Entry
    {
        // Tag, value and mark refer to objects in readEntry and live only for that call, so a
        // reader has to copy what it wants to keep.
        const ZtStr& tag;
        const ZtStr& value;
        bool isValueLine;
        const ZtStatusMark& mark;   // set when the entry began
        bool empty() const { return value.length() == 0; }
    };
    using Reader = bool (*)(ZaAnimData&, const Entry&, int& entryKind);

    enum PathForm { Compressed, Plain, PlainResolvingCompressed };

    // A source file of a kind: an empty value is ignored; a refused mixing ends the entry.
    template <int Kind, ZtPath ZaAnimData::*Target, PathForm Form>
    static bool readSource(ZaAnimData& d, const Entry& e, int& entryKind)
    {
        // Returning true without setting entryKind means that an empty MODEL line, for example,
        // does not fix the description's kind.
        if (e.empty())
            return true;
        // Tested before the path is stored, so a refused entry leaves the target as it was.
        if (d.checkMixing(Kind))
            return false;
        if (Form == Compressed)
            readCompressedPath(d.*Target, e.value);
        else
            readPlainPath(d.*Target, e.value, Form == PlainResolvingCompressed);
        entryKind = Kind;
        return true;
    }

    // The value is stored before the mixing test.
    static bool readScaling(ZaAnimData& d, const Entry& e, int& entryKind)
    {
        // This unexpanded text remains only when the mixing is refused; otherwise readSource
        // stores the expanded path over it.
        if (!e.empty())
            d.scaling = ZtPath(e.value);
        return readSource<KindOwnFiles, &ZaAnimData::scaling, Plain>(d, e, entryKind);
    }

    static bool readFrameRate(ZaAnimData& d, const Entry& e, int&)
    {
        // Read into a local, so a text that is not a number leaves the frame rate and its flag
        // alone.
        float rate = 0.0f;
        if (!e.value.toFloat(&rate)) {
            ZtError(ZtStr("Invalid value \"") + ZtMessageQuote(e.value) + "\" for FRAME_RATE.");
            return false;
        }
        d.frameRate = rate;
        d.frameRateSet = true;
        return true;
    }

    static bool readNotes(ZaAnimData& d, const Entry& e, int& entryKind)
    {
        // Notes belong to the system's own kind. They are refused in an ASF description, and when
        // they come first they fix the kind, so a later ASF entry is refused.
        if (d.checkMixing(KindOwnFiles))
            return false;
        d.notes = e.value;
        entryKind = KindOwnFiles;
        return true;
    }

    // EMGMAP and EMGDATA: an empty value is stored too; no entry kind.
    static bool readEMGPath(ZaAnimData& d, const Entry& e, int&)
    {
        if (d.checkMixing(KindOwnFiles))
            return false;
        readPlainPath(e.tag == "EMGMAP" ? d.emgMap : d.emgData, e.value, false);
        return true;
    }

    // No mixing test and no entry kind.
    static bool readSkinPath(ZaAnimData& d, const Entry& e, int&)
    {
        if (!e.empty())
            readCompressedPath(d.skin, e.value);
        return true;
    }

    static bool readParentBody(ZaAnimData& d, const Entry& e, int&)
    {
        d.parentBody = e.value;
        return true;
    }

    static bool readAudio(ZaAnimData& d, const Entry& e, int&)
    {
        // A block holds keyword lines, while a value line is just the file name. The block's
        // failure is read from the mark because readAudioBlock returns nothing.
        if (!e.isValueLine) {
            d.readAudioBlock(e.value);
            return !e.mark.failed();
        }
        ZtStr file = expanded(e.value);
        // Only a different file sets the audio flag; naming the same file again leaves it alone.
        if (file != d.audioFile.path()) {
            d.audioFile = ZtPath(file);
            d.audioChanged_ = true;
        }
        return true;
    }

    // A path is only noted here; a block is read as an inline sub-animation.
    static bool readAnimation(ZaAnimData& d, const Entry& e, int&)
    {
        if (!e.isValueLine) {
            d.readInlineAnimation(e.value);
            return !e.mark.failed();
        }
        // The new description holds nothing but its path until loadSubAnimations reads the file.
        std::unique_ptr<ZaAnimData> sub(new ZaAnimData);
        sub->path = expanded(e.value);
        d.subAnimations.append(sub.release());
        return true;
    }

    static bool readSkinUnits(ZaAnimData& d, const Entry& e, int&)
    {
        // ZaUnitsFromName gives 0 both for SkeletonUnits and for an unknown name, so only the mark
        // tells the two apart.
        int units = ZaUnitsFromName(e.value, "SKIN_UNITS");
        if (e.mark.failed())
            return false;
        d.skinUnits = units;
        d.skinUnitsSet = true;
        return true;
    }

    static bool readLinearUnits(ZaAnimData& d, const Entry& e, int&)
    {
        int units = ZaUnitsFromName(e.value, "LINEAR_UNITS");
        if (e.mark.failed())
            return false;
        // SkeletonUnits is a valid name for skins, but it is no length of its own and is refused
        // here.
        if (units == SkeletonUnits) {
            ZtError("Invalid value for LINEAR_UNITS.");
            return false;
        }
        d.linearUnits = units;
        return true;
    }

    // The tokens that read as integers of at least 0; the others are skipped.
    static bool readEnabledSkins(ZaAnimData& d, const Entry& e, int&)
    {
        ZtDArray<ZtStr> tokens = tokensOf(e.value);
        int n = 0;
        ZtDArray<int> indexes;
        // Sized for the largest possible result and cut to n afterwards. "0 2 x -1 5" has five
        // tokens and gives 0, 2, 5.
        indexes.setSize(tokens.count());
        for (int i = 0; i < tokens.count(); ++i) {
            int index = 0;
            if (tokens[i].toInt(&index) && index >= 0)
                indexes[n++] = index;
        }
        indexes.resize(n);
        d.enabledSkins = indexes;
        // Set even when no token was usable, which keeps an empty list apart from an absent entry.
        d.enabledSkinsGiven = true;
        return true;
    }

    // REPLACE_TRANSFORMS_WITH_AMC_VALUES and REPLACE_FRAME_OFFSET_WITH_AMC_VALUE.
    static bool readReplaceFlag(ZaAnimData& d, const Entry& e, int&)
    {
        ZtStr rest = e.value;
        int flag = 0;
        // readBool takes its text from the string it works on, hence the copy in rest. On failure
        // both flags keep their values.
        if (!rest.readBool(&flag, ZtGlobalStatus())) {
            ZtError("Invalid value for %s.", e.tag.chars());
            return false;
        }
        (e.tag == "REPLACE_TRANSFORMS_WITH_AMC_VALUES" ? d.replaceTransforms : d.replaceFrameOffset) = flag != 0;
        return true;
    }

    static bool readTimecodeStream(ZaAnimData& d, const Entry& e, int&)
    {
        d.readTimecodeStreamBlock(e.value);
        return !e.mark.failed();
    }

    static bool readAdditionalSkins(ZaAnimData& d, const Entry& e, int&)
    {
        d.readAdditionalSkinsBlock(e.tag, e.value);
        return !e.mark.failed();
    }

    // Any other tag.
    static bool readUserData(ZaAnimData& d, const Entry& e, int&)
    {
        d.readUserDataEntry(e.tag, e.value, e.isValueLine);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to read user defined data.");
            return false;
        }
        return true;
    }

    // The reader of a tag (compared exactly).
    static Reader readerOf(const ZtStr& tag)
    {
        // Searched from top to bottom with case-sensitive comparison. A keyword that is not listed
        // is no error: it goes to readUserData, so a misspelt "Model" ends up as user data.
        static const struct
        {
            const char* tag;
            Reader read;
        } readers[] = {
            {"MODEL", readSource<KindOwnFiles, &ZaAnimData::model, Compressed>},
            {"MOTION", readSource<KindOwnFiles, &ZaAnimData::motion, Compressed>},
            {"MAPPING", readSource<KindOwnFiles, &ZaAnimData::mapping, Plain>},
            {"SCALING", readScaling},
            {"FRAME_RATE", readFrameRate},
            {"NOTES", readNotes},
            {"EMGMAP", readEMGPath},
            {"EMGDATA", readEMGPath},
            {"ASF", readSource<KindASF, &ZaAnimData::asf, Plain>},
            {"AMC", readSource<KindASF, &ZaAnimData::amc, Compressed>},
            {"HTR", readSource<KindHTR, &ZaAnimData::htr, PlainResolvingCompressed>},
            {"BVH", readSource<KindBVH, &ZaAnimData::bvh, PlainResolvingCompressed>},
            {"SKIN", readSkinPath},
            {"PARENT_BODY", readParentBody},
            {"AUDIO", readAudio},
            {"ANIMATION", readAnimation},
            {"SKIN_UNITS", readSkinUnits},
            {"LINEAR_UNITS", readLinearUnits},
            {"ENABLED_SKINS", readEnabledSkins},
            {"REPLACE_TRANSFORMS_WITH_AMC_VALUES", readReplaceFlag},
            {"REPLACE_FRAME_OFFSET_WITH_AMC_VALUE", readReplaceFlag},
            {"TIMECODE_STREAM", readTimecodeStream},
            {"ADDITIONAL_SKINS", readAdditionalSkins},
        };
        for (const auto& reader : readers)
            if (tag == reader.tag)
                return reader.read;
        return readUserData;
    }
};

void ZaAnimData::readEntry(const char* tagText, const char* valueText, bool isValueLine)
{
    // Null arguments are turned into empty texts, so the readers can use tag and value without
    // testing for null.
    const ZtStr tag(tagText ? tagText : "");
    const ZtStr value(valueText ? valueText : "");
    const ZtStatusMark mark;
    const EntryReaders::Entry entry{tag, value, isValueLine, mark};
    int entryKind = KindUnset;
    // A false result skips the two steps below, so an entry that was refused or failed cannot fix
    // the kind.
    if (!EntryReaders::readerOf(tag)(*this, entry, entryKind))
        return;
    // The first entry of a kind fixes the description's kind.
    if (kind == KindUnset && entryKind != KindUnset)
        kind = entryKind;
    // Tested after each completed entry and not in the SKIN_UNITS reader, so the pair is caught
    // whichever of BVH and SKIN_UNITS comes first.
    if (kind == KindBVH && skinUnitsSet && skinUnits == SkeletonUnits)
        ZtError("BVH animations can not have SKIN_UNITS set to SkeletonUnits.");
}

void ZaAnimData::readInlineAnimation(const ZtStr& text)
{
    // Each inline level calls readBody again, so the limit bounds the recursion. An outermost
    // inline block sees depth 0, and with 100 blocks open the next one is refused.
    if (inlineDepth >= kMaxInlineDepth) {
        ZtError("Inline sub animations are nested too deeply (more than 100 levels).");
        ZtError("Unable to read inlined sub animation.");
        return;
    }
    std::unique_ptr<ZaAnimData> sub(new ZaAnimData);
    ++inlineDepth;
    {
        ZtISStream in(text.chars());
        // An inline block has no header line, so reading starts directly with the entries.
        sub->readBody(in);
    }
    --inlineDepth;
    // On failure the half-read description is freed with sub and never enters the list. The extra
    // message is added at each level, so the chain shows how deep the error lay.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read inlined sub animation.");
        return;
    }
    subAnimations.append(sub.release());
}

void ZaAnimData::readAudioBlock(const ZtStr& text)
{
    ZtStr rest = text;
    while (!rest.isNull()) {
        // The block is cut into lines here and does not go through ZtNextEntry; blank lines are
        // passed over. Lines before a faulty one have already taken effect when the function
        // returns.
        ZtStr line = rest.takeLine();
        line.stripLeadingSpace();
        line.stripTrailingSpace();
        if (line.length() == 0)
            continue;
        // Cuts the keyword by its length and then the space after it: "FILENAME:  a.wav" loses 9
        // characters and then two blanks, leaving "a.wav".
        auto valueAfter = [&line](const char* keyword) {
            ZtStr value = line.from(static_cast<int>(std::strlen(keyword)));
            value.stripLeadingSpace();
            return value;
        };
        if (line.comparePrefix("FILENAME:") == 0) {
            ZtStr file = expanded(valueAfter("FILENAME:"));
            if (file != audioFile.path()) {
                audioFile = ZtPath(file);
                audioChanged_ = true;
            }
        } else if (line.comparePrefix("OFFSET:") == 0) {
            int offset = 0;
            if (!valueAfter("OFFSET:").toInt(&offset)) {
                ZtError("Invalid value for OFFSET in AUDIO section.");
                return;
            }
            // The flag is tested as well as the number, so "OFFSET: 0" counts as a change when no
            // offset was set, although audioOffset already holds 0.
            if (!audioOffsetSet || offset != audioOffset) {
                audioOffset = offset;
                audioOffsetSet = true;
                audioChanged_ = true;
            }
        } else if (line.comparePrefix("ENABLED:") == 0) {
            ZtStr value = valueAfter("ENABLED:");
            int flag = 0;
            if (!value.readBool(&flag, ZtGlobalStatus())) {
                ZtError("Invalid value for ENABLED in AUDIO section.");
                return;
            }
            // Comparing with the current state keeps audioChanged_ off when the file merely
            // repeats the default.
            if ((flag != 0) != audioEnabled) {
                audioEnabled = flag != 0;
                audioChanged_ = true;
            }
        } else if (line.comparePrefix("TIMECODE_RATE:") == 0) {
            ZtStr value = valueAfter("TIMECODE_RATE:");
            int rate = 0;
            if (!value.readTimecodeRate(&rate, ZtGlobalStatus())) {
                ZtError("Invalid value for TIMECODE_RATE in AUDIO section.");
                return;
            }
            if (rate != audioTimecodeRate) {
                audioTimecodeRate = rate;
                audioChanged_ = true;
            }
        } else {
            int colon = 0;
            // A line without a colon is quoted whole in the message, otherwise only the part
            // before the colon.
            ZtStr keyword = line.find(':', &colon) ? line.left(colon) : line;
            ZtError(ZtStr("Invalid keyword \"") + ZtMessageQuote(keyword) + "\" in AUDIO section.");
            return;
        }
    }
}

void ZaAnimData::readTimecodeStreamBlock(const ZtStr& text)
{
    ZtStatusMark mark;
    ZtTimecodeStream stream;
    ZtISStream in(text.chars());
    ZtStr tag, value;
    bool isValue = false;
    while (!mark.failed() && ZtNextEntry(in, tag, value, isValue) == ZtEntryResult::Entry) {
        if (tag == "NAME" && isValue) {
            stream.name = value;
            // All white space is taken out of the name, so later lookups must use the form without
            // blanks.
            stream.name.removeAllSpace();
        } else if (tag == "BODIES") {
            stream.bodies = tokensOf(value);
        } else if (tag == "FRAMES_PER_SECOND") {
            float rate = 0.0f;
            // The text "unknown" is stored as rate 0 and, for DROP_FRAME below, as -1, which keeps
            // it apart from 0 for no and 1 for yes.
            if (value == "unknown")
                stream.rate = 0.0f;
            else if (value.toFloat(&rate))
                stream.rate = rate;
            else
                ZtError(ZtStr("Invalid value \"") + ZtMessageQuote(value) + "\" for FRAMES_PER_SECOND.");
        } else if (tag == "DROP_FRAME") {
            bool flag = false;
            if (value == "unknown")
                stream.dropFrame = -1;
            else if (value.toBool(&flag))
                stream.dropFrame = flag ? 1 : 0;
            else
                ZtError(ZtStr("Invalid value \"") + ZtMessageQuote(value) + "\" for DROP_FRAME.");
        }
    }
    // Without a name the stream could not be found again, so a block that lacks one is refused.
    if (!mark.failed() && stream.name.isNull())
        ZtError("No NAME specified.");
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read TIMECODE_STREAM section.");
        return;
    }
    // After a clear the master stream already exists, so a block named master replaces the default
    // instead of adding a second one. In the same way a repeated name keeps its place and takes
    // the later content.
    if (ZtTimecodeStream* known = findTimecodeStream(stream.name)) {
        *known = stream;
        return;
    }
    setModified(true);
    timecodeStreams.append(stream);
}

void ZaAnimData::readAdditionalSkinsBlock(const ZtStr& blockTag, const ZtStr& text)
{
    ZtStatusMark mark;
    // Collected aside, so a failing block leaves the former skins in place. A second
    // ADDITIONAL_SKINS block replaces the list of the first and does not extend it.
    ZtDArray<ZaASFSkin> skins;
    ZtISStream in(text.chars());
    ZtStr tag, value;
    bool isValue = false;
    while (!mark.failed() && ZtNextEntry(in, tag, value, isValue) == ZtEntryResult::Entry) {
        // Only SKIN entries given as blocks are read; other entries are passed over without a
        // message.
        if (tag != "SKIN" || isValue)
            continue;
        ZaASFSkin skinRead;
        if (!readSkin(value, skinRead))
            break;
        skins.append(skinRead);
    }
    if (mark.failed()) {
        ZtError("Unable to read %s section.", blockTag.chars());
        return;
    }
    additionalSkins = skins;
}

// ---------------------------------------------------------------------------------------
// Sub-animations given by path

void ZaAnimData::loadSubAnimations()
{
    // The result is held in a local until the function returns, so it lives through the whole walk
    // below. It can be empty, and then the walk goes ahead without the entered test.
    const auto topLevel = loadingAnimations().enterTopLevel(path, ZtGlobalStatus());
    if (topLevel && !topLevel->entered())
        return;
    loadSubAnimationsOf(*this);
}

void ZaAnimData::loadSubAnimationsOf(ZaAnimData& data)
{
    ZtLoadNesting& nesting = loadingAnimations();
    ZtList<ZaAnimData*>::ReadRange r(data.subAnimations);
    for (; r.begin != r.end; r.begin.next()) {
        ZaAnimData* sub = ZtList<ZaAnimData*>::cell(r.begin);
        // An inline sub-animation is already in memory and has no file to open, but it may itself
        // contain sub-animations given by path.
        if (sub->path.isNull()) {
            loadSubAnimationsOf(*sub);
            if (ZtLastStatusIsError())
                return;
            continue;
        }
        // A copy is needed because load clears the sub-animation, its path included, while this
        // text is still in use.
        const ZtStr subPath = sub->path;
        // Tested before the scope is entered, so a cycle is a warning and not an end of the walk.
        // If A includes B and B includes A, the A below B keeps its path and stays unloaded.
        if (nesting.isOpen(subPath)) {
            ZtWarning("Animation file \"%s\" includes itself.", subPath.chars());
            continue;
        }
        // Lives for one pass of the loop and so covers the load and everything below it. Two
        // neighbours that name the same file do not count as a cycle.
        ZtLoadNesting::Scope scope(nesting, subPath, ZtGlobalStatus());
        if (!scope.entered())
            return;
        sub->load(subPath.chars());
        if (ZtLastStatusIsError())
            return;
        // Put back before the walk goes deeper; without it the description would pass for an
        // inline one.
        sub->path = subPath;
        loadSubAnimationsOf(*sub);
        if (ZtLastStatusIsError())
            return;
    }
    // Needed for inline descriptions, which never pass through load and may have been marked
    // modified by a new timecode stream. It is reached only when the whole level was walked
    // without an error.
    data.setModified(false);
}

// ---------------------------------------------------------------------------------------
// Units

int ZaUnitsFromName(const ZtStr& value, const ZtStr& keyword)
{
    ZtStr name = value;
    // Only the end is trimmed; leading space or different case makes the name invalid.
    name.stripTrailingSpace();
    if (name == "SkeletonUnits")
        return SkeletonUnits;
    if (name == "Centimeters")
        return Centimeters;
    if (name == "Inches")
        return Inches;
    ZtError("Invalid value for %s.", keyword.chars());
    // The same value as for a valid SkeletonUnits, so callers must look at the status and not at
    // the result.
    return SkeletonUnits;
}
