/*
 * Converts names to and from their backslash-escaped identifier form, and finds where the
 * statement starts in an expression text that opens with let definitions. The skipping works on
 * raw characters: letDefinitionAt decides whether another definition begins at a position, and
 * findClosingParen jumps over bracketed parts so that a ';' inside them does not end it. No state
 * is kept between calls.
 */
#include "ZtExprName.h"

#include <cctype>

#include "ZtCharClass.h"
#include "ZtSStream.h"

namespace {

// The tokenizer's end of text: the zero byte or 0xFF.
bool isTextEnd(unsigned char c) { return c == 0 || c == 0xFF; }

bool startsIdentifier(unsigned char c)
{
    return !isTextEnd(c) && (ZtIsLocaleAlpha(c) || c == '_' || c == '\\');
}

bool continuesIdentifier(unsigned char c)
{
    return !isTextEnd(c) &&
           (ZtIsLocaleAlpha(c) || ZtIsDigitByte(c) || c == ':' || c == '_' || c == '.' || c == '\\');
}

// An index at or past n reads as 0, which isTextEnd accepts, so callers can look one byte ahead
// without a bounds check of their own.
unsigned char byteAt(const char* s, int n, int i)
{
    return i < n ? static_cast<unsigned char>(s[i]) : 0;
}

// True when the token at pos is the identifier "let" (escapes removed, as the tokenizer
// reads it) and the next token is a name: only then does the expression parser read a
// definition there.
bool letDefinitionAt(const char* s, int n, int pos)
{
    if (!startsIdentifier(byteAt(s, n, pos)))
        return false;
    char word[4];
    int length = 0;
    int k = pos;
    // Stopping at four characters is enough to tell "let" from a longer name: "letter" fills word
    // with "lett" and fails the length test below.
    while (continuesIdentifier(byteAt(s, n, k)) && length < 4) {
        char c = s[k];
        if (c == '\\' && !isTextEnd(byteAt(s, n, k + 1))) {
            c = s[k + 1];
            ++k;
        }
        word[length++] = c;
        ++k;
    }
    if (length != 3 || continuesIdentifier(byteAt(s, n, k)) ||
        word[0] != 'l' || word[1] != 'e' || word[2] != 't')
        return false;
    while (k < n && (s[k] == ' ' || s[k] == '\n'))
        ++k;
    return startsIdentifier(byteAt(s, n, k));
}

}  // namespace

bool exprNameCharNeedsEscape(char c, bool first)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (ZtIsLocaleAlpha(u) || u == '_')
        return false;
    if (first)
        return true;
    return !(ZtIsDigitByte(u) || u == '.');
}

ZtStr escapeExprName(const char* name)
{
    ZtOSStream out;
    for (int i = 0; name[i] != '\0'; ++i) {
        // Only index 0 counts as first, so "2a.b" becomes "\2a.b": the digit is escaped, the later
        // '.' is not.
        if (exprNameCharNeedsEscape(name[i], i == 0))
            out.put('\\');
        out.put(name[i]);
    }
    return ZtStr(out.text());
}

ZtStr unescapeExprName(const char* text)
{
    ZtOSStream out;
    bool pending = false;
    for (int i = 0; text[i] != '\0'; ++i) {
        // A backslash that follows a pending one is literal, so a doubled backslash yields one.
        if (text[i] == '\\' && !pending) {
            pending = true;
            continue;
        }
        out.put(text[i]);
        pending = false;
    }
    return ZtStr(out.text());
}

ZtStr skipLetDefinitions(const ZtStr& text)
{
    if (text.isNull())
        return text;
    const char* s = text.chars();
    const int n = text.length();
    int pos = 0;
    for (;;) {
        while (pos < n && (s[pos] == ' ' || s[pos] == '\n'))
            ++pos;
        if (!letDefinitionAt(s, n, pos))
            return text.from(pos);
        int k = pos;
        while (k < n && s[k] != ';') {
            // k lands on the matching ')', or on n when there is none; the guarded step below then
            // never passes n. In "let a = (1;2); b" the ';' at 10 is jumped over and the one at 13
            // ends the definition.
            if (s[k] == '(')
                k = findClosingParen(text, k);
            if (k < n)
                ++k;
        }
        if (k >= n)
            return text.from(n);   // no ';' at depth zero: nothing follows the definitions
        pos = k + 1;
    }
}

int findClosingParen(const ZtStr& text, int open)
{
    const char* s = text.chars();
    const int n = text.length();
    // Counts only parentheses opened after open, so the match is the first ')' met at depth 0.
    int depth = 0;
    for (int k = open + 1; k < n; ++k) {
        if (s[k] == ')') {
            if (depth == 0)
                return k;
            --depth;
        } else if (s[k] == '(') {
            ++depth;
        }
    }
    return n;
}
