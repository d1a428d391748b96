/*
 * Supplies the default behaviour and the memory handling of the expression tree. The base nodes
 * answer null to the cast queries and subclasses override the ones that fit, so code holding a
 * plain Expr asks for a typed view and then calls that type's evaluate. Reference and address
 * nodes keep counts in the variables they point to, which must therefore outlive them. Named
 * expressions and statement lists forward evaluation to the nodes they own, and the base scope
 * turns names into new nodes while parsing.
 */
#include "ZtExprNamespace.h"

#include <cstring>

#include "ZtSStream.h"
#include "ZtStatus.h"

typedef ZtExprNamespace NS;

namespace {

// The float nearest to pi.
const float kPi = 3.14159274f;

}  // namespace

void deleteExprArguments(ZtExprNamespace::ArgList& args)
{
    while (args.count() != 0) {
        // Removing the last node shrinks the count, which ends the loop. The list hands back the
        // heap cell, not the expression, so there are two things to free.
        NS::Expr** held = static_cast<NS::Expr**>(args.remove(args.lastNode()));
        // A cell set to null by a function node that kept the argument makes this a no-op, so the
        // argument is not deleted twice.
        delete *held;
        delete held;
    }
}

// --- Expr ------------------------------------------------------------------------------

NS::Expr::~Expr() {}

// The answer is about the node itself, not its operands: for x + 1 the reference to x says false,
// but the add node still says true.
bool NS::Expr::isConstant() const { return true; }
const char* NS::Expr::opName() const { return nullptr; }
NS::Expr* NS::Expr::operand() const { return nullptr; }
NS::Expr* NS::Expr::leftOperand() const { return nullptr; }
NS::Expr* NS::Expr::rightOperand() const { return nullptr; }

// VarExpr and NamedExpr do not derive from Expr, so these two queries also adjust the pointer to
// the second base. An Expr pointer must not be cast to them directly.
NS::VarExpr* NS::Expr::asVarExpr() { return nullptr; }
NS::VoidExpr* NS::Expr::asVoidExpr() { return nullptr; }
NS::NamedExpr* NS::Expr::asNamedExpr() { return nullptr; }
NS::ScalarExpr* NS::Expr::asScalarExpr() { return nullptr; }
NS::RotExpr* NS::Expr::asRotExpr() { return nullptr; }
NS::VectExpr* NS::Expr::asVectExpr() { return nullptr; }
NS::ScalarPtrExpr* NS::Expr::asScalarPtrExpr() { return nullptr; }
NS::ScalarVarExpr* NS::Expr::asScalarVarExpr() { return nullptr; }
NS::ScalarVarRefExpr* NS::Expr::asScalarVarRefExpr() { return nullptr; }
NS::RotVarExpr* NS::Expr::asRotVarExpr() { return nullptr; }
NS::RotVarRefExpr* NS::Expr::asRotVarRefExpr() { return nullptr; }
NS::VectVarExpr* NS::Expr::asVectVarExpr() { return nullptr; }
NS::VectVarRefExpr* NS::Expr::asVectVarRefExpr() { return nullptr; }
NS::ScalarConstantExpr* NS::Expr::asScalarConstantExpr() { return nullptr; }
NS::RotAssignmentExpr* NS::Expr::asRotAssignmentExpr() { return nullptr; }
NS::ScalarAssignmentExpr* NS::Expr::asScalarAssignmentExpr() { return nullptr; }
NS::VectAssignmentExpr* NS::Expr::asVectAssignmentExpr() { return nullptr; }

// Declared on VectExpr rather than Expr, so a caller holding an Expr has to go through asVectExpr
// first.
NS::NamedVectExpr* NS::VectExpr::asNamedVectExpr() { return nullptr; }

// --- Variables -------------------------------------------------------------------------

NS::Variable::~Variable() {}
NS::ScalarVar* NS::Variable::asScalarVar() { return nullptr; }
NS::RotVar* NS::Variable::asRotVar() { return nullptr; }
NS::VectVar* NS::Variable::asVectVar() { return nullptr; }

// --- Leaves and variable expressions ---------------------------------------------------

float NS::ScalarConstantExpr::evaluate() { return value_; }

NS::VarExpr::~VarExpr() {}

bool NS::ScalarVarExpr::isConstant() const { return false; }
bool NS::RotVarExpr::isConstant() const { return false; }
bool NS::VectVarExpr::isConstant() const { return false; }

NS::ScalarVarRefExpr::ScalarVarRefExpr(const ZtStr& name, ScalarVar* variable)
    : ScalarVarExpr(name), variable_(variable)
{
    // The variable must not be null here; unlike ScalarAddrExpr, the reference nodes do not test
    // for it.
    ++variable_->refCount;
}

NS::ScalarVarRefExpr::~ScalarVarRefExpr() { --variable_->refCount; }
float NS::ScalarVarRefExpr::evaluate() { return variable_->value(); }
void NS::ScalarVarRefExpr::setValue(float v) { variable_->setValue(v); }

NS::RotVarRefExpr::RotVarRefExpr(const ZtStr& name, RotVar* variable)
    : RotVarExpr(name), variable_(variable)
{
    ++variable_->refCount;
}

NS::RotVarRefExpr::~RotVarRefExpr() { --variable_->refCount; }
void NS::RotVarRefExpr::evaluate(ZtMatrix3& out) { out = variable_->value(); }
void NS::RotVarRefExpr::setValue(const ZtMatrix3& v) { variable_->setValue(v); }

NS::VectVarRefExpr::VectVarRefExpr(const ZtStr& name, VectVar* variable)
    : VectVarExpr(name), variable_(variable)
{
    ++variable_->refCount;
}

