/*
 * Runs expression texts through the tokenizer and the five parse entries and compares tokens, tree
 * shapes and messages with exact expectations. TestScope supplies the variables and functions and
 * records each lookup, while its variables count the references and addresses held by tree nodes.
 * parse picks the entry, shape turns the tree into one line of text, and chainMessages lists the
 * global status chain from newest to oldest. A successful tree must be deleted by the test, and a
 * failed parse must return null and leave all counts at zero. The fixture clears the global chain
 * and the deletion log before each test, because both are shared by the whole program.
 */
#include "ZtExprParser.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "MathTestSupport.h"
#include "ZtExprName.h"
#include "ZtStatus.h"

namespace {

typedef ZtExprNamespace NS;

// ---------------------------------------------------------------------------------------
// A counting scope: scalar, vector and rotation variables whose reference and address
// counts the tests read, a log of the names looked up, and two functions of its own.

std::vector<std::string> gDeleted;

// A reference that notes its deletion.
class LoggingRef : public NS::ScalarVarRefExpr
{
public:
    LoggingRef(const char* name, NS::ScalarVar* v) : ScalarVarRefExpr(ZtStr(name), v) {}
    // The name is still readable here, because the base part that holds it is destroyed after this
    // body.
    ~LoggingRef() override { gDeleted.push_back(name().chars()); }
};

// The node of the scope's function "f": it keeps every argument.
class CallExpr : public NS::ScalarExpr
{
public:
    explicit CallExpr(NS::ArgList& args)
    {
        // Takes over each argument and clears its cell in the caller's list. Without the clearing,
        // the argument would have two owners and deleting the list's leftovers would delete it
        // twice.
        for (ZtDLListCursor c(args); !c.atEnd(); c.next()) {
            // A reference to the cell itself, so that the assignment of null below changes the
            // list and not a copy.
            NS::Expr*& cell = NS::ArgList::cell(c);
            arguments.push_back(cell);
            cell = nullptr;
        }
    }
    ~CallExpr() override
    {
        for (NS::Expr* e : arguments)
            delete e;
    }
    // The argument count is the value, so a test can check how many arguments arrived without
    // looking into the node.
    float evaluate() override { return static_cast<float>(arguments.size()); }

    std::vector<NS::Expr*> arguments;
};

// Answers from its own maps first and falls back to the base scope, which knows pi and refuses
// other names. It must outlive the trees made from it, since their reference nodes point into the
// maps. As a member of the fixture it is destroyed after the locals of a test body.
class TestScope : public NS::Scope
{
public:
    TestScope()
    {
        // The names with a space or a colon test escapes and qualified names, and "letter" and
        // "lethal" start like the let keyword without being it. L1 and L2 are answered with
        // references that log their deletion.
        for (const char* name : {"x", "y", "z", "a", "Left Arm", "Body:arm.x", "L1", "L2", "letter", "lethal"})
            scalars[name];
        for (const char* name : {"v", "w"})
            vectors[name];
        rotations["r"];
    }

    NS::Expr* lookupVariable(const char* name) override
    {
        // Recorded before any decision, so the log also holds names that turn out to be unknown.
        variableLookups.push_back(name);
        const std::string n(name);
        // Has to come before the test of the maps, since the check for "let" further down assumes
        // that the flag is set.
        if (n == "let" && !knowsLet)
            return Scope::lookupVariable(name);
        if (n == "L1" || n == "L2")
            return new LoggingRef(name, &scalars[n]);
        // For "let" the variable is created on first use. A std::map does not move its elements
        // when another is added, so references handed out earlier stay valid.
        if (n == "let" || scalars.count(n) != 0)
            return new NS::ScalarVarRefExpr(name, &scalars[n]);
        if (vectors.count(n) != 0)
            return new NS::VectVarRefExpr(name, &vectors[n]);
        if (rotations.count(n) != 0)
            return new NS::RotVarRefExpr(name, &rotations[n]);
        return Scope::lookupVariable(name);
    }

    NS::Expr* lookupFunction(const char* name, NS::ArgList& args) override
    {
        functionLookups.push_back(name);
        const std::string n(name);
        // "sin" is accepted here on purpose: if the parser asked the scope before its built-in
        // functions, the tree would show a call to f instead of SinFuncExpr.
        if (n == "f" || n == "sin")
            return new CallExpr(args);
        // Leaves two messages on the chain, so a test can see how many of them survive the
        // refusal.
        if (n == "noisy") {
            ZtWarning("noisy: first note");
            ZtError("noisy: refused");
            return nullptr;
        }
        if (n == "silent")
            return nullptr;   // refuses without a message of its own
        // The base scope refuses with "Unknown function" and leaves the arguments where they are.
        return Scope::lookupFunction(name, args);
    }

    // Every reference and address count of the scope's variables is back at zero.
    bool countsAtZero() const
    {
        for (const auto& s : scalars)
            if (s.second.refCount != 0 || s.second.addressCount != 0)
                return false;
        // Only scalar variables can have their address taken, so vectors and rotations are checked
        // for references alone.
        for (const auto& v : vectors)
            if (v.second.refCount != 0)
                return false;
        for (const auto& r : rotations)
            if (r.second.refCount != 0)
                return false;
        return true;
    }

