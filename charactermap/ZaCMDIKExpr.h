// The abstract IK goal of an IK pass: the part that the pass containers rely on (check
// word, clone, validity, equality, writing). The goal kinds derive from it.
#ifndef ZACMDIKEXPR_H
#define ZACMDIKEXPR_H

#include <cstdint>
#include <iosfwd>

class ZaCMDIKExpr
{
public:
    enum : uint64_t { CheckWord = 0x91827 };

    ZaCMDIKExpr() : checkWord(CheckWord) {}
    ZaCMDIKExpr(const ZaCMDIKExpr&) : checkWord(CheckWord) {}
    virtual ~ZaCMDIKExpr() { checkWord = 0; }

    virtual ZaCMDIKExpr* clone() const = 0;
    virtual bool isValid() const = 0;
    virtual bool operator==(const ZaCMDIKExpr& other) const = 0;
    bool operator!=(const ZaCMDIKExpr& other) const { return !(*this == other); }
    // The goal's block inside EXPR, at the current indentation.
    virtual void write(std::ostream& out) const = 0;

    uint64_t checkWord;

private:
    ZaCMDIKExpr& operator=(const ZaCMDIKExpr&) = delete;
};

#endif
