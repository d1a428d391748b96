// The node classes of the expression language, its variables and its scopes.
//
// An expression text is parsed (ZtExprParser.h) into a tree of heap nodes; evaluating the
// tree computes its value. Every node is deleted through Expr's virtual destructor and
// deletes the nodes it owns, in the order of its fields. Typing questions are answered by
// kind() and the cast queries (as...Expr), never by run-time type identification.
//
// Values: scalars are float, vectors ZtPoint, rotations ZtMatrix3 (row vectors, v·M).
#ifndef ZTEXPRNAMESPACE_H
#define ZTEXPRNAMESPACE_H

#include <cstdint>

#include "ZtList.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStr.h"

// The enclosing name of the language's classes. No data and no virtual operations; a few
// file-local classes use it as an empty second base.
class ZtExprNamespace
{
public:
    // Node kinds, the values of Expr::kind.
    enum {
        VoidKind = 1,        // a statement
        ScalarKind = 2,
        RotKind = 3,
        VectKind = 4,
        ScalarPtrKind = 5    // the address of a scalar variable
    };

    class Expr;
    class VoidExpr;
    class ScalarExpr;
    class RotExpr;
    class VectExpr;
    class ScalarPtrExpr;

    class ScalarConstantExpr;
    class VarExpr;
    class ScalarVarExpr;
    class RotVarExpr;
    class VectVarExpr;
    class ScalarVarRefExpr;
    class RotVarRefExpr;
    class VectVarRefExpr;
    class ScalarAddrExpr;

    class NamedExpr;
    class NamedScalarExpr;
    class NamedRotExpr;
    class NamedVectExpr;
    class NamedScalarPtrExpr;

    // Shared shapes of the operator and function nodes.
    template <class Base, class Operand> class UnaryOpExpr;
    template <class Base, class Left, class Right> class BinaryOpExpr;
    template <class Base, class A> class Func1Expr;
    template <class Base, class A, class B> class Func2Expr;
    template <class Base, class A, class B, class C> class Func3Expr;

    // Shapes of the scalar-valued functions.
    typedef Func1Expr<ScalarExpr, ScalarExpr> ScalarOfScalarFunc;
    typedef Func2Expr<ScalarExpr, ScalarExpr, ScalarExpr> ScalarOfTwoScalarsFunc;
    typedef Func3Expr<ScalarExpr, ScalarExpr, ScalarExpr, ScalarExpr> ScalarOfThreeScalarsFunc;
    typedef Func1Expr<ScalarExpr, VectExpr> ScalarOfVectFunc;
    typedef Func2Expr<ScalarExpr, VectExpr, VectExpr> ScalarOfTwoVectsFunc;
    typedef Func1Expr<ScalarExpr, RotExpr> ScalarOfRotFunc;

    class ScalarNegateExpr;
    class RotNegateExpr;
    class VectNegateExpr;
    class ScalarAddExpr;
    class ScalarSubtractExpr;
    class ScalarMultiplyExpr;
    class ScalarDivideExpr;
    class ScalarCompareExpr;
    class ScalarLessExpr;
    class ScalarLessEqualExpr;
    class ScalarEqualEqualExpr;
    class ScalarNotEqualExpr;
    class ScalarGreaterEqualExpr;
    class ScalarGreaterExpr;
    class RotAddExpr;
    class RotSubtractExpr;
    class RotScalarMultExpr;
    class RotScalarDivideExpr;
    class RotVectMultExpr;
    class RotVectAddExpr;
    class RotVectSubtractExpr;
    class VectAddExpr;
    class VectSubtractExpr;
    class VectVectMultExpr;
    class VectScalarMultExpr;
    class VectScalarDivideExpr;
    class VectDistExpr;

    class SqrtFuncExpr;
    class SinFuncExpr;
    class ASinFuncExpr;
    class CosFuncExpr;
    class ACosFuncExpr;
    class TanFuncExpr;
    class ATanFuncExpr;
    class ATan2FuncExpr;
    class LogFuncExpr;
    class ExpFuncExpr;
    class PowFuncExpr;
    class FloorFuncExpr;
    class CeilFuncExpr;
    class AbsFuncExpr;
    class AbsVectorFuncExpr;
    class AbsRotFuncExpr;
    class MinFuncExpr;
    class MaxFuncExpr;
    class ClampFuncExpr;
    class IfScalarFuncExpr;
    class IfVectFuncExpr;
    class IfRotFuncExpr;
    class XValueFuncExpr;
    class YValueFuncExpr;
    class ZValueFuncExpr;
    class DotFuncExpr;
    class CrossFuncExpr;
    class VectTripleExpr;
    class RotFuncExpr;
    class VectFuncExpr;
    class RotAxisExpr;