    // Off by default, so that "let" used as a plain name is an unknown variable.
    bool knowsLet = false;
    // The maps hold the variables themselves and not pointers, so a node's pointer is good for as
    // long as the scope lives.
    std::map<std::string, TestScalarVar> scalars;
    std::map<std::string, TestVectVar> vectors;
    std::map<std::string, TestRotVar> rotations;
    // Names in the order the parser asked for them. Names of let variables and of named arguments
    // do not show up here unless they are also looked up in the scope.
    std::vector<std::string> variableLookups;
    std::vector<std::string> functionLookups;
};

// ---------------------------------------------------------------------------------------
// Tree shapes: class names without their qualification, constants as numbers, variable
// references by name, children in parentheses.

std::string className(const NS::Expr* e)
{
    int status = 0;
    // The returned buffer comes from malloc and has to be released with free. On failure it is
    // null, the mangled name is used instead, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(typeid(*e).name(), nullptr, nullptr, &status);
    std::string name = demangled != nullptr ? demangled : typeid(*e).name();
    std::free(demangled);
    for (const std::string prefix : {"ZtExprNamespace::", "(anonymous namespace)::"}) {
        // The search repeats because a prefix can occur more than once:
        // "ZtExprNamespace::LerpExpr<ZtExprNamespace::ScalarExpr>" has to become
        // "LerpExpr<ScalarExpr>".
        for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
            name.erase(at, prefix.size());
    }
    return name;
}

// Returns whether the node is an F and, if so, appends its arguments. A false result leaves
// children untouched, so the next type can be tried with the same vector.
template <class F>
bool collectArguments(NS::Expr* e, std::vector<NS::Expr*>& children)
{
    F* f = dynamic_cast<F*>(e);
    if (f == nullptr)
        return false;
    // Stops at the first null argument, which marks the end for functions of one or two arguments,
    // and at three for the longest ones.
    for (int i = 0; i < 3 && f->argument(i) != nullptr; ++i)
        children.push_back(f->argument(i));
    return true;
}

// The function nodes answer no operand accessor, so their arguments have to be reached through the
// base template they share. The chain of || stops at the first match, so the arguments are
// collected once. A function with a new signature needs its own line here, or its shape prints
// without children.
bool functionArguments(NS::Expr* e, std::vector<NS::Expr*>& children)
{
    return collectArguments<NS::ScalarOfScalarFunc>(e, children) ||
           collectArguments<NS::ScalarOfTwoScalarsFunc>(e, children) ||
           collectArguments<NS::ScalarOfThreeScalarsFunc>(e, children) ||
           collectArguments<NS::ScalarOfVectFunc>(e, children) ||
           collectArguments<NS::ScalarOfTwoVectsFunc>(e, children) ||
           collectArguments<NS::ScalarOfRotFunc>(e, children) ||
           collectArguments<NS::Func2Expr<NS::VectExpr, NS::VectExpr, NS::VectExpr>>(e, children) ||
           collectArguments<NS::Func3Expr<NS::VectExpr, NS::ScalarExpr, NS::VectExpr, NS::VectExpr>>(e, children) ||
           collectArguments<NS::Func3Expr<NS::RotExpr, NS::ScalarExpr, NS::RotExpr, NS::RotExpr>>(e, children) ||
           collectArguments<NS::Func3Expr<NS::VectExpr, NS::ScalarExpr, NS::ScalarExpr, NS::ScalarExpr>>(e, children) ||
           collectArguments<NS::Func3Expr<NS::VectExpr, NS::VectExpr, NS::VectExpr, NS::ScalarExpr>>(e, children) ||
           collectArguments<NS::Func3Expr<NS::RotExpr, NS::RotExpr, NS::RotExpr, NS::ScalarExpr>>(e, children);
}

// Builds the text recursively. Constants and variable references end the recursion and print
// without a class name; other nodes print their class, an optional detail after a colon, and their
// children.
std::string shape(NS::Expr* e)
{
    if (e == nullptr)
        return "null";
    if (NS::ScalarConstantExpr* c = e->asScalarConstantExpr()) {
        char text[32];
        // %g keeps six significant digits and drops trailing zeros, so pi prints as 3.14159 and
        // 2.0 as 2.
        std::snprintf(text, sizeof text, "%g", c->value());
        return text;
    }
    if (NS::VarExpr* v = e->asVarExpr())
        return v->name().chars();

    std::string name = className(e);
    std::vector<NS::Expr*> children;
    // Puts the given name behind the class, as in "NamedScalarExpr:a(1)" for the argument a = 1.
    if (NS::NamedExpr* n = e->asNamedExpr())
        name += std::string(":") + n->name().chars();
    if (NS::LetExpr* let = dynamic_cast<NS::LetExpr*>(e)) {
        // Only the defined name and the body are shown. The initializer is left out, so a wrong
        // initializer would not change the shape and is covered by the evaluation and count tests.
        name += std::string(":") + let->definition->name().chars();
        children.push_back(let->body());
    } else if (NS::ScalarAddrExpr* address = dynamic_cast<NS::ScalarAddrExpr*>(e)) {
        // The address node answers null from operand(), so its reference is fetched by its own
        // accessor.
        children.push_back(address->reference());
    } else if (CallExpr* call = dynamic_cast<CallExpr*>(e)) {
        // Replaces the class name, so that the expected texts read like the call. The name is "f"
        // even if the scope was asked for "sin".
        name = "f";
        children = call->arguments;
    } else if (functionArguments(e, children)) {
    } else {
        // The empty branch before this one is not idle: its condition has already filled children.
        // What arrives here are nodes with operand accessors, plus the axis nodes, whose axis is
        // added so that rotX and rotY can be told apart.
        if (NS::RotFuncExpr* r = dynamic_cast<NS::RotFuncExpr*>(e))
            name += ":" + std::to_string(r->axis());
        if (NS::VectFuncExpr* t = dynamic_cast<NS::VectFuncExpr*>(e))
            name += ":" + std::to_string(t->axis());
        // Absent operands are skipped, so the last link of a statement list prints one child while
        // the links before it print two.
        for (NS::Expr* child : {e->operand(), e->leftOperand(), e->rightOperand()})
            if (child != nullptr)
                children.push_back(child);
    }
    // A node without children prints without parentheses, which is why the call "f()" has the
    // shape "f".
    if (children.empty())
        return name;
    name += "(";
    for (size_t i = 0; i < children.size(); ++i)
        name += (i == 0 ? "" : ", ") + shape(children[i]);
    return name + ")";
}

enum Entry { Program, Scalar, Vector, Rotation, Void };

// Parses through one entry; the tree (the program's statement list) or null.
NS::Expr* parse(Entry entry, const char* text, NS::Scope& scope, std::unique_ptr<ExprProgram>& program)
{
    // Ownership differs by entry. For Program the tree belongs to the object now held by program
    // and must not be deleted; for the other four it belongs to the caller.
    switch (entry) {
    case Program:
        program.reset(parseExprProgram(text, scope));
        // A failed parse leaves program empty and gives null, so all five entries report failure
        // in the same way.
        return program ? program->statements : nullptr;
    case Scalar: return parseScalarExpr(text, scope);
    case Vector: return parseVectExpr(text, scope);
    case Rotation: return parseRotExpr(text, scope);
    case Void: return parseVoidExpr(text, scope);
    }
    return nullptr;
}

// The messages of the global chain, newest first.
std::vector<std::string> chainMessages()
{
    std::vector<std::string> messages;
    // Starts at the newest message and follows the links to older ones, which fixes the order of
    // every expected chain in these tests.
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s != nullptr; s = s->older())
        messages.push_back(s->message().chars());
    return messages;
}

class ZtExprParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        gDeleted.clear();
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // The shape of a successful parse; the tree is deleted afterwards.
    std::string parseShape(Entry entry, const char* text)
    {
        std::unique_ptr<ExprProgram> program;
        NS::Expr* tree = parse(entry, text, scope, program);
        // The shape is taken while the tree is alive. A failed parse gives "null", which shows up
        // clearly in a comparison.
        std::string result = shape(tree);
        // With a program, the unique_ptr deletes the tree at the end, and deleting it here too
        // would free it twice.
        if (!program)
            delete tree;
        return result;
    }

    // The test framework builds a new fixture for each test, so counts, values and lookup logs
    // start fresh.
    TestScope scope;
};

// ---------------------------------------------------------------------------------------
// Tokenizer

std::vector<ExprTokenKind> tokenKinds(const char* text)
{
    ExprParser p;
    // start already reads the first token, so the loop records the kind before it asks for the
    // next one.
    p.start(text);
    std::vector<ExprTokenKind> kinds;
    // The bound ends the test with a wrong list instead of an endless loop, should the tokenizer
    // stop advancing before the end.
    for (int guard = 0; guard < 100; ++guard) {
        kinds.push_back(p.kind);
        if (p.kind == ExprTokenKind::End)
            break;
        p.nextToken();
    }
    return kinds;
}

