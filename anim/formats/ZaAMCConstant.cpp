/*
 * Keeps lists of named string or number constants, each with an optional node, and the sections of
 * scaling entries that start with :asf-scale. Constant entries come from a tokenizer, set or
 * replace list members by name and node, and go back out grouped so that nodes sharing a value
 * share a line. A scaling section is filled by a small word-driven reader, which parses the head
 * first and then the begin/end entries; the finished entries can be applied to a matrix, compared
 * and printed. The constant lists hold raw pointers that they own, and each scaling entry owns its
 * operations. Failures in reading are reported to the global status chain and end the reading at
 * that point.
 */
#include "ZaAMCConstant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "ZaAMCValues.h"
#include "ZtFile.h"
#include "ZtNumberText.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtStreamTokenizer.h"

bool ZaAMCConstant::isTypeAttribute() const
{
    // There must be text on both sides of the dot: "walk.type" qualifies, while ".type" fails
    // because dot is 0 and "walk." fails because nothing follows it.
    int dot = 0;
    if (name.isNull() || !name.find('.', &dot))
        return false;
    return dot > 0 && dot < name.length() - 1 && name.from(dot + 1) == "type";
}

void ZaAMCCloneConstants(ZaAMCConstantList& out, const ZaAMCConstantList& in)
{
    // The clones are appended, so what out already held stays, and out's holder must delete them,
    // for instance with ZaAMCDeleteConstants.
    for (const ZaAMCConstant* c : in)
        out.push_back(c->clone());
}

void ZaAMCDeleteConstants(ZaAMCConstantList& list)
{
    for (ZaAMCConstant* c : list)
        delete c;
    // The pointers are dangling after the loop, so the list is emptied before anyone can walk it
    // again.
    list.clear();
}

ZaAMCConstant* ZaAMCFindConstant(const ZaAMCConstantList& list, const ZtStr& name, const ZtStr& node)
{
    // Both name and node must match, and the first match wins. The pointer returned still belongs
    // to the list.
    for (ZaAMCConstant* c : list)
        if (c->name == name && c->node == node)
            return c;
    return nullptr;
}

void ZaAMCRemoveConstant(ZaAMCConstantList& list, ZaAMCConstant* constant)
{
    // Matching is by address, so another constant with the same name and node stays. The pointer
    // leaves the list before the object is deleted, so the list never holds a freed constant.
    list.erase(std::remove(list.begin(), list.end(), constant), list.end());
    delete constant;
}

void ZaAMCRemoveConstants(ZaAMCConstantList& list, ZaAMCConstantList& doomed)
{
    // A constant may stand in doomed more than once; seen lets only its first occurrence through,
    // since a second delete would be a double free. doomed must be a separate list from list,
    // because each removal shifts the elements of list.
    std::set<ZaAMCConstant*> seen;
    for (ZaAMCConstant* c : doomed)
        if (seen.insert(c).second)
            ZaAMCRemoveConstant(list, c);
    doomed.clear();
}

void ZaAMCConstantNodes(const ZaAMCConstantList& list, std::vector<ZtStr>& out)
{
    // The set drops repeated names and puts the rest in order. They are added after whatever out
    // already holds, and constants without a node contribute nothing.
    std::set<ZtStr> nodes;
    for (const ZaAMCConstant* c : list)
        if (!c->node.isNull())
            nodes.insert(c->node);
    out.insert(out.end(), nodes.begin(), nodes.end());
}

// ----------------------------------------------------------------------------------------
// Constant entries read

