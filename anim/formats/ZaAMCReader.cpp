// Reading motion-capture sample files: the header part (comment lines and keyword lines),
// the sample loop with its sample limit and dropping, the checks after the last sample,
// the entry points by path and by stream, and copying and relinking documents.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <istream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaASFText.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtStreamScanner.h"
#include "ZtStreamTokenizer.h"
#include "ZtStreamView.h"
#include "ZtSystemEnv.h"

namespace {

// White space that separates words on a keyword line. Quotes play no part here, so a body name is
// one unbroken word.
const char* const kWordDelimiters = " \t\n\r";

// The text of a string for a message; "" for a null one.
const char* text(const ZtStr& s)
{
    // Messages pass the result to a %s or join it to a std::string, so a null string has to become
    // a real empty one.
    return s.isNull() ? "" : s.chars();
}

// A null word yields false, so a missing word stays distinct from a written "unknown". Callers
// test for null first to give the "Expecting ..." message.
bool isUnknownWord(const ZtStr& word)
{
    return !word.isNull() && word.compareNoCase("unknown") == 0;
}

// A tokenizer over the header's stream for one section: section open, no line numbers.
class SectionTokenizer : public ZtStreamTokenizer
{
public:
    // Reads from the same stream as the line loop, so once a section is done the loop goes on
    // where the tokenizer stopped. fileVersion is the version known at that moment, hence :version
    // has to stand before the sections that depend on it.
    SectionTokenizer(std::istream& in, float fileVersion) : ZtStreamTokenizer(in)
    {
        inKeyword = true;
        noLineNumbers = true;
        version = fileVersion;
    }
};

// An empty token is the end of the input. It closes a section without an error here; readLines
// then fails on its next character, so a file cut off inside a section is still reported.
bool isSectionEnd(const char* token)
{
    return token[0] == '\0' || ZtStreamTokenizer::endOfSectionToken == token;
}

// Fills one header from one stream. readLines dispatches each ":" line through rows_ to a handler,
// and finish then makes the checks that need the whole header. Handlers return nothing: they
// report to the global status chain, and readLines looks there after each one. An object serves a
// single read, since its flags and collected comment are never reset.
class HeaderReader
{
public:
    HeaderReader(ZaAMCHeader& header, std::istream& in, const ZtStr& baseDirectory)
        : h_(header), in_(in), base_(baseDirectory)
    {
    }

    // The keyword and comment lines up to the end of the header; false after an error.
    bool readLines();
    // The checks at the end of the header; false after an error.
    bool finish(bool skipASF);

private:
    // The file versions in which a keyword is recognised, judged by the version read so far.
    enum Versions { Any, From21, Only11 };
    // All handlers share one signature so that they fit the table. The keyword is passed along for
    // messages, and the value is null when nothing follows the keyword.
    typedef void (HeaderReader::*Handler)(const ZtStr& keyword, const ZtStr& value);
    struct Row
    {
        const char* keyword;
        Versions versions;
        Handler handle;
    };
    static const Row rows_[];

    void commentLine();
    bool versionHolds(Versions v) const;

    void version(const ZtStr& keyword, const ZtStr& value);
    void samplesPerSecond(const ZtStr& keyword, const ZtStr& value);
    void sampleOffset(const ZtStr& keyword, const ZtStr& value);
    void fullySpecified(const ZtStr& keyword, const ZtStr& value);
    void fullySpecifiedByChannel(const ZtStr& keyword, const ZtStr& value);
    void customSpecified(const ZtStr& keyword, const ZtStr& value);
    void degrees(const ZtStr& keyword, const ZtStr& value);
    void radians(const ZtStr& keyword, const ZtStr& value);
    void units(const ZtStr& keyword, const ZtStr& value);
    void name(const ZtStr& keyword, const ZtStr& value);
    void asf(const ZtStr& keyword, const ZtStr& value);
    void frameRange(const ZtStr& keyword, const ZtStr& value);
    void documentation(const ZtStr& keyword, const ZtStr& value);
    void timecodeEntries(const ZtStr& keyword, const ZtStr& value);
    void asfReference(const ZtStr& keyword, const ZtStr& value);
    void scale(const ZtStr& keyword, const ZtStr& value);
    void rotateOffset(const ZtStr& keyword, const ZtStr& value);
    void translateOffset(const ZtStr& keyword, const ZtStr& value);
    void asfScale(const ZtStr& keyword, const ZtStr& value);
    void skin(const ZtStr& keyword, const ZtStr& value);
    void samples(const ZtStr& keyword, const ZtStr& value);
    void constants(const ZtStr& keyword, const ZtStr& value);
    void constantOverrides(const ZtStr& keyword, const ZtStr& value);

    // x, y and z off the front of words; false after the messages.
    bool readVector(ZtStr& words, const ZtStr& keyword, ZtPoint& out);