NS::VectVarRefExpr::~VectVarRefExpr() { --variable_->refCount; }
void NS::VectVarRefExpr::evaluate(ZtPoint& out) { out = variable_->value(); }
void NS::VectVarRefExpr::setValue(const ZtPoint& v) { variable_->setValue(v); }

NS::ScalarAddrExpr::ScalarAddrExpr(ScalarVarRefExpr* reference) : reference_(reference)
{
    if (reference_ != nullptr && reference_->variable() != nullptr)
        ++reference_->variable()->addressCount;
}

NS::ScalarAddrExpr::~ScalarAddrExpr()
{
    // The count must drop before the reference is deleted, because the variable is reached through
    // it. Deleting the reference then lowers refCount as well: one "&x" holds 1 in each count.
    if (reference_ != nullptr && reference_->variable() != nullptr)
        --reference_->variable()->addressCount;
    delete reference_;
}

NS::ScalarVar* NS::ScalarAddrExpr::evaluate()
{
    return reference_ != nullptr ? reference_->variable() : nullptr;
}

// --- Named expressions -----------------------------------------------------------------

NS::NamedExpr::~NamedExpr() { delete value_; }

NS::Expr* NS::NamedExpr::takeValue()
{
    // Clearing the field keeps the destructor from deleting what the caller now owns. The node
    // must not be evaluated afterwards, since evaluate uses the value without a null test.
    Expr* value = value_;
    value_ = nullptr;
    return value;
}

// The value is stored as a plain Expr, but the constructor accepts only a ScalarExpr, so the query
// cannot give null while the value is held. The three methods below rely on the same rule.
float NS::NamedScalarExpr::evaluate() { return value_->asScalarExpr()->evaluate(); }
void NS::NamedRotExpr::evaluate(ZtMatrix3& out) { value_->asRotExpr()->evaluate(out); }
void NS::NamedVectExpr::evaluate(ZtPoint& out) { value_->asVectExpr()->evaluate(out); }
NS::ScalarVar* NS::NamedScalarPtrExpr::evaluate() { return value_->asScalarPtrExpr()->evaluate(); }

// --- Axis functions --------------------------------------------------------------------

void axisRotationDegrees(ZtMatrix3& out, int axis, float degrees)
{
    // Start from the identity so that nothing left in out by the caller mixes into the turn.
    out.setIdentity(1.0f);
    // For example, 90 degrees gives about 1.5708 and 180 gives kPi.
    const float radians = degrees * kPi / 180.0f;
    switch (axis) {
    case 0: out.rotateX(radians); break;
    case 1: out.rotateY(radians); break;
    case 2: out.rotateZ(radians); break;
    default: break;
    }
}

NS::RotFuncExpr::~RotFuncExpr() { delete angle_; }
NS::Expr* NS::RotFuncExpr::operand() const { return angle_; }
void NS::RotFuncExpr::evaluate(ZtMatrix3& out) { axisRotationDegrees(out, axis_, angle_->evaluate()); }

NS::VectFuncExpr::~VectFuncExpr() { delete value_; }
NS::Expr* NS::VectFuncExpr::operand() const { return value_; }

// --- Statement lists -------------------------------------------------------------------

NS::ExprListExpr::~ExprListExpr()
{
    delete first_;
    // Unlink the rest one link at a time so that a long list is not deleted recursively.
    ExprListExpr* link = rest_;
    rest_ = nullptr;
    while (link != nullptr) {
        ExprListExpr* next = link->rest_;
        // With its rest cleared, the link's own destructor deletes just its statement and finds no
        // chain to walk. For a list of three, this destructor deletes the second link and then the
        // third, never one inside the other.
        link->rest_ = nullptr;
        delete link;
        link = next;
    }
}

NS::Expr* NS::ExprListExpr::rightOperand() const { return rest_; }

void NS::ExprListExpr::evaluate()
{
    for (ExprListExpr* link = this; link != nullptr; link = link->rest_) {
        Expr* e = link->first_;
        if (e == nullptr)
            continue;
        // The kinds exclude one another, so at most one branch matches and the order of the tests
        // does not affect the result.
        if (VoidExpr* v = e->asVoidExpr()) {
            v->evaluate();
        } else if (ScalarExpr* s = e->asScalarExpr()) {
            s->evaluate();
        } else if (VectExpr* p = e->asVectExpr()) {
            // Vector and rotation nodes write into an out argument, so a local is needed even
            // though the result is thrown away.
            ZtPoint dropped(0.0f, 0.0f, 0.0f);
            p->evaluate(dropped);
        } else if (RotExpr* r = e->asRotExpr()) {
            ZtMatrix3 dropped;
            r->evaluate(dropped);
        }
        // An address is not evaluated.
    }
}

// --- Let definitions and expressions ---------------------------------------------------

NS::LetDefinition::~LetDefinition() {}

NS::LetExpr::~LetExpr() { delete definition; }

// --- Scopes ----------------------------------------------------------------------------

NS::Scope::~Scope() {}

// The match is exact and case-sensitive, so "Pi" is not found. An unknown name gives null without
// reporting an error, unlike lookupFunction. Each hit makes a separate node, so that each tree can
// delete its own.
NS::Expr* NS::Scope::lookupVariable(const char* name)
{
    if (std::strcmp(name, "pi") == 0)
        return new ScalarConstantExpr(kPi);
    return nullptr;
}

// The arguments are left untouched, so after the null result the caller still owns them all and
// has to delete them.
NS::Expr* NS::Scope::lookupFunction(const char* name, ArgList&)
{
    ZtOSStream message;
    message << "Unknown function '" << name << "'.";
    ZtError(ZtStr(message.text()));
    return nullptr;
}
