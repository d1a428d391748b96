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
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"

bool ZaAMCConstant::isTypeAttribute() const
{
    int dot = 0;
    if (name.isNull() || !name.find('.', &dot))
        return false;
    return dot > 0 && dot < name.length() - 1 && name.from(dot + 1) == "type";
}

void ZaAMCCloneConstants(ZaAMCConstantList& out, const ZaAMCConstantList& in)
{
    for (const ZaAMCConstant* c : in)
        out.push_back(c->clone());
}

void ZaAMCDeleteConstants(ZaAMCConstantList& list)
{
    for (ZaAMCConstant* c : list)
        delete c;
    list.clear();
}

ZaAMCConstant* ZaAMCFindConstant(const ZaAMCConstantList& list, const ZtStr& name, const ZtStr& node)
{
    for (ZaAMCConstant* c : list)
        if (c->name == name && c->node == node)
            return c;
    return nullptr;
}

void ZaAMCRemoveConstant(ZaAMCConstantList& list, ZaAMCConstant* constant)
{
    list.erase(std::remove(list.begin(), list.end(), constant), list.end());
    delete constant;
}

void ZaAMCRemoveConstants(ZaAMCConstantList& list, ZaAMCConstantList& doomed)
{
    std::set<ZaAMCConstant*> seen;
    for (ZaAMCConstant* c : doomed)
        if (seen.insert(c).second)
            ZaAMCRemoveConstant(list, c);
    doomed.clear();
}

void ZaAMCConstantNodes(const ZaAMCConstantList& list, std::vector<ZtStr>& out)
{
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
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool wholeFiniteNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

void setEntry(ZaAMCConstantList& list, const ZtStr& name, const ZtStr& node, bool isString,
              const ZtStr& text, float number)
{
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
        if (override && name.find('.')) {
            status.error("Override \"%s\" is an attribute of a constant. Constant attribute values "
                         "cannot be overridden.", nameBuffer);
            return;
        }
        std::string rest = restText.isNull() ? std::string() : std::string(restText.chars());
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
            std::getline(in, after, '\0');
            rest = after;
        } else {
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
        for (std::string& n : nodes)
            if (n.size() > 255)
                n.resize(255);
        if (nodes.empty()) {
            if (override) {
                status.error("No bone name is specified for constant override \"%s\".", nameBuffer);
                return;
            }
            setEntry(list, name, ZtStr(), isString, text, number);
        } else {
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
    if (a.isFloat() && b.isFloat())
        return static_cast<const ZaAMCFloatConstant&>(a).value == static_cast<const ZaAMCFloatConstant&>(b).value;
    if (a.isString() && b.isString())
        return static_cast<const ZaAMCStrConstant&>(a).value == static_cast<const ZaAMCStrConstant&>(b).value;
    return false;
}

}  // namespace

void ZaGroupAMCConstants(const ZaAMCConstantList& list, std::vector<ZaAMCConstantLine>& lines)
{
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
        char buffer[64];
        if (std::floor(value) == value && std::fabs(value) < 1e15)
            std::snprintf(buffer, sizeof buffer, "%.0f", value);
        else
            std::snprintf(buffer, sizeof buffer, "%.*g", 16, value);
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
    for (const ScaleOperation* op : other.operations)
        operations.push_back(op->clone());
}

ZaAMCASFScale& ZaAMCASFScale::operator=(const ZaAMCASFScale& other)
{
    if (this == &other)
        return *this;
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
    if (scaleCompensation == Parent || scaleCompensation == Both)
        return true;
    ZtMatrix3 m;
    m.setIdentity(1.0f);
    scaleMatrix(m);
    return !m.isClose(ZtIdentityMatrix3);
}

bool ZaAMCASFScale::differsFrom(const ZaAMCASFScale& other) const
{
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
    if (factor != 1.0f)
        return true;
    for (const ZaAMCASFScale& e : entries)
        if (e.isWritten())
            return true;
    return false;
}

ZaAMCASFScale* ZaAMCASFScaleSection::findScale(const ZtStr& name)
{
    for (ZaAMCASFScale& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool ZaAMCASFScaleSection::removeScale(const ZtStr& name)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->name == name) {
            entries.erase(it);
            return true;
        }
    return false;
}

bool ZaAMCASFScaleSection::differsFrom(const ZaAMCASFScaleSection& other) const
{
    if (factor != other.factor || body != other.body || entries.size() != other.entries.size())
        return true;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].differsFrom(other.entries[i]))
            return true;
    return false;
}