    ZaAMCHeader& h_;
    std::istream& in_;
    ZtStr base_;
    // Comment lines collected so far. They reach the header only in finish, after the checks for
    // version 1.1 have passed.
    std::string comment_;
    bool keywordHandled_ = false;
    bool commentSeen_ = false;
    bool modeSeen_ = false;
    bool angleSeen_ = false;
    bool samplesSeen_ = false;
    // Set as soon as a reference section opens, so a second one is an error even when the first
    // was empty and stored no text.
    bool referenceSeen_ = false;
};

// Searched from the top without regard to case. A row whose versions do not hold is passed over,
// so ":degrees" in a 2.1 file ends as an unrecognized key word, just like a misspelt one. A new
// keyword needs a row here and a handler with the common signature.
const HeaderReader::Row HeaderReader::rows_[] = {
    {"version", Any, &HeaderReader::version},
    {"samples-per-second", Any, &HeaderReader::samplesPerSecond},
    {"sample-offset", From21, &HeaderReader::sampleOffset},
    {"fully-specified", Any, &HeaderReader::fullySpecified},
    {"fully-specified-by-channel", Any, &HeaderReader::fullySpecifiedByChannel},
    {"custom-specified", Any, &HeaderReader::customSpecified},
    {"degrees", Only11, &HeaderReader::degrees},
    {"radians", Only11, &HeaderReader::radians},
    {"units", From21, &HeaderReader::units},
    {"name", From21, &HeaderReader::name},
    {"asf", From21, &HeaderReader::asf},
    {"frame-range", From21, &HeaderReader::frameRange},
    {"documentation", From21, &HeaderReader::documentation},
    {"timecode-specification", From21, &HeaderReader::timecodeEntries},
    {"asf-reference-begin", From21, &HeaderReader::asfReference},
    {"scale", From21, &HeaderReader::scale},
    {"rotate-offset", From21, &HeaderReader::rotateOffset},
    {"translate-offset", From21, &HeaderReader::translateOffset},
    {"asf-scale", Any, &HeaderReader::asfScale},
    {"skin", Any, &HeaderReader::skin},
    {"samples", From21, &HeaderReader::samples},
    {"const", From21, &HeaderReader::constants},
    {"const-override", From21, &HeaderReader::constantOverrides},
};

bool HeaderReader::versionHolds(Versions v) const
{
    // The equality test on floats works because version() stores nothing but the literals 1.1f,
    // 2.1f and 2.2f; From21 therefore covers the last two.
    switch (v) {
    case From21: return h_.version >= 2.1f;
    case Only11: return h_.version == 1.1f;
    default: return true;
    }
}

// The caller has already taken the '#', so it is put back in front of the text. With "#a", "#b",
// ":version 2.1", "#c" the result is "#a\n#b\n"; if no comment precedes the first keyword, "#c"
// alone is kept and later ones are dropped.
void HeaderReader::commentLine()
{
    ZtStr line;
    line.readLine(in_);
    // Every comment line before the first keyword; after one, only the first comment.
    if (!keywordHandled_ || !commentSeen_)
        comment_ += std::string("#") + text(line) + "\n";
    commentSeen_ = true;
}

// A row fails when it leaves an error newest on the chain, so an error already there
// ends the reading after the first row.
bool HeaderReader::readLines()
{
    while (true) {
        char c = 0;
        // Extraction skips white space, so blank lines and indentation between header lines do not
        // matter. Reaching the end of input here is an error: a header has to be followed by
        // :samples or by the first character of a sample.
        if (!(in_ >> c)) {
            ZtError("Error reading file.");
            return false;
        }
        if (c == '#') {
            commentLine();
            continue;
        }
        if (c != ':') {
            // Anything other than '#' or ':' belongs to the samples and goes back, so that the
            // sample reader sees its first number whole. This is how a version 1.1 header ends;
            // for the later versions finish then complains about the missing :samples.
            in_.putback(c);
            return true;
        }
        ZtStr line;
        line.readLine(in_);
        if (line.isNull()) {
            ZtError("Error reading file.");
            return false;
        }
        line.stripLeadingSpace();
        line.stripTrailingSpace();
        line = ZaAMCStripComment(line);
        // Takes the first word out of line, so what remains is the value. ":scale 0.5 hip" gives
        // the keyword "scale" and the value "0.5 hip".
        const ZtStr keyword = line.takeToken(kWordDelimiters);
        if (keyword.isNull() || keyword.length() == 0) {
            ZtError("Expected key word after \":\".\n");
            return false;
        }
        ZtStr value = line;
        if (!value.isNull()) {
            value.stripLeadingSpace();
            // A value of blanks only becomes null, so the handlers need a single isNull test for
            // "nothing given".
            if (value.length() == 0)
                value = ZtStr();
        }
        const Row* row = nullptr;
        for (const Row& r : rows_)
            if (keyword.compareNoCase(r.keyword) == 0 && versionHolds(r.versions)) {
                row = &r;
                break;
            }
        if (!row) {
            ZtError(ZtStr("Unrecognized key word \"") + ZtMessageQuote(keyword) + "\".");
            return false;
        }
        (this->*row->handle)(keyword, value);
        // Handlers that read a section have moved the stream past it by now, so the loop can go
        // straight on to the next line.
        if (ZtLastStatusIsError())
            return false;
        keywordHandled_ = true;
        // Stops right after the :samples line, leaving the stream at the first sample. No keyword
        // is looked for beyond it.
        if (samplesSeen_)
            return true;
    }
}

bool HeaderReader::finish(bool skipASF)
{
    // The check returns true when it has reported an error, the reverse of this method's own
    // result.
    if (h_.checkASFScaleNames())
        return false;
    // Version 1.1 must state its data mode and angle unit. Later versions may leave both out, and
    // for them the angle comes from :units instead.
    if (h_.version == 1.1f) {
        if (!modeSeen_) {
            ZtError("Expecting :fully-specified.");
            return false;
        }
        if (!angleSeen_) {
            ZtError("Expecting :degrees or :radians.");
            return false;
        }
    }
    if (!comment_.empty())
        h_.comment = comment_;
    if ((h_.version == 2.1f || h_.version == 2.2f) && !samplesSeen_) {
        ZtError("Expecting :samples.");
        return false;
    }
    // Loading comes last because it needs the final path, reference text and version, whatever
    // order their lines had. A skeleton that cannot be loaded makes the whole header fail.
    if (!skipASF) {
        h_.loadASFReferences();
        return !ZtLastStatusIsError();
    }
    return true;
}

// ----------------------------------------------------------------------------------------
// Keyword lines

void HeaderReader::version(const ZtStr&, const ZtStr& value)
{
    float v = 0.0f;
    if (value.isNull() || !value.toFloat(&v)) {
        ZtError("Invalid value for \"version\".");
        return;
    }
    // Exact comparison is intended: 2.15 is refused, not rounded. Other methods compare h_.version
    // with these same literals, so a newly accepted version has to be added to their tests as
    // well.
    if (v != 1.1f && v != 2.1f && v != 2.2f) {
        ZtError("Unsupported AMC version (%.2f).", static_cast<double>(v));
        return;
    }
    h_.version = v;
}

void HeaderReader::samplesPerSecond(const ZtStr&, const ZtStr& value)
{
    float v = 0.0f;
    // Written as !(v > 0) rather than v <= 0 so that a NaN is refused along with zero and negative
    // rates.
    if (value.isNull() || !value.toFloat(&v) || !(v > 0.0f)) {
        ZtError("Invalid value for \"samples-per-second\".");
        return;
    }
    h_.samplesPerSecond = v;
}

void HeaderReader::sampleOffset(const ZtStr&, const ZtStr& value)
{
    int v = 0;
    // Any integer passes, including zero and negative offsets; there is no range check here.
    if (value.isNull() || !value.toInt(&v)) {
        ZtError("Invalid value for \"samples-offset\".");
        return;
    }
    h_.sampleOffset = v;
}

void HeaderReader::fullySpecified(const ZtStr&, const ZtStr&)
{
    // If both mode lines occur, the later one decides.
    h_.dataMode = 0;
    modeSeen_ = true;
}

void HeaderReader::fullySpecifiedByChannel(const ZtStr&, const ZtStr&)
{
    // Mode 1 makes the document reader compare the samples' channels with a skeleton after the
    // last sample.
    h_.dataMode = 1;
    modeSeen_ = true;
}

void HeaderReader::customSpecified(const ZtStr&, const ZtStr&)
{
    // The keyword has a row of its own so that it fails with this message rather than as an
    // unrecognized word.
    ZtError("The AMC data format mode, custom-specified is not supported.");
}

void HeaderReader::degrees(const ZtStr&, const ZtStr&)
{
    h_.angleUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Degrees);
    angleSeen_ = true;
}