    class ScalarAssignmentExpr;
    class RotAssignmentExpr;
    class VectAssignmentExpr;
    class ExprListExpr;

    class LetDefinition;
    class LetExpr;

    class Variable;
    class ScalarVar;
    class RotVar;
    class VectVar;

    class Scope;

    // The arguments of a call, one heap cell per argument in the order written. The list
    // owns the expressions in its cells: a function node that keeps an argument sets its
    // cell to null; deleteExprArguments deletes what is still held.
    typedef ZtList<Expr*> ArgList;
};

// Deletes every expression still held by the list (from the last cell to the first; null
// cells are only freed), then frees the cells. The list itself stays, empty.
void deleteExprArguments(ZtExprNamespace::ArgList& args);

// ---------------------------------------------------------------------------------------
// The root and the typed bases

class ZtExprNamespace::Expr
{
public:
    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    virtual ~Expr();

    // False only for the variable expressions (the targets of an assignment).
    virtual bool isConstant() const;
    // The operator or function name, or null.
    virtual const char* opName() const;
    // The one operand of negations, named expressions, RotFuncExpr, VectFuncExpr and
    // RotAxisExpr; null for every other node.
    virtual Expr* operand() const;
    // First and second operand of two-operand nodes, assignments and ExprListExpr.
    virtual Expr* leftOperand() const;
    virtual Expr* rightOperand() const;
    // One of the kind codes above.
    virtual int kind() const = 0;

    // Cast queries: the node itself (or its second-base part) when it is of that class or
    // derives from it, null otherwise.
    virtual VarExpr* asVarExpr();
    virtual VoidExpr* asVoidExpr();
    virtual NamedExpr* asNamedExpr();
    virtual ScalarExpr* asScalarExpr();
    virtual RotExpr* asRotExpr();
    virtual VectExpr* asVectExpr();
    virtual ScalarPtrExpr* asScalarPtrExpr();
    virtual ScalarVarExpr* asScalarVarExpr();
    virtual ScalarVarRefExpr* asScalarVarRefExpr();
    virtual RotVarExpr* asRotVarExpr();
    virtual RotVarRefExpr* asRotVarRefExpr();
    virtual VectVarExpr* asVectVarExpr();
    virtual VectVarRefExpr* asVectVarRefExpr();
    virtual ScalarConstantExpr* asScalarConstantExpr();
    virtual RotAssignmentExpr* asRotAssignmentExpr();
    virtual ScalarAssignmentExpr* asScalarAssignmentExpr();
    virtual VectAssignmentExpr* asVectAssignmentExpr();
};

// A statement: evaluated for its effect.
class ZtExprNamespace::VoidExpr : public Expr
{
public:
    int kind() const final { return VoidKind; }
    VoidExpr* asVoidExpr() final { return this; }
    virtual void evaluate() = 0;
};

class ZtExprNamespace::ScalarExpr : public Expr
{
public:
    int kind() const final { return ScalarKind; }
    ScalarExpr* asScalarExpr() final { return this; }
    virtual float evaluate() = 0;
};

// Writes the whole rotation into out, whatever out held before.
class ZtExprNamespace::RotExpr : public Expr
{
public:
    int kind() const final { return RotKind; }
    RotExpr* asRotExpr() final { return this; }
    virtual void evaluate(ZtMatrix3& out) = 0;
};

// Writes the whole vector into out, whatever out held before.
class ZtExprNamespace::VectExpr : public Expr
{
public:
    int kind() const final { return VectKind; }
    VectExpr* asVectExpr() final { return this; }
    virtual void evaluate(ZtPoint& out) = 0;
    virtual NamedVectExpr* asNamedVectExpr();
};

