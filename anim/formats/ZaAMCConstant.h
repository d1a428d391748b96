// Typed constants of a motion-capture header (:const and :const-override entries) and the
// :asf-scale groups with their scale operations, with their text forms.
#ifndef ZAAMCCONSTANT_H
#define ZAAMCCONSTANT_H

#include <iosfwd>
#include <memory>
#include <set>
#include <vector>

#include "ZtMatrix3.h"
#include "ZtStr.h"

class ZtStreamTokenizer;

// A named value of the whole motion (null node) or of one root or bone.
class ZaAMCConstant
{
public:
    virtual ~ZaAMCConstant() {}
    virtual bool isFloat() const { return false; }
    virtual bool isString() const { return false; }
    virtual ZaAMCConstant* clone() const = 0;

    // The name is base + ".type" with a non-empty base.
    bool isTypeAttribute() const;

    ZtStr name;
    ZtStr node;
};

class ZaAMCStrConstant : public ZaAMCConstant
{
public:
    bool isString() const override { return true; }
    ZaAMCConstant* clone() const override { return new ZaAMCStrConstant(*this); }
    ZtStr value;
};

class ZaAMCFloatConstant : public ZaAMCConstant
{
public:
    ZaAMCFloatConstant() : value(0.0f) {}
    bool isFloat() const override { return true; }
    ZaAMCConstant* clone() const override { return new ZaAMCFloatConstant(*this); }
    float value;
};

// Owned constants; copies clone.
typedef std::vector<ZaAMCConstant*> ZaAMCConstantList;
void ZaAMCCloneConstants(ZaAMCConstantList& out, const ZaAMCConstantList& in);
void ZaAMCDeleteConstants(ZaAMCConstantList& list);
// The first entry of that name and node (null node matches null), or null.
ZaAMCConstant* ZaAMCFindConstant(const ZaAMCConstantList& list, const ZtStr& name, const ZtStr& node);

// Removes every occurrence of the pointer, then deletes it once.
void ZaAMCRemoveConstant(ZaAMCConstantList& list, ZaAMCConstant* constant);
void ZaAMCRemoveConstants(ZaAMCConstantList& list, ZaAMCConstantList& doomed);
// The distinct non-null nodes of the list in ascending order, appended.
void ZaAMCConstantNodes(const ZaAMCConstantList& list, std::vector<ZtStr>& out);

// Reads the entries of one :const (override false) or :const-override section from the
// tokenizer (standing after the keyword) into list. Errors to the global chain; the
// caller adds the section message.
void ZaAMCReadConstantEntries(ZtStreamTokenizer& tokenizer, ZaAMCConstantList& list, bool override);

// One written line: a name, the constant that gives kind and value, and its nodes.
struct ZaAMCConstantLine
{
    ZtStr name;
    const ZaAMCConstant* constant = nullptr;
    std::vector<ZtStr> nodes;
};
// The list grouped into lines: a constant with a node joins an earlier line with nodes
// of the same name, class and value.
void ZaGroupAMCConstants(const ZaAMCConstantList& list, std::vector<ZaAMCConstantLine>& lines);
// "  name value node...\n"; strings quoted and escaped, fractional floats as "%.16g".
void ZaAMCWriteConstantLine(std::ostream& out, const ZaAMCConstantLine& line);
// Every line of the list.
void ZaAMCWriteConstants(std::ostream& out, const ZaAMCConstantList& list);

// One entry of an :asf-scale group: a root or bone and its chain of scale operations.
class ZaAMCASFScale
{
public:
    class ScaleOperation
    {
    public:
        virtual ~ScaleOperation() {}
        virtual bool isUniformFactor() const { return false; }
        virtual bool isNonUniformFactor() const { return false; }
        virtual bool isDirection() const { return false; }
        virtual ScaleOperation* clone() const = 0;
        virtual bool differsFrom(const ScaleOperation& other) const = 0;
    };
    class UniformFactor : public ScaleOperation
    {
    public:
        explicit UniformFactor(float f = 1.0f) : factor(f) {}
        bool isUniformFactor() const override { return true; }
        ScaleOperation* clone() const override { return new UniformFactor(*this); }
        bool differsFrom(const ScaleOperation& other) const override;
        float factor;
    };
    class NonUniformFactor : public ScaleOperation
    {
    public:
        NonUniformFactor(float px = 1, float py = 1, float pz = 1) : x(px), y(py), z(pz) {}
        bool isNonUniformFactor() const override { return true; }
        ScaleOperation* clone() const override { return new NonUniformFactor(*this); }
        bool differsFrom(const ScaleOperation& other) const override;
        float x, y, z;
    };
    class Direction : public ScaleOperation
    {
    public:
        Direction(float px = 0, float py = 0, float pz = 0) : x(px), y(py), z(pz) {}
        bool isDirection() const override { return true; }
        ScaleOperation* clone() const override { return new Direction(*this); }
        bool differsFrom(const ScaleOperation& other) const override;
        float x, y, z;
    };

    enum Compensation { None = 0, Parent = 1, Child = 2, Both = 3 };

    ZaAMCASFScale() : scaleCompensation(None) {}
    ZaAMCASFScale(const ZaAMCASFScale& other);
    ZaAMCASFScale& operator=(const ZaAMCASFScale& other);
    ~ZaAMCASFScale();

    // Applies the operations in order to m (row vectors). A zero direction leaves m.
    void scaleMatrix(ZtMatrix3& m) const;
    // Compensation parent or both, or operations that move the identity by more than 1e-4.
    bool isWritten() const;
    // Same compensation, operation count and operations.
    bool differsFrom(const ZaAMCASFScale& other) const;

    ZtStr name;
    int scaleCompensation;
    std::vector<ScaleOperation*> operations;   // owned
};

// One :asf-scale group: its factor, its root (null for the group without root) and entries.
class ZaAMCASFScaleSection
{
public:
    ZaAMCASFScaleSection() : factor(1.0f) {}

    bool hasScaling() const;
    ZaAMCASFScale* findScale(const ZtStr& name);
    bool removeScale(const ZtStr& name);
    // The group with the entries that are written.
    void printOn(std::ostream& out) const;
    bool differsFrom(const ZaAMCASFScaleSection& other) const;

    float factor;
    ZtStr body;                            // the root
    std::vector<ZaAMCASFScale> entries;
};

// Reads one group after the :asf-scale keyword: the keyword's value (factor and optional
// root) and the begin/end entries up to the end of the section. keyword is the keyword
// as written. False after an error on the global chain; the group is then not to be used.
bool ZaAMCReadASFScaleSection(ZtStreamTokenizer& tokenizer, const ZtStr& keyword,
                              const ZtStr& value, ZaAMCASFScaleSection& section);

// The directory against which a relative :asf path of the motion file at path is
// resolved: its directory made absolute, or the working directory; null on failure.
ZtStr ZaAMCBaseDirectory(const ZtStr& path);
// One warning on the global chain naming the nodes that lack expected values of a type.
void ZaAMCWarnMissingAttributeValues(const std::set<ZtStr>& nodes, const char* typeName);
// The names in set order, separated by single blanks.
ZtStr ZaAMCJoinNames(const std::set<ZtStr>& names);

#endif