void HeaderReader::radians(const ZtStr&, const ZtStr&)
{
    h_.angleUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Radians);
    angleSeen_ = true;
}

void HeaderReader::units(const ZtStr&, const ZtStr&)
{
    // Fresh values for each section. All three go to the header together and only on success, so a
    // second :units section does not build on the first, and a failing one leaves the header's
    // units as they were.
    ZaASFUnits mass(1.0f, true, 0), length(1.0f, true, 0), angle(1.0f, true, 0);
    SectionTokenizer tokenizer(in_, h_.version);
    ZaReadUnitsSection(tokenizer, mass, length, angle);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read :units section.");
        return;
    }
    h_.massUnits = mass;
    h_.lengthUnits = length;
    h_.angleUnits = angle;
}

void HeaderReader::name(const ZtStr&, const ZtStr& value)
{
    h_.name = value;
}

void HeaderReader::asf(const ZtStr&, const ZtStr& value)
{
    if (value.isNull()) {
        ZtError("Unable to resolve the value for :asf.");
        return;
    }
    // Variables are expanded before the test for an absolute path, because the expansion may
    // supply the leading directory. An absolute path needs no base directory, so a null base_
    // matters for relative ones only.
    ZtStr path = ZtExpandPathVars(value);
    if (!ZtIsAbsolutePath(path)) {
        if (base_.isNull()) {
            ZtError("Unable to determine the current working directory.");
            ZtError("The base directory of the amc path could not be determined.");
            ZtError("Unable to resolve the value for :asf.");
            return;
        }
        path = ZtAbsolutePath(path.chars(), base_.chars());
    }
    h_.asfPath = path;
}

