/*
 * Turns expression text into trees of nodes that can be evaluated, by recursive descent with one
 * token of lookahead. The entries at the end start an ExprParser on the text; nextToken() supplies
 * tokens on demand, the grammar functions build nodes bottom-up, and names are resolved through a
 * Scope as they are met. A grammar function returns a node the caller owns, with its height in
 * p.height, or null with the message in p.error. The entries copy that message to the global
 * status chain, whereas the tokenizer reports bad symbols and numbers there directly. Parts wait
 * in owning pointers until a finished node takes them, so an early return frees whatever was
 * built.
 */
#include "ZtExprParser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ZtCharClass.h"
#include "ZtQuaternion.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"

typedef ZtExprNamespace NS;
typedef NS::Expr Expr;
typedef NS::ScalarExpr ScalarExpr;
typedef NS::VectExpr VectExpr;
typedef NS::RotExpr RotExpr;
typedef NS::VoidExpr VoidExpr;
typedef NS::ArgList ArgList;
typedef ExprTokenKind Tok;
typedef std::unique_ptr<Expr> ExprPtr;   // a part held until its owner takes it

namespace {

// ---------------------------------------------------------------------------------------
// Let variables, definitions and expressions, the let scope and the interpolation nodes

class ScalarLetVar : public NS::ScalarVar, public ZtExprNamespace
{
public:
    float value() const override { return value_; }
    void setValue(float v) override { value_ = v; }

private:
    float value_ = 0.0f;
};

// Holds the vector a let name stands for. storage() hands out the member itself, so an initializer
// can write its result in place without a temporary.
class VectLetVar : public NS::VectVar, public ZtExprNamespace
{
public:
    const ZtPoint& value() const override { return value_; }
    void setValue(const ZtPoint& v) override { value_ = v; }
    ZtPoint& storage() { return value_; }

private:
    ZtPoint value_{0.0f, 0.0f, 0.0f};
};

class RotLetVar : public NS::RotVar, public ZtExprNamespace
{
public:
    // Starts as the identity, because a reference to the variable may ask for value() and the
    // matrix has no initializer of its own here.
    RotLetVar() { value_.setIdentity(1.0f); }
    const ZtMatrix3& value() const override { return value_; }
    void setValue(const ZtMatrix3& v) override { value_ = v; }
    ZtMatrix3& storage() { return value_; }

private:
    ZtMatrix3 value_;
};

// Owns both the initializer and the variable it fills. The variable is a direct member, so its
// address stays fixed for the definition's life and the body's references can point at it.
class ScalarLetDefinition : public NS::LetDefinition
{
public:
    ScalarLetDefinition(const ZtStr& name, ScalarExpr* initializer)
        : LetDefinition(name), initializer_(initializer) {}
    ~ScalarLetDefinition() override { delete initializer_; }
    // Makes a new node for each use of the name, owned by whoever asked. The nodes share one
    // variable: in "let a = 2; a * a" both operands read the same variable_. They must not outlive
    // this definition.
    Expr* newVarRefExpr() override { return new NS::ScalarVarRefExpr(name(), &variable_); }
    void setFromInitializer() override { variable_.setValue(initializer_->evaluate()); }

private:
    ScalarLetVar variable_;
    ScalarExpr* initializer_;
};

class VectLetDefinition : public NS::LetDefinition
{
public:
    VectLetDefinition(const ZtStr& name, VectExpr* initializer)
        : LetDefinition(name), initializer_(initializer) {}
    ~VectLetDefinition() override { delete initializer_; }
    Expr* newVarRefExpr() override { return new NS::VectVarRefExpr(name(), &variable_); }
    // Evaluates straight into the variable. That works because the initializer was parsed in the
    // enclosing scope and so cannot be reading this same variable while it is being written.
    void setFromInitializer() override { initializer_->evaluate(variable_.storage()); }

private:
    VectLetVar variable_;
    VectExpr* initializer_;
};

class RotLetDefinition : public NS::LetDefinition
{
public:
    RotLetDefinition(const ZtStr& name, RotExpr* initializer)
        : LetDefinition(name), initializer_(initializer) {}
    ~RotLetDefinition() override { delete initializer_; }
    Expr* newVarRefExpr() override { return new NS::RotVarRefExpr(name(), &variable_); }
    void setFromInitializer() override { initializer_->evaluate(variable_.storage()); }

private:
    RotLetVar variable_;
    RotExpr* initializer_;
};

// The body is deleted here, before the LetExpr base deletes the definition.
class ScalarLetExpr : public ScalarExpr, public NS::LetExpr
{
public:
    ScalarLetExpr(NS::LetDefinition* definition, ScalarExpr* body) : LetExpr(definition), body_(body) {}
    ~ScalarLetExpr() override { delete body_; }
    // The initializer runs again on each evaluation, and before the body, since the body reads the
    // variable it sets. For "let a = 2; a * 3" the variable becomes 2, then the body gives 6.
    float evaluate() override
    {
        definition->setFromInitializer();
        return body_->evaluate();
    }
    Expr* body() const override { return body_; }

private:
    ScalarExpr* body_;
};

class VectLetExpr : public VectExpr, public NS::LetExpr
{
public:
    VectLetExpr(NS::LetDefinition* definition, VectExpr* body) : LetExpr(definition), body_(body) {}
    ~VectLetExpr() override { delete body_; }
    void evaluate(ZtPoint& out) override
    {
        definition->setFromInitializer();
        body_->evaluate(out);
    }
    Expr* body() const override { return body_; }

private:
    VectExpr* body_;
};

class RotLetExpr : public RotExpr, public NS::LetExpr
{
public:
    RotLetExpr(NS::LetDefinition* definition, RotExpr* body) : LetExpr(definition), body_(body) {}
    ~RotLetExpr() override { delete body_; }
    void evaluate(ZtMatrix3& out) override
    {
        definition->setFromInitializer();
        body_->evaluate(out);
    }
    Expr* body() const override { return body_; }

private:
    RotExpr* body_;
};

class VoidLetExpr : public VoidExpr, public NS::LetExpr
{
public:
    VoidLetExpr(NS::LetDefinition* definition, VoidExpr* body) : LetExpr(definition), body_(body) {}
    ~VoidLetExpr() override { delete body_; }
    void evaluate() override
    {
        definition->setFromInitializer();
        body_->evaluate();
    }
    Expr* body() const override { return body_; }

private:
    VoidExpr* body_;
};

// Names the definition's variable; hands every other lookup to the enclosing scope.
class LetScope : public NS::Scope, public ZtExprNamespace
{
public:
    LetScope(NS::Scope* parent, NS::LetDefinition* definition) : parent(parent), definition(definition) {}
    Expr* lookupVariable(const char* name) override
    {
        // The own name is tested before the parent is asked, so an inner let hides an outer
        // variable of the same name. In "let a = 1; let a = a + 1; a" the last a finds the inner
        // definition and yields 2.
        if (definition->name() == name)
            return definition->newVarRefExpr();
        return parent->lookupVariable(name);
    }
    Expr* lookupFunction(const char* name, ArgList& args) override
    {
        return parent->lookupFunction(name, args);
    }

