// Regular-expression matching of names, shell-style wildcard patterns, and the name
// rewriter that swaps a prefix and a suffix.
#ifndef ZTSTRMATCHER_H
#define ZTSTRMATCHER_H

#include <regex.h>

#include <set>

#include "ZtStr.h"

// A POSIX extended regular expression, compiled without sub-match reports. A matcher
// without a compiled expression (none set yet, or a pattern that did not compile)
// matches nothing.
class ZtStrMatcher
{
public:
    ZtStrMatcher();
    virtual ~ZtStrMatcher();

    // Stores the pattern (converted first by wildcardToRegex when wildcard is set),
    // frees any earlier expression and compiles the new one; ignoreCase makes it
    // case-insensitive. A null pattern leaves no expression.
    void setPattern(const char* pattern, bool wildcard, bool ignoreCase);
    // True when the expression matches anywhere in the text (a wildcard pattern is
    // anchored at both ends). False for a null text or without a compiled expression.
    virtual bool matches(const char* text) const;

    const ZtStr& pattern() const { return pattern_; }   // as compiled
    bool isCompiled() const { return compiled_ != nullptr; }

    // The anchored expression of a wildcard pattern: '.', '+', '$', '^', '(' and ')'
    // are escaped, '*' becomes ".*", '?' becomes ".", '|' separates alternatives and
    // brackets keep their expression meaning. "*.cm|*.cm.gz" gives
    // "^.*\.cm$|^.*\.cm\.gz$".
    static ZtStr wildcardToRegex(const char* pattern);

private:
    ZtStrMatcher(const ZtStrMatcher&) = delete;
    ZtStrMatcher& operator=(const ZtStrMatcher&) = delete;

    void freeCompiled();

    ZtStr pattern_;
    regex_t* compiled_;   // from malloc; null when there is none
};

// Puts a backslash before every '.', '+', '$', '^', '*', '?', '(', ')' and '{' of the
// string, in place; returns the string.
ZtStr& escapeRegexChars(ZtStr& text);

// Renames names by replacing a prefix and a suffix. A pair whose old and new texts are
// equal (both null included) changes nothing; the setters store a pair that differs
// with a null text turned into the empty string, so that both texts are set.
class ZtNameRewriter
{
public:
    ZtNameRewriter() {}

    void setPrefixes(const ZtStr& oldText, const ZtStr& newText);
    void setSuffixes(const ZtStr& oldText, const ZtStr& newText);
    void addException(const ZtStr& name) { exceptions.insert(name); }

    // A null name and a name in the exception set come back unchanged. Otherwise the
    // old prefix is replaced by the new one when the name begins with it (an empty old
    // prefix puts the new one in front), then likewise the suffix at the end. A result
    // that would be empty gives the name unchanged.
    ZtStr rewrite(const ZtStr& name) const;

    std::set<ZtStr> exceptions;
    ZtStr oldPrefix;
    ZtStr newPrefix;
    ZtStr oldSuffix;
    ZtStr newSuffix;
};

#endif
