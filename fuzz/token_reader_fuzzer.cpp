// Fuzz target of the token readers. The first byte gives the number of operation bytes
// (1 to 8) that follow; the rest of the input is the text. The operations are applied in
// turn, over and over, until the text is used up or a whole round takes nothing off it.
//
// Checked after every reader: the text only ever loses characters at its front (or
// becomes null where a reader says so), its terminator stays in place, accepted numbers
// are finite and booleans 0 or 1, and the character cursors stay inside the text.
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTokenReader.h"
#include "fuzz_support.h"

namespace {

const char* const kDelimiters[] = {" ", " \t\n\r", ",", ":;", ""};
const char kStops[] = {':', ';', '"', '\n', '}', ' '};
const char* const kExpected[] = {"{", "}", "=", "KEY", "\"", "->", ""};
const char kQuotes[] = {'"', '\'', '|', '\\'};

template <class T, size_t N>
const T& pick(const T (&table)[N], uint8_t op)
{
    return table[(op >> 5) % N];
}

// The text after a reader: null (where allowed) or a tail of the text before it.
void checkTail(const ZtStr& before, const ZtStr& after, bool nullAllowed)
{
    if (after.isNull()) {
        fuzzCheck(nullAllowed || before.isNull(), "a token reader left a null text");
        return;
    }
    after.checkTerminator();
    fuzzCheck(after.length() <= before.length(), "a token reader made the text longer");
    const char* tail = before.chars() + (before.length() - after.length());
    fuzzCheck(memcmp(tail, after.chars(), static_cast<size_t>(after.length())) == 0,
              "a token reader changed the text instead of taking from its front");
}

void checkCursor(const ZtStr& text, const char* cursor)
{
    fuzzCheck(cursor >= text.chars() && cursor <= text.chars() + text.length(),
              "a character cursor left the text");
}

void apply(uint8_t op, ZtStr& text, ZtStatusChain& status)
{
    const ZtStr before = text;
    bool nullAllowed = false;
    ZtStr token;
    switch (op % 23) {
    case 0: {
        ZtStr identifier = ZtReadIdentifier(text, status);
        if (!identifier.isNull())
            identifier.checkTerminator();
        break;
    }
    case 1: {
        long value;
        ZtReadLong(text, &value, status);
        break;
    }
    case 2: {
        int value;
        ZtReadInt(text, &value, status);
        break;
    }
    case 3: {
        unsigned long value;
        ZtReadUnsigned(text, &value);
        break;
    }
    case 4: {
        unsigned int value;
        ZtReadUnsigned(text, &value);
        break;
    }
    case 5: {
        int value = -1;
        if (ZtReadBool(text, &value, status))
            fuzzCheck(value == 0 || value == 1, "a boolean other than 0 or 1");
        break;
    }
    case 6: {
        double value;
        if (ZtReadDouble(text, &value, (op & 0x20) != 0, status))
            fuzzCheck(isfinite(value), "an accepted double that is not finite");
        break;
    }
    case 7: {
        float value;
        if (ZtReadFloat(text, &value, status))
            fuzzCheck(isfinite(value), "an accepted float that is not finite");
        break;
    }
    case 8: {
        ZtPoint point;
        if (ZtReadPoint(text, point, status))
            fuzzCheck(isfinite(point.x) && isfinite(point.y) && isfinite(point.z),
                      "an accepted point that is not finite");
        break;
    }
    case 9: {
        ZtList<ZtPoint> points;
        ZtReadPointList(text, points);
        break;
    }
    case 10: {
        int value;
        ZtReadColor(text, &value);
        break;
    }
    case 11: {
        int value = -1;
        bool ok = (op & 0x20) ? ZtReadTimecodeRate(text, &value) : ZtReadTimecodeRate(text, &value, status);
        if (ok)
            fuzzCheck(value >= 0 && value <= 9, "an accepted rate outside the rates");
        break;
    }
    case 12:
        nullAllowed = true;   // a text without a token becomes null
        ZtReadToken(text, pick(kDelimiters, op), token, status);
        break;
    case 13:
        ZtReadUntil(text, pick(kStops, op), token);
        break;
    case 14:
        ZtExpect(text, pick(kExpected, op), status);
        break;
    case 15:
        if (ZtReadDelimited(text, pick(kQuotes, op), token, status))
            fuzzCheck(token.length() < before.length(), "a quoted token longer than its text");
        break;
    case 16:
        ZtReadQuoted(text, token, status);
        break;
    case 17:
        ZtReadSingleQuoted(text, token);
        break;
    case 18:
        ZtSkipLine(text);
        break;
    case 19:
        ZtSkipSpace(text, (op & 0x20) != 0, (op & 0x40) != 0);
        break;
    case 20:
        ZtSkipSpace(text, (op & 0x20) != 0);
        break;
    case 21: {
        const char* cursor = text.chars();
        int steps = 0;
        while (ZtSkipToLineEnd(&cursor) >= 0) {
            checkCursor(text, cursor);
            fuzzCheck(++steps <= text.length(), "the line cursor makes no progress");
        }
        checkCursor(text, cursor);
        break;
    }
    case 22: {
        const char* cursor = text.chars();
        int steps = 0;
        for (;;) {
            int current = *cursor ? static_cast<unsigned char>(*cursor++) : -1;
            if (current < 0 || ZtSkipComment(current, &cursor) < 0)
                break;
            checkCursor(text, cursor);
            fuzzCheck(++steps <= text.length(), "the comment cursor makes no progress");
        }
        checkCursor(text, cursor);
        break;
    }
    }
    checkTail(before, text, nullAllowed);
    if (!token.isNull())
        token.checkTerminator();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t opCount = data[0] % 8 + 1;
    if (size < 1 + opCount)
        return 0;
    const uint8_t* ops = data + 1;
    std::string rest = fuzzCString(data + 1 + opCount, size - 1 - opCount);

    FuzzStatusScope scope;
    ZtStatusChain status;
    ZtStr text(rest.c_str());
    // Each round that goes on takes at least one character.
    for (size_t round = 0; round <= rest.size() + 1; ++round) {
        int length = text.length();
        for (size_t i = 0; i < opCount && !text.isNull(); ++i) {
            apply(ops[i], text, status);
            status.clear();
            ZtGlobalStatus().clear();
        }
        if (text.isNull() || text.length() == 0 || text.length() == length)
            break;
    }
    return 0;
}
