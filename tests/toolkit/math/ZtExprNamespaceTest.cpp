/*
 * Builds expression nodes by hand, without the parser, and checks what they answer about
 * themselves, what they own and in which order they delete and evaluate. Nodes own the operands
 * given to them, so the tests allocate operands with new and delete only the root, or let a root
 * on the stack go out of scope. The logging leaves write to the shared gLog, which turns deletion
 * and evaluation order into a list of strings that can be compared. The fixture empties that log
 * and the global status chain before each test, and test variables expose counters that must be
 * back at zero once their nodes are gone.
 */
#include "ZtExprNamespace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MathTestSupport.h"
#include "ZtStatus.h"

namespace {

typedef ZtExprNamespace NS;

// Leaves that write their label to a log when they are deleted or evaluated.
std::vector<std::string> gLog;

class LogScalar : public NS::ScalarExpr
{
public:
    explicit LogScalar(const char* label) : label_(label) {}
    ~LogScalar() override { gLog.push_back(label_); }
    float evaluate() override
    {
        // The prefix keeps evaluations apart from deletions, which log the bare label, so both can
        // share one log.
        gLog.push_back("eval " + label_);
        return 1.0f;
    }

private:
    std::string label_;
};

class LogVect : public NS::VectExpr
{
public:
    explicit LogVect(const char* label) : label_(label) {}
    ~LogVect() override { gLog.push_back(label_); }
    void evaluate(ZtPoint& out) override
    {
        gLog.push_back("eval " + label_);
        out.set(1.0f, 2.0f, 3.0f);
    }

private:
    std::string label_;
};

class LogRot : public NS::RotExpr
{
public:
    explicit LogRot(const char* label) : label_(label) {}
    ~LogRot() override { gLog.push_back(label_); }
    void evaluate(ZtMatrix3& out) override
    {
        gLog.push_back("eval " + label_);
        out.setIdentity(1.0f);
    }

private:
    std::string label_;
};

class LogVoid : public NS::VoidExpr
{
public:
    explicit LogVoid(const char* label) : label_(label) {}
    ~LogVoid() override { gLog.push_back(label_); }
    void evaluate() override { gLog.push_back("eval " + label_); }

private:
    std::string label_;
};

// A real variable reference that also logs its deletion. It is needed where a node accepts nothing
// but a reference, such as an assignment target or the operand of an address node. The base class
// still counts the reference on the variable.
class LogScalarVarRef : public NS::ScalarVarRefExpr
{
public:
    LogScalarVarRef(const char* label, NS::ScalarVar* v) : ScalarVarRefExpr(ZtStr(label), v), label_(label) {}
    ~LogScalarVarRef() override { gLog.push_back(label_); }

private:
    std::string label_;
};

// Logs its evaluation but not its deletion. ListRunsEachElementByItsKind uses it to show that a
// list leaves pointer elements alone: a call would add "eval ptr" to the log.
class LogPtr : public NS::ScalarPtrExpr
{
public:
    NS::ScalarVar* evaluate() override
    {
        gLog.push_back("eval ptr");
        return nullptr;
    }
};

// These helpers return fresh heap nodes that belong to whichever node receives them, or to the
// caller if none does. The rotation is 90 degrees about axis 0.
NS::ScalarExpr* num(float v) { return new NS::ScalarConstantExpr(v); }
NS::VectExpr* vec() { return new NS::VectTripleExpr(num(1), num(2), num(3)); }
NS::RotExpr* rot() { return new NS::RotFuncExpr(0, num(90)); }

class ZtExprNamespaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLog.clear();
        ZtGlobalStatus().clear();
    }
    // The status chain is global to the test program, so messages left behind would show up in
    // later tests.
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZtExprNamespaceTest, KindAndOperatorNameOfEveryNodeClass)
{
    TestScalarVar s;
    struct Case {
        const char* what;
        // A factory rather than a finished node, so that each node exists only during its own turn
        // of the loop and is deleted even when an expectation fails.
        std::function<NS::Expr*()> make;
        // The numbers are 1 for void, 2 for scalar, 3 for rotation, 4 for vector and 5 for scalar
        // pointer; the typed views checked below fix this mapping. Note that the kind is that of
        // the result: the distance of two vectors is 2, and a rotation times a vector is 3.
        int kind;
        const char* opName;
    };
    const std::vector<Case> cases = {
        {"constant", [] { return num(1); }, 2, nullptr},
        {"scalar ref", [&] { return new NS::ScalarVarRefExpr("s", &s); }, 2, nullptr},
        {"address", [&] { return new NS::ScalarAddrExpr(new NS::ScalarVarRefExpr("s", &s)); }, 5, "&"},
        {"named scalar", [] { return new NS::NamedScalarExpr("n", num(1)); }, 2, "="},
        {"named vector", [] { return new NS::NamedVectExpr("n", vec()); }, 4, "="},
        {"named rotation", [] { return new NS::NamedRotExpr("n", rot()); }, 3, "="},
        {"named pointer",
         [&] { return new NS::NamedScalarPtrExpr("n", new NS::ScalarAddrExpr(new NS::ScalarVarRefExpr("s", &s))); },
         5, "="},
        {"negate scalar", [] { return new NS::ScalarNegateExpr(num(1)); }, 2, "-"},
        {"negate rotation", [] { return new NS::RotNegateExpr(rot()); }, 3, "-"},
        {"negate vector", [] { return new NS::VectNegateExpr(vec()); }, 4, "-"},
        {"add", [] { return new NS::ScalarAddExpr(num(1), num(2)); }, 2, nullptr},
        {"less", [] { return new NS::ScalarLessExpr(num(1), num(2)); }, 2, nullptr},
        {"greater", [] { return new NS::ScalarGreaterExpr(num(1), num(2)); }, 2, nullptr},
        {"rot add", [] { return new NS::RotAddExpr(rot(), rot()); }, 3, nullptr},
        {"rot times scalar", [] { return new NS::RotScalarMultExpr(rot(), num(2)); }, 3, nullptr},
        {"rot divided by scalar", [] { return new NS::RotScalarDivideExpr(rot(), num(2)); }, 3, nullptr},
        {"rot times vector", [] { return new NS::RotVectMultExpr(rot(), vec()); }, 3, nullptr},
        {"rot plus vector", [] { return new NS::RotVectAddExpr(rot(), vec()); }, 4, nullptr},
        {"rot minus vector", [] { return new NS::RotVectSubtractExpr(rot(), vec()); }, 4, nullptr},
        {"vector product", [] { return new NS::VectVectMultExpr(vec(), vec()); }, 4, nullptr},
        {"vector times scalar", [] { return new NS::VectScalarMultExpr(vec(), num(2)); }, 4, nullptr},
        {"distance", [] { return new NS::VectDistExpr(vec(), vec()); }, 2, nullptr},
        {"sqrt", [] { return new NS::SqrtFuncExpr(num(1)); }, 2, "sqrt"},
        {"atan2", [] { return new NS::ATan2FuncExpr(num(1), num(2)); }, 2, "atan2"},
        {"pow", [] { return new NS::PowFuncExpr(num(1), num(2)); }, 2, "pow"},
        {"abs", [] { return new NS::AbsFuncExpr(num(1)); }, 2, "abs"},
        {"abs vector", [] { return new NS::AbsVectorFuncExpr(vec()); }, 2, "abs"},
        {"abs rotation", [] { return new NS::AbsRotFuncExpr(rot()); }, 2, "abs"},
        {"clamp", [] { return new NS::ClampFuncExpr(num(1), num(2), num(3)); }, 2, "clamp"},
        {"if scalar", [] { return new NS::IfScalarFuncExpr(num(1), num(2), num(3)); }, 2, "ifScalar"},
        {"if vector", [] { return new NS::IfVectFuncExpr(num(1), vec(), vec()); }, 4, "ifVect"},
        {"if rotation", [] { return new NS::IfRotFuncExpr(num(1), rot(), rot()); }, 3, "ifRot"},
        {"x value", [] { return new NS::XValueFuncExpr(vec()); }, 2, "xValue"},
        {"z value", [] { return new NS::ZValueFuncExpr(vec()); }, 2, "zValue"},
        {"dot", [] { return new NS::DotFuncExpr(vec(), vec()); }, 2, "dot"},
        {"cross", [] { return new NS::CrossFuncExpr(vec(), vec()); }, 4, "cross"},
        {"vector literal", [] { return vec(); }, 4, "["},
        {"axis rotation", [] { return rot(); }, 3, "rot"},
        {"axis vector", [] { return new NS::VectFuncExpr(1, num(2)); }, 4, "trans"},
        {"rotation vector", [] { return new NS::RotAxisExpr(vec()); }, 3, "rotAxis"},
        {"list", [] { return new NS::ExprListExpr(num(1), nullptr); }, 1, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<NS::Expr> e(c.make());
        EXPECT_EQ(e->kind(), c.kind) << c.what;
        if (c.opName == nullptr)
            EXPECT_EQ(e->opName(), nullptr) << c.what;
        else
            EXPECT_STREQ(e->opName(), c.opName) << c.what;
        // The typed view agrees with the kind.
        EXPECT_EQ(e->asVoidExpr() != nullptr, c.kind == 1) << c.what;
        EXPECT_EQ(e->asScalarExpr() != nullptr, c.kind == 2) << c.what;
        EXPECT_EQ(e->asRotExpr() != nullptr, c.kind == 3) << c.what;
        EXPECT_EQ(e->asVectExpr() != nullptr, c.kind == 4) << c.what;
        EXPECT_EQ(e->asScalarPtrExpr() != nullptr, c.kind == 5) << c.what;
    }
    // Several rows refer to s, and the address rows raise both counters. With every node deleted
    // by now, a count left above zero would mean that some node kept or lost its reference.
    EXPECT_EQ(s.refCount, 0);
    EXPECT_EQ(s.addressCount, 0);
}

// A binary node answers left and right but not operand, and a one-operand node the other way
// round. The raw pointers are kept only to compare identity; the nodes on the stack delete them.
TEST_F(ZtExprNamespaceTest, OperandAccessors)
{
    NS::ScalarExpr* a = num(1);
    NS::ScalarExpr* b = num(2);
    NS::ScalarAddExpr add(a, b);
    EXPECT_EQ(add.leftOperand(), a);
    EXPECT_EQ(add.rightOperand(), b);
    EXPECT_EQ(add.operand(), nullptr);

    NS::ScalarExpr* angle = num(30);
    NS::RotFuncExpr r(2, angle);
    EXPECT_EQ(r.operand(), angle);
    EXPECT_EQ(r.axis(), 2);
    EXPECT_EQ(r.leftOperand(), nullptr);

    NS::ScalarExpr* y = num(1);
    NS::ScalarExpr* x = num(2);
    NS::ATan2FuncExpr f(y, x);   // functions answer no operand accessor
    EXPECT_EQ(f.operand(), nullptr);
    EXPECT_EQ(f.leftOperand(), nullptr);
    EXPECT_EQ(f.argument(0), y);
    EXPECT_EQ(f.argument(1), x);
    // An index past the last argument gives null, which lets a caller walk the arguments without
    // knowing how many there are.
    EXPECT_EQ(f.argument(2), nullptr);

    NS::VectExpr* v = vec();
    NS::NamedVectExpr named("n", v);
    EXPECT_EQ(named.operand(), v);
    EXPECT_EQ(named.asNamedVectExpr(), &named);
    EXPECT_STREQ(named.asNamedExpr()->name().chars(), "n");
    // The named vector holds three constants and so counts as constant itself, unlike the variable
    // references in the next test.
    EXPECT_TRUE(named.isConstant());
}

TEST_F(ZtExprNamespaceTest, VariableReferencesCastAndCount)
{
    TestScalarVar s;
    TestVectVar v;
    TestRotVar r;
    {
        // The references live in this inner block so that leaving it destroys them before the
        // counts are read again: s falls from 2 to 0, v and r from 1 to 0.
        NS::ScalarVarRefExpr sr("s", &s);
        NS::VectVarRefExpr vr("v", &v);
        NS::RotVarRefExpr rr("r", &r);
        // A second node for the same variable. Counting is per node, so s reaches 2, and a value
        // written through sr must be visible through sr2.
        NS::ScalarVarRefExpr sr2("s", &s);
        EXPECT_EQ(s.refCount, 2);
        EXPECT_EQ(v.refCount, 1);
        EXPECT_EQ(r.refCount, 1);

        EXPECT_FALSE(sr.isConstant());
        EXPECT_FALSE(vr.isConstant());
        EXPECT_FALSE(rr.isConstant());
        EXPECT_STREQ(sr.asVarExpr()->name().chars(), "s");
        EXPECT_EQ(sr.asScalarVarExpr(), &sr);
        EXPECT_EQ(sr.asScalarVarRefExpr(), &sr);
        // Asking for the wrong type gives null rather than a wrongly typed pointer, so callers can
        // test a node by casting it.
        EXPECT_EQ(sr.asVectVarRefExpr(), nullptr);
        EXPECT_EQ(vr.asVectVarExpr(), &vr);
        EXPECT_EQ(vr.asVectVarRefExpr(), &vr);
        EXPECT_EQ(vr.asScalarVarExpr(), nullptr);
        EXPECT_EQ(rr.asRotVarRefExpr(), &rr);
        EXPECT_EQ(rr.asNamedExpr(), nullptr);

        // Reads and writes go to the variable.
        sr.setValue(4.5f);
        EXPECT_EQ(s.value(), 4.5f);
        EXPECT_EQ(sr2.evaluate(), 4.5f);
        vr.setValue(ZtPoint(1, 2, 3));
        // The starting values differ from the expected ones, so evaluate has to write all three
        // components to pass.
        ZtPoint p(9, 9, 9);
        vr.evaluate(p);
        EXPECT_EQ(p, ZtPoint(1, 2, 3));
    }
    EXPECT_EQ(s.refCount, 0);
    EXPECT_EQ(v.refCount, 0);
    EXPECT_EQ(r.refCount, 0);
}

// The address node owns a reference node, so one address raises both counters of the variable.
// Deleting it must undo both.
TEST_F(ZtExprNamespaceTest, AddressNodeCountsAndGivesBack)
{
    TestScalarVar s;
    NS::ScalarAddrExpr* address = new NS::ScalarAddrExpr(new NS::ScalarVarRefExpr("s", &s));
    EXPECT_EQ(s.addressCount, 1);
    EXPECT_EQ(s.refCount, 1);
    // The held reference is not offered as an operand, so code that walks a tree through operand()
    // will not come across it.
    EXPECT_EQ(address->operand(), nullptr);
    EXPECT_EQ(address->evaluate(), &s);
    // The address node answers constant although the reference inside it does not: evaluate gives
    // the variable itself and not its changing value.
    EXPECT_TRUE(address->isConstant());
    delete address;
    EXPECT_EQ(s.addressCount, 0);
    EXPECT_EQ(s.refCount, 0);
}

TEST_F(ZtExprNamespaceTest, CastQueriesOfStatements)
{
    // Declared before the assignment so that it is destroyed after it. The assignment's reference
    // gives its count back to s on destruction, and s must still exist then.
    TestScalarVar s;
    NS::ScalarAssignmentExpr assign(new NS::ScalarVarRefExpr("s", &s), num(3));
    EXPECT_EQ(assign.asScalarAssignmentExpr(), &assign);
    EXPECT_EQ(assign.asVectAssignmentExpr(), nullptr);
    EXPECT_EQ(assign.asVoidExpr(), &assign);
    EXPECT_EQ(assign.leftOperand()->asScalarVarRefExpr()->variable(), &s);
    EXPECT_EQ(assign.rightOperand()->asScalarConstantExpr()->value(), 3.0f);

    TestVectVar v;
    NS::VectAssignmentExpr vassign(new NS::VectVarRefExpr("v", &v), vec());
    EXPECT_EQ(vassign.asVectAssignmentExpr(), &vassign);
    TestRotVar r;
    NS::RotAssignmentExpr rassign(new NS::RotVarRefExpr("r", &r), rot());
    EXPECT_EQ(rassign.asRotAssignmentExpr(), &rassign);
    EXPECT_EQ(rassign.asScalarAssignmentExpr(), nullptr);
}

TEST_F(ZtExprNamespaceTest, NodesDeleteTheirOperandsInFieldOrder)
{
    struct Case {
        const char* what;
        std::function<NS::Expr*()> make;
        // The labels in the order the leaves are deleted. The inner nodes are plain library
        // classes and log nothing, and nothing is evaluated here, so no "eval" entries appear.
        std::vector<std::string> order;
    };
    TestScalarVar s;
    const std::vector<Case> cases = {
        {"two operands", [] { return new NS::ScalarSubtractExpr(new LogScalar("l"), new LogScalar("r")); },
         {"l", "r"}},
        {"scalar first is held second",
         [] { return new NS::VectScalarMultExpr(new LogVect("v"), new LogScalar("s")); }, {"v", "s"}},
        {"three arguments",
         [] { return new NS::ClampFuncExpr(new LogScalar("a"), new LogScalar("b"), new LogScalar("c")); },
         {"a", "b", "c"}},
        {"if", [] { return new NS::IfRotFuncExpr(new LogScalar("c"), new LogRot("t"), new LogRot("o")); },
         {"c", "t", "o"}},
        {"assignment target then value",
         [&] { return new NS::ScalarAssignmentExpr(new LogScalarVarRef("target", &s), new LogScalar("value")); },
         {"target", "value"}},
        {"named value", [] { return new NS::NamedScalarExpr("n", new LogScalar("value")); }, {"value"}},
        {"negation", [] { return new NS::RotNegateExpr(new LogRot("r")); }, {"r"}},
        {"address", [&] { return new NS::ScalarAddrExpr(new LogScalarVarRef("ref", &s)); }, {"ref"}},
        {"list in order",
         [] {
             // The three links hold elements of different kinds; deleting the head must delete
             // each element and go on through the rest of the list from front to back.
             return new NS::ExprListExpr(new LogVoid("1"),
                                         new NS::ExprListExpr(new LogScalar("2"),
                                                              new NS::ExprListExpr(new LogVect("3"), nullptr)));
         },
         {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        gLog.clear();
        delete c.make();
        EXPECT_EQ(gLog, c.order) << c.what;
    }
    EXPECT_EQ(s.refCount, 0);
    EXPECT_EQ(s.addressCount, 0);
}

// takeValue hands the value over to the caller. The named node must then delete without touching
// it, which the empty log shows, and the caller has to delete it.
TEST_F(ZtExprNamespaceTest, NamedExpressionGivesUpItsValue)
{
    NS::NamedScalarExpr* named = new NS::NamedScalarExpr("n", new LogScalar("value"));
    NS::Expr* value = named->takeValue();
    delete named;
    EXPECT_TRUE(gLog.empty());
    delete value;
    EXPECT_EQ(gLog, std::vector<std::string>{"value"});
}

TEST_F(ZtExprNamespaceTest, ListRunsEachElementByItsKind)
{
    // One element of each of the five kinds. The leaves log their deletion only when the list
    // leaves scope, after the comparison, so the log holds evaluations alone at that point.
    NS::ExprListExpr list(
        new LogVoid("void"),
        new NS::ExprListExpr(
            new LogScalar("scalar"),
            new NS::ExprListExpr(new LogVect("vector"),
                                 new NS::ExprListExpr(new LogRot("rotation"), new NS::ExprListExpr(new LogPtr, nullptr)))));
    list.evaluate();
    // The address is not evaluated.
    EXPECT_EQ(gLog, (std::vector<std::string>{"eval void", "eval scalar", "eval vector", "eval rotation"}));
}

// A destructor or an evaluate that called itself for the next link would need a million nested
// calls. There is nothing to compare: the test passes if both finish.
TEST_F(ZtExprNamespaceTest, LongListsAreDeletedAndRunWithoutRecursion)
{
    const int n = 1000000;
    NS::ExprListExpr* head = new NS::ExprListExpr(num(0), nullptr);
    // Keeping the last link makes each append a single step. The head owns the whole chain, so
    // tail is never deleted separately.
    NS::ExprListExpr* tail = head;
    for (int i = 1; i < n; ++i) {
        NS::ExprListExpr* link = new NS::ExprListExpr(num(static_cast<float>(i)), nullptr);
        tail->setRest(link);
        tail = link;
    }
    head->evaluate();
    delete head;
}

TEST_F(ZtExprNamespaceTest, DeleteExprArgumentsFromLastToFirst)
{
    NS::ArgList args;
    args.append(new LogScalar("a"));
    args.append(nullptr);   // an argument some node took
    args.append(new LogVect("c"));
    args.append(new LogScalar("d"));
    // Arguments go from the back, d then c then a, with the null cell skipped. The list is empty
    // afterwards, so a second call could not delete anything twice.
    deleteExprArguments(args);
    EXPECT_EQ(gLog, (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(args.count(), 0);
}

TEST_F(ZtExprNamespaceTest, BaseScopeKnowsOnlyPi)
{
    NS::Scope scope;
    // A lookup returns a new node that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<NS::Expr> pi(scope.lookupVariable("pi"));
    ASSERT_NE(pi, nullptr);
    ASSERT_NE(pi->asScalarConstantExpr(), nullptr);
    EXPECT_EQ(pi->asScalarConstantExpr()->value(), 3.14159274f);
    // Ties the literal above to pi rounded from double to float, so both spellings must name the
    // same float.
    EXPECT_EQ(pi->asScalarConstantExpr()->value(), static_cast<float>(3.14159265358979323846));
    // The name is compared whole and with its case, so a prefix, a longer name and the empty name
    // all give null.
    for (const char* name : {"Pi", "PI", "pi2", "p", "", "x"})
        EXPECT_EQ(scope.lookupVariable(name), nullptr) << name;
}

TEST_F(ZtExprNamespaceTest, BaseScopeRefusesFunctionsWithAMessage)
{
    NS::Scope scope;
    NS::ArgList args;
    args.append(num(1));
    EXPECT_EQ(scope.lookupFunction("foo", args), nullptr);
    // Stops the test here if there is no message, since the lines below dereference it.
    ASSERT_NE(ZtGlobalStatus().latest(), nullptr);
    EXPECT_TRUE(ZtGlobalStatus().latest()->isError());
    EXPECT_STREQ(ZtGlobalStatus().latest()->message().chars(), "Unknown function 'foo'.");
    // No older message means the refusal produced exactly one, because the fixture started with an
    // empty chain.
    EXPECT_FALSE(ZtGlobalStatus().latest()->hasOlder());
    EXPECT_EQ(args.count(), 1);   // the arguments stay with the caller
    deleteExprArguments(args);
}

TEST_F(ZtExprNamespaceTest, AxisRotationInDegrees)
{
    struct Case {
        int axis;
        float degrees;
        ZtPoint in;
        ZtPoint out;
    };
    const std::vector<Case> cases = {
        {0, 90, ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)},   // X turns Y towards Z under v·M
        {1, 90, ZtPoint(0, 0, 1), ZtPoint(1, 0, 0)},
        {2, 90, ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)},
        {0, 0, ZtPoint(1, 2, 3), ZtPoint(1, 2, 3)},
        {7, 90, ZtPoint(1, 2, 3), ZtPoint(1, 2, 3)},   // an unknown axis leaves the identity
    };
    for (const Case& c : cases) {
        NS::RotFuncExpr node(c.axis, num(c.degrees));
        ZtMatrix3 m;
        m.setIdentity(5.0f);   // evaluate overwrites whatever out held
        node.evaluate(m);
        // transform changes the point in place, so a copy is turned and the table row stays as it
        // is.
        ZtPoint p = c.in;
        p.transform(m);
        // Sine and cosine of 90 degrees are not exact in float, so the result is compared with a
        // tolerance.
        EXPECT_TRUE(p.isClose(c.out)) << "axis " << c.axis << ": " << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(ZtExprNamespaceTest, NamedExpressionsEvaluateTheirValue)
{
    NS::NamedScalarExpr s("n", num(2.5f));
    EXPECT_EQ(s.evaluate(), 2.5f);
    // Axis 7 makes the inner rotation the identity. The matrix is set up differently beforehand,
    // so the point stays put only if the named node passes m on to its value.
    NS::NamedRotExpr r("n", new NS::RotFuncExpr(7, num(1)));
    ZtMatrix3 m;
    m.setIdentity(3.0f);
    r.evaluate(m);
    ZtPoint p(1, 2, 3);
    p.transform(m);
    EXPECT_TRUE(p.isClose(ZtPoint(1, 2, 3)));
    // Outlives the pointer node declared after it, which holds a reference and an address count on
    // it.
    TestScalarVar var;
    NS::NamedScalarPtrExpr ptr("n", new NS::ScalarAddrExpr(new NS::ScalarVarRefExpr("v", &var)));
    EXPECT_EQ(ptr.evaluate(), &var);
}

}  // namespace
