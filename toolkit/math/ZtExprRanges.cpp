/*
 * Finds variable names by running only the tokenizer over an expression, with no parse tree and no
 * scope. exprNameRanges makes the single pass; the other two functions compare the bytes inside
 * its ranges. The role of an identifier depends on the tokens on both sides of it, so the scan
 * remembers the previous token and reads one ahead.
 */
#include "ZtExprRanges.h"

#include <cstring>
#include <string>

#include "ZtExprParser.h"

template class ZtArray<ZtIntRange>;
template class ZtDArray<ZtIntRange>;

namespace {

// True when the characters of text in range are exactly name.
bool rangeHolds(const char* text, const ZtIntRange& range, const char* name, std::size_t nameLength)
{
    const std::size_t length = static_cast<std::size_t>(range.end - range.start);
    return length == nameLength && std::memcmp(text + range.start, name, length) == 0;
}

}  // namespace

ZtDArray<ZtIntRange> exprNameRanges(const char* text)
{
    ZtDArray<ZtIntRange> ranges;
    ExprParser parser;
    parser.start(text);
    // End stands for nothing read yet, so a first identifier followed by '=' is not taken for a
    // parameter.
    ExprTokenKind previous = ExprTokenKind::End;
    while (parser.kind != ExprTokenKind::End) {
        const ExprTokenKind current = parser.kind;
        if (current != ExprTokenKind::Identifier) {
            parser.nextToken();
            previous = current;
            continue;
        }
        ZtIntRange range;
        // The positions are saved before nextToken(), which overwrites them when another
        // identifier follows.
        range.start = parser.identifierStart;
        range.end = parser.identifierEnd;
        parser.nextToken();
        const ExprTokenKind next = parser.kind;
        const bool function = next == ExprTokenKind::LeftParen;
        // In f(a = b, c) the names f and a are left out, while b and c give the ranges 6 to 7 and
        // 9 to 10.
        const bool parameter = (previous == ExprTokenKind::LeftParen || previous == ExprTokenKind::Comma)
                               && next == ExprTokenKind::Assign;
        if (!function && !parameter)
            ranges.append(range);
        previous = current;
    }
    return ranges;
}

bool exprUsesName(const char* text, const char* name)
{
    const ZtDArray<ZtIntRange> ranges = exprNameRanges(text);
    const std::size_t nameLength = std::strlen(name);
    for (int i = 0; i < ranges.count(); ++i)
        if (rangeHolds(text, ranges[i], name, nameLength))
            return true;
    return false;
}

ZtStr replaceExprName(const char* text, const char* name, const char* replacement)
{
    const ZtDArray<ZtIntRange> ranges = exprNameRanges(text);
    const std::size_t nameLength = std::strlen(name);
    std::string result(text);
    // From the last range to the first, so that earlier positions stay valid.
    for (int i = ranges.count() - 1; i >= 0; --i) {
        const ZtIntRange& range = ranges[i];
        // A range visited twice may lie past a shortened text.
        if (static_cast<std::size_t>(range.end) > result.size())
            continue;
        if (!rangeHolds(result.c_str(), range, name, nameLength))
            continue;
        result.replace(static_cast<std::size_t>(range.start), nameLength, replacement);
    }
    return ZtStr(result.c_str(), static_cast<int>(result.size()));
}