// The address of a scalar variable.
class ZtExprNamespace::ScalarPtrExpr : public Expr
{
public:
    int kind() const final { return ScalarPtrKind; }
    ScalarPtrExpr* asScalarPtrExpr() final { return this; }
    virtual ScalarVar* evaluate() = 0;
};

// ---------------------------------------------------------------------------------------
// Variables

// The counts are kept by the reference and address nodes; nothing else reads them.
class ZtExprNamespace::Variable
{
public:
    Variable() : refCount(0), addressCount(0) {}
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;
    virtual ~Variable();

    virtual ScalarVar* asScalarVar();
    virtual RotVar* asRotVar();
    virtual VectVar* asVectVar();

    int32_t refCount;       // variable reference nodes pointing here
    int32_t addressCount;   // ScalarAddrExpr nodes pointing here
};

class ZtExprNamespace::ScalarVar : public Variable
{
public:
    ScalarVar* asScalarVar() override { return this; }
    virtual float value() const = 0;
    virtual void setValue(float v) = 0;
};

class ZtExprNamespace::RotVar : public Variable
{
public:
    RotVar* asRotVar() override { return this; }
    virtual const ZtMatrix3& value() const = 0;
    virtual void setValue(const ZtMatrix3& v) = 0;
};

class ZtExprNamespace::VectVar : public Variable
{
public:
    VectVar* asVectVar() override { return this; }
    virtual const ZtPoint& value() const = 0;
    virtual void setValue(const ZtPoint& v) = 0;
};

// ---------------------------------------------------------------------------------------
// Leaves and variable expressions

class ZtExprNamespace::ScalarConstantExpr : public ScalarExpr
{
public:
    explicit ScalarConstantExpr(float value) : value_(value) {}
    ScalarConstantExpr* asScalarConstantExpr() override { return this; }
    float evaluate() override;
    float value() const { return value_; }

private:
    float value_;
};

// Second base of the variable expressions: the name as written (escapes removed).
class ZtExprNamespace::VarExpr
{
public:
    explicit VarExpr(const ZtStr& name) : name_(name) {}
    VarExpr(const VarExpr&) = delete;
    VarExpr& operator=(const VarExpr&) = delete;
    virtual ~VarExpr();
    const ZtStr& name() const { return name_; }

private:
    ZtStr name_;
};

class ZtExprNamespace::ScalarVarExpr : public ScalarExpr, public VarExpr
{
public:
    explicit ScalarVarExpr(const ZtStr& name) : VarExpr(name) {}
    bool isConstant() const override;
    VarExpr* asVarExpr() override { return this; }
    ScalarVarExpr* asScalarVarExpr() override { return this; }
    virtual void setValue(float v) = 0;
};

class ZtExprNamespace::RotVarExpr : public RotExpr, public VarExpr
{
public:
    explicit RotVarExpr(const ZtStr& name) : VarExpr(name) {}
    bool isConstant() const override;
    VarExpr* asVarExpr() override { return this; }
    RotVarExpr* asRotVarExpr() override { return this; }
    virtual void setValue(const ZtMatrix3& v) = 0;
};

class ZtExprNamespace::VectVarExpr : public VectExpr, public VarExpr
{
public:
    explicit VectVarExpr(const ZtStr& name) : VarExpr(name) {}
    bool isConstant() const override;
    VarExpr* asVarExpr() override { return this; }
    VectVarExpr* asVectVarExpr() override { return this; }
    virtual void setValue(const ZtPoint& v) = 0;
};

// A reference to a variable that the node does not own. Making one adds 1 to the
// variable's refCount, destroying it subtracts 1; evaluate and setValue go to the variable.
class ZtExprNamespace::ScalarVarRefExpr : public ScalarVarExpr
{
public:
    ScalarVarRefExpr(const ZtStr& name, ScalarVar* variable);
    ~ScalarVarRefExpr() override;
    ScalarVarRefExpr* asScalarVarRefExpr() override { return this; }
    float evaluate() override;
    void setValue(float v) override;
    ScalarVar* variable() const { return variable_; }

private:
    ScalarVar* variable_;
};

class ZtExprNamespace::RotVarRefExpr : public RotVarExpr
{
public:
    RotVarRefExpr(const ZtStr& name, RotVar* variable);
    ~RotVarRefExpr() override;
    RotVarRefExpr* asRotVarRefExpr() override { return this; }
    void evaluate(ZtMatrix3& out) override;
    void setValue(const ZtMatrix3& v) override;
    RotVar* variable() const { return variable_; }

private:
    RotVar* variable_;
};