    NS::Scope* parent;
    NS::LetDefinition* definition;   // not owned
};

// lerp(low, high, fraction) for scalars, vectors and rotations.
template <class T>
class LerpExpr;

template <>
class LerpExpr<ScalarExpr> : public NS::Func3Expr<ScalarExpr, ScalarExpr, ScalarExpr, ScalarExpr>
{
public:
    using Func3Expr::Func3Expr;
    float evaluate() override
    {
        const float low = a_->evaluate();
        const float high = b_->evaluate();
        const float t = c_->evaluate();
        // The fraction is not clamped, so values outside 0 to 1 extrapolate. With low 2 and high
        // 10, t = 0.25 gives 0.75 * 2 + 0.25 * 10 = 4, and t = 1.5 gives -1 + 15 = 14.
        return (1.0f - t) * low + t * high;
    }
};

template <>
class LerpExpr<VectExpr> : public NS::Func3Expr<VectExpr, VectExpr, VectExpr, ScalarExpr>
{
public:
    using Func3Expr::Func3Expr;
    void evaluate(ZtPoint& out) override
    {
        // Both ends go into locals first and out is written once at the end, so the operands are
        // not disturbed if out is storage that they read.
        ZtPoint low(0.0f, 0.0f, 0.0f);
        ZtPoint high(0.0f, 0.0f, 0.0f);
        a_->evaluate(low);
        b_->evaluate(high);
        const float t = c_->evaluate();
        out.set((1.0f - t) * low.x + t * high.x, (1.0f - t) * low.y + t * high.y,
                (1.0f - t) * low.z + t * high.z);
    }
};

template <>
class LerpExpr<RotExpr> : public NS::Func3Expr<RotExpr, RotExpr, RotExpr, ScalarExpr>
{
public:
    using Func3Expr::Func3Expr;
    void evaluate(ZtMatrix3& out) override
    {
        ZtMatrix3 low;
        ZtMatrix3 high;
        a_->evaluate(low);
        b_->evaluate(high);
        const float t = c_->evaluate();
        ZtInterpolateRotation(out, low, high, t);
    }
};

// ---------------------------------------------------------------------------------------
// Helpers

const char* const kTokenNames[] = {
    "none", "invalid symbol", "end of expression", "identifier", "number", "'='",
    "'<'", "'<='", "'=='", "'!='", "'>='", "'>'",
    "'+'", "'-'", "'*'", "'/'", "'('", "')'", "'['", "']'", ",", "';'", "'&'",
    "'+='", "'-='", "'*='", "'/='", "'!'",
};
// Taken from the table itself, so tokenKindName()'s range check follows when a name is added. The
// table is indexed by the integer code of ExprTokenKind, so its order must match that enum.
const int kTokenNameCount = sizeof(kTokenNames) / sizeof(kTokenNames[0]);

// The name lookups return null for a code they do not know; this keeps a null pointer out of the
// message stream.
const char* nameOrEmpty(const char* name) { return name != nullptr ? name : ""; }

// A message composed in a memory stream.
template <class... Parts>
ZtStr compose(const Parts&... parts)
{
    ZtOSStream out;
    (out << ... << parts);
    return ZtStr(out.text());
}

// Returns null so that a grammar function can report and leave in one statement. It overwrites an
// earlier error, which is why callers that receive null from a nested parse just pass it on: the
// innermost message is the one that survives.
Expr* fail(ExprParser& p, const ZtStr& message)
{
    p.error = message;
    return nullptr;
}

Expr* fail(ExprParser& p, const char* message) { return fail(p, ZtStr(message)); }

const char kTooDeep[] = "Expression is nested too deeply.";

// Sets the height of the node about to be returned; false (with the error set) when it
// is above the limit.
bool setHeight(ExprParser& p, int height)
{
    // Stored even when the limit is exceeded. p.height describes the node returned last, so a
    // caller that goes on to parse another operand must copy it first.
    p.height = height;
    if (height <= kMaxExprTreeHeight)
        return true;
    p.error = ZtStr(kTooDeep);
    return false;
}

int maxOf(int a, int b) { return a > b ? a : b; }

// Counts one level of recursion for as long as it lives.
class NestingGuard
{
public:
    // Counts before the check, so tooDeep() sees the current level included. The destructor takes
    // the level back on every way out, error returns too.
    explicit NestingGuard(ExprParser& p) : p_(p) { ++p_.nesting; }
    ~NestingGuard() { --p_.nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    // True (with the error set) when this level is one too many.
    bool tooDeep()
    {
        if (p_.nesting <= kMaxExprNesting)
            return false;
        p_.error = ZtStr(kTooDeep);
        return true;
    }

private:
    ExprParser& p_;
};

// The tokenizer's end of text: the zero byte or 0xFF.
bool isEnd(unsigned char c) { return c == 0 || c == 0xFF; }

// ---------------------------------------------------------------------------------------
// Operators

bool isLevelOperator(int level, Tok kind)
{
    switch (level) {
    case 1: return kind == Tok::Star || kind == Tok::Slash;
    case 2: return kind == Tok::Plus || kind == Tok::Minus;
    default:
        return kind == Tok::Less || kind == Tok::LessEqual || kind == Tok::EqualEqual ||
               kind == Tok::NotEqual || kind == Tok::GreaterEqual || kind == Tok::Greater;
    }
}

const char* operatorVerb(Tok op)
{
    switch (op) {
    case Tok::Plus: return "add";
    case Tok::Minus: return "subtract";
    case Tok::Star: return "multiply";
    case Tok::Slash: return "divide";
    // The six comparisons are the only other operators that reach this point, and they share one
    // verb.
    default: return "compare";
    }
}

// The node of "left op right" by the typing table, or null when the kinds do not combine.
Expr* newOperatorNode(Tok op, Expr* l, Expr* r)
{
    const int lk = l->kind();
    const int rk = r->kind();
    const bool ss = lk == NS::ScalarKind && rk == NS::ScalarKind;
    const bool vv = lk == NS::VectKind && rk == NS::VectKind;
    const bool rr = lk == NS::RotKind && rk == NS::RotKind;
    const bool rv = lk == NS::RotKind && rk == NS::VectKind;
    const bool vs = lk == NS::VectKind && rk == NS::ScalarKind;
    const bool rs = lk == NS::RotKind && rk == NS::ScalarKind;
    const bool sv = lk == NS::ScalarKind && rk == NS::VectKind;
    const bool sr = lk == NS::ScalarKind && rk == NS::RotKind;

    switch (op) {
    case Tok::Less: if (ss) return new NS::ScalarLessExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::LessEqual: if (ss) return new NS::ScalarLessEqualExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::EqualEqual: if (ss) return new NS::ScalarEqualEqualExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::NotEqual: if (ss) return new NS::ScalarNotEqualExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::GreaterEqual: if (ss) return new NS::ScalarGreaterEqualExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::Greater: if (ss) return new NS::ScalarGreaterExpr(l->asScalarExpr(), r->asScalarExpr()); break;
    case Tok::Plus:
        if (ss) return new NS::ScalarAddExpr(l->asScalarExpr(), r->asScalarExpr());
        if (vv) return new NS::VectAddExpr(l->asVectExpr(), r->asVectExpr());
        if (rr) return new NS::RotAddExpr(l->asRotExpr(), r->asRotExpr());
        if (rv) return new NS::RotVectAddExpr(l->asRotExpr(), r->asVectExpr());
        break;
    case Tok::Minus:
        if (ss) return new NS::ScalarSubtractExpr(l->asScalarExpr(), r->asScalarExpr());
        if (vv) return new NS::VectSubtractExpr(l->asVectExpr(), r->asVectExpr());
        if (rr) return new NS::RotSubtractExpr(l->asRotExpr(), r->asRotExpr());
        if (rv) return new NS::RotVectSubtractExpr(l->asRotExpr(), r->asVectExpr());
        break;
    case Tok::Star:
        if (ss) return new NS::ScalarMultiplyExpr(l->asScalarExpr(), r->asScalarExpr());
        // The operands are swapped because the node takes the vector first, so 2 * [1,2,3] builds
        // the same kind of node as [1,2,3] * 2. The rotation case below does likewise. Division
        // has no such mirror: a scalar divided by a vector is refused.
        if (sv) return new NS::VectScalarMultExpr(r->asVectExpr(), l->asScalarExpr());
        if (sr) return new NS::RotScalarMultExpr(r->asRotExpr(), l->asScalarExpr());
        if (vv) return new NS::VectVectMultExpr(l->asVectExpr(), r->asVectExpr());
        if (vs) return new NS::VectScalarMultExpr(l->asVectExpr(), r->asScalarExpr());
        if (rv) return new NS::RotVectMultExpr(l->asRotExpr(), r->asVectExpr());
        if (rs) return new NS::RotScalarMultExpr(l->asRotExpr(), r->asScalarExpr());
        break;
    case Tok::Slash:
        if (ss) return new NS::ScalarDivideExpr(l->asScalarExpr(), r->asScalarExpr());
        if (vs) return new NS::VectScalarDivideExpr(l->asVectExpr(), r->asScalarExpr());
        if (rs) return new NS::RotScalarDivideExpr(l->asRotExpr(), r->asScalarExpr());
        break;
    default:
        break;
    }
    return nullptr;
}

// Combines the operands or, failing that, deletes both and sets the error.
Expr* combine(ExprParser& p, Tok op, ExprPtr l, ExprPtr r)
{
    Expr* node = newOperatorNode(op, l.get(), r.get());
    if (node != nullptr) {
        l.release();   // the node owns both now
        r.release();
        return node;
    }
    const int lk = l->kind();
    const int rk = r->kind();
    if (lk == rk)
        return fail(p, compose("Cannot ", operatorVerb(op), " ", nameOrEmpty(exprKindName(lk)), "s."));
    return fail(p, compose("Cannot ", operatorVerb(op), " a ", nameOrEmpty(exprKindName(lk)),
                           " and a ", nameOrEmpty(exprKindName(rk)), "."));
}

// ---------------------------------------------------------------------------------------
// Built-in functions

Expr* argAt(ArgList& args, int i) { return *args[i]; }
// Empties the cell once a node owns the argument. Without this the list's cleanup would delete an
// expression that the new node still uses.
void takeArg(ArgList& args, int i) { *args[i] = nullptr; }

template <class Node, class A>
Expr* newNode1(A* a) { return new Node(a); }
template <class Node, class A, class B>
Expr* newNode2(A* a, B* b) { return new Node(a, b); }
template <class Node, class A, class B, class C>
Expr* newNode3(A* a, B* b, C* c) { return new Node(a, b, c); }

struct ScalarFunc1 { const char* name; Expr* (*make)(ScalarExpr*); };
struct ScalarFunc2 { const char* name; Expr* (*make)(ScalarExpr*, ScalarExpr*); };
struct VectFunc1 { const char* name; Expr* (*make)(VectExpr*); };
struct VectFunc2 { const char* name; Expr* (*make)(VectExpr*, VectExpr*); };
// One row serves two node types: axis is 0, 1 or 2 for X, Y or Z, and rotation selects a rotation
// about that axis over a vector along it.
struct AxisFunc { const char* name; int axis; bool rotation; };

const ScalarFunc1 kScalarFuncs1[] = {
    {"sqrt", &newNode1<NS::SqrtFuncExpr, ScalarExpr>},
    {"sin", &newNode1<NS::SinFuncExpr, ScalarExpr>},
    {"asin", &newNode1<NS::ASinFuncExpr, ScalarExpr>},
    {"cos", &newNode1<NS::CosFuncExpr, ScalarExpr>},
    {"acos", &newNode1<NS::ACosFuncExpr, ScalarExpr>},
    {"tan", &newNode1<NS::TanFuncExpr, ScalarExpr>},
    {"atan", &newNode1<NS::ATanFuncExpr, ScalarExpr>},
    {"log", &newNode1<NS::LogFuncExpr, ScalarExpr>},
    {"exp", &newNode1<NS::ExpFuncExpr, ScalarExpr>},
    {"floor", &newNode1<NS::FloorFuncExpr, ScalarExpr>},
    {"ceil", &newNode1<NS::CeilFuncExpr, ScalarExpr>},
};

const ScalarFunc2 kScalarFuncs2[] = {
    {"atan2", &newNode2<NS::ATan2FuncExpr, ScalarExpr, ScalarExpr>},
    {"pow", &newNode2<NS::PowFuncExpr, ScalarExpr, ScalarExpr>},
    {"min", &newNode2<NS::MinFuncExpr, ScalarExpr, ScalarExpr>},
    {"max", &newNode2<NS::MaxFuncExpr, ScalarExpr, ScalarExpr>},
};

const VectFunc2 kVectFuncs2[] = {
    {"dist", &newNode2<NS::VectDistExpr, VectExpr, VectExpr>},
    {"dot", &newNode2<NS::DotFuncExpr, VectExpr, VectExpr>},
    {"cross", &newNode2<NS::CrossFuncExpr, VectExpr, VectExpr>},
};

const VectFunc1 kVectFuncs1[] = {
    {"xValue", &newNode1<NS::XValueFuncExpr, VectExpr>},
    {"yValue", &newNode1<NS::YValueFuncExpr, VectExpr>},
    {"zValue", &newNode1<NS::ZValueFuncExpr, VectExpr>},
};

const AxisFunc kAxisFuncs[] = {
    {"transX", 0, false}, {"transY", 1, false}, {"transZ", 2, false},
    {"rotX", 0, true},    {"rotY", 1, true},    {"rotZ", 2, true},
};

template <class T, size_t N>
const T* findFunc(const T (&table)[N], const ZtStr& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == table[i].name)
            return &table[i];
    return nullptr;
}

// Sets the error "<name><suffix>" and returns null.
Expr* failCall(ExprParser& p, const ZtStr& name, const char* suffix)
{
    return fail(p, compose(name.chars(), suffix));
}

// Returns the node after emptying the argument cells, or null with the arguments untouched for the
// caller to delete. The second argument decides the type and the third has to match it.
Expr* buildIf(ExprParser& p, const ZtStr& name, ArgList& args)
{
    if (args.count() != 3)
        return failCall(p, name, " expects three parameters.");
    ScalarExpr* condition = argAt(args, 0)->asScalarExpr();
    if (condition == nullptr)
        return failCall(p, name, " requires the first parameter to be a scalar.");
    Expr* second = argAt(args, 1);
    Expr* third = argAt(args, 2);
    Expr* node = nullptr;
    if (ScalarExpr* s = second->asScalarExpr()) {
        if (ScalarExpr* t = third->asScalarExpr())
            node = new NS::IfScalarFuncExpr(condition, s, t);
    } else if (VectExpr* v = second->asVectExpr()) {
        if (VectExpr* t = third->asVectExpr())
            node = new NS::IfVectFuncExpr(condition, v, t);
    } else if (RotExpr* r = second->asRotExpr()) {
        if (RotExpr* t = third->asRotExpr())
            node = new NS::IfRotFuncExpr(condition, r, t);
    } else {
        return failCall(p, name, " the second and third parameters must be of type scalar, vector or rot.");
    }
    // Reached with a null node only when the second argument had a usable type and the third a
    // different one, as in if(a, 1, [1,2,3]).
    if (node == nullptr)
        return failCall(p, name, " the third parameter type must match the second parameter type.");
    takeArg(args, 0);
    takeArg(args, 1);
    takeArg(args, 2);
    return node;
}

Expr* buildLerp(ExprParser& p, ArgList& args)
{
    if (args.count() != 3)
        return fail(p, "Use lerp(low,high,fraction).");
    Expr* low = argAt(args, 0);
    Expr* high = argAt(args, 1);
    ScalarExpr* fraction = argAt(args, 2)->asScalarExpr();
    Expr* node = nullptr;
    // The ends are matched before the fraction is looked at, so lerp(1, [1,2,3], 0.5) reports
    // invalid types, while lerp(1, 2, [1,2,3]) falls through with a null node and reports the
    // fraction.
    if (low->asScalarExpr() != nullptr && high->asScalarExpr() != nullptr) {
        if (fraction != nullptr)
            node = new LerpExpr<ScalarExpr>(low->asScalarExpr(), high->asScalarExpr(), fraction);
    } else if (low->asVectExpr() != nullptr && high->asVectExpr() != nullptr) {
        if (fraction != nullptr)
            node = new LerpExpr<VectExpr>(low->asVectExpr(), high->asVectExpr(), fraction);
    } else if (low->asRotExpr() != nullptr && high->asRotExpr() != nullptr) {
        if (fraction != nullptr)
            node = new LerpExpr<RotExpr>(low->asRotExpr(), high->asRotExpr(), fraction);
    } else {
        return fail(p, "Invalid parameter types for lerp().");
    }
    if (node == nullptr)
        return fail(p, "Lerp fraction must be a scalar.");
    takeArg(args, 0);
    takeArg(args, 1);
    takeArg(args, 2);
    return node;
}

// One call of a built-in function. A builder answers false when the name is none of its
// functions; otherwise it sets node, or leaves it null after failing the call with the
// name and a message suffix. A node takes its arguments out of their cells.
struct BuiltinCall
{
    ExprParser& p;
    const ZtStr& name;
    ArgList& args;
    // Refers to the caller's variable, so a builder's result arrives there while its return value
    // says only whether the name was recognised.
    Expr*& node;

