#include "ZtExprNamespace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZtExprParser.h"
#include "ZtStatus.h"

namespace {

typedef ZtExprNamespace NS;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPiF = 3.14159274f;

// ---------------------------------------------------------------------------------------
// A counting scope: every read of a variable appends its name to the log, every write
// appends '=' and the name, so a test sees which operands were evaluated and in which order.
//   scalars a = 1, b = 2, c = 3, d = 4, z = 0, nan = NaN, x (a target)
//   vectors p = (1, 2, 3), q = (4, 5, 6), v (a target)
//   rotations R = rotZ(90), M (a target)

std::string gLog;

class LogScalarVar : public NS::ScalarVar
{
public:
    LogScalarVar(const std::string& name, float value) : name_(name), value_(value) {}
    float value() const override { gLog += name_; return value_; }
    void setValue(float v) override { gLog += "=" + name_; value_ = v; }
    float stored() const { return value_; }

private:
    std::string name_;
    float value_;
};

class LogVectVar : public NS::VectVar
{
public:
    LogVectVar(const std::string& name, const ZtPoint& value) : name_(name), value_(value) {}
    const ZtPoint& value() const override { gLog += name_; return value_; }
    void setValue(const ZtPoint& v) override { gLog += "=" + name_; value_ = v; }
    const ZtPoint& stored() const { return value_; }

private:
    std::string name_;
    ZtPoint value_;
};

class LogRotVar : public NS::RotVar
{
public:
    LogRotVar(const std::string& name, const ZtMatrix3& value) : name_(name), value_(value) {}
    const ZtMatrix3& value() const override { gLog += name_; return value_; }
    void setValue(const ZtMatrix3& v) override { gLog += "=" + name_; value_ = v; }
    const ZtMatrix3& stored() const { return value_; }

private:
    std::string name_;
    ZtMatrix3 value_;
};

ZtMatrix3 rotZ90()
{
    return ZtMatrix3(ZtPoint(0, 1, 0), ZtPoint(-1, 0, 0), ZtPoint(0, 0, 1));
}

class CountingScope : public NS::Scope
{
public:
    CountingScope()
    {
        const std::pair<const char*, float> scalarValues[] = {
            {"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}, {"d", 4.0f}, {"z", 0.0f}, {"nan", kNaN}, {"x", 0.0f}};
        for (const auto& s : scalarValues)
            scalars[s.first].reset(new LogScalarVar(s.first, s.second));
        vectors["p"].reset(new LogVectVar("p", ZtPoint(1, 2, 3)));
        vectors["q"].reset(new LogVectVar("q", ZtPoint(4, 5, 6)));
        vectors["v"].reset(new LogVectVar("v", ZtPoint(0, 0, 0)));
        rotations["R"].reset(new LogRotVar("R", rotZ90()));
        rotations["M"].reset(new LogRotVar("M", ZtMatrix3()));
    }

    NS::Expr* lookupVariable(const char* name) override
    {
        const std::string n(name);
        if (scalars.count(n) != 0)
            return new NS::ScalarVarRefExpr(name, scalars[n].get());
        if (vectors.count(n) != 0)
            return new NS::VectVarRefExpr(name, vectors[n].get());
        if (rotations.count(n) != 0)
            return new NS::RotVarRefExpr(name, rotations[n].get());
        return Scope::lookupVariable(name);
    }

    std::map<std::string, std::unique_ptr<LogScalarVar>> scalars;
    std::map<std::string, std::unique_ptr<LogVectVar>> vectors;
    std::map<std::string, std::unique_ptr<LogRotVar>> rotations;
};

class ExprEvaluateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        gLog.clear();
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // Each helper parses the text, evaluates it once (logging into gLog) and deletes it.
    float scalar(const char* text)
    {
        std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr(text, scope));
        EXPECT_TRUE(e != nullptr) << text;
        return e != nullptr ? e->evaluate() : kNaN;
    }

