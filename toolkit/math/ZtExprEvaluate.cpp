// Evaluation of the operator, function and assignment nodes.
//
// Arithmetic is single-precision float (exp alone goes through double). Operands are
// evaluated in the order each body shows, each at most once: scopes may supply variables
// and function nodes that act on being read, so the order is part of the behaviour.
// Degenerate inputs (division by zero, arguments outside a function's domain) give fixed
// values; nothing is reported.
#include <cmath>

#include "ZtExprNamespace.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"

typedef ZtExprNamespace NS;

namespace {

// The float nearest to pi, the one constant of the degree conversions.
const float kPi = 3.14159274f;

// A condition is true unless it compares equal to zero (NaN is true).
inline bool isTrue(float condition) { return !(condition == 0.0f); }

inline float truth(bool b) { return b ? 1.0f : 0.0f; }

// sqrt((x² + y²) + z²), summed in that order.
inline float vectorLength(const ZtPoint& v)
{
    return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

}  // namespace

// --- Negations ---------------------------------------------------------------------------

float NS::ScalarNegateExpr::evaluate() { return -operand_->evaluate(); }

void NS::RotNegateExpr::evaluate(ZtMatrix3& out)
{
    operand_->evaluate(out);
    out.transpose();
}

void NS::VectNegateExpr::evaluate(ZtPoint& out)
{
    operand_->evaluate(out);
    out.set(-out.x, -out.y, -out.z);
}

// --- Scalar operators --------------------------------------------------------------------

float NS::ScalarAddExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return l + r;
}

float NS::ScalarSubtractExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return l - r;
}

float NS::ScalarMultiplyExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return l * r;
}

// The divisor first; a zero divisor (either sign) gives 0 and leaves the dividend unread.
float NS::ScalarDivideExpr::evaluate()
{
    const float r = right_->evaluate();
    if (r == 0.0f)
        return 0.0f;
    const float l = left_->evaluate();
    return l / r;
}

float NS::ScalarLessExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(l < r);
}

float NS::ScalarLessEqualExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(l <= r);
}

float NS::ScalarEqualEqualExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(l == r);
}

float NS::ScalarNotEqualExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(!(l == r));
}

float NS::ScalarGreaterEqualExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(r <= l);
}

float NS::ScalarGreaterExpr::evaluate()
{
    const float l = left_->evaluate();
    const float r = right_->evaluate();
    return truth(r < l);
}

// --- Rotation operators ------------------------------------------------------------------
// Row vectors: in a product A·B, A acts first.

// Right operand's rotation first, then the left's: out = R·L.
void NS::RotAddExpr::evaluate(ZtMatrix3& out)
{
    left_->evaluate(out);
    ZtMatrix3 r;
    right_->evaluate(r);
    out.setProduct(r, out);
}

// The inverse of the right operand first, then the left's rotation: out = Rᵀ·L.
void NS::RotSubtractExpr::evaluate(ZtMatrix3& out)
{
    left_->evaluate(out);
    ZtMatrix3 r;
    right_->evaluate(r);
    r.transpose();
    out.setProduct(r, out);
}

// The angle scaled by s about the same axis.
void NS::RotScalarMultExpr::evaluate(ZtMatrix3& out)
{
    left_->evaluate(out);
    const float s = right_->evaluate();
    ZtPoint w;
    ZtRotationVector(out, w);
    ZtRotationFromVector(out, ZtPoint(s * w.x, s * w.y, s * w.z));
}

void NS::RotScalarDivideExpr::evaluate(ZtMatrix3& out)
{
    left_->evaluate(out);
    const float s = right_->evaluate();
    if (s == 0.0f) {
        out.setIdentity(1.0f);
        return;
    }
    ZtPoint w;
    ZtRotationVector(out, w);
    ZtRotationFromVector(out, ZtPoint(w.x / s, w.y / s, w.z / s));
}

// The rotation vector scaled per axis.
void NS::RotVectMultExpr::evaluate(ZtMatrix3& out)
{
    ZtMatrix3 l;
    left_->evaluate(l);
    ZtPoint v(0.0f, 0.0f, 0.0f);
    right_->evaluate(v);
    ZtPoint w;
    ZtRotationVector(l, w);
    ZtRotationFromVector(out, ZtPoint(w.x * v.x, w.y * v.y, w.z * v.z));
}