// Expects start, end and rate in that order, either frame possibly "unknown": "1 unknown 24" gives
// start 1, an unknown end stored as 0, and 24 frames per second. Everything is parsed into locals
// first, so a bad line changes none of the header's range fields.
void HeaderReader::frameRange(const ZtStr& keyword, const ZtStr& value)
{
    const char* k = keyword.chars();
    ZtStr words = value;
    ZtStr word = words.takeToken(kWordDelimiters);
    if (word.isNull()) {
        ZtError("Expecting start frame for :%s.", k);
        return;
    }
    const bool startUnknown = isUnknownWord(word);
    float start = 0.0f;
    if (!startUnknown && !word.toFloat(&start)) {
        ZtError("Invalid value for the start frame of :%s.", k);
        return;
    }
    word = words.takeToken(kWordDelimiters);
    if (word.isNull()) {
        ZtError("Expecting end frame for :%s.", k);
        return;
    }
    const bool endUnknown = isUnknownWord(word);
    float end = 0.0f;
    if (!endUnknown && !word.toFloat(&end)) {
        ZtError("Invalid value for the end frame of :%s.", k);
        return;
    }
    // The order can be judged only when both frames are known. Equal frames pass, giving a range
    // of a single frame.
    if (!startUnknown && !endUnknown && end < start) {
        ZtError("The end frame cannot be before the start frame for :%s.", k);
        return;
    }
    word = words.takeToken(kWordDelimiters);
    if (word.isNull()) {
        ZtError("Expecting fps for :%s.", k);
        return;
    }
    float fps = 0.0f;
    if (!word.toFloat(&fps)) {
        ZtError("Invalid value for the fps of :%s.", k);
        return;
    }
    // Unlike the two frames, the rate cannot be "unknown": the word fails to parse as a number.
    // The negated test also refuses NaN.
    if (!(fps > 0.0f)) {
        ZtError("Invalid value for fps of :%s.", k);
        return;
    }
    h_.startUnknown = startUnknown;
    h_.start = startUnknown ? 0.0f : start;
    h_.endUnknown = endUnknown;
    h_.end = endUnknown ? 0.0f : end;
    h_.framesPerSecond = fps;
}

void HeaderReader::documentation(const ZtStr& keyword, const ZtStr&)
{
    SectionTokenizer tokenizer(in_, h_.version);
    ZtStr documentation;
    ZaReadDocumentation(tokenizer, documentation);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read :%s section.", keyword.chars());
        return;
    }
    h_.documentation = documentation;
}

// Each line of the section is one entry: a name, a base rate, then any number of bodies. The
// entries gather in a local list that replaces the header's list at the end, so a failure keeps
// the earlier one. Their order matters, since checkDropFrameIndicators pairs the entry at index s
// with the timecode at index s of each sample.
void HeaderReader::timecodeEntries(const ZtStr& keyword, const ZtStr&)
{
    SectionTokenizer tokenizer(in_, h_.version);
    std::vector<ZaAMCTimecodeSpec> specs;
    char token[81];
    auto failed = [&]() { ZtError("Unable to read :%s section.", keyword.chars()); };
    while (true) {
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (isSectionEnd(token))
            break;
        ZaAMCTimecodeSpec spec;
        spec.name = token;
        tokenizer.nextToken(token, sizeof token);
        if (token[0] == '\0') {
            ZtError("Unexpected end of input.");
            return failed();
        }
        if (ZtStreamTokenizer::lineBreakToken == token || ZtStreamTokenizer::endOfSectionToken == token) {
            ZtError("Expected timecode base rate.");
            return failed();
        }
        // The text as written is kept for the message, because the suffix is cut off the copy that
        // gets parsed.
        const std::string written(token);
        if (isUnknownWord(ZtStr(token))) {
            spec.rateUnknown = true;
            spec.dropFrameUnknown = true;
        } else {
            std::string rate = written;
            spec.rateUnknown = false;
            spec.dropFrameUnknown = false;
            spec.dropFrame = false;
            // A suffix states the drop-frame mode: "29.97df" is 29.97 with drop frame, "30--" is
            // 30 with the mode unknown, and a plain "30" is 30 without drop frame. At least three
            // characters are required so that one is left for the number; a bare "df" falls
            // through and is refused as a rate.
            if (rate.size() >= 3 && ZtStr(rate.substr(rate.size() - 2).c_str()).compareNoCase("df") == 0) {
                spec.dropFrame = true;
                rate.resize(rate.size() - 2);
            } else if (rate.size() >= 3 && rate.compare(rate.size() - 2, 2, "--") == 0) {
                spec.dropFrameUnknown = true;
                rate.resize(rate.size() - 2);
            }
            float value = 0.0f;
            if (!ZtStr(rate.c_str()).toFloat(&value) || !(value > 0.0f)) {
                ZtError("Invalid value specified for base rate of timecode (%s).", written.c_str());
                return failed();
            }
            spec.rate = value;
        }
        while (true) {
            tokenizer.nextToken(token, sizeof token);
            if (token[0] == '\0' || ZtStreamTokenizer::lineBreakToken == token)
                break;
            // The section may end on the same line as an entry. The entry is complete by then, so
            // only the inner loop stops and the entry is still stored below.
            if (ZtStreamTokenizer::endOfSectionToken == token) {
                tokenizer.inKeyword = false;
                break;
            }
            spec.bodies.push_back(ZtStr(token));
        }
        specs.push_back(spec);
        // Input that ends within an entry's bodies keeps that entry and ends the list.
        if (token[0] == '\0')
            break;
    }
    h_.timecodeSpecs = specs;
}