TEST_F(ZtExprParserTest, TokenSequences)
{
    typedef ExprTokenKind K;
    struct Case {
        const char* text;
        std::vector<K> kinds;
        // Written in the order in which the tokenizer meets the problems, which is the reverse of
        // the chain.
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"", {K::End}, {}},
        {" \n \n", {K::End}, {}},
        {"== = <= < >= > !=", {K::EqualEqual, K::Assign, K::LessEqual, K::Less, K::GreaterEqual, K::Greater, K::NotEqual, K::End}, {}},
        {"+-*/()[],;&", {K::Plus, K::Minus, K::Star, K::Slash, K::LeftParen, K::RightParen, K::LeftBracket,
                         K::RightBracket, K::Comma, K::Semicolon, K::Ampersand, K::End}, {}},
        // The compound symbols are one token each, so the name before them is read once.
        {"a+=1", {K::Identifier, K::PlusAssign, K::Number, K::End}, {}},
        {"a -= b *= c /= d", {K::Identifier, K::MinusAssign, K::Identifier, K::StarAssign, K::Identifier,
                              K::SlashAssign, K::Identifier, K::End}, {}},
        {"a!b", {K::Identifier, K::Exclamation, K::Identifier, K::End}, {"Unknown operator '!'."}},
        {"1.5.2", {K::Number, K::Number, K::End}, {}},
        {"2x", {K::Number, K::Identifier, K::End}, {}},
        {"a\tb", {K::Identifier, K::InvalidSymbol, K::Identifier, K::End}, {"Symbol '\t' is invalid."}},
        {"a\rb", {K::Identifier, K::InvalidSymbol, K::Identifier, K::End}, {"Symbol '\r' is invalid."}},
        {":a", {K::InvalidSymbol, K::Identifier, K::End}, {"Symbol ':' is invalid."}},
        {"%d", {K::InvalidSymbol, K::Identifier, K::End}, {"Symbol '%' is invalid."}},
        {"\xE9", {K::InvalidSymbol, K::End}, {"Symbol '\xE9' is invalid."}},
        {"5.", {K::InvalidSymbol, K::End}, {"No digit following '.' in number"}},
        {".x", {K::InvalidSymbol, K::Identifier, K::End}, {"No digit following '.' in number"}},
        {"1e+x", {K::InvalidSymbol, K::Identifier, K::End}, {"No exponent given in number"}},
        // Byte 0xFF ends the text.
        {"a \xFF b", {K::Identifier, K::End}, {}},
        {"a\\\xFF", {K::Identifier, K::End}, {}},
    };
    // A bad symbol does not stop the tokenizer: "a!b" gives a message, a token for '!' and then
    // the identifier b. "1.5.2" gives no message, because .2 is a number in its own right.
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        EXPECT_EQ(tokenKinds(c.text), c.kinds) << c.text;
        // Turned round to match chainMessages, which lists the newest message first.
        std::vector<std::string> expected(c.messages.rbegin(), c.messages.rend());
        EXPECT_EQ(chainMessages(), expected) << c.text;
    }
}

TEST_F(ZtExprParserTest, Numbers)
{
    struct Case {
        const char* text;
        float value;
        // The position just after the number. "1.5.2" stops at 3, before the second point, which
        // cannot belong to the same number.
        int end;
    };
    const std::vector<Case> cases = {
        {"12", 12.0f, 2},   {"12.5", 12.5f, 4},   {".5", 0.5f, 2},     {"1e3", 1000.0f, 3},
        {"2.5E-2", 0.025f, 6}, {"7E+1", 70.0f, 4}, {"0.1", 0.1f, 3},    {"1.5.2", 1.5f, 3},
    };
    for (const Case& c : cases) {
        ExprParser p;
        p.start(c.text);
        EXPECT_EQ(p.kind, ExprTokenKind::Number) << c.text;
        // Compared exactly, so the scanner has to arrive at the same float as the compiler does
        // for the literal.
        EXPECT_EQ(p.numberValue, c.value) << c.text;
        EXPECT_EQ(p.position, c.end) << c.text;
        EXPECT_TRUE(p.identifierText.isNull()) << c.text;
    }
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(ZtExprParserTest, Identifiers)
{
    struct Case {
        const char* text;
        const char* name;
        int start;
        int end;
    };
    // The tokenizer keeps a backslash at the very end of the text, whereas unescapeExprName drops
    // it. Code that compares the results of the two has to allow for that.
    const std::vector<Case> cases = {
        {"Body:arm.x + 1", "Body:arm.x", 0, 10},
        {"  \\2b", "2b", 2, 5},
        {"Left\\ Arm + 1", "Left Arm", 0, 9},
        {"a\\", "a\\", 0, 2},             // a backslash before the end is kept
        {"_a1.b_", "_a1.b_", 0, 6},
        {"a\\\\b", "a\\b", 0, 4},
        {"\\+x", "+x", 0, 3},
    };
    for (const Case& c : cases) {
        ExprParser p;
        p.start(c.text);
        ASSERT_EQ(p.kind, ExprTokenKind::Identifier) << c.text;
        EXPECT_STREQ(p.identifierText.chars(), c.name) << c.text;
        EXPECT_EQ(p.identifierStart, c.start) << c.text;
        EXPECT_EQ(p.identifierEnd, c.end) << c.text;
        p.nextToken();
        // The text belongs to the current token only: it is cleared by the next step, so a caller
        // that needs the name must take it first.
        EXPECT_TRUE(p.identifierText.isNull()) << c.text;
    }
}

TEST_F(ZtExprParserTest, EndIsSticky)
{
    ExprParser p;
    p.start("a  ");
    p.nextToken();
    EXPECT_EQ(p.kind, ExprTokenKind::End);
    // Reading on at the end must neither move the position nor leave the text, so the parser may
    // ask for another token without checking first.
    const int at = p.position;
    p.nextToken();
    EXPECT_EQ(p.kind, ExprTokenKind::End);
    EXPECT_EQ(p.position, at);
}

// Ties escapeExprName to the tokenizer: whatever the bytes of a name, its escaped form has to come
// back as a single identifier with the same name.
TEST_F(ZtExprParserTest, EscapedNamesReadBackAsOneIdentifier)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(1, 254);   // 0xFF would end the text
    // At least one byte, since an empty name escapes to an empty text and that gives the end token
    // instead of an identifier.
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            name.push_back(static_cast<char>(byte(random)));
        const ZtStr escaped = escapeExprName(name.c_str());
        ExprParser p;
        p.start(escaped.chars());
        ASSERT_EQ(p.kind, ExprTokenKind::Identifier) << escaped.chars();
        EXPECT_EQ(p.identifierText.chars(), name);
        // The identifier reaches the end of the escaped text, so no byte was left over to start a
        // second token.
        EXPECT_EQ(p.identifierEnd, escaped.length());
        p.nextToken();
        EXPECT_EQ(p.kind, ExprTokenKind::End) << escaped.chars();
    }
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(ZtExprParserTest, DisplayNames)
{
    // The index in this list is the numeric code of the token kind, so a kind inserted in the
    // middle shifts the names after it. The comma alone has no quotes of its own, which is why
    // messages read "Unexpected ','." but "Unexpected ''*''.".
    const std::vector<std::string> names = {
        "none", "invalid symbol", "end of expression", "identifier", "number", "'='", "'<'", "'<='",
        "'=='", "'!='", "'>='", "'>'", "'+'", "'-'", "'*'", "'/'", "'('", "')'", "'['", "']'", ",",
        "';'", "'&'", "'+='", "'-='", "'*='", "'/='", "'!'",
    };
    for (size_t code = 0; code < names.size(); ++code) {
        // Has to stop the test on null, because comparing a null pointer with a std::string is not
        // allowed.
        ASSERT_NE(tokenKindName(static_cast<int>(code)), nullptr) << code;
        EXPECT_EQ(tokenKindName(static_cast<int>(code)), names[code]) << code;
    }
    EXPECT_EQ(tokenKindName(-1), nullptr);
    // The first code past the list gives null, so a new token kind with a name makes this line
    // fail until the list is extended.
    EXPECT_EQ(tokenKindName(static_cast<int>(names.size())), nullptr);

    // Expression kinds start at 1, so kind k is found at index k - 1, and both 0 and 6 lie outside
    // the range.
    const std::vector<std::string> kinds = {"void", "scalar", "rotation", "vector", "pointer"};
    for (int kind = 1; kind <= 5; ++kind)
        EXPECT_EQ(exprKindName(kind), kinds[kind - 1]);
    EXPECT_EQ(exprKindName(0), nullptr);
    EXPECT_EQ(exprKindName(6), nullptr);
}

