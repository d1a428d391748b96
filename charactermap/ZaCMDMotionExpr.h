// The abstract channel expression of a copy-motion pass: the part that the pass
// containers rely on (check word, clone, validity, equality, writing). The expression
// kinds derive from it.
#ifndef ZACMDMOTIONEXPR_H
#define ZACMDMOTIONEXPR_H

#include <cstdint>
#include <iosfwd>

class ZaCMDMotionExpr
{
public:
    enum : uint64_t { CheckWord = 0x9F8E7D };

    ZaCMDMotionExpr() : checkWord(CheckWord) {}
    ZaCMDMotionExpr(const ZaCMDMotionExpr&) : checkWord(CheckWord) {}
    virtual ~ZaCMDMotionExpr() { checkWord = 0; }

    virtual ZaCMDMotionExpr* clone() const = 0;
    virtual bool isValid() const = 0;
    virtual bool operator==(const ZaCMDMotionExpr& other) const = 0;
    bool operator!=(const ZaCMDMotionExpr& other) const { return !(*this == other); }
    // The expression's block inside EXPR, at the current indentation.
    virtual void write(std::ostream& out) const = 0;

    uint64_t checkWord;

private:
    ZaCMDMotionExpr& operator=(const ZaCMDMotionExpr&) = delete;
};

#endif