// Copies the lines up to the end marker as they stand. They bypass the tokenizer and the keyword
// table, so the '#' and ':' lines of the embedded skeleton text survive unread until the skeletons
// are loaded.
void HeaderReader::asfReference(const ZtStr& keyword, const ZtStr&)
{
    if (referenceSeen_) {
        ZtError("The :%s section is specified more than once.", keyword.chars());
        return;
    }
    referenceSeen_ = true;
    ZtStatusMark mark;
    std::string collected;
    std::string line;
    while (true) {
        if (!std::getline(in_, line)) {
            if (!in_.eof())
                ZtError("Read error.");
            break;
        }
        // The marker has 18 characters and is compared by prefix without regard to case, so
        // trailing blanks or a carriage return after it do no harm. Testing the first two
        // characters saves most lines the copy.
        if (line.size() >= 18 && line[0] == ':' && (line[1] == 'a' || line[1] == 'A')) {
            std::string head = line.substr(0, 18);
            for (char& ch : head)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (head == ":ASF-REFERENCE-END")
                break;
        }
        collected += line;
        collected += '\n';
    }
    // A reference that ran to the end of input leaves the stream at its end; the header
    // reading then reports it.
    if (in_.eof())
        in_.clear(std::ios::eofbit);
    if (mark.failed()) {
        ZtError("Unable to read :%s section.", keyword.chars());
        return;
    }
    // An empty section leaves the header's text as it was instead of storing an empty reference.
    if (!collected.empty())
        h_.asfReferenceText = collected;
}

void HeaderReader::scale(const ZtStr& keyword, const ZtStr& value)
{
    const char* k = keyword.chars();
    ZtStr words = value;
    const ZtStr first = words.takeToken(kWordDelimiters);
    if (first.isNull()) {
        ZtError("Expecting factor for :%s.", k);
        return;
    }
    float factor = 0.0f;
    if (!first.toFloat(&factor) || !(factor > 0.0f)) {
        ZtError("Invalid factor for :%s.", k);
        return;
    }
    // Null when the line holds only a factor, which makes this the default entry. "0.5" sets the
    // default and "0.5 hip" sets hip, and each may be given once.
    const ZtStr body = words.takeToken(kWordDelimiters);
    if (!words.isNull()) {
        words.stripLeadingSpace();
        if (words.length() > 0) {
            ZtError(ZtStr("Unexpected \"") + ZtMessageQuote(words) + "\" encountered.");
            return;
        }
    }
    if (h_.findScaleFactor(body)) {
        if (body.isNull())
            ZtError("A global scale factor can only be specified once.");
        else
            ZtError(ZtStr("A scale factor for ") + ZtMessageQuote(body) + " has been specified more than once.");
        return;
    }
    ZaAMCScaleFactor entry;
    entry.factor = factor;
    entry.body = body;
    h_.scaleFactors.append(entry);
}

// Takes its three words off the caller's string, so the caller goes on with the fourth: after "1 2
// 3 xyz hip" the vector is (1, 2, 3) and "xyz hip" remains. On failure out may already hold the
// leading components, so callers have to discard their entry.
bool HeaderReader::readVector(ZtStr& words, const ZtStr& keyword, ZtPoint& out)
{
    static const char* const axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const ZtStr word = words.takeToken(kWordDelimiters);
        float v = 0.0f;
        if (word.isNull())
            ZtError("Expecting value for %s.", axes[i]);
        else if (!word.toFloat(&v))
            ZtError("Invalid value for %s.", axes[i]);
        else {
            out[i] = v;
            // A good component skips the shared failure message below, which follows either of the
            // two specific ones.
            continue;
        }
        ZtError("Unable to read the offset vector for :%s.", keyword.chars());
        return false;
    }
    return true;
}

namespace {

// The rest of words after its leading white space; null when nothing is left.
ZtStr rest(ZtStr words)
{
    // words is a copy, so stripping it does not disturb the caller's string.
    if (words.isNull())
        return words;
    words.stripLeadingSpace();
    return words.length() > 0 ? words : ZtStr();
}

}  // namespace

void HeaderReader::rotateOffset(const ZtStr& keyword, const ZtStr& value)
{
    const char* k = keyword.chars();
    ZtStr words = value;
    ZaAMCRotateOffset entry;
    if (!readVector(words, keyword, entry.angles))
        return;
    const ZtStr orderWord = words.takeToken(kWordDelimiters);
    if (orderWord.isNull()) {
        ZtError("Expecting the rotation order for :%s.", k);
        return;
    }
    // A mark of its own ties the test to errors added by the order parser. The count is tested as
    // well, so that an order without exactly three axes is refused even when no error was
    // reported.
    ZtStatusMark mark;
    const ZtArray<int> order = ZaParseAxisOrder(orderWord.chars(), "rotation order");
    if (mark.failed() || order.count() != 3) {
        ZtError("Unable to read the rotation order for :%s.", k);
        return;
    }
    entry.order = order;
    entry.body = words.takeToken(kWordDelimiters);
    const ZtStr after = rest(words);
    if (!after.isNull()) {
        ZtError(ZtStr("Unexpected value \"") + ZtMessageQuote(after) + "\" for :" + keyword + ".");
        return;
    }
    // The duplicate test runs on the complete entry, just before it is appended; a null body looks
    // up the default entry, so there can be one default and one entry per body.
    if (h_.findRotateOffset(entry.body)) {
        if (entry.body.isNull())
            ZtError("More than one default :%s is specified.", k);
        else
            ZtError(ZtStr("More than one :") + keyword + " specified for " + ZtMessageQuote(entry.body) + ".");
        return;
    }
    h_.rotateOffsets.append(entry);
}

void HeaderReader::translateOffset(const ZtStr& keyword, const ZtStr& value)
{
    const char* k = keyword.chars();
    ZtStr words = value;
    ZaAMCTranslateOffset entry;
    if (!readVector(words, keyword, entry.offset))
        return;
    entry.body = words.takeToken(kWordDelimiters);
    const ZtStr after = rest(words);
    if (!after.isNull()) {
        ZtError(ZtStr("Unexpected \"") + ZtMessageQuote(after) + "\" encountered for :" + keyword + ".");
        return;
    }
    if (h_.findTranslateOffset(entry.body)) {
        if (entry.body.isNull())
            ZtError("More than one default :%s is specified.", k);
        else
            ZtError(ZtStr("More than one :") + keyword + " specified for " + ZtMessageQuote(entry.body) + ".");
        return;
    }
    h_.translateOffsets.append(entry);
}