class ZtExprNamespace::VectVarRefExpr : public VectVarExpr
{
public:
    VectVarRefExpr(const ZtStr& name, VectVar* variable);
    ~VectVarRefExpr() override;
    VectVarRefExpr* asVectVarRefExpr() override { return this; }
    void evaluate(ZtPoint& out) override;
    void setValue(const ZtPoint& v) override;
    VectVar* variable() const { return variable_; }

private:
    VectVar* variable_;
};

// "&x": owns the reference; adds 1 to its variable's addressCount while it exists.
// evaluate gives the variable and evaluates nothing.
class ZtExprNamespace::ScalarAddrExpr : public ScalarPtrExpr
{
public:
    explicit ScalarAddrExpr(ScalarVarRefExpr* reference);
    ~ScalarAddrExpr() override;
    const char* opName() const override { return "&"; }
    ScalarVar* evaluate() override;
    ScalarVarRefExpr* reference() const { return reference_; }

private:
    ScalarVarRefExpr* reference_;
};

// ---------------------------------------------------------------------------------------
// Named expressions: "name = value" where an expression is expected. As a statement the
// parser turns it into an assignment; elsewhere (a named argument) it evaluates to its value.

class ZtExprNamespace::NamedExpr
{
public:
    NamedExpr(const ZtStr& name, Expr* value) : name_(name), value_(value) {}
    NamedExpr(const NamedExpr&) = delete;
    NamedExpr& operator=(const NamedExpr&) = delete;
    virtual ~NamedExpr();   // deletes the value

    const ZtStr& name() const { return name_; }
    Expr* value() const { return value_; }
    // Hands the value to the caller; the named expression then holds none.
    Expr* takeValue();

protected:
    ZtStr name_;
    Expr* value_;
};

class ZtExprNamespace::NamedScalarExpr : public ScalarExpr, public NamedExpr
{
public:
    NamedScalarExpr(const ZtStr& name, ScalarExpr* value) : NamedExpr(name, value) {}
    const char* opName() const override { return "="; }
    Expr* operand() const override { return value_; }
    NamedExpr* asNamedExpr() override { return this; }
    float evaluate() override;
};

class ZtExprNamespace::NamedRotExpr : public RotExpr, public NamedExpr
{
public:
    NamedRotExpr(const ZtStr& name, RotExpr* value) : NamedExpr(name, value) {}
    const char* opName() const override { return "="; }
    Expr* operand() const override { return value_; }
    NamedExpr* asNamedExpr() override { return this; }
    void evaluate(ZtMatrix3& out) override;
};

class ZtExprNamespace::NamedVectExpr : public VectExpr, public NamedExpr
{
public:
    NamedVectExpr(const ZtStr& name, VectExpr* value) : NamedExpr(name, value) {}
    const char* opName() const override { return "="; }
    Expr* operand() const override { return value_; }
    NamedExpr* asNamedExpr() override { return this; }
    NamedVectExpr* asNamedVectExpr() override { return this; }
    void evaluate(ZtPoint& out) override;
};

class ZtExprNamespace::NamedScalarPtrExpr : public ScalarPtrExpr, public NamedExpr
{
public:
    NamedScalarPtrExpr(const ZtStr& name, ScalarPtrExpr* value) : NamedExpr(name, value) {}
    const char* opName() const override { return "="; }
    Expr* operand() const override { return value_; }
    NamedExpr* asNamedExpr() override { return this; }
    ScalarVar* evaluate() override;
};

// ---------------------------------------------------------------------------------------
// Shared shapes. Every operand is owned; operands are deleted in the order of the fields.

template <class Base, class Operand>
class ZtExprNamespace::UnaryOpExpr : public Base
{
public:
    explicit UnaryOpExpr(Operand* operand) : operand_(operand) {}
    ~UnaryOpExpr() override { delete operand_; }
    Expr* operand() const override { return operand_; }

protected:
    Operand* operand_;
};