    int count() const { return args.count(); }
    Expr* arg(int i) const { return argAt(args, i); }
    // Returns true although the call failed: the name was recognised, so the search must stop and
    // the error must stand.
    bool refuse(const char* suffix)
    {
        failCall(p, name, suffix);
        return true;
    }
    // The node, holding the first n arguments.
    bool made(Expr* built, int n)
    {
        node = built;
        for (int i = 0; i < n; ++i)
            takeArg(args, i);
        return true;
    }
};

bool buildScalarFunc1(BuiltinCall& call)
{
    const ScalarFunc1* f = findFunc(kScalarFuncs1, call.name);
    if (f == nullptr)
        return false;
    if (call.count() != 1)
        return call.refuse(" expects one parameter.");
    ScalarExpr* x = call.arg(0)->asScalarExpr();
    if (x == nullptr)
        return call.refuse(" requires a scalar parameter.");
    return call.made(f->make(x), 1);
}

bool buildScalarFunc2(BuiltinCall& call)
{
    const ScalarFunc2* f = findFunc(kScalarFuncs2, call.name);
    if (f == nullptr)
        return false;
    if (call.count() != 2)
        return call.refuse(" expects two parameters.");
    ScalarExpr* a = call.arg(0)->asScalarExpr();
    // The second argument is examined only if the first passed, so a null b covers a wrong type in
    // either place and one check is enough. buildClamp() and buildVectFunc2() use the same chain.
    ScalarExpr* b = a != nullptr ? call.arg(1)->asScalarExpr() : nullptr;
    if (b == nullptr)
        return call.refuse(" requires two scalar parameters.");
    return call.made(f->make(a, b), 2);
}

bool buildClamp(BuiltinCall& call)
{
    if (call.name != "clamp")
        return false;
    if (call.count() != 3)
        return call.refuse(" expects three parameters.");
    ScalarExpr* v = call.arg(0)->asScalarExpr();
    ScalarExpr* lo = v != nullptr ? call.arg(1)->asScalarExpr() : nullptr;
    ScalarExpr* hi = lo != nullptr ? call.arg(2)->asScalarExpr() : nullptr;
    if (hi == nullptr)
        return call.refuse(" requires three scalar parameters.");
    return call.made(new NS::ClampFuncExpr(v, lo, hi), 3);
}

bool buildAbs(BuiltinCall& call)
{
    if (call.name != "abs")
        return false;
    if (call.count() != 1)
        return call.refuse(" expects one parameter.");
    Expr* x = call.arg(0);
    // The node follows the argument's type, so the tests run in turn and the first conversion that
    // succeeds picks it. Kinds with none of the three conversions end in the refusal below.
    if (ScalarExpr* s = x->asScalarExpr())
        return call.made(new NS::AbsFuncExpr(s), 1);
    if (VectExpr* v = x->asVectExpr())
        return call.made(new NS::AbsVectorFuncExpr(v), 1);
    if (RotExpr* r = x->asRotExpr())
        return call.made(new NS::AbsRotFuncExpr(r), 1);
    return call.refuse(" requires a scalar or vector parameter.");
}

bool buildVectFunc2(BuiltinCall& call)
{
    const VectFunc2* f = findFunc(kVectFuncs2, call.name);
    if (f == nullptr)
        return false;
    if (call.count() != 2)
        return call.refuse(" expects two parameters.");
    VectExpr* a = call.arg(0)->asVectExpr();
    VectExpr* b = a != nullptr ? call.arg(1)->asVectExpr() : nullptr;
    if (b == nullptr)
        return call.refuse(" requires two vector parameters.");
    return call.made(f->make(a, b), 2);
}

bool buildVectFunc1(BuiltinCall& call)
{
    const VectFunc1* f = findFunc(kVectFuncs1, call.name);
    if (f == nullptr)
        return false;
    if (call.count() != 1)
        return call.refuse(" expects one parameter.");
    VectExpr* v = call.arg(0)->asVectExpr();
    if (v == nullptr)
        return call.refuse(" requires a vector parameter.");
    return call.made(f->make(v), 1);
}

bool buildRotAxis(BuiltinCall& call)
{
    if (call.name != "rotAxis")
        return false;
    if (call.count() != 1)
        return call.refuse(" expects one parameter.");
    VectExpr* v = call.arg(0)->asVectExpr();
    if (v == nullptr)
        return call.refuse(" requires one vector parameter.");
    return call.made(new NS::RotAxisExpr(v), 1);
}

// transX … transZ and rotX … rotZ: the scalar argument is tested by its kind code.
bool buildAxisFunc(BuiltinCall& call)
{
    const AxisFunc* f = findFunc(kAxisFuncs, call.name);
    if (f == nullptr)
        return false;
    if (call.count() != 1)
        return call.refuse(" expects one parameter.");
    // For "rotY(30)" the row gives axis 1 with rotation set, so a RotFuncExpr is built;
    // "transY(30)" has the same axis but gives a VectFuncExpr.
    Expr* x = call.arg(0);
    if (x->kind() != NS::ScalarKind)
        return call.refuse(" requires a scalar parameter.");
    if (f->rotation)
        return call.made(new NS::RotFuncExpr(f->axis, x->asScalarExpr()), 1);
    return call.made(new NS::VectFuncExpr(f->axis, x->asScalarExpr()), 1);
}

bool buildIfCall(BuiltinCall& call)
{
    if (call.name != "if")
        return false;
    // The node may be null here, with the error already set by buildIf(). Returning true still
    // marks the name as handled, so the scope is not asked for a function called "if".
    call.node = buildIf(call.p, call.name, call.args);
    return true;
}

bool buildLerpCall(BuiltinCall& call)
{
    if (call.name != "lerp")
        return false;
    call.node = buildLerp(call.p, call.args);
    return true;
}

// The built-in functions, a builder for each row of their table.
bool (*const kBuiltinBuilders[])(BuiltinCall&) = {
    buildScalarFunc1, buildScalarFunc2, buildClamp, buildAbs, buildVectFunc2,
    buildVectFunc1, buildRotAxis, buildAxisFunc, buildIfCall, buildLerpCall,
};

// True when name is built in; node is then the call's node, or null with the error set.
// A node takes its arguments out of their cells; the caller deletes what is left.
bool buildBuiltinCall(ExprParser& p, const ZtStr& name, ArgList& args, Expr*& node)
{
    node = nullptr;
    BuiltinCall call{p, name, args, node};
    for (bool (*build)(BuiltinCall&) : kBuiltinBuilders)
        if (build(call))
            return true;
    return false;
}

// A call the scope resolves. When the scope refuses it, its newest message becomes the
// parser's error and the global chain is put back as it was before the call, so that the
// entry adds that message once on top of the earlier ones. The chain has no way to drop
// its newest messages, so a copy taken before the call is assigned back.
Expr* callScopeFunction(ExprParser& p, NS::Scope& scope, const ZtStr& name, ArgList& args)
{
    ZtStatusChain& chain = ZtGlobalStatus();
    const ZtStatusChain before(chain);
    // Remembered so that a message added during the lookup can be told from one that was already
    // there: only a different latest entry is taken as the scope's own explanation.
    const ZtStatus* newestBefore = chain.latest();
    Expr* node = scope.lookupFunction(name.chars(), args);
    if (node != nullptr)
        return node;
    const ZtStatus* newest = chain.latest();
    // A scope may refuse without saying why; the general message then names the function. The text
    // is taken before the chain is assigned back, because newest refers to an entry of the chain
    // as it stands now.
    if (newest != nullptr && newest != newestBefore)
        p.error = newest->message();
    else
        p.error = compose("Unknown function '", name.chars(), "'.");
    chain = before;
    return nullptr;
}

// An argument list under construction, deleted with the arguments it still holds.
struct ArgListDeleter
{
    void operator()(ArgList* args) const
    {
        // The arguments go first, since they are reached through the list. Cells emptied by
        // takeArg() hold null, so expressions that a node has taken over are left alone.
        deleteExprArguments(*args);
        delete args;
    }
};
typedef std::unique_ptr<ArgList, ArgListDeleter> ArgListPtr;

}  // namespace