// The section begins on the keyword line itself, so its value is passed to the section reader.
// Both results stay unused here because readLines decides by the newest status.
void HeaderReader::asfScale(const ZtStr& keyword, const ZtStr& value)
{
    SectionTokenizer tokenizer(in_, h_.version);
    ZaAMCASFScaleSection section;
    if (ZaAMCReadASFScaleSection(tokenizer, keyword, value, section))
        h_.addASFScaleSection(section);
}

// Reads past the section and keeps nothing of it in the header. Only the first word of each line
// matters: "begin" and "end", in lower case, must alternate and finish closed, so nested blocks
// are refused.
void HeaderReader::skin(const ZtStr&, const ZtStr&)
{
    SectionTokenizer tokenizer(in_, h_.version);
    char token[81];
    bool open = false;
    while (true) {
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (isSectionEnd(token))
            break;
        ZtStr restOfLine;
        if (!tokenizer.readRestOfLine(restOfLine, false)) {
            ZtError("Unexpected end of input.");
            return;
        }
        if (std::strcmp(token, "begin") == 0) {
            if (open) {
                ZtError("Skin \"begin\" encountered before expected \"end\".");
                return;
            }
            open = true;
        } else if (std::strcmp(token, "end") == 0) {
            if (!open) {
                ZtError("Unexpected \"end\" encountered in skin section.");
                return;
            }
            open = false;
        }
    }
    if (open)
        ZtError("Expected \"end\" to conclude skin section.");
}

void HeaderReader::samples(const ZtStr&, const ZtStr&)
{
    // Storing the flag is enough: it stops readLines after this line and satisfies the check in
    // finish.
    samplesSeen_ = true;
}

void HeaderReader::constants(const ZtStr& keyword, const ZtStr&)
{
    SectionTokenizer tokenizer(in_, h_.version);
    ZaAMCConstantList list;
    ZaAMCReadConstantEntries(tokenizer, list, false);
    if (ZtLastStatusIsError()) {
        ZaAMCDeleteConstants(list);
        ZtError("Unable to read :%s section.", keyword.chars());
        return;
    }
    // Each section replaces the constants of an earlier one.
    ZaAMCDeleteConstants(h_.constants);
    // The entries pass to the header here. From now on they are freed through h_.constants, which
    // is why list is deleted only on the failing path above.
    h_.constants = list;
    // The check works on the header's own list and so has to follow the assignment. It returns
    // true on an error; the new constants are then dropped, and its message ends the header
    // reading.
    if (h_.checkConstantTypes())
        ZaAMCDeleteConstants(h_.constants);
}

// Follows the same pattern as constants, including the replacement of an earlier section's
// entries, but without a type check at this point.
void HeaderReader::constantOverrides(const ZtStr& keyword, const ZtStr&)
{
    SectionTokenizer tokenizer(in_, h_.version);
    ZaAMCConstantList list;
    ZaAMCReadConstantEntries(tokenizer, list, true);
    if (ZtLastStatusIsError()) {
        ZaAMCDeleteConstants(list);
        ZtError("Unable to read :%s section.", keyword.chars());
        return;
    }
    ZaAMCDeleteConstants(h_.constantOverrides);
    h_.constantOverrides = list;
}

// Reads and discards what is left of a stream, 1024 characters at a time.
void drain(std::istream& in)
{
    char block[1024];
    // The count decides, not the stream state: a short block means the end. On a stream that has
    // already failed the count is 0 and nothing is consumed, so callers clear the failure first.
    while (in.read(block, sizeof block), in.gcount() == static_cast<std::streamsize>(sizeof block)) {
    }
}

}  // namespace

// ----------------------------------------------------------------------------------------
// Header entry points

void ZaAMCHeader::read(std::istream& in, const ZtStr& baseDirectory, bool skipASF)
{
    // Starting from the reset values keeps earlier contents out of the result. After a failure the
    // header holds whatever was read up to that line, so callers must look at the status before
    // using it.
    clear();
    HeaderReader reader(*this, in, baseDirectory);
    if (reader.readLines())
        reader.finish(skipASF);
}

bool ZaReadAMCHeader(std::istream& in, ZaAMCHeader* header, const ZtStr& baseDirectory, bool skipASF)
{
    // With a null header the input is still read and checked in full, and the result is thrown
    // away with the scratch object.
    ZaAMCHeader scratch;
    (header ? header : &scratch)->read(in, baseDirectory, skipASF);
    return !ZtLastStatusIsError();
}

bool ZaReadAMCHeaderFile(const char* path, ZaAMCHeader* header, bool skipASF)
{
    const char* shown = path ? path : "";
    ZtCompIFStream in;
    in.open(shown, ZtGlobalStatus());
    if (!in.good()) {
        ZtError("Unable to open \"%s\".", shown);
        return false;
    }
    // The outcome is kept before the rest of the input is drained, so what happens afterwards
    // cannot change the returned value.
    const bool read = ZaReadAMCHeader(in, header, ZaAMCBaseDirectory(ZtStr(shown)), skipASF);
    if (in.isCompressed()) {
        // Reading may have left an end or failure flag set, and drain would then stop at once.
        in.clear();
        drain(in);
    }
    in.close();
    if (ZtLastStatusIsError())
        ZtError("Unable to read \"%s\".", shown);
    return read;
}

