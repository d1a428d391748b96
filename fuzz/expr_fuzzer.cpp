// Fuzz target of the expression language: the tokenizer and parser through every entry
// point, the evaluation of whatever parses (in a scope with a few variables of each
// kind), and the escaping of names.
//
// Checked: a typed entry returns a node of its kind; a refused text leaves an error in the
// global chain; when every tree is gone no variable is still referenced; unescaping an
// escaped name gives the name back, and the escaped name parses as that one variable.
//
// Known exclusion, skipped on purpose: a name holding the byte 0xFF cannot be written as
// an identifier, since the tokenizer takes that byte for the end of the text.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "ZtExprName.h"
#include "ZtExprNamespace.h"
#include "ZtExprParser.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "fuzz_support.h"

namespace {

typedef ZtExprNamespace NS;

class FuzzScalarVar : public NS::ScalarVar
{
public:
    explicit FuzzScalarVar(float v) : value_(v) {}
    float value() const override { return value_; }
    void setValue(float v) override { value_ = v; }

private:
    float value_;
};

class FuzzVectVar : public NS::VectVar
{
public:
    explicit FuzzVectVar(const ZtPoint& v) : value_(v) {}
    const ZtPoint& value() const override { return value_; }
    void setValue(const ZtPoint& v) override { value_ = v; }

private:
    ZtPoint value_;
};

class FuzzRotVar : public NS::RotVar
{
public:
    explicit FuzzRotVar(const ZtMatrix3& v) : value_(v) {}
    const ZtMatrix3& value() const override { return value_; }
    void setValue(const ZtMatrix3& v) override { value_ = v; }

private:
    ZtMatrix3 value_;
};

// Scalars a, b, x, zero; vectors p, v; rotations R, M; then the base scope ("pi").
class FuzzScope : public NS::Scope
{
public:
    FuzzScope()
        : a(1.5f), b(-2.0f), x(0.0f), zero(0.0f), p(ZtPoint(1, 2, 3)), v(ZtPoint(0, 0, 0)),
          R(ZtMatrix3(ZtPoint(0, 1, 0), ZtPoint(-1, 0, 0), ZtPoint(0, 0, 1))), M(ZtMatrix3())
    {
    }

    NS::Expr* lookupVariable(const char* name) override
    {
        const std::string n(name);
        if (n == "a")
            return new NS::ScalarVarRefExpr(name, &a);
        if (n == "b")
            return new NS::ScalarVarRefExpr(name, &b);
        if (n == "x")
            return new NS::ScalarVarRefExpr(name, &x);
        if (n == "zero")
            return new NS::ScalarVarRefExpr(name, &zero);
        if (n == "p")
            return new NS::VectVarRefExpr(name, &p);
        if (n == "v")
            return new NS::VectVarRefExpr(name, &v);
        if (n == "R")
            return new NS::RotVarRefExpr(name, &R);
        if (n == "M")
            return new NS::RotVarRefExpr(name, &M);
        return Scope::lookupVariable(name);
    }

    void checkReleased() const
    {
        const NS::Variable* all[] = {&a, &b, &x, &zero, &p, &v, &R, &M};
        for (const NS::Variable* variable : all)
            fuzzCheck(variable->refCount == 0 && variable->addressCount == 0,
                      "a variable is still referenced after its trees were deleted");
    }

    FuzzScalarVar a, b, x, zero;
    FuzzVectVar p, v;
    FuzzRotVar R, M;
};

// Any name is a scalar variable of that name.
class AnyNameScope : public NS::Scope
{
public:
    AnyNameScope() : variable(0.0f) {}
    NS::Expr* lookupVariable(const char* name) override
    {
        return new NS::ScalarVarRefExpr(name, &variable);
    }
    FuzzScalarVar variable;
};

void checkRefused(bool parsed)
{
    if (!parsed)
        fuzzCheck(ZtLastStatusIsError(), "a refused expression without an error");
    ZtGlobalStatus().clear();
}

void parseAndEvaluate(const char* text)
{
    FuzzScope scope;
    {
        std::unique_ptr<ExprProgram> program(parseExprProgram(text, scope));
        checkRefused(program != nullptr);
        if (program && program->statements)
            program->statements->evaluate();
    }
    {
        std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr(text, scope));
        checkRefused(e != nullptr);
        if (e) {
            fuzzCheck(e->kind() == NS::ScalarKind, "a scalar entry gave another kind");
            e->evaluate();
        }
    }
    {
        std::unique_ptr<NS::VectExpr> e(parseVectExpr(text, scope));
        checkRefused(e != nullptr);
        if (e) {
            fuzzCheck(e->kind() == NS::VectKind, "a vector entry gave another kind");
            ZtPoint out;
            e->evaluate(out);
        }
    }
    {
        std::unique_ptr<NS::RotExpr> e(parseRotExpr(text, scope));
        checkRefused(e != nullptr);
        if (e) {
            fuzzCheck(e->kind() == NS::RotKind, "a rotation entry gave another kind");
            ZtMatrix3 out;
            e->evaluate(out);
        }
    }
    {
        std::unique_ptr<NS::VoidExpr> e(parseVoidExpr(text, scope));
        checkRefused(e != nullptr);
        if (e) {
            fuzzCheck(e->kind() == NS::VoidKind, "a statement entry gave another kind");
            e->evaluate();
        }
    }
    scope.checkReleased();
}

void checkNameEscapes(const std::string& name)
{
    if (name.empty())
        return;
    ZtStr escaped = escapeExprName(name.c_str());
    ZtStr unescaped = unescapeExprName(escaped.chars());
    fuzzCheckEqual(name, unescaped.chars(), "unescape(escape(name)) is not the name");
    if (name.find('\xff') != std::string::npos)
        return;

    AnyNameScope scope;
    {
        std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr(escaped.chars(), scope));
        if (!e)
            fuzzFail("an escaped name does not parse", name, escaped.chars());
        NS::ScalarVarRefExpr* reference = e->asScalarVarRefExpr();
        if (!reference)
            fuzzFail("an escaped name parses as more than a variable", name, escaped.chars());
        fuzzCheckEqual(name, reference->name().chars(), "an escaped name parses as another name");
    }
    ZtGlobalStatus().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::string text = fuzzCString(data, size);
    parseAndEvaluate(text.c_str());
    checkNameEscapes(text);
    return 0;
}