void ZaAMCASFScaleSection::printOn(std::ostream& out) const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(factor));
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
            std::ostringstream line;
            if (op->isUniformFactor()) {
                line << "    factor " << static_cast<const ZaAMCASFScale::UniformFactor*>(op)->factor;
            } else if (op->isNonUniformFactor()) {
                const auto* n = static_cast<const ZaAMCASFScale::NonUniformFactor*>(op);
                line << "    factor " << n->x << ' ' << n->y << ' ' << n->z;
            } else {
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
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str()) {
            status.error("Invalid number.");
            status.error("Invalid value '%s' for %s in :%s section.", w.c_str(), what, keyword);
            return false;
        }
        values.push_back(static_cast<float>(v));
    }
    return true;
}

}  // namespace

bool ZaAMCReadASFScaleSection(ZtStreamTokenizer& tokenizer, const ZtStr& keywordText,
                              const ZtStr& value, ZaAMCASFScaleSection& section)
{
    ZtStatusChain& status = ZtGlobalStatus();
    const char* keyword = keywordText.isNull() ? "asf-scale" : keywordText.chars();
    const std::vector<std::string> head = splitWords(value.isNull() ? std::string() : value.chars());
    if (head.empty()) {
        status.error("Expecting factor for :%s.", keyword);
        return false;
    }
    double factor = 0.0;
    if (!wholeFiniteNumber(head[0], factor) || !(factor > 0.0)) {
        status.error("Invalid factor for :%s.", keyword);
        return false;
    }
    if (head.size() > 2) {
        status.error("Unexpected \"%s\" encountered.", head[2].c_str());
        return false;
    }
    section.factor = static_cast<float>(factor);
    section.body = head.size() > 1 ? ZtStr(head[1].c_str()) : ZtStr();
    section.entries.clear();

    char token[1025];
    bool inEntry = false;
    bool hasName = false;
    bool hasCompensation = false;
    ZaAMCASFScale entry;
    while (true) {
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (token[0] == '\0' || ZtStreamTokenizer::endOfSectionToken == token)
            break;
        const ZtStr word(token);
        if (word.compareNoCase("begin") == 0) {
            if (inEntry) {
                status.error("Expected 'end' keyword in :%s section.", keyword);
                return false;
            }
            inEntry = true;
            hasName = hasCompensation = false;
            entry = ZaAMCASFScale();
            continue;
        }
        if (word.compareNoCase("end") == 0) {
            if (!inEntry) {
                status.error("Unexpected 'end' encountered in :%s section.", keyword);
                return false;
            }
            if (!hasName) {
                status.error("Expecting name in begin/end pair of :%s section.", keyword);
                return false;
            }
            if (entry.operations.empty()) {
                status.error("Expecting at least one factor or direction in begin/end pair of :%s section.",
                             keyword);
                return false;
            }
            section.entries.push_back(entry);
            inEntry = false;
            continue;
        }
        if (!inEntry) {
            status.error("Data specified outside of begin/end pair in :%s section.", keyword);
            return false;
        }
        if (word.compareNoCase("name") == 0) {
            if (hasName) {
                status.error("Duplicate name specification in :%s section.", keyword);
                return false;
            }
            tokenizer.nextTokenSkippingNewlines(token, sizeof token);
            if (token[0] == '\0' || ZtStreamTokenizer::endOfSectionToken == token) {
                status.error("Expected 'end' keyword in :%s section.", keyword);
                return false;
            }
            entry.name = token;
            hasName = true;
            continue;
        }
        const bool isFactor = word.compareNoCase("factor") == 0;
        const bool isDirection = word.compareNoCase("direction") == 0;
        const bool isCompensation = word.compareNoCase("scale-compensate") == 0;
        if (!isFactor && !isDirection && !isCompensation) {
            status.error("Unexpected '%s' encountered in :%s section.", token, keyword);
            return false;
        }
        ZtStr restText;
        if (!tokenizer.readRestOfLine(restText, false))
            restText = "";
        const std::vector<std::string> words =
            splitWords(restText.isNull() ? std::string() : std::string(restText.chars()));
        if (isCompensation) {
            if (words.empty()) {
                status.error("Expecting value for scale-compensate in :%s section.", keyword);
                return false;
            }
            if (words.size() > 1) {
                status.error("Unexpected value '%s' for scale-compensate in :%s section.", words[1].c_str(),
                             keyword);
                return false;
            }
            if (hasCompensation) {
                status.error("Duplicate scale-compensate specification in :%s section.", keyword);
                return false;
            }
            const ZtStr mode(words[0].c_str());
            if (mode.compareNoCase("parent") == 0)
                entry.scaleCompensation = ZaAMCASFScale::Parent;
            else if (mode.compareNoCase("child") == 0)
                entry.scaleCompensation = ZaAMCASFScale::Child;
            else if (mode.compareNoCase("both") == 0)
                entry.scaleCompensation = ZaAMCASFScale::Both;
            else {
                status.error("Invalid value '%s' for scale-compensate in :%s section.", words[0].c_str(),
                             keyword);
                return false;
            }
            hasCompensation = true;
            continue;
        }
        std::vector<float> values;
        if (isFactor) {
            if (words.size() != 1 && words.size() != 3) {
                status.error("Expecting one value or three values for factor in :%s section.", keyword);
                return false;
            }
            if (!readValues(words, "factor", keyword, values))
                return false;
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i] == 0.0f) {
                    status.error("Invalid value '%s' for factor in :%s section.", words[i].c_str(), keyword);
                    return false;
                }
            if (values.size() == 1)
                entry.operations.push_back(new ZaAMCASFScale::UniformFactor(values[0]));
            else
                entry.operations.push_back(new ZaAMCASFScale::NonUniformFactor(values[0], values[1], values[2]));
        } else {
            if (words.size() != 3) {
                status.error("Expecting three values for direction in :%s section.", keyword);
                return false;
            }
            if (!readValues(words, "direction", keyword, values))
                return false;
            // A zero direction has no length to scale by.
            if (values[0] == 0.0f && values[1] == 0.0f && values[2] == 0.0f) {
                status.error("Invalid zero-length direction in :%s section.", keyword);
                return false;
            }
            entry.operations.push_back(new ZaAMCASFScale::Direction(values[0], values[1], values[2]));
        }
    }
    if (inEntry) {
        status.error("Expected 'end' keyword in :%s section.", keyword);
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------------
// Paths and messages

ZtStr ZaAMCBaseDirectory(const ZtStr& path)
{
    ZtStatusChain quiet;
    const ZtStr directory = path.isNull() ? ZtStr() : ZtDirName(path.chars());
    if (directory.isNull())
        return ZtCurrentDirectory(&quiet);
    return ZtAbsolutePath(directory.chars(), &quiet);
}

ZtStr ZaAMCJoinNames(const std::set<ZtStr>& names)
{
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
    std::string text = "The following roots/bones do not specify expected ";
    text += typeName ? typeName : "";
    text += " values for one or more attributes: ";
    text += ZaAMCJoinNames(nodes).chars();
    ZtGlobalStatus().warning(ZtStr(text.c_str()));
}