namespace {

std::vector<std::string> splitWords(const std::string& s)
{
    // Parentheses and commas separate words just as blanks do, so "(LeftArm, RightArm)" gives
    // LeftArm and RightArm. Runs of separators yield no empty words.
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator behind it to push it.
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool wholeFiniteNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = ZtClassicStrtod(word.c_str(), &end);
    // The number must use up the whole word, so "1.5x" is refused because parsing stops at the x.
    // A result that is not finite is refused too. value is overwritten even when the answer is
    // false, so callers must test the result first.
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

void setEntry(ZaAMCConstantList& list, const ZtStr& name, const ZtStr& node, bool isString,
              const ZtStr& text, float number)
{
    // c is a reference to the list's own slot, so assigning to it further down swaps the constant
    // in place and keeps its position. Only the first entry with this name and node is changed.
    for (ZaAMCConstant*& c : list) {
        if (!(c->name == name && c->node == node))
            continue;
        if (isString && c->isString()) {
            static_cast<ZaAMCStrConstant*>(c)->value = text;
            return;
        }
        if (!isString && c->isFloat()) {
            static_cast<ZaAMCFloatConstant*>(c)->value = number;
            return;
        }
        // The kind changes between string and number, which a constant object cannot do, so a new
        // object takes over the slot. Name and node are copied before the old constant is deleted.
        ZaAMCConstant* replacement;
        if (isString) {
            auto* s = new ZaAMCStrConstant;
            s->value = text;
            replacement = s;
        } else {
            auto* f = new ZaAMCFloatConstant;
            f->value = number;
            replacement = f;
        }
        replacement->name = name;
        replacement->node = node;
        delete c;
        c = replacement;
        return;
    }
    if (isString) {
        auto* s = new ZaAMCStrConstant;
        s->name = name;
        s->node = node;
        s->value = text;
        list.push_back(s);
    } else {
        auto* f = new ZaAMCFloatConstant;
        f->name = name;
        f->node = node;
        f->value = number;
        list.push_back(f);
    }
}

}  // namespace

void ZaAMCReadConstantEntries(ZtStreamTokenizer& tokenizer, ZaAMCConstantList& list, bool override)
{
    // Each turn of the loop takes one line: a name, a value and any number of node names. The line
    // `speed 1.5 (LeftArm, RightArm)` sets speed to 1.5 once for LeftArm and once for RightArm.
    // The first error ends the reading, and entries set before it stay in the list.
    ZtStatusChain& status = ZtGlobalStatus();
    char nameBuffer[81];
    while (true) {
        tokenizer.nextTokenSkippingNewlines(nameBuffer, sizeof nameBuffer);
        if (nameBuffer[0] == '\0' || ZtStreamTokenizer::endOfSectionToken == nameBuffer)
            return;
        const ZtStr name(nameBuffer);
        ZtStr restText;
        if (!tokenizer.readRestOfLine(restText, false)) {
            status.error("Unexpected end of input.");
            return;
        }
        // Only overrides refuse a dotted name; an ordinary constant may carry one, which is how
        // attributes such as those accepted by isTypeAttribute get into the list.
        if (override && name.find('.')) {
            status.error("Override \"%s\" is an attribute of a constant. Constant attribute values "
                         "cannot be overridden.", nameBuffer);
            return;
        }
        std::string rest = restText.isNull() ? std::string() : std::string(restText.chars());
        // The value must stand on the same line as its name, so a line with only blanks after the
        // name is an error.
        const size_t start = rest.find_first_not_of(" \t");
        if (start == std::string::npos) {
            status.error("Expected value for constant \"%s\".", nameBuffer);
            return;
        }
        rest = rest.substr(start);
        bool isString = false;
        ZtStr text;
        float number = 0.0f;
        if (rest[0] == '"') {
            std::istringstream in(rest);
            ZtStr raw;
            // The mark tells whether reading the quoted string added an error. That error is
            // already in the chain, so the return below adds no message of its own.
            ZtStatusMark mark;
            ZaAMCReadQuotedString(in, raw);
            if (mark.failed())
                return;
            std::string value = ZaAMCStripQuotes(raw).chars();
            value = ZaAMCReplaceAll(value, "\\\\", "\\");
            value = ZaAMCReplaceAll(value, "\\\"", "\"");
            text = value.c_str();
            isString = true;
            std::string after;
            // The text came from a C string and so holds no null character; with that as
            // delimiter, getline takes everything after the closing quote, which then goes through
            // the same node splitting as after a number.
            std::getline(in, after, '\0');
            rest = after;
        } else {
            // An unquoted value runs to the first blank or tab, not to a parenthesis: "1.5 (Arm)"
            // gives the word "1.5", but "1.5(Arm)" stays one word and is refused as not numeric.
            const size_t end = rest.find_first_of(" \t");
            const std::string word = rest.substr(0, end);
            double value = 0.0;
            if (!wholeFiniteNumber(word, value)) {
                status.error("Unquoted value for :const \"%s\" must be numeric.", nameBuffer);
                return;
            }
            number = static_cast<float>(value);
            rest = end == std::string::npos ? std::string() : rest.substr(end);
        }
        std::vector<std::string> nodes = splitWords(rest);
        // Names are cut to 255 characters before they are used as keys, so two names that agree
        // that far set the same entry.
        for (std::string& n : nodes)
            if (n.size() > 255)
                n.resize(255);
        // Without node names the constant is stored with a null node. An override has to say which
        // bones it applies to, so there it is an error.
        if (nodes.empty()) {
            if (override) {
                status.error("No bone name is specified for constant override \"%s\".", nameBuffer);
                return;
            }
            setEntry(list, name, ZtStr(), isString, text, number);
        } else {
            // Each node gets its own entry; a node repeated on the line just sets the same entry
            // again.
            for (const std::string& n : nodes)
                setEntry(list, name, ZtStr(n.c_str()), isString, text, number);
        }
    }
}

// ----------------------------------------------------------------------------------------
// Constant entries written

namespace {

bool sameValue(const ZaAMCConstant& a, const ZaAMCConstant& b)
{
    // Numbers are compared exactly, without a tolerance, so joining constants on one line never
    // alters a value. A number and a string are never the same value.
    if (a.isFloat() && b.isFloat())
        return static_cast<const ZaAMCFloatConstant&>(a).value == static_cast<const ZaAMCFloatConstant&>(b).value;
    if (a.isString() && b.isString())
        return static_cast<const ZaAMCStrConstant&>(a).value == static_cast<const ZaAMCStrConstant&>(b).value;
    return false;
}

}  // namespace

void ZaGroupAMCConstants(const ZaAMCConstantList& list, std::vector<ZaAMCConstantLine>& lines)
{
    // Lines appear in the order in which their first constant stands in the list. With speed 2 on
    // A, speed 3 on B and speed 2 on C, the result is one line for 2 with A and C, then one for 3
    // with B. A constant without a node always gets a line of its own, and the test for empty
    // nodes keeps others from joining it.
    for (const ZaAMCConstant* c : list) {
        bool joined = false;
        if (!c->node.isNull())
            for (ZaAMCConstantLine& line : lines)
                if (!line.nodes.empty() && line.name == c->name && sameValue(*line.constant, *c)) {
                    line.nodes.push_back(c->node);
                    joined = true;
                    break;
                }
        if (joined)
            continue;
        ZaAMCConstantLine line;
        line.name = c->name;
        // The line borrows the constant for its value, so the lines must not be used after the
        // list's constants are deleted.
        line.constant = c;
        if (!c->node.isNull())
            line.nodes.push_back(c->node);
        lines.push_back(line);
    }
}

void ZaAMCWriteConstantLine(std::ostream& out, const ZaAMCConstantLine& line)
{
    out << "  ";
    if (!line.name.isNull())
        line.name.printOn(out);
    out << ' ';
    if (line.constant->isString()) {
        out << '"';
        ZaAMCEscapeText(static_cast<const ZaAMCStrConstant*>(line.constant)->value).printOn(out);
        out << '"';
    } else {
        const double value = static_cast<const ZaAMCFloatConstant*>(line.constant)->value;
        char buffer[ZtFixedTextRoom + 1];
        // Whole numbers of a magnitude below 1e15 are written without decimals, so 2.0 takes the
        // fixed form; fractions, larger numbers and values that are not finite take the general
        // form.
        const int length = std::floor(value) == value && std::fabs(value) < 1e15
                               ? ZtFixedText(value, 0, buffer)
                               : ZtGeneralText(value, 16, buffer);
        // The formatting call gives back a length, and the terminator goes at that place; the
        // buffer's extra byte is for it.
        buffer[length] = '\0';
        out << buffer;
    }
    for (const ZtStr& node : line.nodes) {
        out << ' ';
        node.printOn(out);
    }
    out << '\n';
}

void ZaAMCWriteConstants(std::ostream& out, const ZaAMCConstantList& list)
{
    std::vector<ZaAMCConstantLine> lines;
    ZaGroupAMCConstants(list, lines);
    for (const ZaAMCConstantLine& line : lines)
        ZaAMCWriteConstantLine(out, line);
}

// ----------------------------------------------------------------------------------------
// :asf-scale entries

bool ZaAMCASFScale::UniformFactor::differsFrom(const ScaleOperation& other) const
{
    // The kind is checked before the cast, which is valid only for an operation of the same kind.
    // A uniform factor of 2 therefore differs from a non-uniform 2 2 2, although both scale a
    // matrix alike.
    return !other.isUniformFactor() || static_cast<const UniformFactor&>(other).factor != factor;
}

bool ZaAMCASFScale::NonUniformFactor::differsFrom(const ScaleOperation& other) const
{
    if (!other.isNonUniformFactor())
        return true;
    const auto& o = static_cast<const NonUniformFactor&>(other);
    return o.x != x || o.y != y || o.z != z;
}

bool ZaAMCASFScale::Direction::differsFrom(const ScaleOperation& other) const
{
    if (!other.isDirection())
        return true;
    const auto& o = static_cast<const Direction&>(other);
    return o.x != x || o.y != y || o.z != z;
}

ZaAMCASFScale::ZaAMCASFScale(const ZaAMCASFScale& other)
    : name(other.name), scaleCompensation(other.scaleCompensation)
{
    // The operations are cloned because each entry deletes its own; sharing the pointers would
    // delete them twice.
    for (const ScaleOperation* op : other.operations)
        operations.push_back(op->clone());
}

ZaAMCASFScale& ZaAMCASFScale::operator=(const ZaAMCASFScale& other)
{
    if (this == &other)
        return *this;
    // All clones are made before the old operations are deleted, so if cloning throws, this entry
    // still holds its old ones.
    std::vector<ScaleOperation*> copies;
    for (const ScaleOperation* op : other.operations)
        copies.push_back(op->clone());
    for (ScaleOperation* op : operations)
        delete op;
    operations = copies;
    name = other.name;
    scaleCompensation = other.scaleCompensation;
    return *this;
}

ZaAMCASFScale::~ZaAMCASFScale()
{
    for (ScaleOperation* op : operations)
        delete op;
}

void ZaAMCASFScale::scaleMatrix(ZtMatrix3& m) const
{
    // Operations are applied one after another in the order they were added, and that order can
    // matter once directions are mixed with factors. A factor of 2 followed by 1 3 1 scales by 2,
    // 2, 2 and then by 1, 3, 1, which turns the identity into a diagonal of 2, 6, 2.
    for (const ScaleOperation* op : operations) {
        if (op->isUniformFactor()) {
            const float f = static_cast<const UniformFactor*>(op)->factor;
            m.postScale(f, f, f);
        } else if (op->isNonUniformFactor()) {
            const auto* n = static_cast<const NonUniformFactor*>(op);
            m.postScale(n->x, n->y, n->z);
        } else if (op->isDirection()) {
            const auto* d = static_cast<const Direction*>(op);
            const ZtPoint v(d->x, d->y, d->z);
            // A zero direction has no axis to scale along.
            if (v.length() > 0.0f)
                m.scaleAlong(v);
        }
    }
}

bool ZaAMCASFScale::isWritten() const
{
    // These two modes are worth writing even if the operations cancel out. Otherwise the combined
    // effect decides: factors of 2 and 0.5 multiply back to the identity, so the entry is left out
    // of the output.
    if (scaleCompensation == Parent || scaleCompensation == Both)
        return true;
    ZtMatrix3 m;
    m.setIdentity(1.0f);
    scaleMatrix(m);
    return !m.isClose(ZtIdentityMatrix3);
}

bool ZaAMCASFScale::differsFrom(const ZaAMCASFScale& other) const
{
    // The operation counts are compared here, which makes the shared index in the loop below valid
    // for both lists.
    if (name != other.name || scaleCompensation != other.scaleCompensation ||
        operations.size() != other.operations.size())
        return true;
    for (size_t i = 0; i < operations.size(); ++i)
        if (operations[i]->differsFrom(*other.operations[i]))
            return true;
    return false;
}

bool ZaAMCASFScaleSection::hasScaling() const
{
    // Entries that would not be written do not count, so a section with factor 1 and only identity
    // entries reports no scaling.
    if (factor != 1.0f)
        return true;
    for (const ZaAMCASFScale& e : entries)
        if (e.isWritten())
            return true;
    return false;
}

ZaAMCASFScale* ZaAMCASFScaleSection::findScale(const ZtStr& name)
{
    // The result points into entries, so it must not be kept across adding or removing entries.
    for (ZaAMCASFScale& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool ZaAMCASFScaleSection::removeScale(const ZtStr& name)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->name == name) {
            // Erasing invalidates the iterator, so the loop is left at once. A second entry of the
            // same name would remain.
            entries.erase(it);
            return true;
        }
    return false;
}

bool ZaAMCASFScaleSection::differsFrom(const ZaAMCASFScaleSection& other) const
{
    if (factor != other.factor || body != other.body || entries.size() != other.entries.size())
        return true;
    // Entries are compared position by position, so the same entries in another order count as a
    // difference.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].differsFrom(other.entries[i]))
            return true;
    return false;
}

void ZaAMCASFScaleSection::printOn(std::ostream& out) const
{
    char buffer[ZtFixedTextRoom + 5];
    // The formatting call runs first and its returned length is the index where the terminator
    // goes.
    buffer[ZtFixedText(static_cast<double>(factor), 4, buffer)] = '\0';
    out << ":asf-scale " << buffer;
    if (!body.isNull())
        out << ' ' << body.chars();
    out << '\n';
    std::ostringstream numbers;   // the default notation, whatever out is set to
    for (const ZaAMCASFScale& e : entries) {
        if (!e.isWritten())
            continue;
        out << "  begin\n    name " << (e.name.isNull() ? "" : e.name.chars()) << '\n';
        if (e.scaleCompensation == ZaAMCASFScale::Child)
            out << "    scale-compensate child\n";
        else if (e.scaleCompensation == ZaAMCASFScale::Parent)
            out << "    scale-compensate parent\n";
        else if (e.scaleCompensation == ZaAMCASFScale::Both)
            out << "    scale-compensate both\n";
        for (const ZaAMCASFScale::ScaleOperation* op : e.operations) {
            // Each line is built in a fresh stream with the classic locale, so decimal points and
            // notation do not depend on how out is set up.
            std::ostringstream line;
            line.imbue(std::locale::classic());
            if (op->isUniformFactor()) {
                line << "    factor " << static_cast<const ZaAMCASFScale::UniformFactor*>(op)->factor;
            } else if (op->isNonUniformFactor()) {
                const auto* n = static_cast<const ZaAMCASFScale::NonUniformFactor*>(op);
                line << "    factor " << n->x << ' ' << n->y << ' ' << n->z;
            } else {
                // Whatever is neither kind of factor is cast to a direction, so a new kind of
                // operation needs its own branch before this one.
                const auto* d = static_cast<const ZaAMCASFScale::Direction*>(op);
                line << "    direction " << d->x << ' ' << d->y << ' ' << d->z;
            }
            out << line.str() << '\n';
        }
        out << "  end\n";
    }
}

// ----------------------------------------------------------------------------------------
// :asf-scale group read

namespace {

// Numbers of a factor or direction line; false after the messages.
bool readValues(const std::vector<std::string>& words, const char* what, const char* keyword,
                std::vector<float>& values)
{
    ZtStatusChain& status = ZtGlobalStatus();
    for (const std::string& w : words) {
        char* end = nullptr;
        const double v = ZtClassicStrtod(w.c_str(), &end);
        if (end == w.c_str()) {
            status.error("Invalid number.");
            status.error("Invalid value '%s' for %s in :%s section.", w.c_str(), what, keyword);
            return false;
        }
        // Values are appended in the order of the words; factor() relies on this to quote the word
        // that belongs to a refused value.
        values.push_back(static_cast<float>(v));
    }
    return true;
}

// The begin/end entries of one group, word by word; each step returns false after its
// message, which ends the group.
class ASFScaleReader
{
public:
    ASFScaleReader(ZtStreamTokenizer& tokenizer, const char* keyword, ZaAMCASFScaleSection& section)
        : tokenizer_(tokenizer), keyword_(keyword), section_(section)
    {
    }

