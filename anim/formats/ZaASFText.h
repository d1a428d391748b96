// The free-text and axis-order pieces shared by the skeleton and motion formats: the
// ":documentation" section and three-letter axis orders (1 x, 2 y, 3 z).
#ifndef ZAASFTEXT_H
#define ZAASFTEXT_H

#include <iosfwd>

#include "ZtArray.h"
#include "ZtStr.h"

class ZtStreamTokenizer;

// The lines of a ":documentation" section up to the next line that starts with ':' or
// the end of input. When the tokenizer stands right after the keyword (not at a line
// start), the rest of the keyword's line may hold only blanks or a comment. From version
// 2.1 of the tokenizer every non-empty line must start with white space. A '#' cuts its
// line together with the blanks before it; the common indentation is removed. text is
// assigned only on success. Afterwards the tokenizer stands at a line start with no
// section open, so the next keyword comes without an end-of-section token.
void ZaReadDocumentation(ZtStreamTokenizer& tokenizer, ZtStr& text);

// ":documentation\n" and the lines of text, each indented by two blanks unless every
// non-empty line already starts with white space. text must not be null.
void ZaWriteDocumentation(std::ostream& out, const ZtStr& text);

// Three letters x, y, z in any case, each once, as codes in their order ("XZY" gives
// {1, 3, 2}). what names the value in the messages ("axis", "rotorder", ...). On error
// the result is empty; no line prefix is added.
ZtArray<int> ZaParseAxisOrder(const char* value, const char* what);

// "x", "y" or "z" for each code 1, 2, 3 in order; other codes write nothing.
void ZaWriteAxisOrder(std::ostream& out, const ZtArray<int>& order);

#endif
