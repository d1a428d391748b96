/*
 * Compiles name patterns into POSIX regular expressions and tests texts against them, and rewrites
 * names by swapping their ends. Setting a pattern frees the earlier expression first, so a matcher
 * holds one expression or none. The rewriter compares plain text and uses no expression: its
 * setters store the pairs that a rewrite applies, prefix before suffix.
 */
#include "ZtStrMatcher.h"

#include <cstdlib>

ZtStrMatcher::ZtStrMatcher() : pattern_(), compiled_(nullptr) {}

ZtStrMatcher::~ZtStrMatcher()
{
    freeCompiled();
}

void ZtStrMatcher::freeCompiled()
{
    if (compiled_) {
        regfree(compiled_);
        std::free(compiled_);
        compiled_ = nullptr;
    }
}

ZtStr ZtStrMatcher::wildcardToRegex(const char* pattern)
{
    ZtStr text(pattern);
    if (text.isNull())
        return text;
    // The dot goes first: "*" and "?" turn into text with dots of its own, which must stay
    // unescaped. Likewise "$" and "^" are escaped before "|" brings in real anchors.
    text.replaceAll(".", "\\.");
    text.replaceAll("+", "\\+");
    text.replaceAll("$", "\\$");
    text.replaceAll("^", "\\^");
    text.replaceAll("*", ".*");
    text.replaceAll("?", ".");
    text.replaceAll("(", "\\(");
    text.replaceAll(")", "\\)");
    text.replaceAll("|", "$|^");
    return "^" + text + "$";
}

void ZtStrMatcher::setPattern(const char* pattern, bool wildcard, bool ignoreCase)
{
    pattern_ = wildcard ? wildcardToRegex(pattern) : ZtStr(pattern);
    freeCompiled();
    if (pattern_.isNull())
        return;
    // Kept in a local until regcomp succeeds, so that regfree only ever sees a compiled
    // expression. After a failure pattern_ still holds the text that was tried.
    regex_t* compiled = static_cast<regex_t*>(std::malloc(sizeof(regex_t)));
    if (!compiled)
        return;
    int flags = REG_EXTENDED | REG_NOSUB;
    if (ignoreCase)
        flags |= REG_ICASE;
    if (regcomp(compiled, pattern_.chars(), flags) != 0) {
        std::free(compiled);   // regcomp keeps nothing after a failure
        return;
    }
    compiled_ = compiled;
}

bool ZtStrMatcher::matches(const char* text) const
{
    if (!compiled_ || !text)
        return false;
    return regexec(compiled_, text, 0, nullptr, 0) != REG_NOMATCH;
}

ZtStr& escapeRegexChars(ZtStr& text)
{
    // The backslash is not in this list, so a later pass does not escape one that an earlier pass
    // put in.
    static const char* const special[] = {".", "+", "$", "^", "*", "?", "(", ")", "{"};
    for (const char* c : special) {
        ZtStr escaped = ZtStr("\\") + c;
        text.replaceAll(c, escaped.chars());
    }
    return text;
}

void ZtNameRewriter::setPrefixes(const ZtStr& oldText, const ZtStr& newText)
{
    if (oldText == newText) {
        oldPrefix = oldText;
        newPrefix = newText;
        return;
    }
    oldPrefix = oldText.isNull() ? ZtStr("") : oldText;
    newPrefix = newText.isNull() ? ZtStr("") : newText;
}

void ZtNameRewriter::setSuffixes(const ZtStr& oldText, const ZtStr& newText)
{
    if (oldText == newText) {
        oldSuffix = oldText;
        newSuffix = newText;
        return;
    }
    oldSuffix = oldText.isNull() ? ZtStr("") : oldText;
    newSuffix = newText.isNull() ? ZtStr("") : newText;
}

ZtStr ZtNameRewriter::rewrite(const ZtStr& name) const
{
    if (name.isNull() || exceptions.count(name))
        return name;
    ZtStr copy(name);
    if (oldPrefix != newPrefix) {
        if (oldPrefix.length() == 0)
            copy = newPrefix + copy;
        else if (copy.comparePrefix(oldPrefix.chars()) == 0)
            copy = newPrefix + copy.from(oldPrefix.length());
    }
    // The suffix is tested on the name as the prefix step left it: with "in_" to "out_" and "_a"
    // to "_b", "in_a" becomes "out_a", then "out_b".
    if (oldSuffix != newSuffix) {
        if (oldSuffix.length() == 0)
            copy = copy + newSuffix;
        else if (copy.endsWith(oldSuffix))
            copy = copy.dropRight(oldSuffix.length()) + newSuffix;
    }
    if (copy.length() == 0)
        return name;
    return copy;
}

ZtStr& ZtStr::escapeRegexChars()
{
    // The "::" is needed: inside the class the plain name finds this member, which takes no
    // argument.
    return ::escapeRegexChars(*this);
}