    // The group factor and root of the keyword's value.
    bool readHead(const ZtStr& value);
    // The entries up to the end of the section.
    bool readEntries();

private:
    // The steps that take the rest of a line share this signature, so readWord can pick one from a
    // table by its first word. A new keyword of this kind needs a method and a table row.
    typedef bool (ASFScaleReader::*LineStep)(const std::vector<std::string>& words);
    struct LineRow
    {
        const char* word;
        LineStep read;
    };
    static const LineRow lineRows_[];

    // The next token, line breaks skipped; false at the end of the section.
    bool nextToken();
    // One word of the group: begin, end, or the first word of an entry's line.
    bool readWord(const ZtStr& word);
    bool begin();
    bool end();
    bool name();
    bool factor(const std::vector<std::string>& words);
    bool direction(const std::vector<std::string>& words);
    bool scaleCompensate(const std::vector<std::string>& words);

    ZtStreamTokenizer& tokenizer_;
    const char* keyword_;
    ZaAMCASFScaleSection& section_;
    ZtStatusChain& status_ = ZtGlobalStatus();
    // Each call of nextToken overwrites this buffer, so text needed later must be copied out
    // first.
    char token_[1025];
    // True between begin and end. The two flags after it catch a second name or scale-compensate
    // within one entry.
    bool inEntry_ = false;
    bool hasName_ = false;
    bool hasCompensation_ = false;
    // Lines collect here, and only end() copies the entry into the section, so an entry that fails
    // halfway never gets there.
    ZaAMCASFScale entry_;
};

// The entry lines whose values are the rest of the line.
const ASFScaleReader::LineRow ASFScaleReader::lineRows_[] = {
    {"factor", &ASFScaleReader::factor},
    {"direction", &ASFScaleReader::direction},
    {"scale-compensate", &ASFScaleReader::scaleCompensate},
};

bool ASFScaleReader::readHead(const ZtStr& value)
{
    const std::vector<std::string> head = splitWords(value.isNull() ? std::string() : value.chars());
    if (head.empty()) {
        status_.error("Expecting factor for :%s.", keyword_);
        return false;
    }
    double groupFactor = 0.0;
    // The factor must be a finite number above zero; zero and negative factors are refused.
    if (!wholeFiniteNumber(head[0], groupFactor) || !(groupFactor > 0.0)) {
        status_.error("Invalid factor for :%s.", keyword_);
        return false;
    }
    if (head.size() > 2) {
        status_.error("Unexpected \"%s\" encountered.", head[2].c_str());
        return false;
    }
    // The section is touched only after all checks, so a bad head leaves it as it was. A head of
    // "2 Hips" sets factor 2 and body Hips; "2" alone leaves body null. Clearing the entries makes
    // readEntries start from an empty list.
    section_.factor = static_cast<float>(groupFactor);
    section_.body = head.size() > 1 ? ZtStr(head[1].c_str()) : ZtStr();
    section_.entries.clear();
    return true;
}

bool ASFScaleReader::readEntries()
{
    while (nextToken())
        if (!readWord(ZtStr(token_)))
            return false;
    // The section ended while an entry was still open. Entries completed before this or any other
    // error remain in the section.
    if (inEntry_) {
        status_.error("Expected 'end' keyword in :%s section.", keyword_);
        return false;
    }
    return true;
}

bool ASFScaleReader::nextToken()
{
    tokenizer_.nextTokenSkippingNewlines(token_, sizeof token_);
    return token_[0] != '\0' && ZtStreamTokenizer::endOfSectionToken != token_;
}

bool ASFScaleReader::readWord(const ZtStr& word)
{
    // Keywords are matched without regard to case. begin and end are tested before the check for
    // an open entry, because begin must be accepted outside one and end gives its own message
    // there.
    if (word.compareNoCase("begin") == 0)
        return begin();
    if (word.compareNoCase("end") == 0)
        return end();
    if (!inEntry_) {
        status_.error("Data specified outside of begin/end pair in :%s section.", keyword_);
        return false;
    }
    if (word.compareNoCase("name") == 0)
        return name();
    for (const LineRow& row : lineRows_) {
        if (word.compareNoCase(row.word) != 0)
            continue;
        ZtStr restText;
        // A line with nothing after its keyword is passed on as empty text, so the step itself
        // reports which value it expects.
        if (!tokenizer_.readRestOfLine(restText, false))
            restText = "";
        return (this->*row.read)(splitWords(restText.isNull() ? std::string() : std::string(restText.chars())));
    }
    status_.error("Unexpected '%s' encountered in :%s section.", token_, keyword_);
    return false;
}

bool ASFScaleReader::begin()
{
    // Entries do not nest; a begin inside an open entry means that its end was left out.
    if (inEntry_) {
        status_.error("Expected 'end' keyword in :%s section.", keyword_);
        return false;
    }
    inEntry_ = true;
    hasName_ = hasCompensation_ = false;
    // A fresh entry drops the operations and compensation of the previous one, which would
    // otherwise carry over.
    entry_ = ZaAMCASFScale();
    return true;
}

bool ASFScaleReader::end()
{
    if (!inEntry_) {
        status_.error("Unexpected 'end' encountered in :%s section.", keyword_);
        return false;
    }
    // An entry is accepted only with a name and at least one operation; scale-compensate is
    // optional.
    if (!hasName_) {
        status_.error("Expecting name in begin/end pair of :%s section.", keyword_);
        return false;
    }
    if (entry_.operations.empty()) {
        status_.error("Expecting at least one factor or direction in begin/end pair of :%s section.", keyword_);
        return false;
    }
    // entry_ is copied along with clones of its operations, so resetting it at the next begin does
    // not affect the stored entry.
    section_.entries.push_back(entry_);
    inEntry_ = false;
    return true;
}

bool ASFScaleReader::name()
{
    if (hasName_) {
        status_.error("Duplicate name specification in :%s section.", keyword_);
        return false;
    }
    // The name is taken directly as the next token and not passed through readWord, so it may be a
    // word such as "end". It may also stand on the following line, since line breaks are skipped.
    if (!nextToken()) {
        status_.error("Expected 'end' keyword in :%s section.", keyword_);
        return false;
    }
    entry_.name = token_;
    hasName_ = true;
    return true;
}

bool ASFScaleReader::factor(const std::vector<std::string>& words)
{
    if (words.size() != 1 && words.size() != 3) {
        status_.error("Expecting one value or three values for factor in :%s section.", keyword_);
        return false;
    }
    std::vector<float> values;
    if (!readValues(words, "factor", keyword_, values))
        return false;
    // A zero factor would flatten the matrix along an axis. The test runs on the stored float, so
    // a number too small for a float, such as 1e-60, is refused as well, while negative factors
    // pass.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == 0.0f) {
            status_.error("Invalid value '%s' for factor in :%s section.", words[i].c_str(), keyword_);
            return false;
        }
    // One value makes a uniform factor, three make one factor for each axis. entry_ owns the new
    // operation and deletes it in its destructor.
    if (values.size() == 1)
        entry_.operations.push_back(new ZaAMCASFScale::UniformFactor(values[0]));
    else
        entry_.operations.push_back(new ZaAMCASFScale::NonUniformFactor(values[0], values[1], values[2]));
    return true;
}

bool ASFScaleReader::direction(const std::vector<std::string>& words)
{
    if (words.size() != 3) {
        status_.error("Expecting three values for direction in :%s section.", keyword_);
        return false;
    }
    std::vector<float> values;
    if (!readValues(words, "direction", keyword_, values))
        return false;
    // A zero direction has no length to scale by.
    if (values[0] == 0.0f && values[1] == 0.0f && values[2] == 0.0f) {
        status_.error("Invalid zero-length direction in :%s section.", keyword_);
        return false;
    }
    entry_.operations.push_back(new ZaAMCASFScale::Direction(values[0], values[1], values[2]));
    return true;
}

bool ASFScaleReader::scaleCompensate(const std::vector<std::string>& words)
{
    if (words.empty()) {
        status_.error("Expecting value for scale-compensate in :%s section.", keyword_);
        return false;
    }
    if (words.size() > 1) {
        status_.error("Unexpected value '%s' for scale-compensate in :%s section.", words[1].c_str(), keyword_);
        return false;
    }
    // A second specification is refused even if it repeats the same mode. The flag is set only
    // once a mode has been accepted.
    if (hasCompensation_) {
        status_.error("Duplicate scale-compensate specification in :%s section.", keyword_);
        return false;
    }
    const ZtStr mode(words[0].c_str());
    if (mode.compareNoCase("parent") == 0)
        entry_.scaleCompensation = ZaAMCASFScale::Parent;
    else if (mode.compareNoCase("child") == 0)
        entry_.scaleCompensation = ZaAMCASFScale::Child;
    else if (mode.compareNoCase("both") == 0)
        entry_.scaleCompensation = ZaAMCASFScale::Both;
    else {
        status_.error("Invalid value '%s' for scale-compensate in :%s section.", words[0].c_str(), keyword_);
        return false;
    }
    hasCompensation_ = true;
    return true;
}

}  // namespace

