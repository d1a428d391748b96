// The expression tokenizer and the recursive-descent parser.
//
// A text is parsed once into a tree of ZtExprNamespace nodes; names are resolved while
// parsing through the caller's scope. Failures are added to the global status chain
// (ZtStatus.h): the tokenizer's messages at once, the parser's error by the entry points.
// Precedence, loosest first: comparisons; + -; * /; unary + - &; primaries. Every
// two-operand level is left-associative. Numbers carry no sign.
#ifndef ZTEXPRPARSER_H
#define ZTEXPRPARSER_H

#include <cstdint>

#include "ZtExprNamespace.h"
#include "ZtStr.h"

// Token codes. Codes 23 to 27 are symbols the grammar has no use for: they have kinds of
// their own so that the token before them is read once.
enum class ExprTokenKind : int32_t {
    None = 0,            // no token read yet
    InvalidSymbol = 1,   // a character that cannot start a token, or a malformed number
    End = 2,             // the zero byte or a byte 0xFF
    Identifier = 3,
    Number = 4,
    Assign = 5,          // =
    Less = 6,            // <
    LessEqual = 7,       // <=
    EqualEqual = 8,      // ==
    NotEqual = 9,        // !=
    GreaterEqual = 10,   // >=
    Greater = 11,        // >
    Plus = 12,
    Minus = 13,
    Star = 14,
    Slash = 15,
    LeftParen = 16,
    RightParen = 17,
    LeftBracket = 18,
    RightBracket = 19,
    Comma = 20,
    Semicolon = 21,
    Ampersand = 22,
    PlusAssign = 23,     // +=
    MinusAssign = 24,    // -=
    StarAssign = 25,     // *=
    SlashAssign = 26,    // /=
    Exclamation = 27     // ! not followed by '='
};

// The name a message shows for a token code, or null outside 0 to 27.
const char* tokenKindName(int code);
// "void", "scalar", "rotation", "vector", "pointer" for the kinds 1 to 5; null otherwise.
const char* exprKindName(int kind);

// Bounds on the recursion of one parse (each parenthesis takes two levels; each call,
// bracket, unary operator and let definition one) and on the height of the tree it builds
// (a long chain of binary operators is a tall tree). Deeper input fails with an error
// instead of exhausting the stack.
const int kMaxExprNesting = 1000;
const int kMaxExprTreeHeight = 10000;

// The state of one parse; on the caller's stack, not copied. It owns identifierText and
// error; the text belongs to the caller and must outlive the parse.
class ExprParser
{
public:
    ExprParser();
    ExprParser(const ExprParser&) = delete;
    ExprParser& operator=(const ExprParser&) = delete;

    // Position 0, kind None, identifierText and error null, then reads the first token.
    void start(const char* text);
    // Reads the next token; the tokenizer's errors go straight to the global chain.
    void nextToken();
    // True when the current token has that kind; otherwise sets error to a text naming
    // both and returns false. Reads nothing.
    bool expect(ExprTokenKind wanted);

    const char* text;
    int32_t position;          // index of the next unread character
    ExprTokenKind kind;        // kind of the current token
    ZtStr identifierText;      // the current identifier, escapes removed; null otherwise
    float numberValue;         // the current number
    int32_t identifierStart;   // first character of the last identifier (escapes included)
    int32_t identifierEnd;     // one past its last character
    ZtStr error;               // null until a parse step fails

    int32_t nesting;           // current nesting of the recursive steps
    int32_t height;            // height of the tree the last parse step returned
};

// The result of parseExprProgram: the statement list (owned) and a copy of the text.
struct ExprProgram
{
    ExprProgram(ZtExprNamespace::ExprListExpr* statements, const ZtStr& source)
        : statements(statements), source(source) {}
    ExprProgram(const ExprProgram&) = delete;
    ExprProgram& operator=(const ExprProgram&) = delete;
    ~ExprProgram() { delete statements; }

    ZtExprNamespace::ExprListExpr* statements;
    ZtStr source;
};

// Entry points. Each runs its own parser over a zero-terminated text and, on failure,
// adds the error to the global status chain and returns null. The result belongs to the
// caller. The typed entries read one expression up to the end of the text (let and ';'
// only inside parentheses) and refuse a named expression and a node of another kind.
ExprProgram* parseExprProgram(const char* text, ZtExprNamespace::Scope& scope);
ZtExprNamespace::ScalarExpr* parseScalarExpr(const char* text, ZtExprNamespace::Scope& scope);
ZtExprNamespace::VectExpr* parseVectExpr(const char* text, ZtExprNamespace::Scope& scope);
ZtExprNamespace::RotExpr* parseRotExpr(const char* text, ZtExprNamespace::Scope& scope);
ZtExprNamespace::VoidExpr* parseVoidExpr(const char* text, ZtExprNamespace::Scope& scope);

// The parse steps. Each starts on its first token and leaves the first token after its
// construct current; it returns a new node (owned by the caller) or null with the
// parser's error set and every node it built or received deleted.
ZtExprNamespace::Expr* parseSingleExpr(ExprParser& parser, ZtExprNamespace::Scope& scope);
ZtExprNamespace::ExprListExpr* parseStatementList(ExprParser& parser, ZtExprNamespace::Scope& scope);
ZtExprNamespace::Expr* makeNewLetExpr(ExprParser& parser, ZtExprNamespace::Scope& scope);
ZtExprNamespace::Expr* parseAssignment(ExprParser& parser, ZtExprNamespace::Scope& scope);
// level 3 comparisons, 2 additive, 1 multiplicative, 0 unary.
ZtExprNamespace::Expr* parseBinaryExpr(ExprParser& parser, ZtExprNamespace::Scope& scope, int level);
ZtExprNamespace::Expr* parseUnaryExpr(ExprParser& parser, ZtExprNamespace::Scope& scope);
ZtExprNamespace::Expr* parsePrimaryExpr(ExprParser& parser, ZtExprNamespace::Scope& scope);
// A new list (empty before ')' or ']'), or null after deleting what it had read.
ZtExprNamespace::ArgList* parseArgumentList(ExprParser& parser, ZtExprNamespace::Scope& scope);

#endif
