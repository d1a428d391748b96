// A linear combination of system variables: constant + sum of coefficient i times the
// value of system variable id i. Terms whose id the frame does not hold (below 1 or beyond
// its count) contribute nothing and are never written.
#ifndef ZASYSVARCOMB_H
#define ZASYSVARCOMB_H

#include <iosfwd>

#include "ZtArray.h"

class ZaFrame;

class ZaSysVarComb
{
public:
    ZaSysVarComb() : constant_(0.0f) {}   // the constant 0, no terms
    // The arrays must have the same length (aborts otherwise).
    ZaSysVarComb(float constant, const ZtArray<float>& coefficients, const ZtArray<int>& ids);

    float constant() const { return constant_; }
    void setConstant(float c) { constant_ = c; }
    int termCount() const { return ids_.count(); }
    // Term i, i in 0..termCount()-1.
    float termCoefficient(int i) const { return coefficients_[i]; }
    int termId(int i) const { return ids_[i]; }
    void setTermCoefficient(int i, float c) { coefficients_[i] = c; }
    void setTermId(int i, int id) { ids_[i] = id; }
    const ZtDArray<float>& coefficients() const { return coefficients_; }
    const ZtDArray<int>& ids() const { return ids_; }

    void addTerm(int id, float coefficient);
    // Keeps, in order, the terms whose 0-based positions are not listed; positions outside
    // the terms are ignored.
    void removeTerms(const ZtArray<int>& positions);
    void removeTerm(int position);

    float value(const ZaFrame& frame) const;
    // Spreads x - value(frame) over the terms' variables in proportion to their
    // coefficients (the smallest change in the sum of squares); nothing when the
    // coefficients of the terms the frame holds are all 0.
    void setValue(ZaFrame& frame, float x) const;

    // Equal constants, coefficients and ids, term by term (a NaN equals nothing).
    bool operator==(const ZaSysVarComb& other) const;
    bool operator!=(const ZaSysVarComb& other) const { return !(*this == other); }

    // "  System Variables:", the ids, "  Coefficients:", the coefficients, one a line
    // (each after two blanks); no line break after the last coefficient. The constant is
    // not written.
    void printOn(std::ostream& out) const;

    // The term's variable is one of the frame's values.
    static bool holds(const ZaFrame& frame, int id);

private:
    float constant_;
    ZtDArray<float> coefficients_;
    ZtDArray<int> ids_;
};

#endif