template <class Base, class Left, class Right>
class ZtExprNamespace::BinaryOpExpr : public Base
{
public:
    BinaryOpExpr(Left* left, Right* right) : left_(left), right_(right) {}
    ~BinaryOpExpr() override
    {
        delete left_;
        delete right_;
    }
    Expr* leftOperand() const override { return left_; }
    Expr* rightOperand() const override { return right_; }

protected:
    Left* left_;
    Right* right_;
};

// Function nodes answer none of the operand accessors; argument(i) gives the arguments in
// the order written (null beyond the last).
template <class Base, class A>
class ZtExprNamespace::Func1Expr : public Base
{
public:
    explicit Func1Expr(A* a) : a_(a) {}
    ~Func1Expr() override { delete a_; }
    Expr* argument(int i) const { return i == 0 ? a_ : nullptr; }

protected:
    A* a_;
};

template <class Base, class A, class B>
class ZtExprNamespace::Func2Expr : public Base
{
public:
    Func2Expr(A* a, B* b) : a_(a), b_(b) {}
    ~Func2Expr() override
    {
        delete a_;
        delete b_;
    }
    Expr* argument(int i) const
    {
        if (i == 0)
            return a_;
        return i == 1 ? b_ : nullptr;
    }

protected:
    A* a_;
    B* b_;
};

template <class Base, class A, class B, class C>
class ZtExprNamespace::Func3Expr : public Base
{
public:
    Func3Expr(A* a, B* b, C* c) : a_(a), b_(b), c_(c) {}
    ~Func3Expr() override
    {
        delete a_;
        delete b_;
        delete c_;
    }
    Expr* argument(int i) const
    {
        if (i == 0)
            return a_;
        if (i == 1)
            return b_;
        return i == 2 ? c_ : nullptr;
    }

protected:
    A* a_;
    B* b_;
    C* c_;
};

// ---------------------------------------------------------------------------------------
// Negations and operators

class ZtExprNamespace::ScalarNegateExpr : public UnaryOpExpr<ScalarExpr, ScalarExpr>
{
public:
    using UnaryOpExpr::UnaryOpExpr;
    const char* opName() const override { return "-"; }
    float evaluate() override;
    virtual ScalarNegateExpr* asScalarNegateExpr() { return this; }
};

class ZtExprNamespace::RotNegateExpr : public UnaryOpExpr<RotExpr, RotExpr>
{
public:
    using UnaryOpExpr::UnaryOpExpr;
    const char* opName() const override { return "-"; }
    void evaluate(ZtMatrix3& out) override;
};

class ZtExprNamespace::VectNegateExpr : public UnaryOpExpr<VectExpr, VectExpr>
{
public:
    using UnaryOpExpr::UnaryOpExpr;
    const char* opName() const override { return "-"; }
    void evaluate(ZtPoint& out) override;
};

#define ZT_EXPR_BINARY_NODE(Class, Base, Left, Right, EvalDecl)                         \
    class ZtExprNamespace::Class : public BinaryOpExpr<Base, Left, Right>               \
    {                                                                                    \
    public:                                                                              \
        using BinaryOpExpr::BinaryOpExpr;                                                \
        EvalDecl override;                                                               \
    };

ZT_EXPR_BINARY_NODE(ScalarAddExpr, ScalarExpr, ScalarExpr, ScalarExpr, float evaluate())
ZT_EXPR_BINARY_NODE(ScalarSubtractExpr, ScalarExpr, ScalarExpr, ScalarExpr, float evaluate())
ZT_EXPR_BINARY_NODE(ScalarMultiplyExpr, ScalarExpr, ScalarExpr, ScalarExpr, float evaluate())
ZT_EXPR_BINARY_NODE(ScalarDivideExpr, ScalarExpr, ScalarExpr, ScalarExpr, float evaluate())

// The comparisons give 1 for true and 0 for false.
class ZtExprNamespace::ScalarCompareExpr : public BinaryOpExpr<ScalarExpr, ScalarExpr, ScalarExpr>
{
public:
    using BinaryOpExpr::BinaryOpExpr;
};

#define ZT_EXPR_COMPARE_NODE(Class)                                                      \
    class ZtExprNamespace::Class : public ScalarCompareExpr                              \
    {                                                                                    \
    public:                                                                              \
        using ScalarCompareExpr::ScalarCompareExpr;                                      \
        float evaluate() override;                                                       \
    };

