// Where variable names stand in an expression text, found with the expression tokenizer
// (ZtExprParser.h), and the test for and the replacement of one name that keep the rest
// of the text exactly as written.
//
// Names are compared as written in the text, byte for byte: a name that needs escapes is
// given in escaped form (escapeExprName, ZtExprName.h), and a replacement is inserted as
// given. The tokenizer's messages for characters that cannot start a token go to the
// global status chain (ZtStatus.h); the scan goes on after them.
#ifndef ZTEXPRRANGES_H
#define ZTEXPRRANGES_H

#include <cstdint>

#include "ZtArray.h"
#include "ZtStr.h"

// The characters start .. end-1 of a text: one name as written, escapes included.
struct ZtIntRange
{
    int32_t start = 0;   // index of the first character
    int32_t end = 0;     // index one past the last character
};

extern template class ZtArray<ZtIntRange>;
extern template class ZtDArray<ZtIntRange>;

// The ranges of the variable names in text, in the order they stand. Every identifier
// counts ("let" and the names it defines, built-in names such as pi used without a call)
// except a function name (followed by '(') and a parameter name (after '(' or ',' and
// followed by '='). text is zero-terminated, never null.
ZtDArray<ZtIntRange> exprNameRanges(const char* text);

// True when one of the name ranges of text holds exactly name.
bool exprUsesName(const char* text, const char* name);

// text with every name range that holds exactly name replaced by replacement.
ZtStr replaceExprName(const char* text, const char* name, const char* replacement);

#endif