// ----------------------------------------------------------------------------------------
// Documents: copying and relinking

ZaAMCDocument::ZaAMCDocument(const ZaAMCDocument& other) : ZaAMCHeader(other)
{
    nodeNames = other.nodeNames;
    samples = other.samples;
    // Copied samples still refer to the other document's node names, so they have to be bound to
    // this document's list before the source may go away.
    relink();
}

ZaAMCDocument& ZaAMCDocument::operator=(const ZaAMCDocument& other)
{
    // Without this test, reset would empty the very document that is about to be copied.
    if (this == &other)
        return *this;
    reset();
    ZaAMCHeader::operator=(other);
    nodeNames = other.nodeNames;
    samples = other.samples;
    relink();
    return *this;
}

// Binds each sample to this document's nodeNames. It has to follow every change of the name list
// or of the samples.
void ZaAMCDocument::relink()
{
    for (int i = 0; i < samples.count(); ++i)
        samples[i].bindNodeNames(nodeNames);
}

void ZaAMCDocument::setNodeNames(const std::vector<ZaOptionalText>& names)
{
    nodeNames.clear();
    for (const ZaOptionalText& n : names)
        nodeNames.append(n);
    relink();
}

void ZaAMCDocument::setSamples(const ZtDArray<ZaAMCSample>& given)
{
    if (&given == &samples)
        return;
    samples = given;
    // The copies still name the source's node names until they are relinked here.
    relink();
}

// ----------------------------------------------------------------------------------------
// Documents: reading

void ZaAMCDocument::readFile(const char* path, float dropFraction)
{
    const char* shown = path ? path : "";
    ZtStatusMark mark;
    ZtCompIFStream in;
    in.open(shown, ZtGlobalStatus());
    if (mark.failed())
        return;
    if (!in.good()) {
        ZtError("Unable to open \"%s\".", shown);
        return;
    }
    // The 0 means no sample limit.
    read(in, ZaAMCBaseDirectory(ZtStr(shown)), 0, dropFraction);
    in.close();
    if (ZtLastStatusIsError())
        ZtError("Unable to read \"%s\".", shown);
}

void ZaAMCDocument::read(std::istream& in, const ZtStr& baseDirectory, float dropFraction)
{
    read(in, baseDirectory, 0, dropFraction);
}

void ZaAMCDocument::read(std::istream& in, const ZtStr& baseDirectory, int sampleLimit, float dropFraction)
{
    // The header is read into a local first, so a header that fails leaves this document's
    // contents untouched. A failure among the samples, by contrast, resets the document.
    ZaAMCHeader header;
    if (!ZaReadAMCHeader(in, &header, baseDirectory, false)) {
        ZtError("Unable to read AMC header.");
        return;
    }
    // A document read before starts over; the header part is then the one just read.
    reset();
    ZaAMCHeader::operator=(header);

    // Asked for only after the header is in place, because the limit also depends on the skeletons
    // that came with it.
    const int keptValues = keptValuesPerNode();
    const float keep = 1.0f - dropFraction;
    int kept = 0;
    int consumed = 0;
    // Number of the next sample, met while reading the block before it and handed on to the next
    // read or skip. INT_MIN says there is none.
    int pending = INT_MIN;
    bool adjusted = false;
    // The numbers read: while they ascend none can repeat; after one out of order, a set of
    // them all.
    int highest = INT_MIN;
    bool ascending = true;
    std::set<int> seen;
    auto fail = [&](const char* message) {
        if (message)
            ZtError("%s", message);
        reset();
    };
    ZtStreamView view(in);
    ZtStreamScanner scan(view);
    while (true) {
        // Grows in steps of 250 records, before the reference below is taken, so that the
        // reference stays valid for the whole pass. The unused tail is cut off after the loop.
        if (kept >= samples.count())
            samples.resize(samples.count() + 250);
        ZaAMCSample& sample = samples[kept];
        const bool got = sample.read(scan, nodeNames, *this, nodeNames.count() == 0, pending, &adjusted, keptValues,
                                     kept > 0 ? &samples[kept - 1] : nullptr);
        if (ZtLastStatusIsError())
            return fail("Unable to read sample.");
        if (!got)   // the input ended before a sample number: no sample
            break;
        ++consumed;
        // Saves the set for the usual ascending file. With numbers 1, 2, 5, 3 the 3 is not above
        // 5, so the set is filled with 1, 2, 5 and accepts 3; a further 2 would be refused as a
        // repeat. Only samples that are kept take part, not the skipped ones.
        if (ascending && sample.number <= highest) {
            ascending = false;
            for (int i = 0; i < kept; ++i)
                seen.insert(samples[i].number);
        }
        highest = std::max(highest, sample.number);
        if (!ascending && !seen.insert(sample.number).second) {
            ZtError("Sample %d specified more than once.", sample.number);
            return fail(nullptr);
        }
        // A document read to be applied onto a skeleton has its values converted next,
        // which the records hold.
        if (!skeletonValuesOnly_)
            sample.dofGroups.pack(nodeNames);
        const int n = kept + 1;
        kept = n;
        // The block ended at the end of input, not at the next number.
        if (pending == INT_MIN || (sampleLimit != 0 && sampleLimit == n))
            break;
        // Cancelling is polled at every twentieth kept sample. It resets the document and adds no
        // message of its own here.
        if (n % 20 == 0 && ZtCheckCanceled())
            return fail(nullptr);
        bool ended = false;
        // Skips samples until the kept share no longer exceeds keep. With dropFraction 0.5, after
        // the first sample 1 * 0.5 < 1, so one is skipped, then 2 * 0.5 = 1 stops: every second
        // sample stays. With 0 nothing is skipped. With 1 the product stays 0, so all after the
        // first are skipped up to the end of input.
        while (static_cast<float>(consumed) * keep < static_cast<float>(kept)) {
            ZtStatusMark skipMark;
            // The skip reads from the stream itself while scan works through view on the same
            // stream, so it runs inside byStream instead of beside the scanner.
            scan.byStream([&] { ZaAMCSkipSample(in, pending, &pending); });
            ++consumed;
            if (skipMark.failed())
                return fail("Unable to skip sample.");
            if (pending == INT_MIN) {
                ended = true;
                break;
            }
        }
        if (ended)
            break;
    }
    // Drops the unused records, including one that was tried but found no sample, before relink
    // goes over all of them.
    samples.resize(kept);
    relink();

    if (adjusted)
        ZtWarning("Timecode sample values were adjusted to conform to their specification's frame rates.");
    // Only one skeleton is used for the check: the reference skeleton if there is one, else the
    // one loaded from the :asf path. With neither, the channels are not checked.
    if (dataMode == 1) {
        if (referenceASF)
            checkChannels(*referenceASF, false);
        else if (asfDocument)
            checkChannels(*asfDocument, true);
    }
    checkDropFrameIndicators();
}

