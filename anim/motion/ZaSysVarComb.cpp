/*
 * Evaluates a constant plus weighted frame values, and can push a wanted result back into the
 * frame. Coefficients and ids are parallel arrays, so each change to the terms must keep them
 * equally long. Reading and writing skip the same ids, those the frame does not hold, which lets
 * one combination serve frames of different sizes.
 */
#include "ZaSysVarComb.h"

#include <ostream>

#include "ZaFrame.h"
#include "ZtFatal.h"

ZaSysVarComb::ZaSysVarComb(float constant, const ZtArray<float>& coefficients,
                           const ZtArray<int>& ids)
    : constant_(constant), coefficients_(coefficients), ids_(ids)
{
    if (coefficients.count() != ids.count())
        ZtFatal("ZaSysVarComb: %d coefficients for %d system variables.", coefficients.count(),
                ids.count());
}

// Ids count from 1 while the frame is indexed from 0: with 5 values, ids 1 to 5 are held and id 5
// is frame[4].
bool ZaSysVarComb::holds(const ZaFrame& frame, int id)
{
    return id >= 1 && id <= frame.count();
}

// The id is not checked here, neither against a frame nor against the terms already present.
void ZaSysVarComb::addTerm(int id, float coefficient)
{
    coefficients_.append(coefficient);
    ids_.append(id);
}

// Positions refer to the terms as they were before the call, so the kept ones are copied out in
// one pass. Removing 0 and 2 from ids 4, 7, 9 leaves 7, and a position listed twice does no harm.
void ZaSysVarComb::removeTerms(const ZtArray<int>& positions)
{
    ZtDArray<float> keptCoefficients;
    ZtDArray<int> keptIds;
    for (int i = 0; i < ids_.count(); ++i) {
        bool listed = false;
        for (int k = 0; k < positions.count() && !listed; ++k)
            listed = positions[k] == i;
        if (listed)
            continue;
        keptCoefficients.append(coefficients_[i]);
        keptIds.append(ids_[i]);
    }
    coefficients_ = keptCoefficients;
    ids_ = keptIds;
}

void ZaSysVarComb::removeTerm(int position)
{
    ZtDArray<int> positions;
    positions.append(position);
    removeTerms(positions);
}

float ZaSysVarComb::value(const ZaFrame& frame) const
{
    float sum = constant_;
    for (int i = 0; i < ids_.count(); ++i)
        if (holds(frame, ids_[i]))
            sum = sum + coefficients_[i] * frame[ids_[i] - 1].value;
    return sum;
}

// With constant 1, coefficients 3 and 4 and both variables 0, asking for 26 leaves 25 to spread
// over squares of 25: the variables become 3 and 4, and 1 + 9 + 16 is 26.
void ZaSysVarComb::setValue(ZaFrame& frame, float x) const
{
    const float current = value(frame);
    float squares = 0.0f;
    for (int i = 0; i < ids_.count(); ++i)
        if (holds(frame, ids_[i]))
            squares += coefficients_[i] * coefficients_[i];
    // Guards the division below; written this way it also stops on a NaN.
    if (!(squares > 0.0f))
        return;
    const float a = constant_;
    for (int i = 0; i < ids_.count(); ++i) {
        if (!holds(frame, ids_[i]))
            continue;
        const float change = ((x - a) - (current - a)) * coefficients_[i] / squares;
        frame[ids_[i] - 1].value += change;
    }
}

// The order of terms counts: the same terms listed differently compare unequal.
bool ZaSysVarComb::operator==(const ZaSysVarComb& other) const
{
    if (!(constant_ == other.constant_))
        return false;
    if (coefficients_.count() != other.coefficients_.count())
        return false;
    for (int i = 0; i < coefficients_.count(); ++i)
        if (!(coefficients_[i] == other.coefficients_[i]))
            return false;
    if (ids_.count() != other.ids_.count())
        return false;
    for (int i = 0; i < ids_.count(); ++i)
        if (ids_[i] != other.ids_[i])
            return false;
    return true;
}

void ZaSysVarComb::printOn(std::ostream& out) const
{
    out << "  System Variables:" << std::endl;
    for (int i = 0; i < ids_.count(); ++i)
        out << "  " << ids_[i] << std::endl;
    out << "  Coefficients:" << std::endl;
    for (int i = 0; i < coefficients_.count(); ++i) {
        // The break precedes each coefficient but the first, leaving the end of the last line to
        // the caller.
        if (i > 0)
            out << std::endl;
        out << "  " << static_cast<double>(coefficients_[i]);
    }
}