// ---------------------------------------------------------------------------------------
// Names

const char* tokenKindName(int code)
{
    if (code < 0 || code >= kTokenNameCount)
        return nullptr;
    return kTokenNames[code];
}

const char* exprKindName(int kind)
{
    switch (kind) {
    case NS::VoidKind: return "void";
    case NS::ScalarKind: return "scalar";
    case NS::RotKind: return "rotation";
    case NS::VectKind: return "vector";
    case NS::ScalarPtrKind: return "pointer";
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Tokenizer

ExprParser::ExprParser()
    : text(""), position(0), kind(Tok::None), numberValue(0.0f), identifierStart(0),
      identifierEnd(0), nesting(0), height(0)
{
}

// Keeps the pointer without copying the text, so the text must not be null and must stay alive
// until parsing ends. It finishes by reading the first token, because the grammar functions expect
// the current token to be loaded already.
void ExprParser::start(const char* t)
{
    text = t;
    position = 0;
    kind = Tok::None;
    identifierText = ZtStr();
    error = ZtStr();
    identifierStart = 0;
    identifierEnd = 0;
    nesting = 0;
    height = 0;
    nextToken();
}

namespace {

// An identifier from its first character (a letter, '_' or '\'): letters, digits, ':', '_'
// and '.', a backslash taking the character after it literally (itself when the text ends
// there).
inline void readIdentifierToken(ExprParser& p, const unsigned char* s)
{
    // The start and end are positions in the text, not in the name. For a\-b the name is the three
    // characters a-b, while the span covers four because the backslash counts.
    p.identifierStart = p.position;
    std::string name;
    for (;;) {
        const unsigned char ch = s[p.position];
        if (ch == '\\') {
            const unsigned char escaped = s[p.position + 1];
            // Checked before stepping over two characters, so a backslash at the very end cannot
            // carry the position past the terminator.
            if (isEnd(escaped)) {
                name.push_back('\\');
                ++p.position;
            } else {
                name.push_back(static_cast<char>(escaped));
                // The escaped character skips the test below, which is how a name can contain a
                // space or an operator sign. Without the backslash that character would end the
                // identifier.
                p.position += 2;
            }
        } else if (!isEnd(ch) && (ZtIsLocaleAlpha(ch) || ZtIsDigitByte(ch) || ch == ':' || ch == '_' || ch == '.')) {
            name.push_back(static_cast<char>(ch));
            ++p.position;
        } else {
            break;
        }
    }
    p.identifierEnd = p.position;
    p.identifierText = ZtStr(name.c_str(), static_cast<int>(name.size()));
    p.kind = Tok::Identifier;
}

// The digits of a fraction or an exponent, at least one; false after the message (the
// kind is then an invalid symbol and the position stays on the character that is not one).
inline bool readRequiredDigits(ExprParser& p, const unsigned char* s, const char* message)
{
    if (!ZtIsDigitByte(s[p.position])) {
        ZtError("%s", message);
        p.kind = Tok::InvalidSymbol;
        return false;
    }
    // Reached only after the check above has seen one digit, so "1." and "2e+" fail while "1.0"
    // and "2e+1" pass.
    while (ZtIsDigitByte(s[p.position]))
        ++p.position;
    return true;
}

// A number from its first digit or '.': digits, a fraction, an exponent; no sign.
inline void readNumberToken(ExprParser& p, const unsigned char* s)
{
    const int first = p.position;
    // May consume nothing, as for ".5", which starts at the point; the fraction then has to supply
    // a digit. A sign is never part of the number: "-2" arrives as a minus token followed by 2,
    // and parseUnaryExpr() joins them.
    while (ZtIsDigitByte(s[p.position]))
        ++p.position;
    if (s[p.position] == '.') {
        ++p.position;
        if (!readRequiredDigits(p, s, "No digit following '.' in number"))
            return;
    }
    if (s[p.position] == 'e' || s[p.position] == 'E') {
        ++p.position;
        if (s[p.position] == '+' || s[p.position] == '-')
            ++p.position;
        if (!readRequiredDigits(p, s, "No exponent given in number"))
            return;
    }
    // Copies exactly the scanned characters, so the conversion cannot read further than the
    // tokenizer did. For "1.5e-3*x" it is given "1.5e-3" and the next token starts at the '*'.
    const std::string digits(p.text + first, static_cast<size_t>(p.position - first));
    p.numberValue = static_cast<float>(ZtClassicStrtod(digits.c_str(), nullptr));
    p.kind = Tok::Number;
}

// An operator or punctuation token from its first character c (not the end), or an
// invalid symbol.
inline void readOperatorToken(ExprParser& p, const unsigned char* s, unsigned char c)
{
    const unsigned char next = s[p.position + 1];   // c is not the end, so this is in the text
    // One character of lookahead makes the longest match win: "<=" is one token, while in "a=-1"
    // the '=' is followed by '-' and stands alone.
    const bool withEqual = next == '=';
    switch (c) {
    case '!':
        if (withEqual) {
            p.kind = Tok::NotEqual;
            p.position += 2;
        } else {
            ZtError("Unknown operator '!'.");
            p.kind = Tok::Exclamation;
            p.position += 1;
        }
        return;
    case '=': p.kind = withEqual ? Tok::EqualEqual : Tok::Assign; break;
    case '<': p.kind = withEqual ? Tok::LessEqual : Tok::Less; break;
    case '>': p.kind = withEqual ? Tok::GreaterEqual : Tok::Greater; break;
    case '+': p.kind = withEqual ? Tok::PlusAssign : Tok::Plus; break;
    case '-': p.kind = withEqual ? Tok::MinusAssign : Tok::Minus; break;
    case '*': p.kind = withEqual ? Tok::StarAssign : Tok::Star; break;
    case '/': p.kind = withEqual ? Tok::SlashAssign : Tok::Slash; break;
    case '(': p.kind = Tok::LeftParen; p.position += 1; return;
    case ')': p.kind = Tok::RightParen; p.position += 1; return;
    case '[': p.kind = Tok::LeftBracket; p.position += 1; return;
    case ']': p.kind = Tok::RightBracket; p.position += 1; return;
    case ',': p.kind = Tok::Comma; p.position += 1; return;
    case ';': p.kind = Tok::Semicolon; p.position += 1; return;
    case '&': p.kind = Tok::Ampersand; p.position += 1; return;
    default: {
        const char symbol[2] = {static_cast<char>(c), '\0'};
        ZtError(compose("Symbol '", symbol, "' is invalid."));
        p.kind = Tok::InvalidSymbol;
        p.position += 1;
        return;
    }
    }
    // Only the cases that break arrive here; the single-character tokens advance by one and
    // return, so that "(=" is not swallowed as a pair.
    p.position += withEqual ? 2 : 1;   // the operators that may take a '='
}

}  // namespace

void ExprParser::nextToken()
{
    // Cleared for each token, so a grammar function that needs a name has to copy it before moving
    // on.
    identifierText = ZtStr();
    // Read as unsigned so that a byte of 0xFF compares equal to the end mark and bytes above 127
    // do not reach the character tests as negative numbers.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (s[position] == ' ' || s[position] == '\n')
        ++position;
    const unsigned char c = s[position];
    if (isEnd(c))
        kind = Tok::End;
    else if (ZtIsLocaleAlpha(c) || c == '_' || c == '\\')
        readIdentifierToken(*this, s);
    else if (ZtIsDigitByte(c) || c == '.')
        readNumberToken(*this, s);
    else
        readOperatorToken(*this, s, c);
}

// Checks the current token without consuming it. For "a b" the parse of a stops at b, and the
// caller's check gives "Expecting end of expression, but found identifier."
bool ExprParser::expect(ExprTokenKind wanted)
{
    if (kind == wanted)
        return true;
    error = compose("Expecting ", nameOrEmpty(tokenKindName(static_cast<int>(wanted))), ", but found ",
                    nameOrEmpty(tokenKindName(static_cast<int>(kind))), ".\n");
    return false;
}

// ---------------------------------------------------------------------------------------
// Grammar

Expr* parseSingleExpr(ExprParser& p, NS::Scope& scope)
{
    // Starts at the operator level, so a leading "let" is not treated as a definition here; inside
    // parentheses it is, because parsePrimaryExpr() then goes through makeNewLetExpr(). An
    // assignment comes back as a NamedExpr for parseTypedExpr() to refuse.
    ExprPtr e(parseBinaryExpr(p, scope, 3));
    if (e == nullptr || !p.expect(Tok::End))
        return nullptr;
    return e.release();
}

NS::ExprListExpr* parseStatementList(ExprParser& p, NS::Scope& scope)
{
    // Built in a loop, link by link, in the order written.
    std::unique_ptr<NS::ExprListExpr> head;
    // Points at the last link for appending, while head owns the whole chain. A failure in a later
    // statement therefore frees the earlier ones too.
    NS::ExprListExpr* tail = nullptr;
    for (;;) {
        Expr* statement = makeNewLetExpr(p, scope);
        if (statement == nullptr)
            return nullptr;
        NS::ExprListExpr* link = new NS::ExprListExpr(statement, nullptr);
        if (tail == nullptr)
            head.reset(link);
        else
            tail->setRest(link);
        tail = link;
        // A semicolon separates statements and does not end them: after "a = 1;" the loop asks for
        // another statement, meets the end of the text and fails. Empty text fails the same way.
        if (p.kind == Tok::Semicolon) {
            p.nextToken();
            continue;
        }
        if (!p.expect(Tok::End))
            return nullptr;
        return head.release();
    }
}

// Parses one statement: a let with its body, or else an assignment or plain expression. The body
// is again a single statement, so in "let a = 1; a; b" the let ends after the second a, and b is
// parsed as the next statement without seeing a.
Expr* makeNewLetExpr(ExprParser& p, NS::Scope& scope)
{
    NestingGuard guard(p);
    if (guard.tooDeep())
        return nullptr;
    if (p.kind != Tok::Identifier || p.identifierText != "let")
        return parseAssignment(p, scope);

    // Deciding whether "let" starts a definition needs the token after it. The position is kept so
    // the parser can step back, as it must for "let = 5" or "let + 1".
    const int afterLet = p.position;
    p.nextToken();
    if (p.kind != Tok::Identifier) {
        // Not a definition: "let" is an ordinary name.
        p.position = afterLet;
        // nextToken() has cleared the name, so it is put back by hand. The identifier's start and
        // end still describe "let", because the token read since was not an identifier.
        p.identifierText = ZtStr("let");
        p.kind = Tok::Identifier;
        return parseAssignment(p, scope);
    }

    // Copied now because the next nextToken() clears identifierText.
    const ZtStr name = p.identifierText;
    if (name == "let")
        return fail(p, "'let' is not a valid variable name.");
    p.nextToken();
    if (p.kind != Tok::Assign)
        return fail(p, "Missing = after variable.");
    p.nextToken();
    ExprPtr initializer(parseBinaryExpr(p, scope, 3));
    if (initializer == nullptr)
        return nullptr;
    // Saved before the body is parsed, which overwrites p.height.
    const int initializerHeight = p.height;
    if (p.kind != Tok::Semicolon)
        return fail(p, "Missing semicolon after initializer.");
    p.nextToken();

    // Declared before the body so that it is destroyed after it: the body's references point at
    // the variable inside the definition, and an early return must not delete that first.
    std::unique_ptr<NS::LetDefinition> definition;
    switch (initializer->kind()) {
    case NS::ScalarKind: definition.reset(new ScalarLetDefinition(name, initializer.release()->asScalarExpr())); break;
    case NS::RotKind: definition.reset(new RotLetDefinition(name, initializer.release()->asRotExpr())); break;
    case NS::VectKind: definition.reset(new VectLetDefinition(name, initializer.release()->asVectExpr())); break;
    case NS::VoidKind: return fail(p, "Can't have void variables.");
    default: return fail(p, "Can't have pointer variables.");
    }

    // The body sees the new name; the initializer above saw only the enclosing scopes.
    LetScope letScope(&scope, definition.get());
    ExprPtr body(makeNewLetExpr(p, letScope));
    if (body == nullptr)
        return nullptr;
    const int bodyHeight = p.height;

    ExprPtr let;
    switch (body->kind()) {
    case NS::VoidKind: let.reset(new VoidLetExpr(definition.get(), body->asVoidExpr())); break;
    case NS::ScalarKind: let.reset(new ScalarLetExpr(definition.get(), body->asScalarExpr())); break;
    case NS::RotKind: let.reset(new RotLetExpr(definition.get(), body->asRotExpr())); break;
    case NS::VectKind:
        if (body->asVectExpr() != nullptr)
            let.reset(new VectLetExpr(definition.get(), body->asVectExpr()));
        break;
    default:
        return fail(p, "Can't use a pointer expression with let");
    }
    // The definition and body are still held by their own pointers here, and are released only
    // once a let node exists to own them.
    if (let == nullptr)
        return fail(p, "makeNewLetExpr: Internal error");
    definition.release();   // the let expression owns the definition and the body now
    body.release();
    // The extra 1 for the initializer counts the definition that sits between it and the let node.
    // For "let a = 1; a + 2" the initializer has height 1 and the body 2, so the result is 1 +
    // max(2, 2) = 3.
    if (!setHeight(p, 1 + maxOf(bodyHeight, initializerHeight + 1)))
        return nullptr;
    return let.release();
}

Expr* parseAssignment(ExprParser& p, NS::Scope& scope)
{
    ExprPtr e(parseBinaryExpr(p, scope, 3));
    if (e == nullptr)
        return nullptr;
    NS::NamedExpr* named = e->asNamedExpr();
    // Anything not of the form name = value is already complete and is passed through with its
    // height unchanged.
    if (named == nullptr)
        return e.release();

    // Parsing produces "name = value" as a NamedExpr, because the same form is also used for
    // arguments. Only here, as a statement, is the name looked up and made into an assignment. The
    // name is copied since the named node is deleted below.
    const ZtStr name = named->name();
    ExprPtr target(scope.lookupVariable(name.chars()));
    if (target == nullptr)
        return fail(p, compose("Unknown variable '", name.chars(), "'."));
    // Taking the value out first lets the named shell be deleted without it.
    ExprPtr value(named->takeValue());
    e.reset();
    if (target->isConstant())
        return fail(p, "Cannot assign to a constant.");

    const int targetKind = target->kind();
    const int valueKind = value->kind();
    Expr* node = nullptr;
    // No conversion takes place: both kinds must agree and the target must be a real variable of
    // that kind. A pointer value matches no branch and ends in the message below.
    if (targetKind == valueKind) {
        if (targetKind == NS::ScalarKind && target->asScalarVarExpr() != nullptr)
            node = new NS::ScalarAssignmentExpr(target->asScalarVarExpr(), value->asScalarExpr());
        else if (targetKind == NS::RotKind && target->asRotVarExpr() != nullptr)
            node = new NS::RotAssignmentExpr(target->asRotVarExpr(), value->asRotExpr());
        else if (targetKind == NS::VectKind && target->asVectVarExpr() != nullptr)
            node = new NS::VectAssignmentExpr(target->asVectVarExpr(), value->asVectExpr());
    }
    if (node == nullptr)
        return fail(p, compose("Cannot assign a ", nameOrEmpty(exprKindName(valueKind)), " value to a ",
                               nameOrEmpty(exprKindName(targetKind)), " variable."));
    target.release();   // the assignment owns both now
    value.release();
    // The named expression's height already counted one node above the value.
    return node;
}

// Climbs precedence by calling itself one level lower for each operand; level 0 is the unary
// level. For "1 + 2 * 3" the level 2 loop takes 1, and its right operand comes from level 1 as the
// finished product 2 * 3.
Expr* parseBinaryExpr(ExprParser& p, NS::Scope& scope, int level)
{
    if (level <= 0)
        return parseUnaryExpr(p, scope);
    ExprPtr left(parseBinaryExpr(p, scope, level - 1));
    if (left == nullptr)
        return nullptr;
    // Kept in a local because parsing the right operand overwrites p.height.
    int leftHeight = p.height;
    // Looping instead of recursing on the right makes operators group to the left: "8 - 3 - 2"
    // becomes (8 - 3) - 2 = 3.
    while (isLevelOperator(level, p.kind)) {
        const Tok op = p.kind;
        p.nextToken();
        ExprPtr right(parseBinaryExpr(p, scope, level - 1));
        if (right == nullptr)
            return nullptr;
        // In "1 + 2 * 3" the left side has height 1 and the product 2, so the sum gets 1 + 2 = 3.
        // The limit is checked before the node is built, while both operands are still held
        // separately.
        const int height = 1 + maxOf(leftHeight, p.height);
        if (!setHeight(p, height))
            return nullptr;
        // The moves empty left before combine() runs, so the reset has no old node to delete. The
        // previous tree is now inside the new node, or already freed on failure.
        left.reset(combine(p, op, std::move(left), std::move(right)));
        if (left == nullptr)
            return nullptr;
        leftHeight = height;
    }
    p.height = leftHeight;
    return left.release();
}

// Signs bind tighter than the binary operators, so "-2 * 3" negates the 2 first. Nested
// parentheses, brackets and calls all come back through this function, so its guard limits them as
// well; "(1)" as a statement reaches level 4, two for the statement and two for the parentheses.
Expr* parseUnaryExpr(ExprParser& p, NS::Scope& scope)
{
    NestingGuard guard(p);
    if (guard.tooDeep())
        return nullptr;
    switch (p.kind) {
    case Tok::Plus:
        p.nextToken();
        return parseUnaryExpr(p, scope);   // builds no node, accepts every kind
    case Tok::Minus: {
        p.nextToken();
        ExprPtr e(parseUnaryExpr(p, scope));
        if (e == nullptr || !setHeight(p, p.height + 1))
            return nullptr;
        switch (e->kind()) {
        // release() happens only in a branch that has a node to build; in the default branch e
        // still owns the operand and deletes it.
        case NS::ScalarKind: return new NS::ScalarNegateExpr(e.release()->asScalarExpr());
        case NS::RotKind: return new NS::RotNegateExpr(e.release()->asRotExpr());
        case NS::VectKind: return new NS::VectNegateExpr(e.release()->asVectExpr());
        default: return fail(p, compose("Cannot negate a ", nameOrEmpty(exprKindName(e->kind())), "."));
        }
    }
    case Tok::Ampersand: {
        p.nextToken();
        ExprPtr e(parseUnaryExpr(p, scope));
        if (e == nullptr)
            return nullptr;
        // Only a direct reference to a variable has an address, so "&x" is accepted and "&(x + 1)"
        // is not.
        NS::ScalarVarRefExpr* reference = e->asScalarVarRefExpr();
        if (reference == nullptr)
            return fail(p, "Operand for & must be a scalar variable.");
        if (!setHeight(p, p.height + 1))
            return nullptr;
        e.release();   // the address node owns the reference
        return new NS::ScalarAddrExpr(reference);
    }
    default:
        return parsePrimaryExpr(p, scope);
    }
}

// Parses an operand and leaves the current token just after it. The parenthesised form adds no
// node and keeps the height of what it encloses.
Expr* parsePrimaryExpr(ExprParser& p, NS::Scope& scope)
{
    switch (p.kind) {
    case Tok::Number: {
        Expr* e = new NS::ScalarConstantExpr(p.numberValue);
        p.nextToken();
        p.height = 1;
        return e;
    }
    case Tok::LeftParen: {
        p.nextToken();
        // A whole statement may stand in parentheses, so a let or an assignment can be used within
        // a larger expression, as in "(let a = 2; a * a) + 1".
        ExprPtr statement(makeNewLetExpr(p, scope));
        if (statement == nullptr)
            return nullptr;
        const int height = p.height;
        if (p.kind != Tok::RightParen)
            return fail(p, "Unmatched '('.");
        p.nextToken();
        p.height = height;
        return statement.release();
    }
    case Tok::LeftBracket: {
        p.nextToken();
        ArgListPtr args(parseArgumentList(p, scope));
        if (args == nullptr)
            return nullptr;
        // One more than the tallest component: [1,2,3] has height 2. It is read before the checks
        // and set only once the components prove to be scalars.
        const int height = p.height + 1;
        if (p.kind != Tok::RightBracket)
            return fail(p, "Missing ']'.");
        p.nextToken();
        if (args->count() != 3)
            return fail(p, "Vector must have three components.");
        ScalarExpr* x = argAt(*args, 0)->asScalarExpr();
        ScalarExpr* y = argAt(*args, 1)->asScalarExpr();
        ScalarExpr* z = argAt(*args, 2)->asScalarExpr();
        if (x == nullptr || y == nullptr || z == nullptr)
            return fail(p, "All vector components must be scalars.");
        if (!setHeight(p, height))
            return nullptr;
        Expr* node = new NS::VectTripleExpr(x, y, z);
        // The triple owns its components from here on, so the cells are emptied before args goes
        // out of scope and deletes what it still holds.
        takeArg(*args, 0);
        takeArg(*args, 1);
        takeArg(*args, 2);
        p.height = height;
        return node;
    }
    case Tok::Identifier: {
        // Copied because reading the next token clears it, and that token decides what the name
        // means: '=' makes a named value, '(' a call, anything else a variable.
        const ZtStr name = p.identifierText;
        p.nextToken();
        if (p.kind == Tok::Assign) {
            p.nextToken();
            // The value extends as far as the operators reach, so "a = 1 + 2" names 3 and not 1.
            // The name itself is not looked up here, which lets a function receive it as the name
            // of an argument.
            ExprPtr value(parseBinaryExpr(p, scope, 3));
            if (value == nullptr || !setHeight(p, p.height + 1))
                return nullptr;
            switch (value->kind()) {
            case NS::ScalarKind: return new NS::NamedScalarExpr(name, value.release()->asScalarExpr());
            case NS::RotKind: return new NS::NamedRotExpr(name, value.release()->asRotExpr());
            case NS::VectKind: return new NS::NamedVectExpr(name, value.release()->asVectExpr());
            case NS::ScalarPtrKind: return new NS::NamedScalarPtrExpr(name, value.release()->asScalarPtrExpr());
            default: return fail(p, "Cannot use a void expression as a value.");
            }
        }
        if (p.kind == Tok::LeftParen) {
            p.nextToken();
            ArgListPtr args(parseArgumentList(p, scope));
            if (args == nullptr)
                return nullptr;
            // One above the tallest argument; for a call without arguments parseArgumentList()
            // gives 0, so the call has height 1.
            const int height = p.height + 1;
            if (p.kind != Tok::RightParen)
                return fail(p, "Missing ')'.");
            p.nextToken();
            Expr* found = nullptr;
            if (!buildBuiltinCall(p, name, *args, found))
                found = callScopeFunction(p, scope, name, *args);
            ExprPtr node(found);
            // Deletes the arguments the call did not take, whether it succeeded or not. The node
            // is already held, so a failed height check below deletes it too.
            args.reset();
            if (node != nullptr && !setHeight(p, height))
                return nullptr;
            return node.release();
        }
        Expr* variable = scope.lookupVariable(name.chars());
        if (variable == nullptr)
            return fail(p, compose("Unknown variable '", name.chars(), "'."));
        p.height = 1;
        return variable;
    }
    default:
        return fail(p, compose("Unexpected '", nameOrEmpty(tokenKindName(static_cast<int>(p.kind))), "'."));
    }
}

// Serves both calls and vectors, so it stops at whatever token follows the last argument and
// leaves the caller to check for the right closing sign: "f(1]" is refused there. The height it
// reports is that of the tallest argument, 0 for an empty list.
ArgList* parseArgumentList(ExprParser& p, NS::Scope& scope)
{
    ArgListPtr args(new ArgList);
    int height = 0;
    if (p.kind == Tok::RightParen || p.kind == Tok::RightBracket) {
        p.height = height;
        return args.release();
    }
    for (;;) {
        // Uses the operator level and not parseAssignment(), so "f(x = 1)" passes a NamedExpr on
        // and does not assign to a variable x.
        Expr* e = parseBinaryExpr(p, scope, 3);
        if (e == nullptr)
            return nullptr;
        height = maxOf(height, p.height);
        // Appended at once, so the list owns the argument before the next one can fail.
        args->append(e);
        if (p.kind != Tok::Comma) {
            p.height = height;
            return args.release();
        }
        // A comma demands another argument, so "f(1,)" fails when the parser meets the closing
        // parenthesis.
        p.nextToken();
    }
}

// ---------------------------------------------------------------------------------------
// Entries

ExprProgram* parseExprProgram(const char* text, NS::Scope& scope)
{
    ExprParser p;
    p.start(text);
    NS::ExprListExpr* statements = parseStatementList(p, scope);
    if (statements == nullptr) {
        ZtError(p.error);
        return nullptr;
    }
    return new ExprProgram(statements, ZtStr(text));
}

namespace {

// One expression of the wanted kind, or null with the message in the global chain.
Expr* parseTypedExpr(const char* text, NS::Scope& scope, int wantedKind, const char* kindMessage)
{
    ExprParser p;
    p.start(text);
    ExprPtr e(parseSingleExpr(p, scope));
    if (e == nullptr) {
        ZtError(p.error);
        return nullptr;
    }
    // Tested before the kind, so "a = 1" is reported as an assignment whatever kind its value has.
    // A single typed expression is parsed without parseAssignment(), which is why the named node
    // is still there to be found.
    if (e->asNamedExpr() != nullptr) {
        e.reset();
        ZtError("Unexpected assignment.");
        return nullptr;
    }
    if (e->kind() != wantedKind) {
        e.reset();
        ZtError("%s", kindMessage);
        return nullptr;
    }
    return e.release();
}

}  // namespace

// Like its three siblings, returns null after a reported failure, and otherwise a tree that the
// caller must delete. The kind was checked before the conversion, so a syntactically valid vector
// such as "[1,2,3]" fails here with the kind message.
ScalarExpr* parseScalarExpr(const char* text, NS::Scope& scope)
{
    Expr* e = parseTypedExpr(text, scope, NS::ScalarKind, "Scalar expression expected.");
    return e != nullptr ? e->asScalarExpr() : nullptr;
}

VectExpr* parseVectExpr(const char* text, NS::Scope& scope)
{
    Expr* e = parseTypedExpr(text, scope, NS::VectKind, "Vector expression expected.");
    return e != nullptr ? e->asVectExpr() : nullptr;
}

RotExpr* parseRotExpr(const char* text, NS::Scope& scope)
{
    Expr* e = parseTypedExpr(text, scope, NS::RotKind, "Rotation expression expected.");
    return e != nullptr ? e->asRotExpr() : nullptr;
}

VoidExpr* parseVoidExpr(const char* text, NS::Scope& scope)
{
    Expr* e = parseTypedExpr(text, scope, NS::VoidKind, "Void expression expected.");
    return e != nullptr ? e->asVoidExpr() : nullptr;
}
