// The Wavefront OBJ reader: fills a ZaWFObject from OBJ text.
//
// One keyword (at most six characters, case-sensitive) starts each statement; unknown and
// empty keywords skip their line whatever its length. After every step the newest message
// of the chain is tested: an error there ends the read (one left before the read starts
// included), keeping what was stored before it.
#include "ZaWFObject.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ZaWFText.h"
#include "ZtCharClass.h"
#include "ZtCompStream.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtStreamScanner.h"
#include "ZtStreamView.h"

namespace {

// Statements between two calls of ZtCheckCanceled: read() polls after statement 10000, 20000 and
// so on, so a cancellation takes effect between statements and not inside one.
const int CancelInterval = 10000;

// KwParm, KwEnd, KwSpecialPoints and KwTrim belong inside a curve or surface block, where the
// block readers compare the word itself; met by read() between blocks, they are errors. KwUnknown
// is what lookUp gives for a word that is not in the table.
enum Keyword {
    KwVertex, KwNormal, KwTexture, KwParamVertex, KwGroup, KwFace, KwFaceOld, KwComment,
    KwUseMaterial, KwMaterialLibrary, KwLine, KwCsType, KwDegree, KwSurface, KwParm, KwEnd,
    KwSurfaceTech, KwCurveTech, KwCurve, KwCurve2, KwSpecialPoints, KwTrim, KwUnknown
};

struct KeywordEntry
{
    const char* text;
    Keyword keyword;
};

// The order of the entries does not matter, because lookUp compares whole lengths: "v" cannot
// match "vn", nor "curv" match "curv2".
const KeywordEntry Keywords[] = {
    {"v", KwVertex},        {"vn", KwNormal},      {"vt", KwTexture},  {"vp", KwParamVertex},
    {"g", KwGroup},         {"f", KwFace},         {"fo", KwFaceOld},  {"#", KwComment},
    {"usemtl", KwUseMaterial}, {"mtllib", KwMaterialLibrary}, {"l", KwLine},
    {"cstype", KwCsType},   {"deg", KwDegree},     {"surf", KwSurface}, {"parm", KwParm},
    {"end", KwEnd},         {"stech", KwSurfaceTech}, {"ctech", KwCurveTech},
    {"curv", KwCurve},      {"curv2", KwCurve2},   {"sp", KwSpecialPoints}, {"trim", KwTrim},
};

// The word may lie in the stream's buffer without a terminating zero, so its length comes along
// and bounds the comparison.
Keyword lookUp(const char* word, size_t length)
{
    // Without this test an empty word would have its first byte read below.
    if (length == 0)
        return KwUnknown;
    // Comparing the first byte first turns most entries away before strlen and memcmp run. The
    // lengths must agree before memcmp, which would otherwise read past the shorter text.
    for (const KeywordEntry& entry : Keywords)
        if (word[0] == entry.text[0] && std::strlen(entry.text) == length && std::memcmp(word, entry.text, length) == 0)
            return entry.keyword;
    return KwUnknown;
}

Keyword lookUp(const std::string& word)
{
    return lookUp(word.data(), word.size());
}

// The rest of the line without its line feed (a carriage return stays); ZaWFAtEnd when the
// input ended before any character.
ZaWFReadResult readRestOfLine(std::istream& in, std::string& line)
{
    // A last line without a line feed sets only the end bit and so counts as read. Input that ends
    // before any character sets the fail bit too, which is how the two cases are told apart below.
    std::getline(in, line);
    if (in.bad())
        return ZaWFReadFailed;
    if (in.fail())
        return in.eof() ? ZaWFAtEnd : ZaWFReadFailed;
    return ZaWFRead;
}

// A decimal number at p (sign, digits with an optional point, exponent); p moves past it.
bool scanNumber(const char*& p, const char* end, float* value)
{
    // The scan runs on q, and p moves only on success, so after a failure the caller still stands
    // where the number should have begun.
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    // Digits on both sides of the point are counted together: "5." and ".5" are numbers, while "."
    // and "-" have no digit and fail.
    size_t digits = 0;
    while (q < end && ZtIsDigitByte(*q)) {
        ++q;
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && ZtIsDigitByte(*q)) {
            ++q;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // The exponent is taken only when a digit follows the letter and its optional sign. For "2e+"
    // the value is 2 and p stops at the 'e'.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        if (r < end && (*r == '+' || *r == '-'))
            ++r;
        if (r < end && ZtIsDigitByte(*r)) {
            while (r < end && ZtIsDigitByte(*r))
                ++r;
            q = r;
        }
    }
    if (!ZaWFStoredFloat(ZtDecimalValue(p, q), value))
        return false;
    p = q;
    return true;
}

void skipSpace(const char*& p, const char* end)
{
    while (p < end && ZtIsLocaleSpace(*p))
        ++p;
}

// Up to three numbers in [p, end); the first is required, a missing second or third is 0.
bool parseCoordinates(const char* p, const char* end, ZaWFVertex& vertex, ZtStatusChain& status)
{
    // Whatever follows the third number is left unread and is no error, so "1 2 3 0.5" gives (1,
    // 2, 3).
    skipSpace(p, end);
    if (!scanNumber(p, end, &vertex.x)) {
        status.error("Unable to read vertex coordinates.");
        return false;
    }
    skipSpace(p, end);
    // A second number that cannot be read ends the parse with success and no look at a third: "1 x
    // 3" gives (1, 0, 0).
    if (!scanNumber(p, end, &vertex.y)) {
        vertex.y = vertex.z = 0.0f;
        return true;
    }
    skipSpace(p, end);
    if (!scanNumber(p, end, &vertex.z))
        vertex.z = 0.0f;
    return true;
}

// Unlike parseCoordinates this records in count how many numbers were written, so "0.5 0" (count
// 2) can be told from "0.5" (count 1) although both store y as 0.
bool parseParamVertex(const std::string& text, ZaWFParamVertex& vertex, ZtStatusChain& status)
{
    std::istringstream in(text);
    // A new string stream starts with the global locale; the classic one keeps the point as the
    // decimal separator whatever the program has set.
    in.imbue(std::locale::classic());
    if (!ZaWFExtractFloat(in, &vertex.x)) {
        status.error("Unable to read vertex coordinates.");
        return false;
    }
    // Assumes three numbers and lowers the count as soon as one is missing.
    vertex.count = 3;
    if (!ZaWFExtractFloat(in, &vertex.y)) {
        vertex.count = 1;
        vertex.y = vertex.z = 0.0f;
    } else if (!ZaWFExtractFloat(in, &vertex.z)) {
        vertex.count = 2;
        vertex.z = 0.0f;
    }
    return true;
}

// Tokens separated by blanks, tabs, line feeds and carriage returns.
std::vector<std::string> tokens(const std::string& text)
{
    // The carriage return is a separator, so a line from a file with CR LF endings leaves none on
    // its last token: "3 2\r" gives "3" and "2". Text of nothing but separators gives an empty
    // list.
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        pos = text.find_first_not_of(" \t\n\r", pos);
        if (pos == std::string::npos)
            return out;
        size_t end = text.find_first_of(" \t\n\r", pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            return out;
        pos = end;
    }
}

// The text cut as a string of the document holds it: up to its first zero byte.
void cutAtNull(std::string& text)
{
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
}

// Takes white space of the current locale off both ends, a final carriage return included, and
// keeps what is inside. Text that is all white space becomes empty.
std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && ZtIsLocaleSpace(text[first]))
        ++first;
    while (last > first && ZtIsLocaleSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A whole decimal integer within int.
bool wholeInt(const std::string& text, int* value)
{
    size_t p = 0;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    // Catches empty text as well as a sign with nothing after it.
    if (p == text.size())
        return false;
    int64_t number = 0;
    for (; p < text.size(); ++p) {
        if (!ZtIsDigitByte(text[p]))
            return false;
        number = number * 10 + (text[p] - '0');
        // The limit is one above INT_MAX so that the digits of INT_MIN, 2147483648, still pass.
        // Testing at each digit also keeps number far from the range of int64_t, however long the
        // text is.
        if (number > static_cast<int64_t>(INT_MAX) + 1)
            return false;
    }
    number = negative ? -number : number;
    // With the sign applied, "+2147483648" is refused here while "-2147483648" is accepted.
    if (number > INT_MAX || number < INT_MIN)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// A line ending in a backslash (before a final carriage return) that is not itself escaped.
bool continues(const char* text, size_t n)
{
    // A carriage return from a CR LF ending is stepped over first, so both "1 2 \" and the same
    // text with a carriage return after the backslash continue.
    if (n > 0 && text[n - 1] == '\r')
        --n;
    return n > 0 && text[n - 1] == '\\' && (n < 2 || text[n - 2] != '\\');
}

bool continues(const std::string& text)
{
    return continues(text.data(), text.size());
}

// Characters of a face's text.
class TextSource
{
public:
    // Holds only the two pointers, so the text must stay in place while the source is in use.
    TextSource(const char* text, const char* end) : next_(text), end_(end) {}
    // The cast keeps a byte of 0xFF from being taken for EOF. EOF here means the end of the text,
    // which parseReferences treats like the end of a line.
    int get() { return next_ < end_ ? static_cast<unsigned char>(*next_++) : EOF; }
    int peek() const { return next_ < end_ ? static_cast<unsigned char>(*next_) : EOF; }
    // Takes the digits that follow into number (times ten plus each) as long as it stays at
    // most cap, and the rest of them without changing it; true when there was one at least.
    bool takeDigits(int64_t& number, int64_t cap, bool* capped)
    {
        const char* start = next_;
        for (; next_ < end_ && ZtIsDigitByte(*next_); ++next_) {
            // Clamping to cap below keeps this product small: with a cap of INT_MAX + 1 it stays
            // near 21 thousand million, so a long run of digits cannot overflow int64_t.
            number = number * 10 + (*next_ - '0');
            if (number > cap) {
                *capped = true;
                number = cap;
            }
        }
        // True also when the number was capped; the caller learns of that through capped.
        return next_ != start;
    }

private:
    const char* next_;
    const char* end_;
};

// Characters of the stream.
class StreamSource
{
public:
    explicit StreamSource(std::istream& in) : in_(in) {}
    int get() { return in_.get(); }
    // Peeking at the end of the input sets the stream's end bit, and a later get() then sets the
    // fail bit. streamFailed allows for that pair.
    int peek() { return in_.peek(); }

private:
    std::istream& in_;
};

// A decimal integer whose first character (a digit or '-') was taken; false without
// digits or beyond int.
template <class Source>
bool takeDigits(Source& source, int64_t& number, int64_t cap, bool* capped)
{
    bool digits = false;
    // The same clamping as in TextSource::takeDigits, but one character at a time through peek and
    // get. The first character that is not a digit stays in the source for the caller to judge.
    while (ZtIsDigitByte(source.peek())) {
        number = number * 10 + (source.get() - '0');
        digits = true;
        if (number > cap) {
            *capped = true;
            number = cap;
        }
    }
    return digits;
}

// For a TextSource this overload is preferred to the template above, so the digits are taken in
// one pass over the buffer.
bool takeDigits(TextSource& source, int64_t& number, int64_t cap, bool* capped)
{
    return source.takeDigits(number, cap, capped);
}

// The cap of INT_MAX + 1 lets the digits of INT_MIN through: "-2147483648" is accepted,
// "2147483648" fails the last test, and anything larger is flagged as too large with either sign.
template <class Source>
bool readInteger(Source& source, int first, int64_t* value)
{
    bool negative = first == '-';
    int64_t number = negative ? 0 : first - '0';
    bool tooLarge = false;
    // The digits must be taken before the sign is looked at, hence the call on the left of the
    // test. A first character that was a digit is enough by itself; a '-' needs at least one digit
    // after it.
    bool digits = takeDigits(source, number, static_cast<int64_t>(INT_MAX) + 1, &tooLarge) || !negative;
    number = negative ? -number : number;
    if (!digits || tooLarge || number > INT_MAX)
        return false;
    *value = number;
    return true;
}

// The bases of relative indices.
struct Bases
{
    // These are list sizes at the moment the element is read, so -1 means the newest entry so far
    // and later entries do not shift it. For a curv2 the vertex base is the number of vp
    // statements instead.
    size_t vertex;
    size_t texture;
    size_t normal;
};

// The references of one element while its line is parsed; slots without an index hold 0.
struct References
{
    std::vector<int> vertex;
    std::vector<int> texture;
    std::vector<int> normal;

    // Empties the lists but keeps their storage, which saves allocations when one object serves
    // face after face.
    void clear()
    {
        vertex.clear();
        texture.clear();
        normal.clear();
    }

    // Puts index in the slot of the newest reference, so the vertex index must have been pushed
    // first. Each list gets at most one index per reference.
    void store(std::vector<int>& list, int index)
    {
        // The usual case: each earlier reference has its slot already, and this index simply
        // follows.
        if (list.size() + 1 == vertex.size()) {
            list.push_back(index);
            return;
        }
        // Earlier references without this index get 0. For "1 2 3/7" the texture list is empty
        // when the third reference stores, so it grows to {0, 0, 0} and its last slot becomes 7.
        list.resize(vertex.size(), 0);
        list.back() = index;
    }

    // Hands the lists to the element and leaves them unchanged. store fills gaps only before an
    // index, so gaps at the end are filled here, in copies: "1/4 2 3" has the texture list {4},
    // passed on as {4, 0, 0}.
    void moveTo(ZaWFElement& element) const
    {
        // The texture and normal arrays are empty or hold one slot per reference.
        const int n = static_cast<int>(vertex.size());
        // Zero tells setIndices that no reference of the element had such an index; otherwise the
        // size equals the number of vertex references.
        auto size = [n](const std::vector<int>& list) { return list.empty() ? 0 : n; };
        std::vector<int> texturePadded, normalPadded;
        const int* textureItems = texture.data();
        const int* normalItems = normal.data();
        if (!texture.empty() && texture.size() < vertex.size()) {
            texturePadded = texture;
            texturePadded.resize(vertex.size(), 0);
            textureItems = texturePadded.data();
        }
        if (!normal.empty() && normal.size() < vertex.size()) {
            normalPadded = normal;
            normalPadded.resize(vertex.size(), 0);
            normalItems = normalPadded.data();
        }
        element.setIndices(vertex.data(), n, textureItems, size(texture), normalItems, size(normal), n);
    }
};

// A negative index counts back from base; 0 and anything that resolves below 1 is invalid.
bool resolve(int64_t written, size_t base, int* index)
{
    // With 8 entries, -1 gives 8 - 1 + 1 = 8, the newest, and -8 gives 1, the oldest; -9 gives 0
    // and is refused. The sum is made in 64 bits so it cannot overflow. A positive index is not
    // compared with base here.
    int64_t value = written < 0 ? static_cast<int64_t>(base) + written + 1 : written;
    if (value < 1 || value > INT_MAX)
        return false;
    *index = static_cast<int>(value);
    return true;
}

// One index of a reference: its first character taken, read, resolved and stored.
template <class Source>
bool takeIndex(Source& source, int first, size_t base, References& refs,
               std::vector<int>* list, const char* kind, const char* unreadable,
               ZtStatusChain& status)
{
    int64_t written;
    if (!readInteger(source, first, &written)) {
        status.error("%s", unreadable);
        return false;
    }
    int index;
    if (!resolve(written, base, &index)) {
        // The cast loses nothing, since readInteger succeeds only for values within int. The
        // message shows the index as written, not as resolved.
        status.error("Invalid %s index \"%d\".", kind, static_cast<int>(written));
        return false;
    }
    // A null list stands for the vertex list, which grows by one for each reference and sets the
    // slot that store fills for the other two.
    if (list)
        refs.store(*list, index);
    else
        refs.vertex.push_back(index);
    return true;
}

// The references of a face text or of the stream up to the line feed or the end of input.
// A backslash before a line feed continues on the next line.
template <class Source>
bool parseReferences(Source& source, const Bases& bases, References& refs, ZtStatusChain& status)
{
    // Each pass takes one separator, one continuation or one whole reference in the form v, v/t,
    // v//n or v/t/n. The line feed is consumed, so a stream is left at the start of the next line.
    // A line without references succeeds with empty lists.
    for (;;) {
        int c = source.get();
        if (c == EOF || c == '\n')
            return true;
        // The backslash counts only directly before the line end, with an optional carriage return
        // between. Before anything else, the end of input included, it is an error.
        if (c == '\\') {
            int next = source.peek();
            if (next == '\r') {
                source.get();
                next = source.peek();
            }
            if (next == '\n') {
                source.get();
                continue;
            }
            status.error("Illegal character '\\' encountered in element entry.");
            return false;
        }
        if (c == 0) {
            status.error("Illegal null character encountered in element entry.");
            return false;
        }
        if (ZtIsLocaleSpace(static_cast<char>(c)))
            continue;
        if (!ZtIsDigitByte(c) && c != '-') {
            status.error("Illegal character '%c' encountered in element entry.", c);
            return false;
        }
        if (!takeIndex(source, c, bases.vertex, refs, nullptr, "vertex",
                       "Unable to read vertex index for element.", status))
            return false;
        // The character after the index is only looked at: if it is no slash it belongs to the
        // next pass, which may find a space, the line end or the next reference.
        if (source.peek() != '/')
            continue;
        source.get();
        // After the first slash comes either a texture index or, for v//n, the second slash.
        int next = source.get();
        if (ZtIsDigitByte(next) || next == '-') {
            if (!takeIndex(source, next, bases.texture, refs, &refs.texture, "texture",
                           "Unable to read texture coordinate index for element.", status))
                return false;
            if (source.peek() != '/')
                continue;
            source.get();
            // The second slash has been taken, so from here v/t/n goes on exactly as v//n does.
            // For "5/7/2" the texture 7 is stored above and the 2 is read below; for "5//2" the
            // texture step is skipped.
            next = '/';
        }
        if (next != '/') {
            status.error("Error reading element");
            return false;
        }
        // A second slash obliges a normal index: "5/7/" followed by a space is an error, not a
        // reference without a normal.
        int first = source.get();
        if (!ZtIsDigitByte(first) && first != '-') {
            status.error("Unable to read normal coordinate index for element.");
            return false;
        }
        if (!takeIndex(source, first, bases.normal, refs, &refs.normal, "normal",
                       "Unable to read normal coordinate index for element.", status))
            return false;
    }
}

bool extractValue(std::istream& in, float* value)
{
    return ZaWFExtractFloat(in, value);
}

// Overloaded on the value's type so that readValues can serve both lists. An integer beyond int
// makes the extraction fail, which is reported as an unreadable value.
bool extractValue(std::istream& in, int* value)
{
    return static_cast<bool>(in >> *value);
}

// The values of a parm line (floats) or an sp line (integers), up to the line feed or the
// end of input.
template <class T>
bool readValues(std::istream& in, std::vector<T>& values, ZtStatusChain& status)
{
    for (;;) {
        int c = in.get();
        if (c == EOF || c == '\n')
            return true;
        if (c == '-' || c == '.' || ZtIsDigitByte(c)) {
            // The character is part of the number, so it goes back for the extraction to see the
            // whole of it. A leading '+' does not get here and ends as an illegal character.
            in.unget();
            T value;
            if (!extractValue(in, &value)) {
                status.error("Unable to read value.");
                return false;
            }
            values.push_back(value);
            continue;
        }
        if (c == '\\') {
            // Continues the list on the next line under the same rule as parseReferences: a
            // backslash, an optional carriage return, then the line feed.
            int next = in.peek();
            if (next == '\r') {
                in.get();
                next = in.peek();
            }
            if (next == '\n') {
                in.get();
                continue;
            }
            status.error("Illegal character '\\' encountered.");
            return false;
        }
        if (ZtIsLocaleSpace(static_cast<char>(c)))
            continue;
        if (c == 0)
            status.error("Illegal null character encountered.");
        else
            status.error("Illegal character '%c' encountered.", c);
        return false;
    }
}

// Holds the state of one reading. read() takes a keyword, performs its statement from the buffer
// or through the stream, then calls complete(). Groups and material stay in force until changed,
// whereas cstype, deg and a curve or surface block gather in the members until complete() turns
// them into a stored object. The object, stream and status chain are held by reference and must
// outlive the reader.
class ObjReader
{
public:
    ObjReader(ZaWFObject& object, std::istream& in, ZtStatusChain& status, bool skipNormals)
        : object_(object), in_(in), view_(in), scan_(view_), status_(status), skipNormals_(skipNormals),
          paramVertexCount_(0), rational_(false), keywordCount_(0)
    {
        // Groups the object already has are found again by name, so a g statement adds to them
        // instead of making a second one. When two share a name, emplace keeps the first.
        for (ZaWFGroup* group : object_.groups)
            if (group)
                groupsByName_.emplace(std::string_view(group->name.chars()), group);
        // Material names from before the read are known as well and are not appended a second
        // time.
        for (int i = 0; i < object_.materialNames.count(); ++i)
            materialNames_.insert(object_.materialNames[i].chars());
        ZaWFGroup* defaultGroup = object_.addGroup(ZaWFDefaultGroupName);
        groupsByName_.emplace(std::string_view(defaultGroup->name.chars()), defaultGroup);
        defaultGroup_ = defaultGroup;
        // Until the first g statement, records belong to the default group.
        currentGroups_.push_back(defaultGroup);
    }

    void read();

private:
    bool streamFailed();
    // The statements performed from a line the stream's buffer holds whole; false when the
    // line does not end within it (and nothing was taken), so that the stream reads it instead.
    bool performInView(Keyword keyword, bool* result);
    bool perform(Keyword keyword, const std::string& word);
    bool takeLine(std::string& line, bool* atEnd = nullptr);
    bool readVertexRecord(ZaWFVertexList* list, bool withGroups, const char* message);
    bool addVertexRecord(ZaWFVertexList* list, bool withGroups, const char* message,
                         const char* text, const char* end);
    bool readParamVertex();
    void setGroups(const std::string& text);
    bool readFace();
    bool addFace(const char* text, const char* end);
    bool readLineElement();
    bool readUseMaterial();
    bool readMaterialLibrary();
    bool readCsType();
    bool readDegrees();
    bool readCurveBlock(bool is2D);
    bool readSurfaceBlock();
    bool readParm(ZtDArray<float>* u, ZtDArray<float>* v, bool curve);
    bool readSpecialPoints(size_t base, ZtDArray<int>& points);
    void takeCurrent(ZaWFElement& element) const;
    void complete();
    void completeCurve();
    void completeSurface();
    void reportMissingVertex(int index);

    ZaWFObject& object_;
    std::istream& in_;
    // Declared before scan_, which is constructed from it; members are constructed in the order of
    // their declaration.
    ZtStreamView view_;
    ZtStreamScanner scan_;
    ZtStatusChain& status_;
    bool skipNormals_;
    References refs_;   // the element being parsed, its storage kept from one to the next

    // The first group of each name, by the group's own text (groups outlive the read).
    std::unordered_map<std::string_view, ZaWFGroup*> groupsByName_;
    // Mirrors object_.materialNames for a quick test whether a name is new; both must grow
    // together, as in readUseMaterial.
    std::set<std::string> materialNames_;
    ZaWFGroup* defaultGroup_;
    ZaWFGroupList currentGroups_;   // shared by every record read under it
    ZaWFMaterialName currentMaterial_;   // shared by the elements that take it
    // Counts the vp statements of this read. Negative references of a curv2 and of a surface's sp
    // count back from it.
    size_t paramVertexCount_;
    // Together with rational_ and degrees_ this describes the next curve or surface. All three are
    // reset when one is completed, so a description serves a single block.
    ZtStr type_;
    bool rational_;
    std::vector<int> degrees_;
    // A pending curve or surface without parameter values and special points counts as absent, and
    // complete() passes over it.
    ZaWFCurve pendingCurve_;
    ZaWFSurface pendingSurface_;
    long keywordCount_;
};

// A stream that failed other than by reaching its end ends the read.
bool ObjReader::streamFailed()
{
    // The fail bit together with the end bit is the normal end of the input, for example a get()
    // after the last character, and is not an error.
    if (!in_.bad() && !(in_.fail() && !in_.eof()))
        return false;
    status_.error("Unable to read OBJ text.");
    return true;
}

void ObjReader::read()
{
    std::string word;
    for (;;) {
        // An error newest on the chain ends the reading, one left there before it included.
        if (status_.lastIsError() || streamFailed())
            return;
        // Null pointers mark a keyword that did not come from the buffer; word then already holds
        // it.
        ZtScanToken scanned = {nullptr, nullptr, 0};
        Keyword keyword;
        // A keyword is at most six bytes, up to white space of the current locale.
        if (scan_.wordInView(scanned, 6, ZtStreamScanner::LocaleSpace)) {
            // Takes the word out of the buffer; the rest of its line starts here for performInView
            // or the stream.
            view_.next = scanned.last;
            keyword = lookUp(scanned.first, scanned.size());
        } else {
            // Used when the keyword is not found whole in the buffer, for instance across its end.
            // Reading through in_ itself goes inside byStream, here and below, while the buffer
            // scans work on view_.
            const ZaWFReadResult result = scan_.byStream([&] { return ZaWFReadKeyword(in_, word); });
            if (result == ZaWFReadFailed) {
                status_.error("Unable to read OBJ text.");
                return;
            }
            if (result == ZaWFAtEnd)
                break;
            keyword = lookUp(word);
        }
        // Starts as false, but performInView sets it whenever it returns true, and otherwise
        // perform supplies the value.
        bool performed = false;
        if (!performInView(keyword, &performed)) {
            // The scanned keyword's bytes stay in the buffer until the stream reads on.
            if (scanned.first)
                word.assign(scanned.first, scanned.size());
            performed = scan_.byStream([&] { return perform(keyword, word); });
        }
        if (!performed || status_.lastIsError())
            return;
        // Called after each statement, so a finished curve or surface is stored before the next
        // keyword is read. That is why cstype and deg have to come before the block they describe.
        complete();
        if (status_.lastIsError())
            return;
        if (++keywordCount_ % CancelInterval == 0 && ZtCheckCanceled()) {
            // A caller using the global chain gets no message from here; any other chain is told,
            // because nothing else in it would show that the read stopped early.
            if (&status_ != &ZtGlobalStatus())
                status_.error("Canceled.");
            return;
        }
    }
    // Reached only through the end of input, since failures and cancellation return above. Content
    // the object had before the read also counts as not empty.
    if (object_.isEmpty())
        status_.error("No supported OBJ format keywords encountered.");
}

bool ObjReader::performInView(Keyword keyword, bool* result)
{
    // These statements can be done from a single line in memory. The others are left to perform,
    // which reads them through the stream; several of them span more than one line.
    switch (keyword) {
    case KwVertex:
    case KwNormal:
    case KwTexture:
    case KwFace:
    case KwFaceOld:
    case KwComment:
    case KwSurfaceTech:
    case KwCurveTech:
    case KwUnknown:
        break;
    default:
        return false;
    }
    ZtScanToken line;
    if (!scan_.lineInView(view_.next, line))
        return false;
    const char* text = line.first;
    const char* end = line.last;
    switch (keyword) {
    case KwVertex:
        // The line and its line feed are taken before parsing, so the position is the same whether
        // the record succeeds or fails. text and end still point into the buffer, so nothing may
        // read from the stream until the record is stored.
        view_.next = end + 1;
        *result = addVertexRecord(&object_.vertices, true, "Unable to read vertex.", text, end);
        return true;
    case KwNormal:
        view_.next = end + 1;
        *result = addVertexRecord(skipNormals_ ? nullptr : &object_.normals, false, "Unable to read normal.",
                                  text, end);
        return true;
    case KwTexture:
        view_.next = end + 1;
        *result = addVertexRecord(&object_.textureCoords, false, "Unable to read texture coordinate.", text, end);
        return true;
    case KwFace:
    case KwFaceOld:
        // A face that goes on in the next line is given to readFace, which joins the lines. This
        // must be decided before view_.next moves, because returning false promises that nothing
        // was taken.
        if (continues(text, static_cast<size_t>(end - text)))
            return false;
        view_.next = end + 1;
        *result = addFace(text, end);
        return true;
    // Comments, stech, ctech and unknown keywords need no more than stepping over their line.
    default:
        view_.next = end + 1;
        *result = true;
        return true;
    }
}

// False (with "Unable to read OBJ text.") on a read failure; the end of input gives an
// empty line, noted in atEnd.
bool ObjReader::takeLine(std::string& line, bool* atEnd)
{
    ZaWFReadResult result = readRestOfLine(in_, line);
    if (atEnd)
        *atEnd = result == ZaWFAtEnd;
    if (result == ZaWFReadFailed) {
        status_.error("Unable to read OBJ text.");
        return false;
    }
    // When the stream was already at its end, getline leaves the string as it was, so it is
    // emptied here. Most statements then treat the missing line as empty; mtllib and cstype ask
    // for atEnd and refuse it.
    if (result == ZaWFAtEnd)
        line.clear();
    return true;
}

// Performs one statement, with the stream standing just behind the keyword. word is used only for
// the message about a misplaced keyword.
bool ObjReader::perform(Keyword keyword, const std::string& word)
{
    switch (keyword) {
    case KwVertex:
        return readVertexRecord(&object_.vertices, true, "Unable to read vertex.");
    case KwNormal:
        return readVertexRecord(skipNormals_ ? nullptr : &object_.normals, false,
                                "Unable to read normal.");
    case KwTexture:
        return readVertexRecord(&object_.textureCoords, false, "Unable to read texture coordinate.");
    case KwParamVertex:
        return readParamVertex();
    case KwGroup: {
        std::string line;
        if (!takeLine(line))
            return false;
        cutAtNull(line);
        setGroups(line);
        return true;
    }
    case KwFace:
    case KwFaceOld:
        return readFace();
    case KwUseMaterial:
        return readUseMaterial();
    case KwMaterialLibrary:
        return readMaterialLibrary();
    case KwLine:
        return readLineElement();
    case KwCsType:
        return readCsType();
    case KwDegree:
        return readDegrees();
    case KwSurface:
        return readSurfaceBlock();
    case KwCurve:
        return readCurveBlock(false);
    case KwCurve2:
        return readCurveBlock(true);
    // These are consumed by readCurveBlock and readSurfaceBlock, so one that arrives here stands
    // outside a block.
    case KwParm:
    case KwEnd:
    case KwSpecialPoints:
    case KwTrim:
        status_.error(ZtStr().format("Invalid keyword \"%s\" encountered.", word.c_str()));
        return false;
    case KwComment:
    case KwSurfaceTech:
    case KwCurveTech:
    case KwUnknown:
        ZaWFSkipLine(in_);
        return true;
    }
    return true;
}

// v, vt and vn; a null list reads the line and keeps nothing.
bool ObjReader::readVertexRecord(ZaWFVertexList* list, bool withGroups,
                                 const char* message)
{
    std::string line;
    if (!takeLine(line))
        return false;
    return addVertexRecord(list, withGroups, message, line.data(), line.data() + line.size());
}

bool ObjReader::addVertexRecord(ZaWFVertexList* list, bool withGroups, const char* message,
                                const char* text, const char* end)
{
    // With skipNormals set, the text of a vn line is not even parsed, so a malformed one does not
    // end the read.
    if (!list)
        return true;
    ZaWFVertex vertex;
    if (!parseCoordinates(text, end, vertex, status_)) {
        // parseCoordinates has added the cause already; this second message names the kind of
        // record and becomes the newest.
        status_.error("%s", message);
        return false;
    }
    list->emplace_back(vertex.x, vertex.y, vertex.z);
    // Only vertices carry groups; normals and texture coordinates are stored without them.
    if (withGroups)
        list->back().groups = currentGroups_;
    return true;
}

bool ObjReader::readParamVertex()
{
    std::string line;
    if (!takeLine(line))
        return false;
    // Owned here until the parse succeeds, so a failed line frees it; release() then passes the
    // raw pointer to the object's list.
    std::unique_ptr<ZaWFParamVertex> vertex(new ZaWFParamVertex);
    if (!parseParamVertex(line, *vertex, status_)) {
        status_.error("Unable to read parameter space vertex.");
        return false;
    }
    object_.paramVertices.push_back(vertex.release());
    ++paramVertexCount_;
    return true;
}

// Makes the named groups current, creating those that do not exist yet. A g line without names
// goes back to the default group.
void ObjReader::setGroups(const std::string& text)
{
    std::string names = trimmed(text);
    std::vector<ZaWFGroup*> current;
    if (names.empty()) {
        currentGroups_ = std::vector<ZaWFGroup*>(1, defaultGroup_);
        return;
    }
    size_t pos = 0;
    for (;;) {
        // Only the blank separates names. A tab within a name stays part of it: "a", a tab, "b c"
        // gives two names, the second being "c".
        size_t blank = names.find(' ', pos);
        std::string name = trimmed(names.substr(pos, blank == std::string::npos ? std::string::npos
                                                                                : blank - pos));
        auto found = groupsByName_.find(name);
        ZaWFGroup* group;
        if (found != groupsByName_.end()) {
            group = found->second;
        } else {
            group = object_.addGroup(ZtStr(name.c_str()));
            // The key views the group's own text and not the local name, which is gone after this
            // pass.
            groupsByName_.emplace(std::string_view(group->name.chars()), group);
        }
        current.push_back(group);
        if (blank == std::string::npos)
            break;
        pos = blank + 1;
    }
    // The current list is replaced as a whole once all names are resolved, rather than being
    // edited name by name.
    currentGroups_ = ZaWFGroupList(std::move(current));
}

bool ObjReader::readFace()
{
    std::string text;
    if (!takeLine(text))
        return false;
    // Joins continued lines into one text first, so addFace works the same way here as on a line
    // in the buffer.
    while (continues(text)) {
        std::string next;
        ZaWFReadResult result = readRestOfLine(in_, next);
        // The backslash stays in the text when no line follows it, and parseReferences then
        // reports it as an illegal character.
        if (result == ZaWFAtEnd)
            break;
        if (result == ZaWFReadFailed) {
            status_.error("Unable to read element.");
            return false;
        }
        // The backslash goes; a carriage return after it takes its place.
        text.erase(text.back() == '\r' ? text.size() - 2 : text.size() - 1, 1);
        text += next;
    }
    return addFace(text.data(), text.data() + text.size());
}

bool ObjReader::addFace(const char* text, const char* end)
{
    refs_.clear();
    TextSource source(text, end);
    // Taken before the element is added, from what has been read so far; see resolve for how
    // negative indices use them.
    Bases bases = {object_.vertices.size(), object_.textureCoords.size(), object_.normals.size()};
    if (!parseReferences(source, bases, refs_, status_) || status_.lastIsError()) {
        status_.error("Unable to read element.");
        return false;
    }
    // resolve does not compare a positive index with the number of vertices, so a face naming one
    // not yet read is caught here: with 8 vertices, index 9 ends the read. The check comes before
    // add(), so a refused face leaves no element behind.
    for (int index : refs_.vertex) {
        if (static_cast<size_t>(index) > object_.vertices.size()) {
            reportMissingVertex(index);
            return false;
        }
    }
    ZaWFElement& element = object_.elements.add();
    refs_.moveTo(element);
    // Faces are kind 2; readLineElement stores its elements as kind 1.
    element.kind = 2;
    takeCurrent(element);
    return true;
}

void ObjReader::reportMissingVertex(int index)
{
    // The message counts from zero while OBJ counts from one, so a reference to 9 is reported as
    // 8. A second message then lists the current groups.
    status_.error("Element references coordinate index %d, which does not exist.", index - 1);
    std::string text = "Unable to read face element from group";
    if (currentGroups_.size() > 1)
        text += 's';
    for (const ZaWFGroup* group : currentGroups_)
        text += std::string(" ") + group->name.chars();
    text += '.';
    status_.error(ZtStr(text.c_str()));
}

// Gives an element the groups and material in force. Before the first usemtl there is no material,
// and the element keeps the one it was created with.
void ObjReader::takeCurrent(ZaWFElement& element) const
{
    element.setGroups(currentGroups_);
    if (!currentMaterial_.isNull())
        element.material = currentMaterial_;
}

bool ObjReader::readLineElement()
{
    References refs;
    // parseReferences reads straight from the stream and follows continuations itself, so no line
    // is collected first as readFace does.
    StreamSource source(in_);
    Bases bases = {object_.vertices.size(), object_.textureCoords.size(), object_.normals.size()};
    if (!parseReferences(source, bases, refs, status_) || status_.lastIsError()) {
        status_.error("Unable to read element.");
        return false;
    }
    ZaWFElement& element = object_.elements.add();
    refs.moveTo(element);
    element.kind = 1;
    takeCurrent(element);
    return true;
}

bool ObjReader::readUseMaterial()
{
    // A word that begins with a zero byte names nothing.
    std::string word;
    if (!(in_ >> word) || word[0] == '\0') {
        status_.error("Unable to read material name.");
        return false;
    }
    currentMaterial_ = word.c_str();
    // insert reports whether the name was new, so each material is listed once, in the order of
    // first use.
    if (materialNames_.insert(currentMaterial_.chars()).second)
        object_.materialNames.append(currentMaterial_.name());
    return true;
}

bool ObjReader::readMaterialLibrary()
{
    std::string line;
    bool atEnd = false;
    if (!takeLine(line, &atEnd))
        return false;
    // Input that ends right after the keyword is an error, whereas an empty line is accepted and
    // leaves an empty library name.
    if (atEnd) {
        status_.error("Unable to read material library name.");
        return false;
    }
    cutAtNull(line);
    // The whole rest of the line is one name, so blanks inside it are kept. A later mtllib
    // replaces an earlier one.
    object_.materialLibrary = trimmed(line).c_str();
    return true;
}

bool ObjReader::readCsType()
{
    std::string line;
    bool atEnd = false;
    if (!takeLine(line, &atEnd))
        return false;
    if (atEnd) {
        status_.error("Unable to read cstype params.");
        return false;
    }
    std::vector<std::string> words = tokens(line);
    size_t next = 0;
    // "rat" is an optional word before the type: "rat bspline" sets rational_ and the type
    // "bspline". Without it rational_ is not touched here; it goes back to false when a block is
    // completed.
    if (next < words.size() && words[next] == "rat") {
        rational_ = true;
        ++next;
    }
    // A line without a type leaves the same empty ZtStr that a completed block resets type_ to.
    type_ = next < words.size() ? ZtStr(words[next].c_str()) : ZtStr();
    return true;
}

bool ObjReader::readDegrees()
{
    std::string line;
    if (!takeLine(line))
        return false;
    // Degrees are appended, so "deg 3 2" and the two statements "deg 3" and "deg 2" have the same
    // effect. Their number is checked on completion, when it is known whether a curve (one) or a
    // surface (two) uses them.
    for (const std::string& word : tokens(line)) {
        int degree;
        if (!wholeInt(word, &degree)) {
            status_.error("Unable to read deg value.");
            return false;
        }
        degrees_.push_back(degree);
    }
    return true;
}

bool ObjReader::readParm(ZtDArray<float>* u, ZtDArray<float>* v, bool curve)
{
    char type;
    std::vector<float> values;
    if (!(in_ >> type)) {
        status_.error("Unable to read parm type.");
        return false;
    }
    // The values are read before the type is judged, so the line is consumed even when its
    // direction is ignored.
    if (!readValues(in_, values, status_) || status_.lastIsError()) {
        status_.error("Unable to read parm type.");
        return false;
    }
    // A curve passes null for v, so "parm v" in a curve has no target and is an error like any
    // unknown direction. In a surface block an unknown direction is passed over.
    ZtDArray<float>* target = type == 'u' ? u : type == 'v' ? v : nullptr;
    if (!target) {
        if (curve) {
            status_.error("Invalid parm type.");
            return false;
        }
        return true;
    }
    // The array is resized and filled anew, so a repeated parm of the same direction replaces the
    // earlier values.
    target->setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        (*target)[static_cast<int>(i)] = values[i];
    return true;
}

bool ObjReader::readSpecialPoints(size_t base, ZtDArray<int>& points)
{
    std::vector<int> values;
    if (!readValues(in_, values, status_) || status_.lastIsError()) {
        status_.error("Unable to read special geometric points.");
        return false;
    }
    points.setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        int64_t value = values[i];
        // Counts back from base as resolve does: with a base of 6, -1 becomes 6. The sum is made
        // in 64 bits.
        if (value < 0)
            value += static_cast<int64_t>(base) + 1;
        points[static_cast<int>(i)] = static_cast<int>(value);
    }
    return true;
}

bool ObjReader::readCurveBlock(bool is2D)
{
    const char* failure = is2D ? "Unable to read curv2." : "Unable to read curve.";
    // Each block starts from an empty curve.
    pendingCurve_ = ZaWFCurve();
    pendingCurve_.is2D = is2D;
    // Adds the message naming the block after the one giving the cause, and returns false for the
    // caller to pass on.
    auto fail = [&]() {
        status_.error("%s", failure);
        return false;
    };
    // A curv line starts with its u range and a curv2 line has none: "curv 0 1 5 6 7" runs from 0
    // to 1 over vertices 5, 6 and 7.
    if (!is2D) {
        if (!ZaWFExtractFloat(in_, &pendingCurve_.uStart)) {
            status_.error("Unable to read start u direction.");
            return fail();
        }
        if (!ZaWFExtractFloat(in_, &pendingCurve_.uEnd)) {
            status_.error("Unable to read end u direction.");
            return fail();
        }
    }
    // A curv2 refers to the vertices of vp statements, a curv to those of v. The block's sp
    // statements use the same base.
    const size_t base = is2D ? paramVertexCount_ : object_.vertices.size();
    References refs;
    StreamSource source(in_);
    // With bases of 0, a negative texture or normal index cannot resolve: -1 gives 0 - 1 + 1 = 0,
    // which is refused.
    if (!parseReferences(source, Bases{base, 0, 0}, refs, status_) || status_.lastIsError())
        return fail();
    refs.moveTo(pendingCurve_.element);

    // The body runs until "end" or the end of input, which closes the block just as well. A
    // keyword not handled here is an error, not skipped as it would be in read().
    for (;;) {
        std::string word;
        ZaWFReadResult result = ZaWFReadKeyword(in_, word);
        if (result == ZaWFReadFailed) {
            status_.error("Unable to read OBJ text.");
            return fail();
        }
        if (result == ZaWFAtEnd)
            break;
        if (word == "parm") {
            if (!readParm(&pendingCurve_.parmU, nullptr, true))
                return fail();
        } else if (word == "sp") {
            if (!readSpecialPoints(base, pendingCurve_.specialPoints))
                return fail();
        } else if (word == "end") {
            ZaWFSkipLine(in_);
            break;
        } else {
            status_.error(ZtStr().format("Unexpected keyword \"%s\".", word.c_str()));
            return fail();
        }
    }
    takeCurrent(pendingCurve_.element);
    return true;
}

bool ObjReader::readSurfaceBlock()
{
    pendingSurface_ = ZaWFSurface();
    auto fail = [&]() {
        status_.error("Unable to read surface.");
        return false;
    };
    // In the order in which the four numbers stand on the line; messages below runs parallel to
    // it.
    float* range[4] = {&pendingSurface_.uStart, &pendingSurface_.uEnd, &pendingSurface_.vStart,
                       &pendingSurface_.vEnd};
    const char* messages[4] = {"Unable to read start u direction.", "Unable to read end u direction.",
                               "Unable to read start v direction.", "Unable to read end v direction."};
    for (int i = 0; i < 4; ++i) {
        if (!ZaWFExtractFloat(in_, range[i])) {
            status_.error("%s", messages[i]);
            return fail();
        }
    }
    References refs;
    StreamSource source(in_);
    Bases bases = {object_.vertices.size(), object_.textureCoords.size(), object_.normals.size()};
    if (!parseReferences(source, bases, refs, status_) || status_.lastIsError())
        return fail();
    refs.moveTo(pendingSurface_.element);

    for (;;) {
        std::string word;
        ZaWFReadResult result = ZaWFReadKeyword(in_, word);
        if (result == ZaWFReadFailed) {
            status_.error("Unable to read OBJ text.");
            return fail();
        }
        if (result == ZaWFAtEnd)
            break;
        if (word == "parm") {
            if (!readParm(&pendingSurface_.parmU, &pendingSurface_.parmV, false))
                return fail();
        } else if (word == "sp") {
            // The special points of a surface refer to vp statements, although its control points
            // refer to v.
            if (!readSpecialPoints(paramVertexCount_, pendingSurface_.specialPoints))
                return fail();
        } else if (word == "trim") {
            ZaWFSkipLine(in_);
        } else if (word == "end") {
            ZaWFSkipLine(in_);
            break;
        } else {
            status_.error(ZtStr().format("Unexpected keyword \"%s\".", word.c_str()));
            return fail();
        }
    }
    takeCurrent(pendingSurface_.element);
    return true;
}

// Most calls find both blocks empty and return at once. An error from the curve keeps the surface
// from being tried, so the curve's message stays the newest.
void ObjReader::complete()
{
    completeCurve();
    if (!status_.lastIsError())
        completeSurface();
}

void ObjReader::completeCurve()
{
    ZaWFCurve& curve = pendingCurve_;
    // A block that gave neither parm values nor special points is not stored, and cstype and deg
    // stay in force for the next one.
    if (curve.parmU.count() == 0 && curve.specialPoints.count() == 0)
        return;
    const char* name = curve.is2D ? "curv2" : "curv";
    if (type_.isNull()) {
        status_.error("A %s is specified before cstype defined.", name);
        return;
    }
    if (degrees_.empty()) {
        status_.error("No deg specified for %s.", name);
        return;
    }
    if (degrees_.size() > 1) {
        status_.error("Expecting 1 deg value for %s.", name);
        return;
    }
    // A curve of any other type is dropped without a message, but its description is still used up
    // by the reset below.
    std::vector<ZaWFCurve*>* list = type_ == "bspline" ? &object_.bsplineCurves
                                    : type_ == "bezier" ? &object_.bezierCurves
                                                        : nullptr;
    if (list) {
        // Stores a copy completed with degree and rational flag, since the pending curve itself is
        // reset and used again.
        std::unique_ptr<ZaWFCurve> done(new ZaWFCurve(curve));
        done->degree = degrees_[0];
        done->rational = rational_;
        list->push_back(done.release());
    }
    // The description is spent, so the next block needs its own cstype and deg. The curve must be
    // emptied too: otherwise the next call of complete() would find it again, now without a type,
    // and report an error.
    type_ = ZtStr();
    degrees_.clear();
    rational_ = false;
    curve = ZaWFCurve();
}

void ObjReader::completeSurface()
{
    ZaWFSurface& surface = pendingSurface_;
    if (surface.parmU.count() == 0 && surface.parmV.count() == 0 &&
        surface.specialPoints.count() == 0 && surface.trims.count() == 0)
        return;
    if (type_.isNull()) {
        status_.error("A surf is specified before cstype defined.");
        return;
    }
    if (degrees_.empty()) {
        status_.error("No deg specified for surf.");
        return;
    }
    // Exactly two are needed, u first: "deg 3 2" gives degreeU 3 and degreeV 2.
    if (degrees_.size() != 2) {
        status_.error("Expecting 2 deg values for surf.");
        return;
    }
    // Only bspline surfaces are stored; one of another type, bezier included, is dropped without a
    // message while its description is still reset.
    if (type_ == "bspline") {
        std::unique_ptr<ZaWFSurface> done(new ZaWFSurface(surface));
        done->rational = rational_;
        done->degreeU = degrees_[0];
        done->degreeV = degrees_[1];
        object_.bsplineSurfaces.push_back(done.release());
    }
    // Reset for the same reason as in completeCurve: a surface left pending would be met again
    // after the next statement.
    type_ = ZtStr();
    degrees_.clear();
    rational_ = false;
    surface = ZaWFSurface();
}

}  // namespace

void ZaWFObject::read(std::istream& in, ZtStatusChain& status, bool skipNormals)
{
    // The object is not cleared here, so the text adds to what it holds. The reader, with whatever
    // block is still pending, ends with this call.
    ObjReader reader(*this, in, status, skipNormals);
    reader.read();
}

void ZaWFObject::read(const char* path, ZtStatusChain& status, bool skipNormals)
{
    // The object is emptied before the file is opened, so it is empty after a failed open as well.
    clear();
    // A null path is treated as an empty name, for both the open and the message.
    const char* name = path ? path : "";
    ZtCompIFStream in;
    in.open(name, status);
    // An error left newest before the call counts as well: nothing is read then.
    bool opened = in.good() && !status.lastIsError();
    if (opened) {
        read(in, status, skipNormals);
        in.close();
    }
    // This message comes on top of any from the open or the read, so the newest one names the path
    // and the earlier ones give the cause. Records stored before an error remain in the object.
    if (!opened || status.lastIsError())
        status.error(ZtStr().format("Unable to read '%s'.", name));
}