TEST_F(ZtExprParserTest, ExpectComposesTheMessageAndReadsNothing)
{
    ExprParser p;
    p.start("1 2");
    EXPECT_TRUE(p.expect(ExprTokenKind::Number));
    EXPECT_TRUE(p.error.isNull());
    // expect only compares the current token. On a mismatch it returns false and puts the text,
    // with its closing newline, in the parser's error field.
    EXPECT_FALSE(p.expect(ExprTokenKind::RightParen));
    EXPECT_STREQ(p.error.chars(), "Expecting ')', but found number.\n");
    // Still just after the "1", so neither the match nor the mismatch read another token.
    EXPECT_EQ(p.position, 1);
}

// ---------------------------------------------------------------------------------------
// Grammar and typing

struct ShapeCase {
    Entry entry;
    const char* text;
    const char* shape;
};

// Each row gives an entry, a text and the tree it must produce. Comparisons bind weaker than sums,
// sums weaker than products, and operators of equal rank group from the left: "1 - 2 - 3" is (1 -
// 2) - 3. Mixed products store the vector or rotation first, so "2 * r" and "r * 2" give the same
// node. A name followed by '=' becomes an assignment as a statement but a named expression as an
// operand or argument.
TEST_F(ZtExprParserTest, TreeShapes)
{
    const std::vector<ShapeCase> cases = {
        // Precedence and associativity
        {Scalar, "1 + 2 * 3", "ScalarAddExpr(1, ScalarMultiplyExpr(2, 3))"},
        {Scalar, "1 - 2 - 3", "ScalarSubtractExpr(ScalarSubtractExpr(1, 2), 3)"},
        {Scalar, "8 / 4 / 2", "ScalarDivideExpr(ScalarDivideExpr(8, 4), 2)"},
        {Scalar, "1 < 2 < 3", "ScalarLessExpr(ScalarLessExpr(1, 2), 3)"},
        {Scalar, "1 + 2 <= 3 * 4", "ScalarLessEqualExpr(ScalarAddExpr(1, 2), ScalarMultiplyExpr(3, 4))"},
        {Scalar, "x == y != z", "ScalarNotEqualExpr(ScalarEqualEqualExpr(x, y), z)"},
        {Scalar, "x >= y > z", "ScalarGreaterExpr(ScalarGreaterEqualExpr(x, y), z)"},
        {Scalar, "(1 + 2) * 3", "ScalarMultiplyExpr(ScalarAddExpr(1, 2), 3)"},
        {Scalar, "-2 * 3", "ScalarMultiplyExpr(ScalarNegateExpr(2), 3)"},
        {Scalar, "2 * -3", "ScalarMultiplyExpr(2, ScalarNegateExpr(3))"},
        {Scalar, "- -x", "ScalarNegateExpr(ScalarNegateExpr(x))"},
        {Scalar, "+ +x", "x"},
        {Scalar, "pi * 2", "ScalarMultiplyExpr(3.14159, 2)"},
        // Vectors and rotations
        {Vector, "2 * [1, 2, 3]", "VectScalarMultExpr(VectTripleExpr(1, 2, 3), 2)"},
        {Vector, "[1, 2, 3] / 2", "VectScalarDivideExpr(VectTripleExpr(1, 2, 3), 2)"},
        {Vector, "[1, 2, 3] * x", "VectScalarMultExpr(VectTripleExpr(1, 2, 3), x)"},
        {Vector, "v + w - v * w", "VectSubtractExpr(VectAddExpr(v, w), VectVectMultExpr(v, w))"},
        {Vector, "-v", "VectNegateExpr(v)"},
        {Vector, "r + v", "RotVectAddExpr(r, v)"},
        {Vector, "r - v", "RotVectSubtractExpr(r, v)"},
        {Rotation, "r * v", "RotVectMultExpr(r, v)"},
        {Rotation, "r + r - r", "RotSubtractExpr(RotAddExpr(r, r), r)"},
        {Rotation, "2 * r", "RotScalarMultExpr(r, 2)"},
        {Rotation, "r * 2 / x", "RotScalarDivideExpr(RotScalarMultExpr(r, 2), x)"},
        {Rotation, "-r", "RotNegateExpr(r)"},
        // Built-in functions
        {Scalar, "abs(rotX(90))", "AbsRotFuncExpr(RotFuncExpr:0(90))"},
        {Scalar, "abs(v)", "AbsVectorFuncExpr(v)"},
        {Scalar, "abs(x)", "AbsFuncExpr(x)"},
        {Scalar, "atan2(x, y)", "ATan2FuncExpr(x, y)"},
        {Scalar, "pow(x, 2)", "PowFuncExpr(x, 2)"},
        {Scalar, "min(x, y) + max(y, x)", "ScalarAddExpr(MinFuncExpr(x, y), MaxFuncExpr(y, x))"},
        {Scalar, "clamp(x, y, z)", "ClampFuncExpr(x, y, z)"},
        {Scalar, "if(x, 1, 2)", "IfScalarFuncExpr(x, 1, 2)"},
        {Vector, "if(x, v, w)", "IfVectFuncExpr(x, v, w)"},
        {Rotation, "if(x, r, rotY(1))", "IfRotFuncExpr(x, r, RotFuncExpr:1(1))"},
        {Scalar, "lerp(1, 2, x)", "LerpExpr<ScalarExpr>(1, 2, x)"},
        {Vector, "lerp(v, w, 0.5)", "LerpExpr<VectExpr>(v, w, 0.5)"},
        {Rotation, "lerp(r, r, 0.5)", "LerpExpr<RotExpr>(r, r, 0.5)"},
        {Scalar, "dist(v, w)", "VectDistExpr(v, w)"},
        {Scalar, "dot(v, w)", "DotFuncExpr(v, w)"},
        {Vector, "cross(v, w)", "CrossFuncExpr(v, w)"},
        {Scalar, "xValue(v) + yValue(v) + zValue(v)",
         "ScalarAddExpr(ScalarAddExpr(XValueFuncExpr(v), YValueFuncExpr(v)), ZValueFuncExpr(v))"},
        {Vector, "transX(1) + transY(2) + transZ(3)",
         "VectAddExpr(VectAddExpr(VectFuncExpr:0(1), VectFuncExpr:1(2)), VectFuncExpr:2(3))"},
        {Rotation, "rotZ(45)", "RotFuncExpr:2(45)"},
        {Rotation, "rotAxis(v)", "RotAxisExpr(v)"},
        // Built-in names never reach the scope, even one the scope knows ("sin").
        {Scalar, "sin(x)", "SinFuncExpr(x)"},
        {Scalar, "f(a = 1, 2)", "f(NamedScalarExpr:a(1), 2)"},
        {Scalar, "f()", "f"},
        // Names
        {Scalar, "Left\\ Arm + 1", "ScalarAddExpr(Left Arm, 1)"},
        {Scalar, "Body:arm.x * 2", "ScalarMultiplyExpr(Body:arm.x, 2)"},
        {Scalar, "1 \xFF this is not read", "1"},
        // A named expression inside an expression stays one
        {Scalar, "1 + x = 2", "ScalarAddExpr(1, NamedScalarExpr:x(2))"},
        // Statements
        {Program, "x = 1 + 2", "ExprListExpr(ScalarAssignmentExpr(x, ScalarAddExpr(1, 2)))"},
        {Program, "x = 1 + 2 < y", "ExprListExpr(ScalarAssignmentExpr(x, ScalarLessExpr(ScalarAddExpr(1, 2), y)))"},
        {Program, "x = 1; y = 2; 3",
         "ExprListExpr(ScalarAssignmentExpr(x, 1), ExprListExpr(ScalarAssignmentExpr(y, 2), ExprListExpr(3)))"},
        {Program, "v = [1, 2, 3]", "ExprListExpr(VectAssignmentExpr(v, VectTripleExpr(1, 2, 3)))"},
        {Program, "r = rotZ(45)", "ExprListExpr(RotAssignmentExpr(r, RotFuncExpr:2(45)))"},
        {Program, "(x = 3)", "ExprListExpr(ScalarAssignmentExpr(x, 3))"},
        {Program, "&x", "ExprListExpr(ScalarAddrExpr(x))"},
        {Program, "v", "ExprListExpr(v)"},
        {Void, "(x = 3)", "ScalarAssignmentExpr(x, 3)"},
        // Let definitions
        {Program, "let a = 2; a * a", "ExprListExpr(ScalarLetExpr:a(ScalarMultiplyExpr(a, a)))"},
        {Program, "let a = 1; let b = v; b * a", "ExprListExpr(VectLetExpr:a(VectLetExpr:b(VectScalarMultExpr(b, a))))"},
        {Program, "let a = 1; x = a", "ExprListExpr(VoidLetExpr:a(ScalarAssignmentExpr(x, a)))"},
        {Program, "let q = r; q", "ExprListExpr(RotLetExpr:q(q))"},
        {Program, "let\n a = 1;\n a", "ExprListExpr(ScalarLetExpr:a(a))"},
        {Scalar, "(let a = 2; a * a) + 1", "ScalarAddExpr(ScalarLetExpr:a(ScalarMultiplyExpr(a, a)), 1)"},
        // The inner definition hides the outer one; the name is visible in one statement.
        {Program, "let a = 1; let a = v; a", "ExprListExpr(VectLetExpr:a(VectLetExpr:a(a)))"},
        {Program, "let pi = 2; pi; pi", "ExprListExpr(ScalarLetExpr:pi(pi), ExprListExpr(3.14159))"},
        {Program, "let a = 1; a + 1; a", "ExprListExpr(ScalarLetExpr:a(ScalarAddExpr(a, 1)), ExprListExpr(a))"},
        // Words that begin with "let" are plain names.
        {Program, "letter = 1; x", "ExprListExpr(ScalarAssignmentExpr(letter, 1), ExprListExpr(x))"},
        {Program, "lethal", "ExprListExpr(lethal)"},
    };
    for (const ShapeCase& c : cases) {
        // Clears the messages of the previous row, so that one failing row does not make the
        // following ones fail too.
        ZtGlobalStatus().clear();
        EXPECT_EQ(parseShape(c.entry, c.text), c.shape) << c.text;
        EXPECT_EQ(chainMessages(), std::vector<std::string>()) << c.text;
        // parseShape has already deleted the tree, so a count above zero here means that a node
        // was left behind or did not give back its reference.
        EXPECT_TRUE(scope.countsAtZero()) << c.text;
    }
}