// The vector turned by the rotation: out = v·R.
void NS::RotVectAddExpr::evaluate(ZtPoint& out)
{
    ZtMatrix3 r;
    left_->evaluate(r);
    right_->evaluate(out);
    ZtTransformPoint(out, out, r);
}

// The vector turned by the inverse rotation: out = v·Rᵀ.
void NS::RotVectSubtractExpr::evaluate(ZtPoint& out)
{
    ZtMatrix3 r;
    left_->evaluate(r);
    right_->evaluate(out);
    ZtTransformPointByTranspose(out, r, out);
}

// --- Vector operators --------------------------------------------------------------------

void NS::VectAddExpr::evaluate(ZtPoint& out)
{
    left_->evaluate(out);
    ZtPoint t(0.0f, 0.0f, 0.0f);
    right_->evaluate(t);
    out.set(out.x + t.x, out.y + t.y, out.z + t.z);
}

void NS::VectSubtractExpr::evaluate(ZtPoint& out)
{
    left_->evaluate(out);
    ZtPoint t(0.0f, 0.0f, 0.0f);
    right_->evaluate(t);
    out.set(out.x - t.x, out.y - t.y, out.z - t.z);
}

void NS::VectVectMultExpr::evaluate(ZtPoint& out)
{
    left_->evaluate(out);
    ZtPoint t(0.0f, 0.0f, 0.0f);
    right_->evaluate(t);
    out.set(out.x * t.x, out.y * t.y, out.z * t.z);
}

void NS::VectScalarMultExpr::evaluate(ZtPoint& out)
{
    left_->evaluate(out);
    const float s = right_->evaluate();
    out.set(out.x * s, out.y * s, out.z * s);
}

// The vector first, then the divisor; a zero divisor gives (0, 0, 0).
void NS::VectScalarDivideExpr::evaluate(ZtPoint& out)
{
    left_->evaluate(out);
    const float s = right_->evaluate();
    if (s == 0.0f) {
        out.set(0.0f, 0.0f, 0.0f);
        return;
    }
    out.set(out.x / s, out.y / s, out.z / s);
}

float NS::VectDistExpr::evaluate()
{
    ZtPoint a(0.0f, 0.0f, 0.0f);
    ZtPoint b(0.0f, 0.0f, 0.0f);
    left_->evaluate(a);
    right_->evaluate(b);
    return vectorLength(ZtPoint(a.x - b.x, a.y - b.y, a.z - b.z));
}

// --- Scalar functions --------------------------------------------------------------------

float NS::SqrtFuncExpr::evaluate()
{
    const float x = a_->evaluate();
    if (x < 0.0f)
        return 0.0f;
    return std::sqrt(x);
}

float NS::SinFuncExpr::evaluate() { return std::sin(a_->evaluate()); }
float NS::CosFuncExpr::evaluate() { return std::cos(a_->evaluate()); }
float NS::TanFuncExpr::evaluate() { return std::tan(a_->evaluate()); }
float NS::ATanFuncExpr::evaluate() { return std::atan(a_->evaluate()); }

float NS::ASinFuncExpr::evaluate()
{
    const float x = a_->evaluate();
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    return std::asin(x);
}

float NS::ACosFuncExpr::evaluate()
{
    const float x = a_->evaluate();
    if (x < -1.0f || x > 1.0f)
        return 0.0f;
    return std::acos(x);
}

// atan2(y, x): the abscissa (second argument) is evaluated first.
float NS::ATan2FuncExpr::evaluate()
{
    const float x = b_->evaluate();
    const float y = a_->evaluate();
    return std::atan2(y, x);
}

float NS::LogFuncExpr::evaluate()
{
    const float x = a_->evaluate();
    if (x <= 0.0f)
        return 0.0f;
    return std::log(x);
}

float NS::ExpFuncExpr::evaluate()
{
    const float x = a_->evaluate();
    return static_cast<float>(std::exp(static_cast<double>(x)));
}

// A negative base takes only whole exponents; otherwise the result is 0.
float NS::PowFuncExpr::evaluate()
{
    const float base = a_->evaluate();
    const float exponent = b_->evaluate();
    if (base < 0.0f && !(exponent == std::floor(exponent)))
        return 0.0f;
    return std::pow(base, exponent);
}

