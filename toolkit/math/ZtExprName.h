// Plain text functions on expression names and expression texts. None of them parses an
// expression; they report nothing.
#ifndef ZTEXPRNAME_H
#define ZTEXPRNAME_H

#include "ZtStr.h"

// True when c must be written with a backslash before it to stand in an identifier.
// Letters (the locale's alphabetic test) and '_' never need one; digits and '.' need one
// only as the first character; everything else always does.
bool exprNameCharNeedsEscape(char c, bool first);

// The name written as one identifier: a backslash before every character that needs it.
// An empty name gives the empty string. name is never null.
ZtStr escapeExprName(const char* name);

// The escaped name with its escapes removed: a backslash makes the next character
// literal, and a single backslash at the very end disappears.
ZtStr unescapeExprName(const char* text);

// The text from the first character after its leading let definitions ("let" followed
// by a name, up to the ';' that ends the definition at parenthesis depth zero), blanks
// and line feeds before the statement skipped. A definition is the token "let" followed
// by a name, as the expression parser reads it: a longer name ("letter", "let.x") or
// "let" before anything else ("let(1)", "let = 2") is not one. An unterminated
// definition gives the empty rest of the text.
ZtStr skipLetDefinitions(const ZtStr& text);

// The index of the ')' matching the '(' at index open, or text.length() when there is
// none. Nesting depth is not limited.
int findClosingParen(const ZtStr& text, int open);

#endif