TEST_F(ZtExprParserTest, OneScalarFunctions)
{
    const std::vector<std::pair<const char*, const char*>> functions = {
        {"sqrt", "SqrtFuncExpr"}, {"sin", "SinFuncExpr"},   {"asin", "ASinFuncExpr"},
        {"cos", "CosFuncExpr"},   {"acos", "ACosFuncExpr"}, {"tan", "TanFuncExpr"},
        {"atan", "ATanFuncExpr"}, {"log", "LogFuncExpr"},   {"exp", "ExpFuncExpr"},
        {"floor", "FloorFuncExpr"}, {"ceil", "CeilFuncExpr"},
    };
    for (const auto& f : functions) {
        const std::string text = std::string(f.first) + "(x)";
        EXPECT_EQ(parseShape(Scalar, text.c_str()), std::string(f.second) + "(x)") << text;
        const std::string twice = std::string(f.first) + "(1, 2)";
        // A wrong number of arguments has to fail with the function's own name in the message, and
        // the arguments already parsed are deleted.
        EXPECT_EQ(parseScalarExpr(twice.c_str(), scope), nullptr);
        EXPECT_EQ(chainMessages(), std::vector<std::string>{std::string(f.first) + " expects one parameter."});
        ZtGlobalStatus().clear();
    }
    // Neither the good calls nor the refused ones were passed to the scope, so a wrong argument
    // count does not fall back to a scope function of the same name.
    EXPECT_TRUE(scope.functionLookups.empty());
}

TEST_F(ZtExprParserTest, LetIsADefinitionOnlyBeforeAName)
{
    scope.knowsLet = true;   // the scope has a variable named let
    // The word after "let" decides. In "let a = let; a" the first one is followed by a name and
    // starts a definition; the second is followed by ';' and reads the scope's variable.
    const std::vector<ShapeCase> cases = {
        {Scalar, "let + 1", "ScalarAddExpr(let, 1)"},
        {Program, "let = 3", "ExprListExpr(ScalarAssignmentExpr(let, 3))"},
        {Program, "let", "ExprListExpr(let)"},
        {Program, "let * let", "ExprListExpr(ScalarMultiplyExpr(let, let))"},
        {Program, "let a = let; a", "ExprListExpr(ScalarLetExpr:a(a))"},
    };
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(parseShape(c.entry, c.text), c.shape) << c.text;
        EXPECT_EQ(chainMessages(), std::vector<std::string>()) << c.text;
    }
    EXPECT_TRUE(scope.countsAtZero());
}