// Has to be called before read, which asks for the limit once per document. The skeleton may be
// null and is kept by pointer, so it must still exist when the samples are read.
void ZaAMCDocument::keepOnlyValuesFor(const ZaASFDocument* skeleton)
{
    skeletonValuesOnly_ = true;
    valueSkeleton_ = skeleton;
}

// The largest number of dofs plus attributes on any root or bone of the available skeletons. A
// root with 6 dofs and a bone with 3 dofs and 1 attribute give 6. Without the restriction the
// result is INT_MAX, and with the restriction but no skeleton it is 0.
int ZaAMCDocument::keptValuesPerNode() const
{
    if (!skeletonValuesOnly_)
        return INT_MAX;
    int most = 0;
    const ZaASFDocument* const skeletons[] = {valueSkeleton_, asfDocument.get(), referenceASF.get()};
    for (const ZaASFDocument* asf : skeletons) {
        if (!asf)
            continue;
        for (int i = 0; i < asf->roots.count(); ++i)
            most = std::max(most, asf->roots[i]->dofs.count() + asf->roots[i]->attrs.count());
        for (int i = 0; i < asf->bones.count(); ++i)
            most = std::max(most, asf->bones[i]->dofs.count() + asf->bones[i]->attrs.count());
    }
    return most;
}

void ZaAMCDocument::readFirstSample(std::istream& in, const ZtStr& baseDirectory)
{
    read(in, baseDirectory, 1, 0.0f);
    // Only the failure flag is cleared, so the rest of the input can be consumed after the first
    // sample. An end or a broken stream stays flagged, and drain then returns at once.
    in.clear(in.rdstate() & ~std::ios::failbit);
    drain(in);
}

void ZaAMCDocument::readFirstSampleFile(const char* path)
{
    const char* shown = path ? path : "";
    ZtCompIFStream in;
    in.open(shown, ZtGlobalStatus());
    if (!in.good()) {
        ZtError("Unable to open '%s'.", shown);
        return;
    }
    readFirstSample(in, ZaAMCBaseDirectory(ZtStr(shown)));
    in.close();
    if (ZtLastStatusIsError())
        ZtError("Unable to read '%s'.", shown);
}

// Makes each sample's separator agree with its spec: under a spec of "29.97df" a timecode without
// the semicolon gets it, and under a plain "30" a semicolon is taken away. The samples are changed
// in place, with a warning rather than an error.
void ZaAMCDocument::checkDropFrameIndicators()
{
    std::set<ZtStr> changed;
    for (size_t s = 0; s < timecodeSpecs.size(); ++s) {
        const ZaAMCTimecodeSpec& spec = timecodeSpecs[s];
        // With the rate or the mode unknown there is nothing to hold the samples against, so they
        // keep what was written.
        if (spec.rateUnknown || spec.dropFrameUnknown)
            continue;
        const int position = static_cast<int>(s);
        for (int i = 0; i < samples.count(); ++i) {
            // A sample may carry fewer timecodes than there are specs.
            if (position >= samples[i].timecodes.count())
                continue;
            ZaAMCSampleTimecode& tc = *samples[i].timecodes[position];
            if (tc.semicolon != spec.dropFrame) {
                tc.semicolon = spec.dropFrame;
                // As a set, it names a spec once however many samples were changed, and lists the
                // names in sorted order.
                changed.insert(spec.name);
            }
        }
    }
    if (changed.empty())
        return;
    ZtWarning("Incorrect drop frame indicator in timecode value.");
    std::string names = "Improper timecode values were modified for the following timecode specs:";
    for (const ZtStr& name : changed)
        names += std::string(" ") + text(name);
    ZtWarning(ZtStr(names.c_str()));
}