bool ZaAMCReadASFScaleSection(ZtStreamTokenizer& tokenizer, const ZtStr& keywordText,
                              const ZtStr& value, ZaAMCASFScaleSection& section)
{
    // The keyword text serves only for messages. The reader keeps the bare pointer, which stays
    // valid because keywordText outlives it.
    ASFScaleReader reader(tokenizer, keywordText.isNull() ? "asf-scale" : keywordText.chars(), section);
    // The head must come first because it clears the old entries; if it fails, no entry is read.
    return reader.readHead(value) && reader.readEntries();
}

// ----------------------------------------------------------------------------------------
// Paths and messages

ZtStr ZaAMCBaseDirectory(const ZtStr& path)
{
    // Messages from the path calls go into this local chain and vanish with it, so callers see no
    // error from here. A null path, or one without a directory part, falls back to the current
    // directory.
    ZtStatusChain quiet;
    const ZtStr directory = path.isNull() ? ZtStr() : ZtDirName(path.chars());
    if (directory.isNull())
        return ZtCurrentDirectory(&quiet);
    return ZtAbsolutePath(directory.chars(), &quiet);
}

ZtStr ZaAMCJoinNames(const std::set<ZtStr>& names)
{
    // Names follow the order of the set with a single blank between them, so Arm and Leg give "Arm
    // Leg". An empty set gives empty text.
    std::string joined;
    for (const ZtStr& n : names) {
        if (!joined.empty())
            joined += ' ';
        if (!n.isNull())
            joined += n.chars();
    }
    return ZtStr(joined.c_str());
}

void ZaAMCWarnMissingAttributeValues(const std::set<ZtStr>& nodes, const char* typeName)
{
    // All names go into a single warning. It is issued for an empty set too, so the caller decides
    // whether there is anything to report; a null typeName adds no text.
    std::string text = "The following roots/bones do not specify expected ";
    text += typeName ? typeName : "";
    text += " values for one or more attributes: ";
    text += ZaAMCJoinNames(nodes).chars();
    ZtGlobalStatus().warning(ZtStr(text.c_str()));
}