// ---------------------------------------------------------------------------------------
// Failures: the exact chain, newest first, and no node left behind.

struct ErrorCase {
    Entry entry;
    const char* text;
    // Newest first, so a tokenizer message stands behind the parser message that it led to.
    std::vector<std::string> chain;
};

TEST_F(ZtExprParserTest, Errors)
{
    // Display names carry their own quotes and the "Unexpected" message adds another pair, hence
    // the doubled quotes. The typed entries do not accept a let definition at the top level, so
    // "let a = 1; a" fails there on the name let, while the same text in parentheses is accepted.
    const std::vector<ErrorCase> cases = {
        // Structure
        {Program, "", {"Unexpected 'end of expression'."}},
        {Program, "1;", {"Unexpected 'end of expression'."}},
        {Scalar, "", {"Unexpected 'end of expression'."}},
        {Scalar, "*1", {"Unexpected ''*''."}},
        {Scalar, "f(a,)", {"Unexpected '')''."}},
        {Scalar, "f(,)", {"Unexpected ','."}},
        {Scalar, "1 + < 2", {"Unexpected ''<''."}},
        {Scalar, "(1 + 2", {"Unmatched '('."}},
        {Scalar, "(1 + 2]", {"Unmatched '('."}},
        {Scalar, "sin(1", {"Missing ')'."}},
        {Scalar, "f(1]", {"Missing ')'."}},
        {Program, "1 2", {"Expecting end of expression, but found number.\n"}},
        {Scalar, "1 2", {"Expecting end of expression, but found number.\n"}},
        {Scalar, "1.5.2", {"Expecting end of expression, but found number.\n"}},
        {Scalar, "x)", {"Expecting end of expression, but found ')'.\n"}},
        {Program, "a += 1", {"Expecting end of expression, but found '+='.\n"}},
        {Program, "a /= 2", {"Expecting end of expression, but found '/='.\n"}},
        // Tokenizer messages come first, then the parser's
        {Scalar, "5.", {"Unexpected 'invalid symbol'.", "No digit following '.' in number"}},
        {Scalar, "1e", {"Unexpected 'invalid symbol'.", "No exponent given in number"}},
        {Scalar, "3 $ 4", {"Expecting end of expression, but found invalid symbol.\n", "Symbol '$' is invalid."}},
        {Scalar, "1\t+ 2", {"Expecting end of expression, but found invalid symbol.\n", "Symbol '\t' is invalid."}},
        {Scalar, "!x", {"Unexpected ''!''.", "Unknown operator '!'."}},
        {Scalar, "x ! 1", {"Expecting end of expression, but found '!'.\n", "Unknown operator '!'."}},
        {Scalar, "#", {"Unexpected 'invalid symbol'.", "Symbol '#' is invalid."}},
        // Operator typing
        {Scalar, "2 / [1, 2, 3]", {"Cannot divide a scalar and a vector."}},
        {Scalar, "v < w", {"Cannot compare vectors."}},
        {Scalar, "x < v", {"Cannot compare a scalar and a vector."}},
        {Scalar, "1 + v", {"Cannot add a scalar and a vector."}},
        {Scalar, "1 / r", {"Cannot divide a scalar and a rotation."}},
        {Scalar, "r * r", {"Cannot multiply rotations."}},
        {Scalar, "v + r", {"Cannot add a vector and a rotation."}},
        {Scalar, "v / w", {"Cannot divide vectors."}},
        {Scalar, "1 - r", {"Cannot subtract a scalar and a rotation."}},
        {Scalar, "(x = 3) + 1", {"Cannot add a void and a scalar."}},
        {Scalar, "&x + 1", {"Cannot add a pointer and a scalar."}},
        {Scalar, "-(x = 3)", {"Cannot negate a void."}},
        {Scalar, "-&x", {"Cannot negate a pointer."}},
        {Scalar, "&pi", {"Operand for & must be a scalar variable."}},
        {Scalar, "&v", {"Operand for & must be a scalar variable."}},
        {Scalar, "&1", {"Operand for & must be a scalar variable."}},
        {Scalar, "y = (x = 1)", {"Cannot use a void expression as a value."}},
        // Vector literals
        {Vector, "[1, 2]", {"Vector must have three components."}},
        {Vector, "[1, 2, 3, 4]", {"Vector must have three components."}},
        {Vector, "[]", {"Vector must have three components."}},
        {Vector, "[1, 2, [3, 4, 5]]", {"All vector components must be scalars."}},
        {Vector, "[1, 2, 3", {"Missing ']'."}},
        {Vector, "[1, 2, 3)", {"Missing ']'."}},
        // Built-in calls
        {Scalar, "sin([1, 2, 3])", {"sin requires a scalar parameter."}},
        {Scalar, "abs()", {"abs expects one parameter."}},
        {Scalar, "abs(&x)", {"abs requires a scalar or vector parameter."}},
        {Scalar, "pow(1)", {"pow expects two parameters."}},
        {Scalar, "min(1, v)", {"min requires two scalar parameters."}},
        {Scalar, "atan2(v, 1)", {"atan2 requires two scalar parameters."}},
        {Scalar, "clamp(1, 2)", {"clamp expects three parameters."}},
        {Scalar, "clamp(1, 2, v)", {"clamp requires three scalar parameters."}},
        {Scalar, "dot(v)", {"dot expects two parameters."}},
        {Vector, "cross(v, 1)", {"cross requires two vector parameters."}},
        {Scalar, "dist(1, v)", {"dist requires two vector parameters."}},
        {Scalar, "xValue(1)", {"xValue requires a vector parameter."}},
        {Scalar, "zValue(v, v)", {"zValue expects one parameter."}},
        {Rotation, "rotAxis(1)", {"rotAxis requires one vector parameter."}},
        {Rotation, "rotX(v)", {"rotX requires a scalar parameter."}},
        {Vector, "transZ()", {"transZ expects one parameter."}},
        {Vector, "transY(r)", {"transY requires a scalar parameter."}},
        {Scalar, "lerp(1, 2)", {"Use lerp(low,high,fraction)."}},
        {Vector, "lerp([1, 2, 3], [4, 5, 6], [0, 0, 0])", {"Lerp fraction must be a scalar."}},
        {Scalar, "lerp(1, [1, 2, 3], 0.5)", {"Invalid parameter types for lerp()."}},
        {Scalar, "lerp(&x, &x, 1)", {"Invalid parameter types for lerp()."}},
        {Scalar, "if(1, 2)", {"if expects three parameters."}},
        {Scalar, "if(1, 2, [1, 2, 3])", {"if the third parameter type must match the second parameter type."}},
        {Scalar, "if([1, 2, 3], 1, 2)", {"if requires the first parameter to be a scalar."}},
        {Scalar, "if(1, &x, &x)", {"if the second and third parameters must be of type scalar, vector or rot."}},
        {Scalar, "foo(1)", {"Unknown function 'foo'."}},
        // Typed entries
        {Scalar, "x = 3", {"Unexpected assignment."}},
        {Vector, "v = w", {"Unexpected assignment."}},
        {Scalar, "v", {"Scalar expression expected."}},
        {Vector, "1 + 2", {"Vector expression expected."}},
        {Rotation, "1", {"Rotation expression expected."}},
        {Void, "1", {"Void expression expected."}},
        {Scalar, "let a = 1; a", {"Unknown variable 'let'."}},
        {Scalar, "(let a = 1; a); a", {"Expecting end of expression, but found ';'.\n"}},
        // Assignments
        {Program, "pi = 3", {"Cannot assign to a constant."}},
        {Program, "q = 3", {"Unknown variable 'q'."}},
        {Program, "x = [1, 2, 3]", {"Cannot assign a vector value to a scalar variable."}},
        {Program, "v = r", {"Cannot assign a rotation value to a vector variable."}},
        {Program, "r = &x", {"Cannot assign a pointer value to a rotation variable."}},
        {Program, "x = 1; q", {"Unknown variable 'q'."}},
        // Let definitions
        {Program, "let t = 1; t; t", {"Unknown variable 't'."}},
        {Program, "let a = 1 a", {"Missing semicolon after initializer."}},
        {Program, "let let = 1; 2", {"'let' is not a valid variable name."}},
        {Program, "let a 1; a", {"Missing = after variable."}},
        {Program, "let a = (x = 1); a", {"Can't have void variables."}},
        {Program, "let a = &x; a", {"Can't have pointer variables."}},
        {Program, "let a = 1; &x", {"Can't use a pointer expression with let"}},
        {Program, "let a = a2; a", {"Unknown variable 'a2'."}},
        {Program, "let b = b + 1; b", {"Unknown variable 'b'."}},   // the initializer does not see b
        {Program, "let a = 1;", {"Unexpected 'end of expression'."}},
    };
    for (const ErrorCase& c : cases) {
        ZtGlobalStatus().clear();
        std::unique_ptr<ExprProgram> program;
        NS::Expr* tree = parse(c.entry, c.text, scope, program);
        EXPECT_EQ(tree, nullptr) << c.text;
        // The whole chain is compared, so an extra message from an outer level of the parser would
        // fail the row as well.
        EXPECT_EQ(chainMessages(), c.chain) << c.text;
        EXPECT_TRUE(ZtLastStatusIsError()) << c.text;
        // Some rows fail after part of the tree exists. In "x = 1; q" the assignment to x is
        // complete before q is found to be unknown, and its reference must be given back.
        EXPECT_TRUE(scope.countsAtZero()) << c.text;
        // The tree is null in a passing row, and deleting null does nothing. If a row wrongly
        // succeeds, this frees the tree unless the program owns it.
        if (!program)
            delete tree;
    }
}

