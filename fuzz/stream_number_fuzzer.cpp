// Differential fuzz target of the in-place number extraction (ZtStreamNumber.h): on any
// bytes, ZtExtractDouble and ZtExtractInt must decide as operator>> of a standard stream
// does (success, the value stored, the bytes taken, the end reached), also when they see
// only a first part of the bytes and do not report reaching its end; and ZtDecimalValue
// must give strtod's value for every number the extraction takes, overflow and underflow
// included.
#include <stddef.h>
#include <stdint.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "ZtStreamNumber.h"
#include "fuzz_support.h"

namespace {

struct Outcome
{
    bool ok;
    long taken;
    bool atEnd;
    std::string value;   // the bits stored
};

std::string bitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return std::to_string(bits);
}

std::string bitsOf(int value)
{
    return std::to_string(value);
}

std::string describe(const Outcome& o)
{
    return std::string(o.ok ? "ok" : "failed") + " taken " + std::to_string(o.taken) + (o.atEnd ? " at end" : "") +
           " value " + o.value;
}

// The stream's own extraction, white space not skipped (the callers skip it themselves).
template <class T>
Outcome streamExtraction(const std::string& text)
{
    std::stringbuf buffer(text);
    std::istream in(&buffer);
    T value = 7;
    in >> std::noskipws >> value;
    Outcome o;
    o.ok = !in.fail();
    o.atEnd = in.eof();
    o.taken = static_cast<long>(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in));
    o.value = bitsOf(value);
    return o;
}

Outcome scanned(const char* first, const char* last, double* value)
{
    const ZtExtraction e = ZtExtractDouble(first, last, value);
    return Outcome{e.ok, static_cast<long>(e.next - first), e.atEnd, bitsOf(*value)};
}

Outcome scanned(const char* first, const char* last, int* value)
{
    const ZtExtraction e = ZtExtractInt(first, last, value);
    return Outcome{e.ok, static_cast<long>(e.next - first), e.atEnd, bitsOf(*value)};
}

template <class T>
void compare(const std::string& text, size_t cut)
{
    const Outcome expected = streamExtraction<T>(text);
    const char* first = text.data();
    T value = 7;
    const Outcome whole = scanned(first, first + text.size(), &value);
    fuzzCheckEqual(describe(expected), describe(whole), "the extraction differs from the stream's");
    // A first part decides alike unless it says that it ran out.
    T partValue = 7;
    const Outcome part = scanned(first, first + cut, &partValue);
    if (!part.atEnd)
        fuzzCheckEqual(describe(expected), describe(part), "a first part decided otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzzText(data, size);
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    compare<double>(text, cut);
    compare<int>(text, cut);

    // strtod's value for the number taken, beyond the double range too (the failure that
    // stores +-DBL_MAX).
    double value = 0;
    const ZtExtraction e = ZtExtractDouble(text.data(), text.data() + text.size(), &value);
    if (e.ok || std::fabs(value) == DBL_MAX) {
        const std::string number(text.data(), e.next);
        const double expected = std::strtod(number.c_str(), nullptr);
        fuzzCheckEqual(bitsOf(expected), bitsOf(ZtDecimalValue(text.data(), e.next)),
                       "the decimal value differs from strtod's");
    }
    return 0;
}