ZT_EXPR_COMPARE_NODE(ScalarLessExpr)
ZT_EXPR_COMPARE_NODE(ScalarLessEqualExpr)
ZT_EXPR_COMPARE_NODE(ScalarEqualEqualExpr)
ZT_EXPR_COMPARE_NODE(ScalarNotEqualExpr)
ZT_EXPR_COMPARE_NODE(ScalarGreaterEqualExpr)
ZT_EXPR_COMPARE_NODE(ScalarGreaterExpr)

ZT_EXPR_BINARY_NODE(RotAddExpr, RotExpr, RotExpr, RotExpr, void evaluate(ZtMatrix3& out))
ZT_EXPR_BINARY_NODE(RotSubtractExpr, RotExpr, RotExpr, RotExpr, void evaluate(ZtMatrix3& out))
ZT_EXPR_BINARY_NODE(RotScalarMultExpr, RotExpr, RotExpr, ScalarExpr, void evaluate(ZtMatrix3& out))
ZT_EXPR_BINARY_NODE(RotScalarDivideExpr, RotExpr, RotExpr, ScalarExpr, void evaluate(ZtMatrix3& out))
ZT_EXPR_BINARY_NODE(RotVectMultExpr, RotExpr, RotExpr, VectExpr, void evaluate(ZtMatrix3& out))
ZT_EXPR_BINARY_NODE(RotVectAddExpr, VectExpr, RotExpr, VectExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(RotVectSubtractExpr, VectExpr, RotExpr, VectExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectAddExpr, VectExpr, VectExpr, VectExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectSubtractExpr, VectExpr, VectExpr, VectExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectVectMultExpr, VectExpr, VectExpr, VectExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectScalarMultExpr, VectExpr, VectExpr, ScalarExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectScalarDivideExpr, VectExpr, VectExpr, ScalarExpr, void evaluate(ZtPoint& out))
ZT_EXPR_BINARY_NODE(VectDistExpr, ScalarExpr, VectExpr, VectExpr, float evaluate())

#undef ZT_EXPR_COMPARE_NODE
#undef ZT_EXPR_BINARY_NODE

// ---------------------------------------------------------------------------------------
// Built-in functions

#define ZT_EXPR_FUNC_NODE(Class, Shape, Name, EvalDecl)                                 \
    class ZtExprNamespace::Class : public Shape                                          \
    {                                                                                    \
    public:                                                                              \
        using Shape::Shape;                                                              \
        const char* opName() const override { return Name; }                             \
        EvalDecl override;                                                               \
    };

ZT_EXPR_FUNC_NODE(SqrtFuncExpr, ScalarOfScalarFunc, "sqrt", float evaluate())
ZT_EXPR_FUNC_NODE(SinFuncExpr, ScalarOfScalarFunc, "sin", float evaluate())
ZT_EXPR_FUNC_NODE(ASinFuncExpr, ScalarOfScalarFunc, "asin", float evaluate())
ZT_EXPR_FUNC_NODE(CosFuncExpr, ScalarOfScalarFunc, "cos", float evaluate())
ZT_EXPR_FUNC_NODE(ACosFuncExpr, ScalarOfScalarFunc, "acos", float evaluate())
ZT_EXPR_FUNC_NODE(TanFuncExpr, ScalarOfScalarFunc, "tan", float evaluate())
ZT_EXPR_FUNC_NODE(ATanFuncExpr, ScalarOfScalarFunc, "atan", float evaluate())
ZT_EXPR_FUNC_NODE(ATan2FuncExpr, ScalarOfTwoScalarsFunc, "atan2", float evaluate())   // (y, x)
ZT_EXPR_FUNC_NODE(LogFuncExpr, ScalarOfScalarFunc, "log", float evaluate())
ZT_EXPR_FUNC_NODE(ExpFuncExpr, ScalarOfScalarFunc, "exp", float evaluate())
ZT_EXPR_FUNC_NODE(PowFuncExpr, ScalarOfTwoScalarsFunc, "pow", float evaluate())       // (base, exponent)
ZT_EXPR_FUNC_NODE(FloorFuncExpr, ScalarOfScalarFunc, "floor", float evaluate())
ZT_EXPR_FUNC_NODE(CeilFuncExpr, ScalarOfScalarFunc, "ceil", float evaluate())
ZT_EXPR_FUNC_NODE(AbsFuncExpr, ScalarOfScalarFunc, "abs", float evaluate())
ZT_EXPR_FUNC_NODE(AbsVectorFuncExpr, ScalarOfVectFunc, "abs", float evaluate())
ZT_EXPR_FUNC_NODE(AbsRotFuncExpr, ScalarOfRotFunc, "abs", float evaluate())
ZT_EXPR_FUNC_NODE(MinFuncExpr, ScalarOfTwoScalarsFunc, "min", float evaluate())
ZT_EXPR_FUNC_NODE(MaxFuncExpr, ScalarOfTwoScalarsFunc, "max", float evaluate())
ZT_EXPR_FUNC_NODE(ClampFuncExpr, ScalarOfThreeScalarsFunc, "clamp", float evaluate())   // (value, low, high)
ZT_EXPR_FUNC_NODE(IfScalarFuncExpr, ScalarOfThreeScalarsFunc, "ifScalar", float evaluate())
ZT_EXPR_FUNC_NODE(XValueFuncExpr, ScalarOfVectFunc, "xValue", float evaluate())
ZT_EXPR_FUNC_NODE(YValueFuncExpr, ScalarOfVectFunc, "yValue", float evaluate())
ZT_EXPR_FUNC_NODE(ZValueFuncExpr, ScalarOfVectFunc, "zValue", float evaluate())
ZT_EXPR_FUNC_NODE(DotFuncExpr, ScalarOfTwoVectsFunc, "dot", float evaluate())
#undef ZT_EXPR_FUNC_NODE

// (condition, then, otherwise)
class ZtExprNamespace::IfVectFuncExpr : public Func3Expr<VectExpr, ScalarExpr, VectExpr, VectExpr>
{
public:
    using Func3Expr::Func3Expr;
    const char* opName() const override { return "ifVect"; }
    void evaluate(ZtPoint& out) override;
};

class ZtExprNamespace::IfRotFuncExpr : public Func3Expr<RotExpr, ScalarExpr, RotExpr, RotExpr>
{
public:
    using Func3Expr::Func3Expr;
    const char* opName() const override { return "ifRot"; }
    void evaluate(ZtMatrix3& out) override;
};

class ZtExprNamespace::CrossFuncExpr : public Func2Expr<VectExpr, VectExpr, VectExpr>
{
public:
    using Func2Expr::Func2Expr;
    const char* opName() const override { return "cross"; }
    void evaluate(ZtPoint& out) override;
};

// The vector literal [x, y, z].
class ZtExprNamespace::VectTripleExpr : public Func3Expr<VectExpr, ScalarExpr, ScalarExpr, ScalarExpr>
{
public:
    using Func3Expr::Func3Expr;
    const char* opName() const override { return "["; }
    void evaluate(ZtPoint& out) override;
};

// rotX, rotY, rotZ: the rotation about axis 0 (X), 1 (Y) or 2 (Z) by an angle in degrees.
class ZtExprNamespace::RotFuncExpr : public RotExpr
{
public:
    RotFuncExpr(int axis, ScalarExpr* angle) : axis_(axis), angle_(angle) {}
    ~RotFuncExpr() override;
    const char* opName() const override { return "rot"; }
    Expr* operand() const override;
    void evaluate(ZtMatrix3& out) override;
    int axis() const { return axis_; }

private:
    int32_t axis_;
    ScalarExpr* angle_;
};

// transX, transY, transZ: the value on axis 0, 1 or 2.
class ZtExprNamespace::VectFuncExpr : public VectExpr
{
public:
    VectFuncExpr(int axis, ScalarExpr* value) : axis_(axis), value_(value) {}
    ~VectFuncExpr() override;
    const char* opName() const override { return "trans"; }
    Expr* operand() const override;
    void evaluate(ZtPoint& out) override;
    int axis() const { return axis_; }

private:
    int32_t axis_;
    ScalarExpr* value_;
};

// The rotation given by a rotation vector (axis times angle in radians).
class ZtExprNamespace::RotAxisExpr : public UnaryOpExpr<RotExpr, VectExpr>
{
public:
    using UnaryOpExpr::UnaryOpExpr;
    const char* opName() const override { return "rotAxis"; }
    void evaluate(ZtMatrix3& out) override;
};

// out = the identity turned about axis 0, 1 or 2 by degrees (converted with the float
// nearest to pi); any other axis leaves the identity.
void axisRotationDegrees(ZtMatrix3& out, int axis, float degrees);

// ---------------------------------------------------------------------------------------
// Statements

class ZtExprNamespace::ScalarAssignmentExpr : public BinaryOpExpr<VoidExpr, ScalarVarExpr, ScalarExpr>
{
public:
    using BinaryOpExpr::BinaryOpExpr;   // (target, value)
    ScalarAssignmentExpr* asScalarAssignmentExpr() override { return this; }
    void evaluate() override;
};

class ZtExprNamespace::RotAssignmentExpr : public BinaryOpExpr<VoidExpr, RotVarExpr, RotExpr>
{
public:
    using BinaryOpExpr::BinaryOpExpr;
    RotAssignmentExpr* asRotAssignmentExpr() override { return this; }
    void evaluate() override;
};

class ZtExprNamespace::VectAssignmentExpr : public BinaryOpExpr<VoidExpr, VectVarExpr, VectExpr>
{
public:
    using BinaryOpExpr::BinaryOpExpr;
    VectAssignmentExpr* asVectAssignmentExpr() override { return this; }
    void evaluate() override;
};

// One link of a statement list: the statement (or an expression of any kind) and the rest
// of the list, null after the last. Deleting and evaluating walk the chain in a loop, so
// a list of any length needs no stack depth.
class ZtExprNamespace::ExprListExpr : public VoidExpr
{
public:
    ExprListExpr(Expr* first, ExprListExpr* rest) : first_(first), rest_(rest) {}
    ~ExprListExpr() override;
    Expr* leftOperand() const override { return first_; }
    Expr* rightOperand() const override;
    void evaluate() override;

    Expr* first() const { return first_; }
    ExprListExpr* rest() const { return rest_; }
    void setRest(ExprListExpr* rest) { rest_ = rest; }   // takes ownership

private:
    Expr* first_;
    ExprListExpr* rest_;
};

// ---------------------------------------------------------------------------------------
// Let definitions and let expressions (the concrete classes belong to the parser)

// A let definition: the variable's name, the variable itself (a member, so it lives as
// long as the definition) and its initializer.
class ZtExprNamespace::LetDefinition : public ZtExprNamespace
{
public:
    explicit LetDefinition(const ZtStr& name) : name_(name) {}
    LetDefinition(const LetDefinition&) = delete;
    LetDefinition& operator=(const LetDefinition&) = delete;
    virtual ~LetDefinition();

    // A new reference node to the variable, carrying a copy of the name.
    virtual Expr* newVarRefExpr() = 0;
    // Evaluates the initializer into the variable.
    virtual void setFromInitializer() = 0;

    const ZtStr& name() const { return name_; }

private:
    ZtStr name_;
};

// Second base of the let expressions: owns the definition. The body is deleted first (by
// the concrete class), then the definition, so every reference to the let variable has
// given back its count before the variable goes. Deleted through the first base only.
class ZtExprNamespace::LetExpr
{
public:
    explicit LetExpr(LetDefinition* definition) : definition(definition) {}
    LetExpr(const LetExpr&) = delete;
    LetExpr& operator=(const LetExpr&) = delete;
    virtual Expr* body() const = 0;

    LetDefinition* definition;

protected:
    ~LetExpr();
};

// ---------------------------------------------------------------------------------------
// Scopes

// Resolves names while parsing. The base scope knows the name "pi" and no functions; it
// can serve as the outermost scope.
class ZtExprNamespace::Scope
{
public:
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    virtual ~Scope();

    // A new node standing for the name (owned by the caller), or null when the scope has
    // nothing of that name.
    virtual Expr* lookupVariable(const char* name);
    // A new node for a call of a function that is not built in, or null after adding an
    // error to the global status chain. A node that keeps an argument sets its cell to
    // null; the caller deletes the rest. The base scope adds "Unknown function '<name>'.".
    virtual Expr* lookupFunction(const char* name, ArgList& args);
};

#endif