// ---------------------------------------------------------------------------------------
// Refused calls

TEST_F(ZtExprParserTest, RefusedCallKeepsEarlierMessages)
{
    // The two earlier messages are there to show that a refused call adds its own message in front
    // and leaves what was already on the chain, whatever its severity.
    ZtError("an earlier error");
    ZtWarning("an earlier warning");
    EXPECT_EQ(parseScalarExpr("1 + foo(x, 2)", scope), nullptr);
    EXPECT_EQ(chainMessages(),
              (std::vector<std::string>{"Unknown function 'foo'.", "an earlier warning", "an earlier error"}));
    EXPECT_TRUE(scope.countsAtZero());   // the arguments were deleted
    // The scope is asked once for foo and not again while the parser backs out of the sum.
    EXPECT_EQ(scope.functionLookups, std::vector<std::string>{"foo"});
}

TEST_F(ZtExprParserTest, RefusedCallLeavesOnlyTheScopesNewestMessage)
{
    // Marks where the chain stood before the parse. noisy() adds a warning and an error;
    // afterwards only the newer of the two stands in front of this message.
    ZtError("before");
    EXPECT_EQ(parseExprProgram("noisy()", scope), nullptr);
    EXPECT_EQ(chainMessages(), (std::vector<std::string>{"noisy: refused", "before"}));

    // A scope that refuses without a word still gives a message.
    ZtGlobalStatus().clear();
    // The scope returns null and writes nothing, so the message has to come from the parser. A
    // failed parse therefore leaves a reason on the chain in this case too.
    EXPECT_EQ(parseExprProgram("silent(1)", scope), nullptr);
    EXPECT_EQ(chainMessages(), std::vector<std::string>{"Unknown function 'silent'."});
}

TEST_F(ZtExprParserTest, ScopeFunctionTakesItsArgumentsInOrder)
{
    std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr("f(x, v, r, y = 2)", scope));
    ASSERT_NE(e, nullptr);
    // Arguments may be of different kinds, and a named one reaches the function as a named node
    // with its value inside.
    EXPECT_EQ(shape(e.get()), "f(x, v, r, NamedScalarExpr:y(2))");
    // y is missing because the name before '=' in an argument is a label and is not looked up as a
    // variable.
    EXPECT_EQ(scope.variableLookups, (std::vector<std::string>{"x", "v", "r"}));
    // The call node took over the argument, so the reference to x lives as long as the tree does.
    EXPECT_EQ(scope.scalars["x"].refCount, 1);
    e.reset();
    EXPECT_TRUE(scope.countsAtZero());
}

// ---------------------------------------------------------------------------------------
// Reference counts and ownership

TEST_F(ZtExprParserTest, CountsFollowTheTree)
{
    // The left operand "x + y * x" is complete when the subtraction is refused, so three
    // references have to be given back here.
    NS::ScalarExpr* e = parseScalarExpr("x + y * x - &z", scope);
    EXPECT_EQ(e, nullptr);   // a pointer cannot be subtracted
    EXPECT_TRUE(scope.countsAtZero());
    ZtGlobalStatus().clear();
    // The failed parse logged its names too, and the comparison below expects those of the second
    // parse alone.
    scope.variableLookups.clear();

    e = parseScalarExpr("x + y * x", scope);
    ASSERT_NE(e, nullptr);
    // Names are looked up in the order of the text, once per occurrence, even though the product
    // is built before the sum.
    EXPECT_EQ(scope.variableLookups, (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_EQ(scope.scalars["x"].refCount, 2);
    EXPECT_EQ(scope.scalars["y"].refCount, 1);
    delete e;
    EXPECT_TRUE(scope.countsAtZero());

    std::unique_ptr<ExprProgram> program(parseExprProgram("&x; x = y; &x", scope));
    ASSERT_NE(program, nullptr);
    // The two address nodes raise the address count to 2. Each of them also owns a reference,
    // which together with the assignment target makes 3 references to x.
    EXPECT_EQ(scope.scalars["x"].addressCount, 2);
    EXPECT_EQ(scope.scalars["x"].refCount, 3);
    EXPECT_EQ(scope.scalars["y"].refCount, 1);
    // The program keeps the text it was parsed from.
    EXPECT_STREQ(program->source.chars(), "&x; x = y; &x");
    program.reset();
    EXPECT_TRUE(scope.countsAtZero());
}

TEST_F(ZtExprParserTest, LetVariableCountsReturnToZeroBeforeItGoes)
{
    std::unique_ptr<ExprProgram> program(parseExprProgram("let a = x; a + a * a", scope));
    ASSERT_NE(program, nullptr);
    // The program's statements form a list even when there is only one, so the let node is the
    // first element and not the list itself.
    NS::LetExpr* let = dynamic_cast<NS::LetExpr*>(program->statements->first());
    ASSERT_NE(let, nullptr);
    EXPECT_STREQ(let->definition->name().chars(), "a");
    // The definition makes a new reference node that the caller owns. It is used here to get at
    // the let variable, which is in no scope the test can ask.
    std::unique_ptr<NS::Expr> extra(let->definition->newVarRefExpr());
    NS::ScalarVar* variable = extra->asScalarVarRefExpr()->variable();
    EXPECT_EQ(variable->refCount, 4);   // three in the body and the extra one
    // Parsing runs no initializer, so the let variable reads 0 before the first evaluation.
    EXPECT_EQ(variable->value(), 0.0f);
    // The extra reference has to go before the program, because the let variable belongs to the
    // program's tree and a reference deleted later would count down on a variable that is gone.
    extra.reset();
    EXPECT_EQ(variable->refCount, 3);
    EXPECT_EQ(scope.scalars["x"].refCount, 1);   // the initializer reads the outer x
    program.reset();
    EXPECT_TRUE(scope.countsAtZero());
}

// The body holds references to the let variable, which goes with the definition. Deleting the body
// first lets them give back their counts while the variable still exists. L2 stands in the body
// and L1 in the initializer, so the log shows the order.
TEST_F(ZtExprParserTest, LetBodyIsDeletedBeforeTheDefinition)
{
    NS::ScalarExpr* e = parseScalarExpr("(let a = L1; L2 + a)", scope);
    ASSERT_NE(e, nullptr);
    delete e;
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"L2", "L1"}));

    // A let initializer sees only the enclosing scopes: here the scope's own a.
    gDeleted.clear();
    e = parseScalarExpr("(let a = a + 1; a)", scope);
    ASSERT_NE(e, nullptr);
    // The count is 1 and not 2: the a in the initializer is the scope's variable, while the a in
    // the body is the new one.
    EXPECT_EQ(scope.scalars["a"].refCount, 1);
    delete e;
    EXPECT_TRUE(scope.countsAtZero());
}