float NS::FloorFuncExpr::evaluate() { return std::floor(a_->evaluate()); }
float NS::CeilFuncExpr::evaluate() { return std::ceil(a_->evaluate()); }
float NS::AbsFuncExpr::evaluate() { return std::fabs(a_->evaluate()); }

float NS::AbsVectorFuncExpr::evaluate()
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    a_->evaluate(v);
    return vectorLength(v);
}

// The rotation's angle in degrees, 0 to 180.
float NS::AbsRotFuncExpr::evaluate()
{
    ZtMatrix3 r;
    a_->evaluate(r);
    ZtPoint w;
    ZtRotationVector(r, w);
    return vectorLength(w) * 180.0f / kPi;
}

// The second argument first; a NaN first argument gives the second, a NaN second NaN.
float NS::MinFuncExpr::evaluate()
{
    const float b = b_->evaluate();
    const float a = a_->evaluate();
    return a < b ? a : b;
}

float NS::MaxFuncExpr::evaluate()
{
    const float b = b_->evaluate();
    const float a = a_->evaluate();
    return a > b ? a : b;
}

// clamp(value, low, high): high, low, then value. With low > high the result is low.
float NS::ClampFuncExpr::evaluate()
{
    const float high = c_->evaluate();
    const float low = b_->evaluate();
    const float value = a_->evaluate();
    const float m = value < high ? value : high;
    return m > low ? m : low;
}

// --- Conditionals: the condition, then only the chosen branch ----------------------------

float NS::IfScalarFuncExpr::evaluate()
{
    if (isTrue(a_->evaluate()))
        return b_->evaluate();
    return c_->evaluate();
}

void NS::IfVectFuncExpr::evaluate(ZtPoint& out)
{
    if (isTrue(a_->evaluate()))
        b_->evaluate(out);
    else
        c_->evaluate(out);
}

void NS::IfRotFuncExpr::evaluate(ZtMatrix3& out)
{
    if (isTrue(a_->evaluate()))
        b_->evaluate(out);
    else
        c_->evaluate(out);
}

// --- Vector functions and components -----------------------------------------------------

float NS::XValueFuncExpr::evaluate()
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    a_->evaluate(v);
    return v.x;
}

float NS::YValueFuncExpr::evaluate()
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    a_->evaluate(v);
    return v.y;
}

float NS::ZValueFuncExpr::evaluate()
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    a_->evaluate(v);
    return v.z;
}

float NS::DotFuncExpr::evaluate()
{
    ZtPoint a(0.0f, 0.0f, 0.0f);
    ZtPoint b(0.0f, 0.0f, 0.0f);
    a_->evaluate(a);
    b_->evaluate(b);
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

void NS::CrossFuncExpr::evaluate(ZtPoint& out)
{
    ZtPoint a(0.0f, 0.0f, 0.0f);
    ZtPoint b(0.0f, 0.0f, 0.0f);
    a_->evaluate(a);
    b_->evaluate(b);
    ZtCrossProduct(out, a, b);
}

// [x, y, z]: the components are evaluated z, y, x.
void NS::VectTripleExpr::evaluate(ZtPoint& out)
{
    const float z = c_->evaluate();
    const float y = b_->evaluate();
    const float x = a_->evaluate();
    out.set(x, y, z);
}

// An axis outside 0 to 2 leaves out as it was.
void NS::VectFuncExpr::evaluate(ZtPoint& out)
{
    const float v = value_->evaluate();
    switch (axis_) {
    case 0: out.set(v, 0.0f, 0.0f); break;
    case 1: out.set(0.0f, v, 0.0f); break;
    case 2: out.set(0.0f, 0.0f, v); break;
    default: break;
    }
}

// The rotation by |v| radians about v; the identity for a zero vector.
void NS::RotAxisExpr::evaluate(ZtMatrix3& out)
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    operand_->evaluate(v);
    ZtRotationFromVector(out, v);
}

// --- Assignments: the value, then the target's setValue ----------------------------------

void NS::ScalarAssignmentExpr::evaluate()
{
    const float v = right_->evaluate();
    left_->setValue(v);
}

void NS::RotAssignmentExpr::evaluate()
{
    ZtMatrix3 v;
    right_->evaluate(v);
    left_->setValue(v);
}

void NS::VectAssignmentExpr::evaluate()
{
    ZtPoint v(0.0f, 0.0f, 0.0f);
    right_->evaluate(v);
    left_->setValue(v);
}