    // out starts as garbage: a node must write the whole vector.
    ZtPoint vect(const char* text)
    {
        std::unique_ptr<NS::VectExpr> e(parseVectExpr(text, scope));
        EXPECT_TRUE(e != nullptr) << text;
        ZtPoint out(77.0f, -77.0f, 77.0f);
        if (e != nullptr)
            e->evaluate(out);
        return out;
    }

    ZtMatrix3 rot(const char* text)
    {
        std::unique_ptr<NS::RotExpr> e(parseRotExpr(text, scope));
        EXPECT_TRUE(e != nullptr) << text;
        ZtMatrix3 out(ZtPoint(9, 9, 9), ZtPoint(9, 9, 9), ZtPoint(9, 9, 9));
        if (e != nullptr)
            e->evaluate(out);
        return out;
    }

    void run(const char* text)
    {
        std::unique_ptr<ExprProgram> program(parseExprProgram(text, scope));
        ASSERT_TRUE(program != nullptr) << text;
        program->statements->evaluate();
    }

    CountingScope scope;
};

// ---------------------------------------------------------------------------------------
// Scalar values, worked out by hand. tolerance 0 asks for the exact float.

struct ScalarCase
{
    const char* text;
    float expected;
    float tolerance;
};

TEST_F(ExprEvaluateTest, ScalarValues)
{
    const ScalarCase cases[] = {
        // precedence and left association
        {"1 + 2 * 3", 7.0f, 0},
        {"1 - 2 - 3", -4.0f, 0},
        {"12 / 2 / 3", 2.0f, 0},
        {"2 * 3 / 4", 1.5f, 0},
        {"-2 * -3", 6.0f, 0},
        // comparisons give 1 or 0; a chain compares the first result with the third operand
        {"1 < 2 < 3", 1.0f, 0},
        {"3 > 2 > 1", 0.0f, 0},
        {"3 < 2 < 3", 1.0f, 0},
        {"1 <= 1", 1.0f, 0},
        {"2 <= 1", 0.0f, 0},
        {"1 >= 1", 1.0f, 0},
        {"1 >= 2", 0.0f, 0},
        {"2 > 1", 1.0f, 0},
        {"1 > 1", 0.0f, 0},
        {"1 == 1", 1.0f, 0},
        {"1 == 2", 0.0f, 0},
        {"1 != 1", 0.0f, 0},
        {"1 != 2", 1.0f, 0},
        // division by zero of either sign
        {"1 / 0", 0.0f, 0},
        {"-1 / 0", 0.0f, 0},
        {"1 / -0", 0.0f, 0},
        {"1 / (2 - 2)", 0.0f, 0},
        {"7 / 2", 3.5f, 0},
        // domains
        {"sqrt(-4)", 0.0f, 0},
        {"sqrt(9)", 3.0f, 0},
        {"sqrt(0)", 0.0f, 0},
        {"log(0)", 0.0f, 0},
        {"log(-1)", 0.0f, 0},
        {"log(1)", 0.0f, 0},
        {"log(exp(2))", 2.0f, 1e-6f},
        {"asin(1.5)", 0.0f, 0},
        {"asin(-1.5)", 0.0f, 0},
        {"acos(1.5)", 0.0f, 0},
        {"acos(-1)", kPiF, 1e-6f},
        {"asin(1)", kPiF / 2, 1e-6f},
        {"acos(1)", 0.0f, 0},
        {"pow(-8, 1/3)", 0.0f, 0},
        {"pow(-2, 0.5)", 0.0f, 0},
        {"pow(-2, 3)", -8.0f, 0},
        {"pow(-2, 2)", 4.0f, 0},
        {"pow(2, 10)", 1024.0f, 0},
        {"pow(2, -1)", 0.5f, 0},
        {"pow(8, 1/3)", 2.0f, 1e-6f},
        {"exp(0)", 1.0f, 0},
        {"exp(1)", static_cast<float>(std::exp(1.0)), 0},
        // trigonometry in radians; atan2's first argument is the ordinate
        {"sin(pi / 2)", 1.0f, 1e-6f},
        {"cos(0)", 1.0f, 0},
        {"cos(pi)", -1.0f, 1e-6f},
        {"tan(pi / 4)", 1.0f, 1e-6f},
        {"atan(1)", kPiF / 4, 1e-6f},
        {"atan2(1, 0)", kPiF / 2, 1e-6f},
        {"atan2(0, 1)", 0.0f, 0},
        {"atan2(0, -1)", kPiF, 1e-6f},
        {"atan2(-1, 0)", -kPiF / 2, 1e-6f},
        // rounding and absolute value
        {"floor(-1.5)", -2.0f, 0},
        {"ceil(-1.5)", -1.0f, 0},
        {"floor(2.5)", 2.0f, 0},
        {"ceil(2.5)", 3.0f, 0},
        {"abs(-3)", 3.0f, 0},
        {"abs(3)", 3.0f, 0},
        // min, max, clamp
        {"min(1, 2)", 1.0f, 0},
        {"min(2, 1)", 1.0f, 0},
        {"max(1, 2)", 2.0f, 0},
        {"max(2, 1)", 2.0f, 0},
        {"clamp(5, 0, 10)", 5.0f, 0},
        {"clamp(-5, 0, 10)", 0.0f, 0},
        {"clamp(15, 0, 10)", 10.0f, 0},
        {"clamp(5, 10, 0)", 10.0f, 0},   // low > high gives low
        {"clamp(-5, 10, 0)", 10.0f, 0},
        // conditionals
        {"if(0, 1, 2)", 2.0f, 0},
        {"if(-0, 1, 2)", 2.0f, 0},
        {"if(0.001, 1, 2)", 1.0f, 0},
        {"if(-3, 1, 2)", 1.0f, 0},
        {"if(1 < 2, 10, 20)", 10.0f, 0},
        // interpolation extrapolates
        {"lerp(0, 10, 0.25)", 2.5f, 0},
        {"lerp(0, 10, 1.5)", 15.0f, 0},
        {"lerp(0, 10, -0.5)", -5.0f, 0},
        {"lerp(2, 4, 0)", 2.0f, 0},
        // scalars from vectors
        {"dist([0, 0, 0], [3, 4, 0])", 5.0f, 0},
        {"dist([1, 1, 1], [1, 1, 1])", 0.0f, 0},
        {"dot([1, 2, 3], [4, 5, 6])", 32.0f, 0},
        {"abs([3, 4, 12])", 13.0f, 0},
        {"abs([0, 0, 0])", 0.0f, 0},
        {"xValue([1, 2, 3])", 1.0f, 0},
        {"yValue([1, 2, 3])", 2.0f, 0},
        {"zValue([1, 2, 3])", 3.0f, 0},
        {"yValue(transY(5))", 5.0f, 0},
        {"zValue(p) + xValue(q)", 7.0f, 0},
        // the angle of a rotation in degrees
        {"abs(rotX(90))", 90.0f, 1e-3f},
        {"abs(rotY(-90))", 90.0f, 1e-3f},
        {"abs(rotZ(0))", 0.0f, 1e-3f},
        {"abs(rotZ(180))", 180.0f, 1e-2f},
        {"abs(rotY(30) + rotY(60))", 90.0f, 1e-3f},
        {"abs(rotY(30) - rotY(70))", 40.0f, 1e-3f},
        {"abs(rotX(90) - rotX(90))", 0.0f, 1e-3f},
        {"abs(rotX(90) * 0.5)", 45.0f, 1e-3f},
        {"abs(0.5 * rotX(90))", 45.0f, 1e-3f},
        {"abs(rotX(90) / 2)", 45.0f, 1e-3f},
        {"abs(rotX(90) * 0)", 0.0f, 1e-3f},
        {"abs(rotX(90) / 0)", 0.0f, 1e-3f},
        {"abs(rotAxis([0, 0, 0]))", 0.0f, 1e-3f},
        {"abs(rotAxis([0, pi / 4, 0]))", 45.0f, 1e-3f},
        {"abs(R)", 90.0f, 1e-3f},
        // let and variables
        {"(let k = 3; k * k) + 1", 10.0f, 0},
        {"a + b * c - d", 3.0f, 0},
    };
    for (const ScalarCase& c : cases) {
        const float value = scalar(c.text);
        if (c.tolerance == 0)
            EXPECT_EQ(value, c.expected) << c.text;
        else
            EXPECT_NEAR(value, c.expected, c.tolerance) << c.text;
    }
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

// NaN counts as true, fails every comparison but !=, and propagates through the library
// functions except where a domain test catches it first.
TEST_F(ExprEvaluateTest, NaNOperands)
{
    struct NaNCase
    {
        const char* text;
        float expected;   // NaN: the result must be NaN
    };
    const NaNCase cases[] = {
        {"if(nan, 1, 2)", 1.0f},
        {"nan == nan", 0.0f},
        {"nan != nan", 1.0f},
        {"nan != 1", 1.0f},
        {"nan < 1", 0.0f},
        {"nan <= 1", 0.0f},
        {"nan > 1", 0.0f},
        {"nan >= 1", 0.0f},
        {"1 > nan", 0.0f},
        {"1 >= nan", 0.0f},
        {"min(nan, 2)", 2.0f},
        {"min(2, nan)", kNaN},
        {"max(nan, 2)", 2.0f},
        {"max(2, nan)", kNaN},
        {"clamp(nan, 0, 1)", 1.0f},
        {"1 / nan", kNaN},
        {"nan / 0", 0.0f},
        {"sqrt(nan)", kNaN},
        {"log(nan)", kNaN},
        {"asin(nan)", kNaN},
        {"pow(-2, nan)", 0.0f},
        {"pow(2, nan)", kNaN},
        {"nan + 1", kNaN},
        {"lerp(0, 1, nan)", kNaN},
    };
    for (const NaNCase& c : cases) {
        const float value = scalar(c.text);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << c.text << " gave " << value;
        else
            EXPECT_EQ(value, c.expected) << c.text;
    }
    ZtPoint p = vect("if(nan, [1, 1, 1], [2, 2, 2])");
    EXPECT_EQ(p, ZtPoint(1, 1, 1));
}

// Negation flips the sign bit, abs clears it.
TEST_F(ExprEvaluateTest, SignOfZero)
{
    EXPECT_TRUE(std::signbit(scalar("-0")));
    EXPECT_FALSE(std::signbit(scalar("-(-0)")));
    EXPECT_FALSE(std::signbit(scalar("abs(-0)")));
    EXPECT_TRUE(std::signbit(scalar("-z")));
}

// ---------------------------------------------------------------------------------------
// Vectors. The rotations are checked by the image of a vector: under v·M, rotX(90) turns
// Y into Z, rotY(90) turns X into -Z, rotZ(90) turns X into Y.

struct VectCase
{
    const char* text;
    ZtPoint expected;
};

TEST_F(ExprEvaluateTest, VectorValues)
{
    const float h = std::sqrt(0.5f);
    const VectCase cases[] = {
        {"[1, 2, 3]", ZtPoint(1, 2, 3)},
        {"-[1, 2, 3]", ZtPoint(-1, -2, -3)},
        {"[1, 2, 3] + [4, 5, 6]", ZtPoint(5, 7, 9)},
        {"[1, 2, 3] - [4, 5, 6]", ZtPoint(-3, -3, -3)},
        {"[1, 2, 3] * [4, 5, 6]", ZtPoint(4, 10, 18)},
        {"[1, 2, 3] * 2", ZtPoint(2, 4, 6)},
        {"2 * [1, 2, 3]", ZtPoint(2, 4, 6)},
        {"[1, 2, 3] / 2", ZtPoint(0.5f, 1, 1.5f)},
        {"[1, 2, 3] / 0", ZtPoint(0, 0, 0)},
        {"[1, 2, 3] / -0", ZtPoint(0, 0, 0)},
        {"cross([1, 0, 0], [0, 1, 0])", ZtPoint(0, 0, 1)},
        {"cross([0, 1, 0], [1, 0, 0])", ZtPoint(0, 0, -1)},
        {"cross([1, 2, 3], [4, 5, 6])", ZtPoint(-3, 6, -3)},
        {"transX(2)", ZtPoint(2, 0, 0)},
        {"transY(2)", ZtPoint(0, 2, 0)},
        {"transZ(2)", ZtPoint(0, 0, 2)},
        {"if(0, [1, 1, 1], [2, 2, 2])", ZtPoint(2, 2, 2)},
        {"if(1, [1, 1, 1], [2, 2, 2])", ZtPoint(1, 1, 1)},
        {"lerp([0, 0, 0], [2, 4, 6], 0.5)", ZtPoint(1, 2, 3)},
        {"lerp([0, 0, 0], [2, 4, 6], 2)", ZtPoint(4, 8, 12)},
        {"p + q", ZtPoint(5, 7, 9)},
        {"(let w = [1, 0, 0]; w + w)", ZtPoint(2, 0, 0)},
        // a rotation plus a vector turns the vector, minus turns it back
        {"rotX(90) + [0, 1, 0]", ZtPoint(0, 0, 1)},
        {"rotY(90) + [1, 0, 0]", ZtPoint(0, 0, -1)},
        {"rotZ(90) + [1, 0, 0]", ZtPoint(0, 1, 0)},
        {"rotX(90) - [0, 0, 1]", ZtPoint(0, 1, 0)},
        {"rotX(90) - (rotX(90) + [1, 2, 3])", ZtPoint(1, 2, 3)},
        {"R + [1, 0, 0]", ZtPoint(0, 1, 0)},
        {"R - [0, 1, 0]", ZtPoint(1, 0, 0)},
        {"rotX(-90) + [0, 1, 0]", ZtPoint(0, 0, -1)},
        {"rotX(45) + [0, 1, 0]", ZtPoint(0, h, h)},
        // A + B applies B first, then A; A - B applies B's inverse first
        {"(rotX(90) + rotZ(90)) + [0, 1, 0]", ZtPoint(-1, 0, 0)},
        {"(rotX(90) - rotZ(90)) + [0, 1, 0]", ZtPoint(1, 0, 0)},
        {"(rotZ(90) - rotZ(90)) + [1, 2, 3]", ZtPoint(1, 2, 3)},
        {"-rotZ(90) + [1, 0, 0]", ZtPoint(0, -1, 0)},
        // scaled rotations
        {"(rotX(90) * 2) + [0, 1, 0]", ZtPoint(0, -1, 0)},
        {"(2 * rotX(90)) + [0, 1, 0]", ZtPoint(0, -1, 0)},
        {"(rotX(90) / 2) + [0, 1, 0]", ZtPoint(0, h, h)},
        {"(rotX(90) * 0) + [1, 2, 3]", ZtPoint(1, 2, 3)},
        {"(rotX(90) / 0) + [1, 2, 3]", ZtPoint(1, 2, 3)},
        {"(rotZ(90) * [1, 1, 0.5]) + [1, 0, 0]", ZtPoint(h, h, 0)},
        {"(rotZ(90) * [1, 1, 0]) + [1, 0, 0]", ZtPoint(1, 0, 0)},
        // rotation vectors in radians
        {"rotAxis([0, 0, 0]) + [1, 2, 3]", ZtPoint(1, 2, 3)},
        {"rotAxis([0, 0, pi / 2]) + [1, 0, 0]", ZtPoint(0, 1, 0)},
        {"rotAxis([pi / 2, 0, 0]) + [0, 1, 0]", ZtPoint(0, 0, 1)},
        // rotation conditionals and interpolation
        {"if(1, rotZ(90), rotX(90)) + [1, 0, 0]", ZtPoint(0, 1, 0)},
        {"if(0, rotZ(90), rotX(90)) + [1, 0, 0]", ZtPoint(1, 0, 0)},
        {"lerp(rotZ(0), rotZ(90), 0.5) + [1, 0, 0]", ZtPoint(h, h, 0)},
        {"lerp(rotZ(0), rotZ(90), 1) + [1, 0, 0]", ZtPoint(0, 1, 0)},
    };
    for (const VectCase& c : cases) {
        const ZtPoint value = vect(c.text);
        EXPECT_TRUE(value.isClose(c.expected))
            << c.text << " gave (" << value.x << ", " << value.y << ", " << value.z << ")";
    }
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

// ---------------------------------------------------------------------------------------
// Rotations as matrices.

TEST_F(ExprEvaluateTest, RotationMatrices)
{
    const ZtMatrix3 rx90(ZtPoint(1, 0, 0), ZtPoint(0, 0, 1), ZtPoint(0, -1, 0));
    EXPECT_TRUE(rot("rotX(90)").isClose(rx90));
    EXPECT_TRUE(rot("rotZ(90)").isClose(rotZ90()));
    EXPECT_TRUE(rot("-rotX(90)").isClose(ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, 0, -1), ZtPoint(0, 1, 0))));

    // A + B is the product B·A, A - B is Bᵀ·A.
    const ZtMatrix3 a = rot("rotX(30) + rotZ(10)");
    const ZtMatrix3 b = rot("rotY(40)");
    ZtMatrix3 sum;
    sum.setProduct(b, a);
    EXPECT_TRUE(rot("(rotX(30) + rotZ(10)) + rotY(40)").isClose(sum));
    ZtMatrix3 bt;
    bt.setTranspose(b);
    ZtMatrix3 difference;
    difference.setProduct(bt, a);
    EXPECT_TRUE(rot("(rotX(30) + rotZ(10)) - rotY(40)").isClose(difference));
    EXPECT_TRUE(rot("(rotX(30) + rotZ(10)) - (rotX(30) + rotZ(10))").isClose(ZtIdentityMatrix3));

    // Identities of the degenerate cases; out starts as garbage in every case.
    for (const char* text : {"rotAxis([0, 0, 0])", "rotX(90) * 0", "rotX(90) / 0", "rotX(90) / -0", "R * [0, 0, 0]",
                             "rotX(0)"})
        EXPECT_TRUE(rot(text).isClose(ZtIdentityMatrix3)) << text;

    EXPECT_TRUE(rot("R").isClose(rotZ90()));
    EXPECT_TRUE(rot("lerp(rotX(90), rotX(90), 0.3)").isClose(rx90));
}

// Axis codes outside 0 to 2 cannot be written in a text; the nodes are made directly.
TEST_F(ExprEvaluateTest, AxisCodeOutOfRange)
{
    NS::VectFuncExpr trans(5, new NS::ScalarConstantExpr(2.0f));
    ZtPoint out(7, 8, 9);
    trans.evaluate(out);
    EXPECT_EQ(out, ZtPoint(7, 8, 9));

    NS::RotFuncExpr turn(-1, new NS::ScalarConstantExpr(90.0f));
    ZtMatrix3 m(ZtPoint(9, 9, 9), ZtPoint(9, 9, 9), ZtPoint(9, 9, 9));
    turn.evaluate(m);
    EXPECT_EQ(m, ZtIdentityMatrix3);
}

// ---------------------------------------------------------------------------------------
// Evaluation order, read off the counting scope's log. Every operand is read once; a
// skipped dividend or branch not at all.

struct OrderCase
{
    const char* text;
    int kind;   // the entry to parse with
    const char* log;
};

TEST_F(ExprEvaluateTest, EvaluationOrder)
{
    const int S = NS::ScalarKind, V = NS::VectKind, R = NS::RotKind;
    const OrderCase cases[] = {
        {"a + b", S, "ab"},
        {"a - b", S, "ab"},
        {"a * b", S, "ab"},
        {"a < b", S, "ab"},
        {"a >= b", S, "ab"},
        {"-a", S, "a"},
        {"a / b", S, "ba"},        // the divisor first
        {"a / z", S, "z"},         // and a zero divisor skips the dividend
        {"(a + b) / (c - c)", S, "cc"},
        {"atan2(a, b)", S, "ba"},
        {"pow(a, b)", S, "ab"},
        {"min(a, b)", S, "ba"},
        {"max(a, b)", S, "ba"},
        {"clamp(a, b, c)", S, "cba"},
        {"if(a, b, c)", S, "ab"},
        {"if(z, b, c)", S, "zc"},
        {"lerp(a, b, c)", S, "abc"},
        {"sqrt(a) + log(b) + exp(c)", S, "abc"},
        {"(let k = a; k + k + b)", S, "ab"},
        {"dot(p, q)", S, "pq"},
        {"dist(p, q)", S, "pq"},
        {"abs(p) + xValue(q)", S, "pq"},
        {"abs(R)", S, "R"},
        {"[a, b, c]", V, "cba"},
        {"-[a, b, c]", V, "cba"},
        {"p + q", V, "pq"},
        {"p - q", V, "pq"},
        {"p * q", V, "pq"},
        {"cross(p, q)", V, "pq"},
        {"[a, b, c] * d", V, "cbad"},
        {"d * [a, b, c]", V, "cbad"},   // the scalar written first is still read second
        {"[a, b, c] / d", V, "cbad"},   // vector division: the dividend first
        {"[a, b, c] / z", V, "cbaz"},
        {"transY(a)", V, "a"},
        {"R + p", V, "Rp"},
        {"R - p", V, "Rp"},
        {"if(a, p, q)", V, "ap"},
        {"if(z, p, q)", V, "zq"},
        {"lerp(p, q, a)", V, "pqa"},
        {"rotX(a) + rotY(b)", R, "ab"},
        {"rotX(a) - rotY(b)", R, "ab"},
        {"-R", R, "R"},
        {"R * a", R, "Ra"},
        {"a * R", R, "Ra"},
        {"R / a", R, "Ra"},          // rotation division: the dividend first
        {"R / z", R, "Rz"},
        {"R * p", R, "Rp"},
        {"rotAxis(p)", R, "p"},
        {"if(z, R, rotX(b))", R, "zb"},
        {"lerp(R, rotX(a), b)", R, "Rab"},
    };
    for (const OrderCase& c : cases) {
        gLog.clear();
        if (c.kind == S)
            scalar(c.text);
        else if (c.kind == V)
            vect(c.text);
        else
            rot(c.text);
        EXPECT_EQ(gLog, c.log) << c.text;
    }
}

// Statements: the value first, then the target's setValue; a statement list runs in the
// order written, expressions used as statements are evaluated and their values dropped.
TEST_F(ExprEvaluateTest, StatementsAssignInOrder)
{
    run("x = a + b * c; v = p + q; M = R + rotX(90); a; p; R; d + 1");
    EXPECT_EQ(gLog, "abc=xpq=vR=MapRd");
    EXPECT_EQ(scope.scalars["x"]->stored(), 7.0f);
    EXPECT_EQ(scope.vectors["v"]->stored(), ZtPoint(5, 7, 9));
    ZtMatrix3 expected;
    expected.setProduct(ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, 0, 1), ZtPoint(0, -1, 0)), rotZ90());
    EXPECT_TRUE(scope.rotations["M"]->stored().isClose(expected));
}

TEST_F(ExprEvaluateTest, StatementsSeeEarlierAssignments)
{
    run("x = 2; x = x * x + a; v = [x, 0, 0]; v = v + v");
    EXPECT_EQ(scope.scalars["x"]->stored(), 5.0f);
    EXPECT_EQ(scope.vectors["v"]->stored(), ZtPoint(10, 0, 0));
    EXPECT_EQ(gLog, "=xxxa=xx=vvv=v");
}

// A let initializer runs again on each evaluation, before the body.
TEST_F(ExprEvaluateTest, LetInitializerRunsEachTime)
{
    std::unique_ptr<NS::VectExpr> e(parseVectExpr("(let w = p * 2; w + [a, 0, 0])", scope));
    ASSERT_TRUE(e != nullptr);
    ZtPoint out;
    e->evaluate(out);
    EXPECT_EQ(out, ZtPoint(3, 4, 6));
    scope.vectors["p"]->setValue(ZtPoint(0, 0, 1));
    scope.scalars["a"]->setValue(5.0f);
    gLog.clear();
    e->evaluate(out);
    EXPECT_EQ(out, ZtPoint(5, 0, 2));
    EXPECT_EQ(gLog, "pa");
}

}  // namespace