TEST_F(ZtExprParserTest, LetExpressionsEvaluate)
{
    scope.scalars["x"].setValue(3.0f);
    // The scalar entry takes a let only in parentheses. The second definition reads the first, so
    // the value of x passes through both variables before the body returns it.
    std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr("(let a = x; let b = a; b)", scope));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->evaluate(), 3.0f);
    scope.scalars["x"].setValue(-1.5f);
    EXPECT_EQ(e->evaluate(), -1.5f);   // the initializer runs on every evaluation

    std::unique_ptr<NS::ScalarExpr> lerp(parseScalarExpr("lerp(0, 10, 1.5)", scope));
    ASSERT_NE(lerp, nullptr);
    // The fraction is not limited to the range 0 to 1: 0 + 1.5 * (10 - 0) gives 15.
    EXPECT_EQ(lerp->evaluate(), 15.0f);

    std::unique_ptr<NS::RotExpr> turn(parseRotExpr("(let q = rotX(90); q)", scope));
    ASSERT_NE(turn, nullptr);
    ZtMatrix3 m;
    turn->evaluate(m);
    // A quarter turn about the first axis takes Y to Z, so the matrix must have travelled through
    // the let variable unchanged.
    ZtPoint p(0, 1, 0);
    p.transform(m);
    EXPECT_TRUE(p.isClose(ZtPoint(0, 0, 1)));
}

// ---------------------------------------------------------------------------------------
// Depth

TEST_F(ZtExprParserTest, DeepInputFailsWithAMessage)
{
    // Deep enough that unlimited recursion would overflow the stack, so the parser has to refuse
    // by its own limit before that happens.
    const int n = 200000;
    std::string parens = std::string(n, '(') + "1" + std::string(n, ')');
    std::string minus = std::string(n, '-') + "1";
    // A unary plus makes no node in the tree, so this text shows that the limit applies to the
    // nesting of the parse and not just to the height of the tree.
    std::string plus = std::string(n, '+') + "1";
    std::string calls;
    for (int i = 0; i < n; ++i)
        calls += "abs(";
    calls += "1" + std::string(n, ')');
    std::string lets;
    for (int i = 0; i < 20000; ++i)
        lets += "let a = 1; ";
    lets += "a";
    // The text has no nesting at all, but each further operator puts the sum so far one level
    // deeper on the left. The tree would be 200000 levels high, and code that walks or deletes it
    // recursively would need as many calls.
    std::string sum = "1";
    for (int i = 0; i < n; ++i)
        sum += " + 1";
    std::string product = "x";
    for (int i = 0; i < n; ++i)
        product += "*x";

    // Pointers avoid copying the large texts into the list.
    for (const std::string* text : {&parens, &minus, &plus, &calls, &lets, &sum, &product}) {
        ZtGlobalStatus().clear();
        std::unique_ptr<ExprProgram> program(parseExprProgram(text->c_str(), scope));
        EXPECT_EQ(program, nullptr) << text->substr(0, 20);
        // Exactly one message is expected, however many levels the parser has to leave after the
        // limit is reached.
        EXPECT_EQ(chainMessages(), std::vector<std::string>{"Expression is nested too deeply."})
            << text->substr(0, 20);
        // The product has created many references to x by the time it is refused, and all of them
        // must be gone.
        EXPECT_TRUE(scope.countsAtZero());
    }
}

TEST_F(ZtExprParserTest, ModerateDepthAndLongListsParse)
{
    // The limit must not get in the way of ordinary input: 200 nested parentheses and the sum of
    // 5001 terms below have to parse.
    const int depth = 200;
    const std::string parens = std::string(depth, '(') + "x" + std::string(depth, ')');
    std::unique_ptr<NS::ScalarExpr> e(parseScalarExpr(parens.c_str(), scope));
    EXPECT_NE(e, nullptr);
    e.reset();

    std::string sum = "1";
    for (int i = 0; i < 5000; ++i)
        sum += " + x";
    e.reset(parseScalarExpr(sum.c_str(), scope));
    EXPECT_NE(e, nullptr);
    // The sum starts with the constant 1 and each of the 5000 further terms is its own reference
    // to x.
    EXPECT_EQ(scope.scalars["x"].refCount, 5000);
    e.reset();

    // Statements and arguments form lists, not nesting.
    std::string statements;
    // As many statements as the refused texts above have levels. They are accepted because each
    // one is a new link in a list, and the list is deleted without one nested call per link.
    for (int i = 0; i < 200000; ++i)
        statements += "x = 1; ";
    statements += "y";
    std::unique_ptr<ExprProgram> program(parseExprProgram(statements.c_str(), scope));
    ASSERT_NE(program, nullptr);
    program.reset();

    std::string call = "f(1";
    for (int i = 0; i < 100000; ++i)
        call += ", x";
    call += ")";
    e.reset(parseScalarExpr(call.c_str(), scope));
    ASSERT_NE(e, nullptr);
    // The call node returns its argument count: the leading 1 and 100000 times x. This shows that
    // no argument was lost on the way.
    EXPECT_EQ(e->evaluate(), 100001.0f);
    e.reset();
    EXPECT_TRUE(scope.countsAtZero());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

}  // namespace
